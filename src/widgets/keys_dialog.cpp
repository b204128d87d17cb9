// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/keys_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

// One row per key, keys then action; the dialog shows the rows in this order. The definition sees
// the header's extern declaration, which gives this namespace-scope const array external linkage.
const KeyHelp KEY_HELP[] = {
    {u"Ctrl+N", u"新建待办事情；在详情页添加任务"},
    {u"Ctrl+F", u"搜索待办事情及其中的任务和条目；在详情页筛选条目"},
    {u"Ctrl+D", u"即将到期：所有有截止日期的未完成任务（在列表页和详情页）；空格勾选，Enter 打开所在事情"},
    {u"Esc", u"清除搜索；清除并关闭筛选；取消正在编辑的名称；在详情页返回列表；在「即将到期」返回打开它的页面"},
    {u"Alt+←", u"返回列表"},
    {u"Tab / Shift+Tab", u"在按钮、卡片和条目之间移动"},
    {u"↑ / ↓", u"在待办事情卡片、搜索找到的条目或任务之间移动；在搜索框或筛选框按 ↓ 进入结果"},
    {u"Alt+↑ / Alt+↓", u"把选中的待办事情（未搜索时）、任务或条目上移、下移一位（条目也可拖动）"},
    {u"Home / End", u"跳到第一个或最后一个待办事情；在详情页跳到所在清单的第一个或最后一个条目"},
    {u"Enter / 空格", u"打开待办事情；打开搜索找到的条目所在的事情并定位到它；勾选任务或条目"},
    {u"Delete", u"删除选中的待办事情、任务或条目"},
    {u"F2", u"重命名选中的待办事情"},
    {u"菜单键 / Shift+F10", u"打开右键菜单（关联、编辑、删除）"},
    {u"Ctrl+Z", u"撤销"},
    {u"Ctrl+Shift+Z / Ctrl+Y", u"重做"},
    {u"Ctrl+P / Ctrl+Shift+E", u"打印清单 / 导出 PDF"},
    {u"Ctrl+Shift+D", u"在详情页把待办事情复制为新事情"},
    {u"Ctrl+Shift+A", u"在详情页归档待办事情（列表页：右键菜单中的「归档」）"},
    {u"Ctrl+,", u"在列表页打开设置（提醒、托盘、登录时启动、数据文件夹）"},
    {u"F1 / Ctrl+/", u"显示本列表"},
    {u"Ctrl+Q", u"退出"},
};
// Counted here, where the bound is known: other files see only an array of unknown size, on which
// std::size does not compile.
const int KEY_HELP_COUNT = int(std::size(KEY_HELP));

KeysDialog::KeysDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("键盘快捷键"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(6);
    // Row i of the grid shows entry i, the keys in bold in column 0 and the action in column 1.
    for (int row = 0; row < KEY_HELP_COUNT; ++row) {
        // fromUtf16 reads up to the terminating null that each u"" literal carries.
        auto *keys = new QLabel(QString::fromUtf16(KEY_HELP[row].keys), this);
        keys->setStyleSheet(QStringLiteral("font-weight: bold;"));
        grid->addWidget(keys, row, 0);
        grid->addWidget(new QLabel(QString::fromUtf16(KEY_HELP[row].action), this), row, 1);
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it emits rejected and the dialog closes through
    // reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
