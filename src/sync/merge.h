// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QList>
#include <QString>

// Versions of one list of matters that were changed apart (two machines sharing a synced folder) and
// the version they last had in common, merged record by record, by id. An entry added in any version
// is kept where that version put it; one deleted in a version goes unless another version changed it
// (then it stays, and the user is told); a field takes the value of the version that changed it, and
// where several changed it differently the newest file's value wins and the values it overwrote are
// told. Lists keep each version's insertions and moves where they do not collide. Twins (entries of
// one list sharing an id) are matched by id and by which occurrence of it they are.
//
// The result depends on the inputs alone: the versions are taken from the oldest file to the newest,
// with the file name deciding between equal times.

struct MergeVersion {
    QList<Project> projects;
    qint64 modified_ms = 0; // the file's modification time
    QString name;           // the file's name
};

// Something the user is told about a merge.
struct MergeNote {
    enum class Type {
        overwritten,  // several versions changed a field differently: `old_value` lost to `new_value`
        kept_deleted, // deleted in one version and changed in another: kept
    };
    Type type = Type::overwritten;
    QString matter;    // the matter's name
    QString entry;     // "任务「…」" and the like; empty for the matter itself
    QString field;     // the field's name, as the user knows it; empty for kept_deleted
    QString old_value; // the value that was overwritten
    QString new_value; // the value that won

    bool operator==(const MergeNote &) const = default;
};

struct MergeResult {
    QList<Project> projects;
    QList<MergeNote> notes;
};

MergeResult merge_versions(const QList<Project> &base, QList<MergeVersion> versions);

// One line of the list the user reads: "「matter」任务「…」的名称：旧值 → 新值".
QString note_text(const MergeNote &note);
