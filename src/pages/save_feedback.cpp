// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/save_feedback.h"

#include "store/save_failure_text.h"
#include "widgets/message_text.h"

#include <QMessageBox>

namespace {

// Shows a modal "提示" box with one OK button, and returns only once the user closes it. Plain text
// keeps markup in paths from being read as rich text, and selection lets the user copy it.
void show_message(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QStringLiteral("提示"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    MessageText::take_place_of_label(box);
    box.exec();
}

} // namespace

void show_warning(QWidget *parent, const QString &text)
{
    show_message(parent, QMessageBox::Warning, text);
}

void show_information(QWidget *parent, const QString &text)
{
    show_message(parent, QMessageBox::Information, text);
}

// A failed save shows its failure text and stops. A successful one warns only when kept_damaged
// names a file.
void report_save_result(QWidget *parent, const SaveResult &result)
{
    if (!result.ok) {
        show_warning(parent, save_failure_text(result.failure));
        return;
    }
    if (!result.kept_damaged.isEmpty())
        show_warning(parent, QStringLiteral("原数据文件无法读取，已原样保留为：\n%1").arg(result.kept_damaged));
}

// Returns whether the save succeeded, but only after any warning has been closed.
bool save_and_report(QWidget *parent, const QList<Project> &projects)
{
    const SaveResult result = save_projects(projects);
    report_save_result(parent, result);
    return result.ok;
}
