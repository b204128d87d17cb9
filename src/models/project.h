#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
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
};
ProgressFigure progress_figure(const Project &project);

// The one place where a kind key meets its list field and its id-list field.
struct ItemKind {
    const char *key;
    const char *list_field;
    const char *id_field; // nullptr for tasks
};

inline constexpr std::array<ItemKind, 5> ITEM_KINDS{{
    {"task", "tasks", nullptr},
    {"personnel", "personnel", "personnel_ids"},
    {"material", "materials", "material_ids"},
    {"tool", "tools", "tool_ids"},
    {"other", "others", "other_ids"},
}};

// The four kinds that can be tied to a task, in their fixed order.
inline constexpr std::array<const char *, 4> ITEM_KIND_KEYS{"personnel", "material", "tool", "other"};

bool is_item_kind(QStringView kind);

// The task's id list for an item kind; nullptr for any other key.
QStringList *task_id_list(Task &task, QStringView kind);
const QStringList *task_id_list(const Task &task, QStringView kind);

// Calls f with the project's list for an item kind (QList<Personnel>&, QList<Material>&, ...).
// Returns false, without calling f, for a key that is not an item kind.
template <typename Proj, typename F>
bool visit_item_list(Proj &project, QStringView kind, F &&f)
{
    if (kind == u"personnel")
        f(project.personnel);
    else if (kind == u"material")
        f(project.materials);
    else if (kind == u"tool")
        f(project.tools);
    else if (kind == u"other")
        f(project.others);
    else
        return false;
    return true;
}

// What one task card shows of the items tied to its task: for each item kind key,
// the id and name of every item its id list names, in the order of that list.
struct AssociationEntry {
    QString id;
    QString name;

    bool operator==(const AssociationEntry &) const = default;
};
using AssociationMap = QMap<QString, QList<AssociationEntry>>;
