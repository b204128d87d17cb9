// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/print_actions.h"

#include "document/project_document.h"
#include "pages/project_detail.h"
#include "pages/save_feedback.h"
#include "print/checklist_printer.h"
#include "print/pdf_export.h"
#include "print/preview_look.h"
#include "widgets/notice_bar.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>

#include <functional>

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

QString export_project_pdf(const Project &project, QWidget *parent)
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
    show_warning(parent, QStringLiteral("导出 PDF 失败：") + result.error); // the path holds the matter's name
    return QString();
}

void show_exported_notice(NoticeBar *notice_bar, const QString &file)
{
    const QFileInfo written(file);
    const auto open = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    notice_bar->show_notice_with(
        QStringLiteral("已导出：%1").arg(QDir::toNativeSeparators(written.absoluteFilePath())), QStringLiteral("打开"),
        [open, path = written.absoluteFilePath()] { open(path); }, QStringLiteral("打开所在文件夹"),
        [open, folder = written.absolutePath()] { open(folder); });
}

void add_print_buttons(QBoxLayout *row, ProjectDetailWidget *page,
                       const std::function<void(const QString &file)> &exported)
{
    const auto current
        = [page]() -> const Project * { return page->document()->find_project(page->current_project_id()); };
    const auto print = [page, current] {
        if (const Project *project = current())
            print_project(*project, page);
    };
    const auto export_pdf = [page, current, exported] {
        if (const Project *project = current())
            if (const QString file = export_project_pdf(*project, page); !file.isEmpty())
                exported(file);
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
