#include "pages/save_feedback.h"

#include "store/json_store.h"

#include <QMessageBox>

bool save_and_report(QWidget *parent, const QList<Project> &projects)
{
    const SaveResult result = save_projects(projects);
    if (!result.ok) {
        QMessageBox::warning(parent, QStringLiteral("提示"), QStringLiteral("保存失败：") + result.error);
        return false;
    }
    if (!result.kept_damaged.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("提示"),
                             QStringLiteral("原数据文件无法读取，已原样保留为：\n%1").arg(result.kept_damaged));
    }
    return true;
}
