// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QList>
#include <QString>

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

// The names of every entry of a list of matters, lower-cased, in one text, each followed by a
// character that no one types: a keystroke looks through that one text instead of lower-casing and
// searching every name, which lie all over memory. It follows the list a matter at a time.
class NamesIndex
{
public:
    void reset(const QList<Project> &projects);
    void insert(int index, const Project &project);
    void remove(int index);
    void replace(int index, const Project &project);
    void move(int from, int to);

    // The same hits as find_entries() gives for each matter of `projects` (the list indexed), in order.
    void find(const QList<Project> &projects, const QString &key, QList<EntryHit> &hits) const;
    // Those of the matter at `index` alone.
    void find(const QList<Project> &projects, int index, const QString &key, QList<EntryHit> &hits) const;

private:
    void _find(const QList<Project> &projects, int first, int last, const QString &key, QList<EntryHit> &hits) const;

    QString _text;
    std::vector<qsizetype> _starts{0}; // where each matter's names begin in the text; then its end
};

// The name of the entry a hit names.
QString hit_name(const Project &project, const EntryHit &hit);
QString hit_id(const Project &project, const EntryHit &hit);
