// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/pdf_export.h"

#include "store/system_error.h"

#include "print/checklist_printer.h"
#include "print/pdf_text_map.h"
#include "store/whole_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>

namespace {

// Turns the failing step of the whole-file write into a message for the user, ending with the
// system's error text. Step::none yields the default ok result.
ExportResult written_or_why(const QString &path, const WholeFileFailure &failure)
{
    const QFileInfo target(path);
    QString what;
    switch (failure.step) {
    case WholeFileFailure::Step::none: return {};
    case WholeFileFailure::Step::create_temporary:
        // A temporary file that cannot be created is reported against the target's folder, not the
        // file.
        what = QStringLiteral("无法在文件夹「%1」中写入").arg(target.absolutePath());
        break;
    case WholeFileFailure::Step::write: what = QStringLiteral("无法写入「%1」").arg(target.absoluteFilePath()); break;
    case WholeFileFailure::Step::rename:
        what = QStringLiteral("无法保存为「%1」").arg(target.absoluteFilePath());
        break;
    }
    return ExportResult{false, what + QStringLiteral("（%1）").arg(system_error_text(failure.error_number))};
}

} // namespace

ExportResult export_pdf(const Project &project, const QString &path, QDate today)
{
    // The whole PDF is built in memory first. The inner scope destroys the writer and buffer
    // before pdf is rewritten and written out.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(checklist_page_layout());
        writer.setTitle(project.name);
        writer.setCreator(QStringLiteral("Tarnwick"));
        // Zero pages means painting failed; nothing is written, so any file at path is untouched.
        if (paint_checklist(project, &writer, today) == 0)
            return {false, QStringLiteral("无法生成 PDF")};
    }
    // The character maps are rewritten in the buffer before it reaches the file.
    repair_text_map(pdf, checklist_font());
    return written_or_why(path, write_whole_file(path, pdf));
}
