// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/name_search.h"

QString search_key(const QString &typed)
{
    return typed.trimmed().toLower();
}

bool name_matches(const QString &name, const QString &key)
{
    return name.toLower().contains(key);
}

NameSpan match_span(const QString &name, const QString &key)
{
    const QString lowered = name.toLower();
    const qsizetype at = key.isEmpty() ? -1 : lowered.indexOf(key);
    if (at < 0)
        return {};
    if (lowered.size() == name.size())
        return {int(at), int(key.size())};
    // A character that lower-cases to more than one (İ) shifts what follows: the match is mapped back
    // character by character, each lower-cased alone as the whole name was.
    int from = -1;
    int to = int(name.size());
    qsizetype lowered_at = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const qsizetype span = name.mid(i, width).toLower().size();
        if (from < 0 && lowered_at + span > at)
            from = int(i);
        lowered_at += span;
        i += width;
        if (lowered_at >= at + key.size()) {
            to = int(i);
            break;
        }
    }
    return from < 0 ? NameSpan{} : NameSpan{from, to - from};
}

namespace {

template <typename Entries>
void collect(const Entries &entries, int project_index, Kind kind, const QString &key, QList<EntryHit> &hits)
{
    for (int i = 0; i < entries.size(); ++i)
        if (name_matches(entries[i].name, key))
            hits.append(EntryHit{project_index, kind, i});
}

} // namespace

void find_entries(const Project &project, int project_index, const QString &key, QList<EntryHit> &hits)
{
    if (key.isEmpty())
        return;
    collect(project.tasks, project_index, Kind::task, key, hits);
    for (const Kind kind : TIE_KINDS)
        visit_item_list(project, kind, [&](const auto &items) { collect(items, project_index, kind, key, hits); });
}

QString hit_name(const Project &project, const EntryHit &hit)
{
    QString name;
    if (hit.kind == Kind::task)
        name = project.tasks[hit.entry].name;
    else
        visit_item_list(project, hit.kind, [&](const auto &items) { name = items[hit.entry].name; });
    return name;
}

QString hit_id(const Project &project, const EntryHit &hit)
{
    QString id;
    if (hit.kind == Kind::task)
        id = project.tasks[hit.entry].id;
    else
        visit_item_list(project, hit.kind, [&](const auto &items) { id = items[hit.entry].id; });
    return id;
}
