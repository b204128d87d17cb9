// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/name_search.h"

#include <algorithm>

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

namespace {

// Ends each name in a matter's text: a noncharacter, which no keyboard types.
constexpr QChar NAME_END(0xFFFF);

// The kinds in the order of the hits: tasks, then the items.
constexpr std::array<Kind, ITEM_KINDS.size()> HIT_ORDER{Kind::task, Kind::personnel, Kind::material, Kind::tool,
                                                        Kind::other};

} // namespace

MatterNames index_names(const Project &project)
{
    MatterNames names;
    int ordinal = 0;
    const auto add = [&](const auto &entries) {
        for (const auto &entry : entries) {
            names.starts.push_back(int(names.text.size()));
            names.text += entry.name.toLower();
            names.text += NAME_END;
            ++ordinal;
        }
    };
    for (const Kind kind : HIT_ORDER) {
        names.first[kind_index(kind)] = ordinal;
        if (kind == Kind::task)
            add(project.tasks);
        else
            visit_item_list(project, kind, add);
    }
    names.first.back() = ordinal;
    // Kept for as long as the matter is: no room to spare.
    names.text.squeeze();
    names.starts.shrink_to_fit();
    return names;
}

void find_entries(const MatterNames &names, const Project &project, int project_index, const QString &key,
                  QList<EntryHit> &hits)
{
    if (key.isEmpty())
        return;
    if (key.contains(NAME_END)) {
        find_entries(project, project_index, key, hits); // a match could run across two names
        return;
    }
    qsizetype from = 0;
    for (qsizetype at; (at = names.text.indexOf(key, from)) >= 0;) {
        const auto name = std::upper_bound(names.starts.cbegin(), names.starts.cend(), int(at)) - 1;
        const int ordinal = int(name - names.starts.cbegin());
        Kind kind = HIT_ORDER.front();
        for (const Kind each : HIT_ORDER)
            if (ordinal >= names.first[kind_index(each)])
                kind = each;
        hits.append(EntryHit{project_index, kind, ordinal - names.first[kind_index(kind)]});
        // On to the next name: one hit per entry.
        from = name + 1 == names.starts.cend() ? names.text.size() : *(name + 1);
    }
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
