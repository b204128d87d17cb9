// SPDX-License-Identifier: GPL-3.0-or-later

#include "sync/conflict_copies.h"

#include "store/atomic_file.h"
#include "store/codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Gives back `wanted` itself when nothing stands there, else the first free name among wanted-2,
// wanted-3 and so on. A symbolic link whose target is gone counts as taken, because exists()
// follows links and would report it missing. Example: with "a.json" and "a.json-2" present, the
// result is "a.json-3".
QString free_name(const QString &wanted)
{
    QString path = wanted;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = wanted + QStringLiteral("-%1").arg(n);
    return path;
}

// Stem and suffix are escaped so that dots and brackets in the file's name match only themselves,
// and the pattern is anchored at both ends. Between stem and suffix it takes one of three shapes:
// ".sync-conflict-" with 8 digits, 6 digits and a letters-and-digits tag; " (…conflicted copy…)";
// or ".conflict" followed by anything without a slash. For "projects.json" the stem is "projects"
// and the suffix ".json".
QRegularExpression copy_pattern(const QString &file_name)
{
    const QFileInfo file(file_name);
    const QString stem = QRegularExpression::escape(file.completeBaseName());
    const QString suffix = QRegularExpression::escape(u'.' + file.suffix());
    return QRegularExpression(QStringLiteral("^%1(\\.sync-conflict-\\d{8}-\\d{6}-[A-Za-z0-9]+"
                                             "| \\(.*conflicted copy.*\\)|\\.conflict[^/]*)%2$")
                                  .arg(stem, suffix));
}

} // namespace

bool is_conflict_copy(const QString &copy_name, const QString &file_name)
{
    return copy_pattern(file_name).match(copy_name).hasMatch();
}

QStringList conflict_copies(const QString &folder, const QString &file_name)
{
    // Looked for before every change: the pattern is made once for the folder's names.
    const QRegularExpression pattern = copy_pattern(file_name);
    QStringList copies;
    // Hidden files are listed too, sorted by name, which gives the promised order; only files are
    // listed, so the merged folder itself is never matched.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        if (pattern.match(name).hasMatch())
            copies.append(folder + u'/' + name);
    return copies;
}

// Any reader state but readable gives nothing; otherwise the list is decoded from the reader chunk
// by chunk, each buffer and its capacity handed to reader.read.
std::optional<QList<Project>> read_list_at(const QString &path)
{
    FileReader reader(path);
    if (reader.state() != FileReader::State::readable)
        return std::nullopt;
    return projects_from_chunks([&reader](char *buffer, qsizetype capacity) { return reader.read(buffer, capacity); });
}

QString move_merged_copy(const QString &path)
{
    const QFileInfo copy(path);
    const QString folder = copy.absolutePath() + u'/' + QString::fromUtf16(MERGED_FOLDER);
    // mkpath also succeeds when the folder already exists, so every merged copy after the first
    // reuses it.
    if (!QDir().mkpath(folder))
        return {};
    // free_name keeps an earlier merged copy of the same name in place; QFile::rename does not
    // replace an existing target, so without a free name the move would fail.
    const QString target = free_name(folder + u'/' + copy.fileName());
    return QFile::rename(path, target) ? target : QString();
}

QString set_damaged_copy_aside(const QString &path)
{
    // The stamp is local time to the second; a second copy set aside in the same second gets a
    // "-2" ending from free_name.
    const QString target = free_name(path + QStringLiteral(".damaged-")
                                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QFile::rename(path, target) ? target : QString();
}
