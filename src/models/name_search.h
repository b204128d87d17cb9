// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

// The one rule by which the list's search and a matter's filter find names: the typed text without
// the spaces around it, lower-cased, is the key; a name matches when its lower-cased form contains
// the key. An empty key matches every name.
QString search_key(const QString &typed);
bool name_matches(const QString &name, const QString &key);

// Where in `name` its first match of `key` stands, in the name's own characters (lower-casing may
// lengthen a character): {start, length}, or {-1, 0} when the name does not match.
struct NameSpan {
    int start = -1;
    int length = 0;
};
NameSpan match_span(const QString &name, const QString &key);

// One entry of a matter whose name matches: the matter's index in its list, the entry's kind and
// its index in the matter's list of that kind.
struct EntryHit {
    int project = -1;
    Kind kind = Kind::task;
    int entry = -1;

    bool operator==(const EntryHit &) const = default;
};

// The matching entries of one matter, appended in the order of its lists (tasks, then each kind of
// item) and within a list in its order. A key that is empty finds nothing.
void find_entries(const Project &project, int project_index, const QString &key, QList<EntryHit> &hits);

// The names of one matter's entries, lower-cased, in the order find_entries() gives them, in one
// text, each followed by a character that no typed text holds: a keystroke then looks through a
// matter with a few searches of one text instead of one lower-casing and search per name.
struct MatterNames {
    QString text;
    std::vector<int> starts;                        // where each name begins in `text`
    std::array<int, ITEM_KINDS.size() + 1> first{}; // the first name of each kind, by kind_index(); then the count
};
MatterNames index_names(const Project &project);
// The same as find_entries(project, ...), from the matter's names as index_names() gave them.
void find_entries(const MatterNames &names, const Project &project, int project_index, const QString &key,
                  QList<EntryHit> &hits);

// The name of the entry a hit names.
QString hit_name(const Project &project, const EntryHit &hit);
QString hit_id(const Project &project, const EntryHit &hit);
