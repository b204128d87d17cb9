// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"
#include "store/atomic_file.h"

#include <QList>
#include <QString>

#include <optional>

// This machine's memory of a data folder that another machine may change too (a synced folder): for
// each list file, the base that merges start from (the version this machine last took in from
// outside, never its own writes since) and the file as this machine last wrote it, so that a restart
// knows its own write from another machine's. Kept in this machine's state folder, keyed by the data
// folder's path; never in the data folder itself.
class SyncState
{
public:
    explicit SyncState(const QString &data_dir);

    // machine_state_dir()/sync/<a digest of the data folder's path>
    const QString &folder() const { return _folder; }

    // The base of a list file ("projects.json"); nothing when none is kept yet or it cannot be read.
    std::optional<QList<Project>> base(const QString &file_name) const;
    bool set_base(const QString &file_name, const QList<Project> &projects) const;
    bool has_base(const QString &file_name) const;

    // The file as this machine last wrote it; nothing when not known.
    std::optional<FileStamp> own_write(const QString &file_name) const;
    bool set_own_write(const QString &file_name, const FileStamp &stamp) const;

private:
    QString _folder;
};
