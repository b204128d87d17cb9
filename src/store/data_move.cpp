// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/data_move.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

namespace {

// The bytes of a regular file, or nothing with `error` set.
QByteArray read_whole(const QString &path, int &error)
{
    FileReader reader(path);
    if (reader.state() != FileReader::State::readable) {
        // The reader keeps no reason: asked again for it.
        const bool opens = ::access(QFile::encodeName(path).constData(), R_OK) == 0;
        error = reader.state() == FileReader::State::not_regular ? EISDIR : opens ? EIO : errno;
        return {};
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qsizetype got = reader.read(buffer, sizeof buffer);
        if (got < 0) {
            error = errno ? errno : EIO;
            return {};
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

bool write_atomically(const QString &path, const QByteArray &bytes, FileFailure &failure)
{
    AtomicFile file(path);
    // A failed write is told by finish_temporary, with its reason.
    const bool written = file.open() && file.create_temporary()
                         && (file.write(bytes.constData(), bytes.size()), file.finish_temporary()) && file.replace();
    if (!written)
        failure = file.failure();
    return written;
}

} // namespace

const QStringList &data_file_names()
{
    static const QStringList names{QStringLiteral("projects.json"), QStringLiteral("archive.json")};
    return names;
}

bool holds_data_files(const QString &dir)
{
    for (const QString &name : data_file_names())
        if (QFileInfo::exists(dir + u'/' + name) || QFileInfo(dir + u'/' + name).isSymLink())
            return true;
    return false;
}

DataMoveResult copy_data_files(const QString &from, const QString &to)
{
    DataMoveResult result;
    for (const QString &name : data_file_names()) {
        const QString target = to + u'/' + name;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            result.ok = false;
            result.occupied = target;
            return result;
        }
    }
    const auto fail = [&result, &to](FileError code, const QString &path, int error_number) {
        result.ok = false;
        result.failure = {code, path, error_number};
        // Nothing half-moved stays behind: a later "open" of that folder would show a part.
        for (const QString &name : std::as_const(result.copied))
            QFile::remove(to + u'/' + name);
        result.copied.clear();
        return result;
    };
    for (const QString &name : data_file_names()) {
        const QString source = from + u'/' + name;
        if (!QFileInfo::exists(source))
            continue;
        int error = 0;
        const QByteArray bytes = read_whole(source, error);
        if (error != 0)
            return fail(FileError::cannot_examine_file, source, error);
        const QString target = to + u'/' + name;
        FileFailure failure;
        if (!write_atomically(target, bytes, failure))
            return fail(failure.code, failure.path, failure.error_number);
        result.copied << name;
        // Read back from the disk: the copy is trusted only once it is byte for byte the same.
        const QByteArray back = read_whole(target, error);
        if (error != 0)
            return fail(FileError::cannot_examine_file, target, error);
        if (back != bytes)
            return fail(FileError::changed_outside, target, 0);
    }
    return result;
}
