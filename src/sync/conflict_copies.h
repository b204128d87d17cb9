// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The copies that a file-sync engine leaves beside a file when two machines changed it before they
// synced: Syncthing's "projects.sync-conflict-20261218-093000-ABCDEF1.json", and the
// "projects (… conflicted copy …).json" and "projects.conflict….json" of other clients.

inline constexpr char16_t MERGED_FOLDER[] = u".tarnwick-merged";

bool is_conflict_copy(const QString &copy_name, const QString &file_name);

// The paths of the conflict copies of `file_name` in `folder`, in the order of their names.
QStringList conflict_copies(const QString &folder, const QString &file_name);

// A list file read whole from any path; nothing when it is missing, no regular file, or no sound list.
std::optional<QList<Project>> read_list_at(const QString &path);

// Moves a merged copy into .tarnwick-merged/ beside it, under a name not taken there yet; its new
// path, or empty when it could not be moved.
QString move_merged_copy(const QString &path);

// Renames a copy that cannot be read to "<copy>.damaged-<date>-<time>", out of the copies' pattern;
// its new path, or empty.
QString set_damaged_copy_aside(const QString &path);
