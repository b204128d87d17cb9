// SPDX-License-Identifier: GPL-3.0-or-later

#include "sync/sync_state.h"

#include "store/codec.h"
#include "store/json_store.h"
#include "store/machine_state.h"
#include "store/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString stamp_path(const QString &folder, const QString &file_name)
{
    // The stamp sits beside the base in the same folder; its ".own-write" ending keeps it from
    // ever sharing the base's name.
    return folder + u'/' + file_name + QStringLiteral(".own-write");
}

QByteArray stamp_text(const FileStamp &stamp)
{
    // Five numbers separated by spaces, ending in a newline; own_write reads them back in this
    // same order.
    return QByteArray::number(stamp.device) + ' ' + QByteArray::number(stamp.inode) + ' '
           + QByteArray::number(stamp.size) + ' ' + QByteArray::number(stamp.mtime_sec) + ' '
           + QByteArray::number(stamp.mtime_nsec) + '\n';
}

} // namespace

SyncState::SyncState(const QString &data_dir)
{
    // The data folder's identity is hashed with SHA-256. Its first 32 hex characters name the
    // state folder, so one data folder always maps to one state folder without its path showing in
    // the name.
    const QByteArray digest
        = QCryptographicHash::hash(folder_identity(data_dir).toUtf8(), QCryptographicHash::Sha256).toHex();
    _folder = machine_state_dir() + QStringLiteral("/sync/") + QString::fromLatin1(digest.left(32));
}

std::optional<QList<Project>> SyncState::base(const QString &file_name) const
{
    QFile file(_folder + u'/' + file_name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Missing or unopenable gives nothing; otherwise whatever projects_from_json yields is passed
    // on.
    return projects_from_json(file.readAll());
}

bool SyncState::set_base(const QString &file_name, const QList<Project> &projects) const
{
    machine_state_dir(true);
    if (!QDir().mkpath(_folder))
        return false;
    return save_projects_as(projects, _folder + u'/' + file_name).ok;
}

bool SyncState::has_base(const QString &file_name) const
{
    // Only existence is checked, so has_base can be true while base() still gives nothing.
    return QFileInfo::exists(_folder + u'/' + file_name);
}

std::optional<FileStamp> SyncState::own_write(const QString &file_name) const
{
    QFile file(stamp_path(_folder, file_name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // trimmed() drops the newline; anything but exactly five fields gives nothing, while a field
    // that is not a number reads as 0.
    const QList<QByteArray> parts = file.readAll().trimmed().split(' ');
    if (parts.size() != 5)
        return std::nullopt;
    FileStamp stamp{.exists = true,
                    .device = parts[0].toULongLong(),
                    .inode = parts[1].toULongLong(),
                    .size = parts[2].toLongLong(),
                    .mtime_sec = parts[3].toLongLong(),
                    .mtime_nsec = parts[4].toLongLong()};
    return stamp;
}

bool SyncState::set_own_write(const QString &file_name, const FileStamp &stamp) const
{
    machine_state_dir(true);
    if (!QDir().mkpath(_folder))
        return false;
    // Written whole, so a failed write leaves the previous stamp as it was.
    return !write_whole_file(stamp_path(_folder, file_name), stamp_text(stamp)).failed();
}
