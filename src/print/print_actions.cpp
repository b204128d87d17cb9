// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/print_actions.h"

#include "document/project_document.h"
#include "pages/project_detail.h"
#include "pages/save_feedback.h"
#include "print/checklist_printer.h"
#include "print/pdf_export.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>

#include <functional>

namespace {

// The matter's name as a file name.
QString pdf_file_name(const Project &project)
{
    QString name = project.name.trimmed();
    // "/" everywhere, the rest on the FAT-formatted sticks that take a list to the shop.
    for (const QChar forbidden : QStringLiteral("/\\:*?\"<>|"))
        name.replace(forbidden, QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("待办事情"));
    return name + QStringLiteral(".pdf");
}

} // namespace

void print_project(const Project &project, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(checklist_page_layout());
    printer.setDocName(project.name);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    // A copy: the preview paints again on every change of its page setup, for as long as it is open.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [snapshot = project, &preview](QPrinter *target) {
                         // The preview always paints; the printer, or the file it prints to, may refuse.
                         if (paint_checklist(snapshot, target) > 0)
                             return;
                         const QString file = target->outputFileName();
                         QMessageBox::warning(&preview, QStringLiteral("提示"),
                                              file.isEmpty() ? QStringLiteral("打印失败：打印机无法使用。")
                                                             : QStringLiteral("打印失败：无法写入「%1」。").arg(file));
                     });
    preview.exec();
}

void export_project_pdf(const Project &project, QWidget *parent)
{
    const Project snapshot = project; // the dialog runs an event loop; print what was chosen
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    QFileDialog dialog(parent, QStringLiteral("导出 PDF"), folder, QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(QDir(folder).filePath(pdf_file_name(snapshot)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;

    const ExportResult result = export_pdf(snapshot, dialog.selectedFiles().constFirst());
    if (!result.ok)
        show_warning(parent, QStringLiteral("导出 PDF 失败：") + result.error); // the path holds the matter's name
}

void add_print_buttons(QBoxLayout *row, ProjectDetailWidget *page)
{
    const auto current
        = [page]() -> const Project * { return page->document()->find_project(page->current_project_id()); };
    const auto print = [page, current] {
        if (const Project *project = current())
            print_project(*project, page);
    };
    const auto export_pdf = [page, current] {
        if (const Project *project = current())
            export_project_pdf(*project, page);
    };

    struct Entry {
        const char *caption;
        const char *object_name;
        const char *tooltip;
        QKeySequence keys;
        std::function<void()> run;
    };
    const Entry entries[] = {
        {"打印…", "printBtn", "打印清单 (Ctrl+P)", QKeySequence(Qt::CTRL | Qt::Key_P), print},
        {"导出 PDF…", "exportPdfBtn", "把清单存为 PDF 文件 (Ctrl+Shift+E)",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), export_pdf},
    };
    for (const Entry &entry : entries) {
        auto *button = new QPushButton(QString::fromUtf8(entry.caption), page);
        button->setObjectName(QString::fromLatin1(entry.object_name));
        button->setToolTip(QString::fromUtf8(entry.tooltip));
        // A click leaves the keyboard focus where the user was working.
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, page, entry.run);

        auto *shortcut = new QShortcut(entry.keys, page);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page, entry.run);
    }
}
