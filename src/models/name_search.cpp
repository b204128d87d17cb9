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

namespace {

// Ends each name in the index's text: a noncharacter, which no keyboard types.
constexpr QChar NAME_END(0xFFFF);

// A matter's part of the index's text: its names in the order of the hits.
QString names_text(const Project &project)
{
    QString text;
    const auto add = [&](const auto &entries) {
        for (const auto &entry : entries) {
            text += entry.name.toLower();
            text += NAME_END;
        }
    };
    add(project.tasks);
    for (const Kind kind : TIE_KINDS)
        visit_item_list(project, kind, add);
    return text;
}

// The hit for the matter's name number `ordinal`, counted in the order of the hits.
EntryHit nth_entry(const Project &project, int project_index, int ordinal)
{
    if (ordinal < project.tasks.size())
        return {project_index, Kind::task, ordinal};
    ordinal -= int(project.tasks.size());
    EntryHit hit{project_index, Kind::other, -1};
    for (const Kind kind : TIE_KINDS) {
        if (hit.entry >= 0)
            break;
        visit_item_list(project, kind, [&](const auto &items) {
            if (ordinal < items.size())
                hit = {project_index, kind, ordinal};
            else
                ordinal -= int(items.size());
        });
    }
    return hit;
}

} // namespace

void NamesIndex::reset(const QList<Project> &projects)
{
    // Kept as long as the list: made at its size, with no second copy on the way.
    qsizetype size = 0;
    const auto measure = [&](const auto &entries) {
        for (const auto &entry : entries)
            size += entry.name.size() + 1;
    };
    for (const Project &project : projects) {
        measure(project.tasks);
        for (const Kind kind : TIE_KINDS)
            visit_item_list(project, kind, measure);
    }
    _text.clear();
    _text.reserve(size);
    _starts.assign(1, 0);
    _starts.reserve(std::size_t(projects.size()) + 1);
    for (const Project &project : projects) {
        _text += names_text(project);
        _starts.push_back(_text.size());
    }
    _text.squeeze(); // a name that lower-cases longer (İ) made it grow past its room
}

void NamesIndex::insert(int index, const Project &project)
{
    const QString text = names_text(project);
    const qsizetype at = _starts[std::size_t(index)];
    _text.insert(at, text);
    _starts.insert(_starts.begin() + index + 1, at + text.size());
    for (auto it = _starts.begin() + index + 2; it != _starts.end(); ++it)
        *it += text.size();
}

void NamesIndex::remove(int index)
{
    const qsizetype at = _starts[std::size_t(index)];
    const qsizetype size = _starts[std::size_t(index) + 1] - at;
    _text.remove(at, size);
    _starts.erase(_starts.begin() + index + 1);
    for (auto it = _starts.begin() + index + 1; it != _starts.end(); ++it)
        *it -= size;
}

void NamesIndex::replace(int index, const Project &project)
{
    const QString text = names_text(project);
    const qsizetype at = _starts[std::size_t(index)];
    const qsizetype size = _starts[std::size_t(index) + 1] - at;
    _text.replace(at, size, text);
    for (auto it = _starts.begin() + index + 1; it != _starts.end(); ++it)
        *it += text.size() - size;
}

void NamesIndex::move(int from, int to)
{
    const qsizetype at = _starts[std::size_t(from)];
    const QString text = _text.mid(at, _starts[std::size_t(from) + 1] - at);
    // Out at its old place, in at its new one: the matters between shift by its size.
    _text.remove(at, text.size());
    _starts.erase(_starts.begin() + from + 1);
    for (auto it = _starts.begin() + from + 1; it != _starts.end(); ++it)
        *it -= text.size();
    const qsizetype into = _starts[std::size_t(to)];
    _text.insert(into, text);
    _starts.insert(_starts.begin() + to + 1, into + text.size());
    for (auto it = _starts.begin() + to + 2; it != _starts.end(); ++it)
        *it += text.size();
}

void NamesIndex::find(const QList<Project> &projects, const QString &key, QList<EntryHit> &hits) const
{
    _find(projects, 0, int(projects.size()), key, hits);
}

void NamesIndex::find(const QList<Project> &projects, int index, const QString &key, QList<EntryHit> &hits) const
{
    _find(projects, index, index + 1, key, hits);
}

void NamesIndex::_find(const QList<Project> &projects, int first, int last, const QString &key,
                       QList<EntryHit> &hits) const
{
    if (key.isEmpty() || first >= last)
        return;
    if (key.contains(NAME_END)) {
        // A match could run across two names: each matter by its own names.
        for (int index = first; index < last; ++index)
            find_entries(projects[index], index, key, hits);
        return;
    }
    const QStringView text = QStringView(_text).left(_starts[std::size_t(last)]);
    int matter = first;
    qsizetype counted_to = _starts[std::size_t(first)]; // the names before it are counted in `ordinal`
    int ordinal = 0;
    for (qsizetype from = counted_to, at; (at = text.indexOf(key, from)) >= 0;) {
        while (at >= _starts[std::size_t(matter) + 1]) {
            ++matter;
            counted_to = _starts[std::size_t(matter)];
            ordinal = 0;
        }
        ordinal += int(text.mid(counted_to, at - counted_to).count(NAME_END));
        hits.append(nth_entry(projects[matter], matter, ordinal));
        // On to the next name: one hit per entry.
        from = text.indexOf(NAME_END, at) + 1;
        counted_to = from;
        ++ordinal;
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
