// SPDX-License-Identifier: GPL-3.0-or-later

#include "sync/merge.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A record's key in its list: its id and which occurrence of that id it is, so twins stay apart.
QString occurrence_key(const QString &id, int occurrence)
{
    // Occurrences count from 0, so the second "a" in a list becomes "a", NUL, "1".
    return id + QChar(u'\0') + QString::number(occurrence);
}

QString id_of_key(const QString &key)
{
    // Everything before the first NUL; for a key made by occurrence_key this is the id it was made
    // from.
    return key.left(key.indexOf(QChar(u'\0')));
}

QStringList keys_of_ids(const QStringList &ids)
{
    // seen[id]++ yields 0 for an id's first occurrence, 1 for its second, and so on. Ids
    // ["a","b","a"] become a#0, b#0, a#1, so twins pair up across versions by their rank among
    // equals.
    QHash<QString, int> seen;
    QStringList keys;
    keys.reserve(ids.size());
    for (const QString &id : ids)
        keys.append(occurrence_key(id, seen[id]++));
    return keys;
}

template <typename Record>
QStringList keys_of(const QList<Record> &records)
{
    // Only the ids are taken, in list order, so the n-th key belongs to the n-th record.
    QStringList ids;
    ids.reserve(records.size());
    for (const Record &record : records)
        ids.append(record.id);
    return keys_of_ids(ids);
}

// The keys of `version` that kept their order relative to `base`: a longest common subsequence,
// which for lists without repeated keys is the longest increasing run of base positions.
QSet<QString> kept_in_place(const QStringList &base, const QStringList &version)
{
    // Keys are unique after keys_of_ids, so each base key gets exactly one position.
    QHash<QString, int> position;
    for (int i = 0; i < base.size(); ++i)
        position.insert(base[i], i);
    std::vector<int> sequence;
    std::vector<int> source; // index into `version` of each element of `sequence`
    // Keys the base lacks are skipped; `sequence` holds the base position of each remaining key,
    // in the version's order.
    for (int i = 0; i < version.size(); ++i)
        if (const auto found = position.constFind(version[i]); found != position.cend()) {
            sequence.push_back(*found);
            source.push_back(i);
        }
    // Longest increasing run by binary search: tails[k] indexes the element with the smallest end
    // value among runs of length k+1. lower_bound finds the first tail not below the value, which
    // either extends the longest run or lowers a tail. `before` links each element to the tail it
    // followed, for the walk back below.
    std::vector<int> tails; // index into `sequence` of the smallest tail of each run length
    std::vector<int> before(sequence.size(), -1);
    for (int i = 0; i < int(sequence.size()); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                                         [&sequence](int index, int value) { return sequence[index] < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    QSet<QString> kept;
    // Walks back from the end of the longest run. Example: base a b c d, version b a c d gives
    // sequence 1 0 2 3; the walk yields d, c, a, so b alone counts as moved.
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[i])
        kept.insert(version[source[i]]);
    return kept;
}

// The merged order of the keys in `keep`: the base's order for what no version moved, and each
// version's insertions and moves placed after the entry that precedes them there. The newest
// version places first, so where two versions moved the same entry, its place wins.
QStringList merge_order(const QStringList &base, const std::vector<QStringList> &versions, const QSet<QString> &keep)
{
    // A key is loose in a version when that version inserted it or moved it out of its run kept in
    // place; a version identical to the base has nothing loose.
    const QSet<QString> in_base(base.cbegin(), base.cend());
    std::vector<QSet<QString>> loose(versions.size());
    QSet<QString> any_loose;
    for (std::size_t v = 0; v < versions.size(); ++v) {
        if (versions[v] == base)
            continue;
        const QSet<QString> kept = kept_in_place(base, versions[v]);
        for (const QString &key : versions[v])
            if (!in_base.contains(key) || !kept.contains(key)) {
                loose[v].insert(key);
                any_loose.insert(key);
            }
    }
    // The base order seeds the result with every kept key that no version moved.
    QStringList order;
    for (const QString &key : base)
        if (keep.contains(key) && !any_loose.contains(key))
            order.append(key);
    QSet<QString> placed(order.cbegin(), order.cend());
    // Versions arrive oldest to newest, so this loop runs newest first; a key already placed is
    // skipped, so an older version's move of the same entry loses.
    for (std::size_t v = versions.size(); v-- > 0;) {
        const QStringList &keys = versions[v];
        for (int i = 0; i < keys.size(); ++i) {
            const QString &key = keys[i];
            if (!loose[v].contains(key) || !keep.contains(key) || placed.contains(key))
                continue;
            // Each loose key goes after the nearest earlier key of its own version that is already
            // placed, or at the front when there is none. Example: base a b c, version a x b c:
            // the order starts a b c, x follows a, giving a x b c.
            int at = 0;
            for (int j = i - 1; j >= 0; --j)
                if (placed.contains(keys[j])) {
                    at = int(order.indexOf(keys[j])) + 1;
                    break;
                }
            order.insert(at, key);
            placed.insert(key);
        }
    }
    return order;
}

QString quoted(const QString &text)
{
    return QStringLiteral("「%1」").arg(text);
}

// Where the notes of the record being merged go, and what they name.
struct Notes {
    QList<MergeNote> *out;
    QString matter;
    QString entry;

    // Appends a note with the matter and entry current in this Notes, so callers set those before
    // merging a record's fields.
    void overwritten(const QString &field, const QString &old_value, const QString &new_value) const
    {
        out->append({.type = MergeNote::Type::overwritten,
                     .matter = matter,
                     .entry = entry,
                     .field = field,
                     .old_value = old_value,
                     .new_value = new_value});
    }
};

// One field of a record: the value of the newest version that changed it from the base (every
// version counts as changing it where there is no base); the other changed values it overwrote are told.
template <typename Record, typename Get, typename Set, typename Show>
void merge_field(Record &out, const Record *base, const std::vector<const Record *> &present, Get get, Set set,
                 const QString &field, Show show, const Notes &notes)
{
    using Value = std::remove_cvref_t<decltype(get(out))>;
    // `present` runs oldest to newest, so walking it backwards collects changed values newest
    // first.
    std::vector<Value> changed; // newest first
    for (auto it = present.rbegin(); it != present.rend(); ++it) {
        Value value = get(**it);
        // With no base every value counts as changed, so `changed` is empty only when a base
        // exists and the base value is dereferenced only then.
        if (!base || !(value == get(*base)))
            changed.push_back(std::move(value));
    }
    if (changed.empty()) {
        set(out, get(*base));
        return;
    }
    // Example: base "A", versions oldest to newest "B", "A", "C": changed is ["C","B"], "C" wins
    // and one note tells "B" → "C".
    const Value &winner = changed.front();
    set(out, winner);
    std::vector<Value> told;
    for (std::size_t i = 1; i < changed.size(); ++i) {
        // Values equal to the winner, and values already told, are skipped, so two versions making
        // the same change give one note or none.
        if (changed[i] == winner || std::find(told.begin(), told.end(), changed[i]) != told.end())
            continue;
        told.push_back(changed[i]);
        notes.overwritten(field, show(changed[i]), show(winner));
    }
}

QString shown_text(const QString &text)
{
    // An emptied field shows a placeholder, so a note never shows a blank side.
    return text.isEmpty() ? QStringLiteral("（空）") : text;
}

template <typename Record>
void merge_name(Record &out, const Record *base, const std::vector<const Record *> &present, const Notes &notes)
{
    merge_field(
        out, base, present, [](const Record &r) { return r.name; }, [](Record &r, const QString &v) { r.name = v; },
        QStringLiteral("名称"), shown_text, notes);
}

// Unknown members merge like fields, a missing member counting as a value; their order merges as a list.
template <typename Record>
void merge_extra(Record &out, const Record *base, const std::vector<const Record *> &present, const Notes &notes)
{
    const auto keys = [](const QList<ExtraMember> &extra) {
        QStringList ids;
        for (const ExtraMember &member : extra)
            ids.append(member.key);
        return keys_of_ids(ids);
    };
    // A member the record lacks reads as nullopt, so removing a member that the base had counts as
    // a change to nothing.
    const auto value_of = [&keys](const Record &record, const QString &key) -> std::optional<QByteArray> {
        const QStringList all = keys(record.extra);
        const qsizetype at = all.indexOf(key);
        if (at < 0)
            return std::nullopt;
        return record.extra[at].value;
    };
    // Every member key: the base's first, then each version's new ones in the order they first
    // appear.
    const QStringList base_keys = base ? keys(base->extra) : QStringList();
    std::vector<QStringList> version_keys;
    QStringList every = base_keys;
    for (const Record *record : present) {
        version_keys.push_back(keys(record->extra));
        for (const QString &key : version_keys.back())
            if (!every.contains(key))
                every.append(key);
    }
    QHash<QString, QByteArray> values;
    QSet<QString> keep;
    for (const QString &key : every) {
        // The setter fills `merged` and leaves `out` alone; a nullopt winner drops the member.
        // Example: base has "x", the newest version removed it, an older one left it alone:
        // changed is [nullopt] and "x" goes.
        std::optional<QByteArray> merged;
        merge_field(
            out, base, present, [&](const Record &r) { return value_of(r, key); },
            [&merged](Record &, const std::optional<QByteArray> &v) { merged = v; }, id_of_key(key),
            [](const std::optional<QByteArray> &v) { return v ? QString::fromUtf8(*v) : QStringLiteral("（无）"); },
            notes);
        if (merged) {
            values.insert(key, *merged);
            keep.insert(key);
        }
    }
    // Rebuilt from scratch in the merged order, taking each kept member's merged value.
    out.extra.clear();
    for (const QString &key : merge_order(base_keys, version_keys, keep))
        out.extra.append({id_of_key(key), values.value(key)});
}

// A list of ids (a task's ties): kept where no version took it out, or where a version put it in.
QStringList merge_ids(const QStringList &base, const std::vector<const QStringList *> &versions)
{
    // Ties carry no fields, so a base tie stays only if every version still has it, while any
    // version's new tie is kept. Example: base [p,q], versions [p] and [p,q,r] give p and r.
    const QStringList base_keys = keys_of_ids(base);
    std::vector<QStringList> version_keys;
    for (const QStringList *ids : versions)
        version_keys.push_back(keys_of_ids(*ids));
    QSet<QString> keep;
    for (const QString &key : base_keys)
        if (std::all_of(version_keys.begin(), version_keys.end(),
                        [&key](const QStringList &keys) { return keys.contains(key); }))
            keep.insert(key);
    const QSet<QString> in_base(base_keys.cbegin(), base_keys.cend());
    for (const QStringList &keys : version_keys)
        for (const QString &key : keys)
            if (!in_base.contains(key))
                keep.insert(key);
    QStringList ids;
    for (const QString &key : merge_order(base_keys, version_keys, keep))
        ids.append(id_of_key(key));
    return ids;
}

// A list of records, merged by key; `merge_record(base or nullptr, the versions that have it)` merges
// one record, and `label` names one for a note.
template <typename Record, typename MergeRecord, typename Label>
QList<Record> merge_list(const QList<Record> &base, const std::vector<const QList<Record> *> &versions,
                         MergeRecord merge_record, Label label, const Notes &notes,
                         const std::vector<bool> &made_apart = {})
{
    // Base records are found by occurrence key, so twins stay distinct.
    const QStringList base_keys = keys_of(base);
    QHash<QString, const Record *> in_base;
    for (int i = 0; i < base.size(); ++i)
        in_base.insert(base_keys[i], &base[i]);
    std::vector<QStringList> version_keys;
    std::vector<QHash<QString, const Record *>> in_version(versions.size());
    QStringList every = base_keys;
    QSet<QString> seen(base_keys.cbegin(), base_keys.cend());
    // `every` is the base's keys, then each version's new keys in the order they first appear, so
    // merging always runs in a fixed order.
    for (std::size_t v = 0; v < versions.size(); ++v) {
        version_keys.push_back(keys_of(*versions[v]));
        const QStringList &keys = version_keys.back();
        for (int i = 0; i < keys.size(); ++i) {
            in_version[v].insert(keys[i], &(*versions[v])[i]);
            if (!seen.contains(keys[i])) {
                seen.insert(keys[i]);
                every.append(keys[i]);
            }
        }
    }
    QHash<QString, Record> merged;
    QSet<QString> keep;
    for (const QString &key : every) {
        const Record *original = in_base.value(key);
        std::vector<const Record *> present;
        bool missing = false;
        // `present` follows the version order, oldest to newest; a version made apart never counts
        // as having deleted a record.
        for (std::size_t v = 0; v < in_version.size(); ++v) {
            if (const Record *record = in_version[v].value(key))
                present.push_back(record);
            else if (v >= made_apart.size() || !made_apart[v])
                missing = true;
        }
        // A record no version holds is dropped.
        if (present.empty())
            continue;
        // A base record missing from some version was deleted there; it stays only if some version
        // changed it, compared whole with ==, and then one note names it through the newest
        // version that has it.
        if (original && missing) {
            const bool changed = std::any_of(present.begin(), present.end(),
                                             [original](const Record *record) { return !(*record == *original); });
            if (!changed)
                continue;
            Notes told = notes;
            label(*present.back(), told);
            told.out->append({.type = MergeNote::Type::kept_deleted, .matter = told.matter, .entry = told.entry});
        }
        // New records get a null original, so every version's values count as changes.
        merged.insert(key, merge_record(original, present));
        keep.insert(key);
    }
    QList<Record> result;
    // The merged list follows merge_order, so deletions, insertions and moves all land together.
    for (const QString &key : merge_order(base_keys, version_keys, keep))
        result.append(merged.value(key));
    return result;
}

// Not done gives `no` whatever the time; done with no time, or an empty one, gives `yes`;
// otherwise the time's first 16 characters follow, with each 'T' turned into a space.
QString completion_text(const std::optional<QString> &at, bool completed, const char16_t *yes, const char16_t *no)
{
    if (!completed)
        return QString::fromUtf16(no);
    if (!at || at->isEmpty())
        return QString::fromUtf16(yes);
    return QString::fromUtf16(yes) + QStringLiteral("（%1）").arg(at->left(16).replace(u'T', u' '));
}

template <typename Item>
Item merge_item(const Item *base, const std::vector<const Item *> &present, Notes notes, Kind kind)
{
    // The newest present version is the starting point, so members not merged here come from it.
    // The entry is named before and after the name merges: name notes show the newest version's
    // name, later notes the merged one.
    Item out = *present.back();
    const QString word = QString::fromUtf16(kind_row(kind).step_word);
    notes.entry = word + quoted(out.name);
    merge_name(out, base, present, notes);
    notes.entry = word + quoted(out.name);
    // Only item types with a quantity merge quantity and unit; this is decided at compile time.
    if constexpr (has_quantity<Item>) {
        merge_field(
            out, base, present, [](const Item &r) { return r.quantity; }, [](Item &r, int v) { r.quantity = v; },
            QStringLiteral("数量"), [](int v) { return QString::number(v); }, notes);
        merge_field(
            out, base, present, [](const Item &r) { return r.unit; }, [](Item &r, const QString &v) { r.unit = v; },
            QStringLiteral("单位"), shown_text, notes);
    }
    merge_field(
        out, base, present, [](const Item &r) { return r.completed; }, [](Item &r, bool v) { r.completed = v; },
        QStringLiteral("勾选"), [](bool v) { return v ? QStringLiteral("已勾选") : QStringLiteral("未勾选"); }, notes);
    merge_extra(out, base, present, notes);
    return out;
}

Task merge_task(const Task *base, const std::vector<const Task *> &present, Notes notes)
{
    // As for items: the newest present version is the start, and the entry label follows the
    // merged name.
    Task out = *present.back();
    notes.entry = QStringLiteral("任务") + quoted(out.name);
    merge_name(out, base, present, notes);
    notes.entry = QStringLiteral("任务") + quoted(out.name);
    merge_field(
        out, base, present, [](const Task &r) { return r.deadline; }, [](Task &r, const QString &v) { r.deadline = v; },
        QStringLiteral("截止日期"), shown_text, notes);
    // Done and when: one field, so a tick never pairs with another version's time.
    using Completion = std::pair<bool, std::optional<QString>>;
    merge_field(
        out, base, present,
        [](const Task &r) {
            return Completion{r.completed, r.completed_at};
        },
        [](Task &r, const Completion &v) {
            r.completed = v.first;
            r.completed_at = v.second;
        },
        QStringLiteral("完成"),
        [](const Completion &v) { return completion_text(v.second, v.first, u"已完成", u"未完成"); }, notes);
    // Each tie kind merges on its own as a list of ids; without a base every tie a version holds
    // counts as added.
    for (const Kind kind : TIE_KINDS) {
        std::vector<const QStringList *> lists;
        for (const Task *task : present)
            lists.push_back(task_id_list(*task, kind));
        *task_id_list(out, kind) = merge_ids(base ? *task_id_list(*base, kind) : QStringList(), lists);
    }
    merge_extra(out, base, present, notes);
    return out;
}

template <typename Item>
QList<Item> merge_items(QList<Item> Project::*list, Kind kind, const Project *base,
                        const std::vector<const Project *> &present, const Notes &notes)
{
    // The member pointer picks the same list from each version.
    std::vector<const QList<Item> *> lists;
    for (const Project *project : present)
        lists.push_back(&(project->*list));
    const QString word = QString::fromUtf16(kind_row(kind).step_word);
    return merge_list(
        base ? base->*list : QList<Item>(), lists,
        [&](const Item *original, const std::vector<const Item *> &versions) {
            // merge_item takes Notes by value, so one item's entry label never carries over to the
            // next.
            return merge_item(original, versions, notes, kind);
        },
        [&word](const Item &item, Notes &told) { told.entry = word + quoted(item.name); }, notes);
}

// The ids of a matter's items of a kind.
QSet<QString> item_ids(const Project &project, Kind kind)
{
    QSet<QString> ids;
    // The callback is generic because the item list it gets differs by kind.
    visit_item_list(project, kind, [&ids](const auto &items) {
        for (const auto &item : items)
            ids.insert(item.id);
    });
    return ids;
}

Project merge_project(const Project *base, const std::vector<const Project *> &present, QList<MergeNote> &out_notes)
{
    // The matter's label in notes is its merged name, set once the name is merged, so field notes
    // name it as the result does.
    Project out = *present.back();
    Notes notes{&out_notes, out.name, {}};
    merge_name(out, base, present, notes);
    notes.matter = out.name;
    merge_field(
        out, base, present, [](const Project &r) { return r.created_at; },
        [](Project &r, const QString &v) { r.created_at = v; }, QStringLiteral("创建时间"), shown_text, notes);
    merge_extra(out, base, present, notes);

    std::vector<const QList<Task> *> task_lists;
    for (const Project *project : present)
        task_lists.push_back(&project->tasks);
    out.tasks = merge_list(
        base ? base->tasks : QList<Task>(), task_lists,
        [&notes](const Task *original, const std::vector<const Task *> &versions) {
            return merge_task(original, versions, notes);
        },
        [](const Task &task, Notes &told) { told.entry = QStringLiteral("任务") + quoted(task.name); }, notes);
    out.personnel = merge_items(&Project::personnel, Kind::personnel, base, present, notes);
    out.materials = merge_items(&Project::materials, Kind::material, base, present, notes);
    out.tools = merge_items(&Project::tools, Kind::tool, base, present, notes);
    out.others = merge_items(&Project::others, Kind::other, base, present, notes);

    // A tie that one version made to an item that the merge took away would name nothing; ties that
    // named nothing already are left as they were.
    for (const Kind kind : TIE_KINDS) {
        // `kept` is the merged items; `known` is every item the base or any version had. A tie is
        // removed only when its item was known and the merge dropped it. Example: one version ties
        // a task to tool T while another deletes T unchanged: T goes, and so does the tie.
        const QSet<QString> kept = item_ids(out, kind);
        QSet<QString> known = base ? item_ids(*base, kind) : QSet<QString>();
        for (const Project *project : present)
            known.unite(item_ids(*project, kind));
        for (Task &task : out.tasks)
            task_id_list(task, kind)->removeIf([&](const QString &id) {
                return !kept.contains(id) && known.contains(id);
            });
    }
    return out;
}

} // namespace

MergeResult merge_versions(const QList<Project> &base, QList<MergeVersion> versions)
{
    // Oldest first, with the name deciding equal times, so the last version is the newest, which
    // merge_field and merge_order rely on.
    std::stable_sort(versions.begin(), versions.end(), [](const MergeVersion &a, const MergeVersion &b) {
        return a.modified_ms != b.modified_ms ? a.modified_ms < b.modified_ms : a.name < b.name;
    });
    MergeResult result;
    // No versions: the base comes back unchanged, with no notes.
    if (versions.isEmpty()) {
        result.projects = base;
        return result;
    }
    // A version that holds none of the base's matters was not made from it (a file begun apart on
    // another machine): what it lacks was never there rather than deleted.
    QSet<QString> base_ids;
    for (const Project &project : base)
        base_ids.insert(project.id);
    std::vector<const QList<Project> *> lists;
    std::vector<bool> made_apart;
    for (const MergeVersion &version : versions) {
        lists.push_back(&version.projects);
        // With an empty base no version is marked apart; there is nothing in the base to lose in
        // that case.
        made_apart.push_back(
            !base_ids.isEmpty()
            && std::none_of(version.projects.begin(), version.projects.end(),
                            [&base_ids](const Project &project) { return base_ids.contains(project.id); }));
    }
    // At the matter level the label sets the matter's name and clears the entry, so a kept_deleted
    // note names the matter alone.
    const Notes notes{&result.notes, {}, {}};
    result.projects = merge_list(
        base, lists,
        [&result](const Project *original, const std::vector<const Project *> &present) {
            return merge_project(original, present, result.notes);
        },
        [](const Project &project, Notes &told) {
            told.matter = project.name;
            told.entry.clear();
        },
        notes, made_apart);
    return result;
}

QString note_text(const MergeNote &note)
{
    // A kept_deleted note is the place followed by a fixed sentence; an overwritten one adds the
    // field, then old value → new value.
    const QString where = quoted(note.matter) + note.entry;
    if (note.type == MergeNote::Type::kept_deleted)
        return where + QStringLiteral("：一台电脑上已删除，另一台电脑上有修改，已保留");
    return where + QStringLiteral("的") + note.field + QStringLiteral("：") + note.old_value + QStringLiteral(" → ")
           + note.new_value;
}
