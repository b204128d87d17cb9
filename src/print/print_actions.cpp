// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/print_actions.h"

#include "print/checklist_printer.h"
#include "print/pdf_export.h"
#include "print/preview_look.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>

QString pdf_file_name(const QString &matter_name)
{
    QString name = matter_name.trimmed();
    // "/" everywhere, the rest on the FAT-formatted sticks that take a list to the shop; no control
    // character either (a tab or a line break pasted into the name), which no file name should hold.
    for (QChar &ch : name)
        if (ch.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("待办事情"));
    return name + QStringLiteral(".pdf");
}

void print_project(const Project &project, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(checklist_page_layout());
    printer.setDocName(project.name);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    give_preview_flat_look(&preview);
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

QString export_project_pdf(const Project &project, QWidget *parent, const std::function<void(const QString &)> &warn)
{
    const Project snapshot = project; // the dialog runs an event loop; print what was chosen
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    QFileDialog dialog(parent, QStringLiteral("导出 PDF"), folder, QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(QDir(folder).filePath(pdf_file_name(snapshot.name)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();

    const QString file = dialog.selectedFiles().constFirst();
    const ExportResult result = export_pdf(snapshot, file);
    if (result.ok)
        return file;
    const QString text = QStringLiteral("导出 PDF 失败：") + result.error;
    if (warn)
        warn(text); // a box of the window's own: the path holds the matter's name, which may not break at words
    else
        QMessageBox::warning(parent, QStringLiteral("提示"), text);
    return QString();
}
