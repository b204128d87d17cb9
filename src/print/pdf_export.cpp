// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/pdf_export.h"

#include "system_error.h"

#include "print/checklist_printer.h"
#include "print/pdf_text_map.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes the bytes under a temporary name in the same folder and renames the file into place, so
// the name holds the old file or the whole new one; the temporary file goes on every failure.
ExportResult write_whole_file(const QString &path, const QByteArray &bytes)
{
    const auto fail = [](const QString &text, int err) {
        return ExportResult{false, text + QStringLiteral("（%1）").arg(system_error_text(err))};
    };
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Short and hidden: the chosen name may already be as long as the file system allows.
        temporary = folder + QStringLiteral("/.tarnwick-%1.pdf.tmp").arg(gen_id());
        fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(QStringLiteral("无法在文件夹「%1」中写入").arg(folder), errno);

    const QByteArray temporary_name = QFile::encodeName(temporary);
    const auto give_up = [&](const QString &text, int err) {
        ::unlink(temporary_name.constData());
        return fail(text, err);
    };
    const QString writing = QStringLiteral("无法写入「%1」").arg(target.absoluteFilePath());
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int err = written < 0 ? errno : ENOSPC;
            ::close(fd);
            return give_up(writing, err);
        }
        done += written;
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return give_up(writing, err);
    }
    if (::close(fd) != 0)
        return give_up(writing, errno);
    if (::rename(temporary_name.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return give_up(QStringLiteral("无法保存为「%1」").arg(target.absoluteFilePath()), errno);
    return {};
}

} // namespace

ExportResult export_pdf(const Project &project, const QString &path, QDate today)
{
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(checklist_page_layout());
        writer.setTitle(project.name);
        writer.setCreator(QStringLiteral("Tarnwick"));
        if (paint_checklist(project, &writer, today) == 0)
            return {false, QStringLiteral("无法生成 PDF")};
    }
    repair_text_map(pdf, checklist_font());
    return write_whole_file(path, pdf);
}
