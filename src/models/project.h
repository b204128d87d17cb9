// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

// Eight lowercase hex digits: the first 32 (random) bits of a v4 UUID.
QString gen_id();

// Local wall-clock time, ISO 8601 without zone, with microseconds
// ("2026-12-16T09:30:00.123456"), or without the fraction when it is zero.
QString local_timestamp();

// A member of a record's object in the projects file that the program does not know (a note added by
// hand, a later version's field). It is kept as it was and written back after the known members, so a
// save never drops it. The value is its written form at nesting level 0: two-space indent, "[]" and
// "{}" for empty containers, strings escaped as the store escapes them, numbers as the file gave them.
struct ExtraMember {
    QString key;
    QByteArray value;

    bool operator==(const ExtraMember &) const = default;
};

struct Task {
    QString name;
    QString deadline;
    QString id = gen_id();
    std::optional<QString> completed_at;
    bool completed = false;
    QStringList personnel_ids;
    QStringList material_ids;
    QStringList tool_ids;
    QStringList other_ids;
    QList<ExtraMember> extra; // members unknown to the program, in file order

    bool operator==(const Task &) const = default;
};

struct Personnel {
    QString name;
    QString id = gen_id();
    bool completed = false;
    QList<ExtraMember> extra; // members unknown to the program, in file order

    bool operator==(const Personnel &) const = default;
};

struct Material {
    QString name;
    int quantity = 1;
    QString unit = QStringLiteral("个");
    QString id = gen_id();
    bool completed = false;
    QList<ExtraMember> extra; // members unknown to the program, in file order

    bool operator==(const Material &) const = default;
};

struct Tool {
    QString name;
    int quantity = 1;
    QString unit = QStringLiteral("个");
    QString id = gen_id();
    bool completed = false;
    QList<ExtraMember> extra; // members unknown to the program, in file order

    bool operator==(const Tool &) const = default;
};

struct OtherItem {
    QString name;
    QString id = gen_id();
    bool completed = false;
    QList<ExtraMember> extra; // members unknown to the program, in file order

    bool operator==(const OtherItem &) const = default;
};

struct Project {
    QString name;
    QString id = gen_id();
    QString created_at = local_timestamp();
    QList<Task> tasks;
    QList<Personnel> personnel;
    QList<Material> materials;
    QList<Tool> tools;
    QList<OtherItem> others;
    QList<ExtraMember> extra; // members unknown to the program, in file order

    // (done, total)
    std::pair<int, int> task_progress() const;
    double progress_percent() const;

    bool operator==(const Project &) const = default;
};

// The task-progress bar that a project card and the detail page both show: its value (the percent
// truncated toward zero) and its text "任务进度: {done}/{total}  ({percent}%)", composed here so that a
// progress bar's own %p/%v/%m placeholders never come into play.
struct ProgressFigure {
    int percent;
    QString text;
    int done = 0; // tasks completed, of `total`
    int total = 0;
};
ProgressFigure progress_figure(const Project &project);

// The kinds of entry of a project, in their fixed order: the order of the Project's lists, of the
// members of a project object in the file, of the sections on the page and of a card's ties.
enum class Kind { task, personnel, material, tool, other };

// Everything that tells the kinds of entry apart, in the one table that every other place reads.
// The keys are the strings that the file, the drag payload and object names use.
struct ItemKind {
    Kind kind;
    const char *key;
    const char *list_field;     // the matter's list in the file
    const char *id_field;       // a task's id list in the file; nullptr for tasks
    QStringList Task::*id_list; // the same list in the record; nullptr for tasks
    const char16_t *title;      // heading of the list on the page and on paper
    const char16_t *word;       // one such entry, in menus, dialogs and the list page's figures
    const char16_t *step_word;  // the same, where an undo step names the entry
    const char *colour;         // the section's count badge and the list page's figure
    const char *tie_background; // its pill, not done, and a tied entry's pill on a task card; nullptr for tasks
    const char *tie_text;
    const char *done_background; // its pill, done; nullptr for tasks
    const char *done_text;
    bool has_quantity;
};

inline constexpr std::array<ItemKind, 5> ITEM_KINDS{{
    {Kind::task, "task", "tasks", nullptr, nullptr, u"任务清单", u"任务", u"任务", "#3498DB", nullptr, nullptr, nullptr,
     nullptr, false},
    {Kind::personnel, "personnel", "personnel", "personnel_ids", &Task::personnel_ids, u"人员清单", u"人员", u"人员",
     "#2980B9", "#D6EAF8", "#1A5276", "#D5F5E3", "#1E8449", false},
    {Kind::material, "material", "materials", "material_ids", &Task::material_ids, u"物品清单", u"物品", u"物品",
     "#F39C12", "#FCF3CF", "#7D6608", "#D5F5E3", "#1E8449", true},
    {Kind::tool, "tool", "tools", "tool_ids", &Task::tool_ids, u"工具清单", u"工具", u"工具", "#27AE60", "#D5F5E3",
     "#1E8449", "#ABEBC6", "#1E8449", true},
    {Kind::other, "other", "others", "other_ids", &Task::other_ids, u"其他清单", u"其他", u"其他条目", "#8E44AD",
     "#E8DAEF", "#6C3483", "#D5F5E3", "#1E8449", false},
}};

// A kind's place in the table, and in every array that holds something per kind.
constexpr std::size_t kind_index(Kind kind)
{
    return std::size_t(kind);
}

// A kind's row of the table.
constexpr const ItemKind &kind_row(Kind kind)
{
    return ITEM_KINDS[kind_index(kind)];
}
static_assert(kind_row(Kind::task).kind == Kind::task && kind_row(Kind::personnel).kind == Kind::personnel
              && kind_row(Kind::material).kind == Kind::material && kind_row(Kind::tool).kind == Kind::tool
              && kind_row(Kind::other).kind == Kind::other);

// The kinds of item, which can be tied to a task (all but tasks), in their fixed order.
inline constexpr std::array<Kind, 4> TIE_KINDS{Kind::personnel, Kind::material, Kind::tool, Kind::other};

constexpr bool is_item_kind(Kind kind)
{
    return kind != Kind::task;
}

// The kind a key names, where a key comes in from outside; nothing for a key that names no kind.
std::optional<Kind> kind_from_key(QStringView key);
// The key of a kind, where it goes out (the file, a drag payload, an object name, a widget's member).
QString kind_key(Kind kind);

// The item records that carry a quantity and a unit; the table says the same of their kinds.
template <typename Item>
inline constexpr bool has_quantity = std::is_same_v<Item, Material> || std::is_same_v<Item, Tool>;
static_assert(has_quantity<Material> == kind_row(Kind::material).has_quantity
              && has_quantity<Tool> == kind_row(Kind::tool).has_quantity
              && has_quantity<Personnel> == kind_row(Kind::personnel).has_quantity
              && has_quantity<OtherItem> == kind_row(Kind::other).has_quantity);

// The task's id list for an item kind; nullptr for tasks.
QStringList *task_id_list(Task &task, Kind kind);
const QStringList *task_id_list(const Task &task, Kind kind);

// Calls f with the project's list for an item kind (QList<Personnel>&, QList<Material>&, ...).
// Returns false, without calling f, for tasks.
template <typename Proj, typename F>
bool visit_item_list(Proj &project, Kind kind, F &&f)
{
    switch (kind) {
    case Kind::personnel: f(project.personnel); return true;
    case Kind::material: f(project.materials); return true;
    case Kind::tool: f(project.tools); return true;
    case Kind::other: f(project.others); return true;
    case Kind::task: break;
    }
    return false;
}

// What one task card shows of the items tied to its task: for each item kind key,
// the id and name of every item its id list names, in the order of that list.
struct TieEntry {
    QString id;
    QString name;

    bool operator==(const TieEntry &) const = default;
};
using AssociationMap = QMap<QString, QList<TieEntry>>;
