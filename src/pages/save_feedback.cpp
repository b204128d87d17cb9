#include "pages/save_feedback.h"

#include <QMessageBox>

void report_save_result(QWidget *parent, const SaveResult &result)
{
    if (!result.ok) {
        QMessageBox::warning(parent, QStringLiteral("提示"), QStringLiteral("保存失败：") + result.error);
        return;
    }
    if (!result.kept_damaged.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("提示"),
                             QStringLiteral("原数据文件无法读取，已原样保留为：\n%1").arg(result.kept_damaged));
    }
}

bool save_and_report(QWidget *parent, const QList<Project> &projects)
{
    const SaveResult result = save_projects(projects);
    report_save_result(parent, result);
    return result.ok;
}
