// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/project_document.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

template <typename Record>
Record *find_by_id(QList<Record> &records, const QString &id)
{
    for (Record &record : records)
        if (record.id == id)
            return &record;
    return nullptr;
}

template <typename Record>
const Record *find_by_id(const QList<Record> &records, const QString &id)
{
    for (const Record &record : records)
        if (record.id == id)
            return &record;
    return nullptr;
}

QString kind_word(const QString &kind)
{
    const ItemKind *row = item_kind(kind);
    return QString::fromUtf16(row && row->id_list ? row->step_word : ITEM_KINDS[4].step_word);
}

QString quoted(const QString &name)
{
    return QStringLiteral("「%1」").arg(name);
}

// The name of an item of any kind, or nothing when the matter has no such item.
std::optional<QString> item_name(const Project &project, const QString &kind, const QString &item_id)
{
    std::optional<QString> name;
    visit_item_list(project, kind, [&](const auto &items) {
        if (const auto *item = find_by_id(items, item_id))
            name = item->name;
    });
    return name;
}

// Says, entry by entry, what differs between two versions of a matter.
template <typename Record, typename Changed>
void diff_entries(const QList<Record> &before, const QList<Record> &after, Changed &&changed,
                  const std::function<void(const QString &)> &added,
                  const std::function<void(const QString &)> &removed)
{
    QHash<QString, const Record *> old_by_id;
    old_by_id.reserve(before.size());
    for (const Record &record : before)
        old_by_id.insert(record.id, &record); // duplicates: any one stands for the id
    QSet<QString> seen;
    for (const Record &record : after) {
        seen.insert(record.id);
        if (const Record *old = old_by_id.value(record.id))
            changed(*old, record);
        else
            added(record.id);
    }
    for (const Record &record : before)
        if (!seen.contains(record.id)) {
            seen.insert(record.id);
            removed(record.id);
        }
}

bool same_ties(const Task &a, const Task &b)
{
    return a.personnel_ids == b.personnel_ids && a.material_ids == b.material_ids && a.tool_ids == b.tool_ids
           && a.other_ids == b.other_ids;
}

} // namespace

// One step: the matters it replaces, inserts or removes, as whole records, so that an undo puts
// back exactly what was there (ids, timestamps, places in every list).
class DocumentCommand : public QUndoCommand
{
public:
    enum class Shape { edit, insert, remove };

    DocumentCommand(ProjectDocument *document, Shape shape, const QString &text, const QString &project_id)
        : QUndoCommand(text)
        , _document(document)
        , _shape(shape)
        , project_id(project_id)
    {
    }

    // edit: one (index, before) and one (index, after); insert: after only; remove: before only,
    // in ascending order of index.
    QList<std::pair<int, Project>> before;
    QList<std::pair<int, Project>> after;

    void redo() override
    {
        switch (_shape) {
        case Shape::edit: _document->_put_project(after[0].first, after[0].second); break;
        case Shape::insert: _document->_insert_project(after[0].first, after[0].second); break;
        case Shape::remove:
            for (auto it = before.crbegin(); it != before.crend(); ++it)
                _document->_remove_project(it->first);
            break;
        }
    }

    void undo() override
    {
        switch (_shape) {
        case Shape::edit: _document->_put_project(before[0].first, before[0].second); break;
        case Shape::insert: _document->_remove_project(after[0].first); break;
        case Shape::remove:
            for (const auto &[index, project] : before)
                _document->_insert_project(index, project);
            break;
        }
    }

private:
    ProjectDocument *_document;
    Shape _shape;

public:
    const QString project_id;
};

ProjectDocument::ProjectDocument(QObject *parent)
    : QObject(parent)
    , _undo_stack(new QUndoStack(this))
{
    reload();
}

bool ProjectDocument::reload()
{
    if (_read_once && current_file_stamp() == _known_file)
        return false;
    return _replace_from_file();
}

bool ProjectDocument::_replace_from_file()
{
    const bool first_read = !_read_once;
    _read_once = true;
    QList<Project> fresh = load_projects();
    _known_file = last_file_stamp();
    if (!first_read && (!_known_file.exists || last_load_problem().problem != LoadProblem::none)) {
        // Gone or unreadable since it was read: what is held here is the user's data, and the next
        // save writes it (a damaged file set aside first).
        _known_file = current_file_stamp();
        return false;
    }
    if (fresh == _projects)
        return false; // the same content: nothing to redo, nothing to forget
    _projects = std::move(fresh);
    // The history would undo into a state that the file no longer has.
    _undo_stack->clear();
    emit projects_reset();
    return true;
}

bool ProjectDocument::_catch_up_with_file()
{
    if (current_file_stamp() == _known_file)
        return false;
    if (!_replace_from_file())
        return false;
    emit notice(QStringLiteral("数据文件已在程序外被修改，已重新读取"), false);
    return true;
}

const Project *ProjectDocument::find_project(const QString &project_id) const
{
    return find_by_id(_projects, project_id);
}

std::optional<Project> ProjectDocument::read_project(const QString &project_id) const
{
    if (current_file_stamp() == _known_file) {
        if (const Project *project = find_project(project_id))
            return *project;
        return std::nullopt;
    }
    const QList<Project> fresh = load_projects();
    if (const Project *project = find_by_id(fresh, project_id))
        return *project;
    return std::nullopt;
}

int ProjectDocument::index_of(const QString &project_id) const
{
    for (int i = 0; i < _projects.size(); ++i)
        if (_projects[i].id == project_id)
            return i;
    return -1;
}

void ProjectDocument::undo()
{
    if (_catch_up_with_file()) {
        emit notice(QStringLiteral("数据文件已在程序外被修改，已重新读取；之前的修改无法再撤销"), false);
        return;
    }
    if (!_undo_stack->canUndo())
        return;
    const auto *step = static_cast<const DocumentCommand *>(_undo_stack->command(_undo_stack->index() - 1));
    const QString text = step->text();
    const QString project_id = step->project_id;
    _undo_stack->undo();
    _save();
    emit step_applied(project_id, text, true);
}

void ProjectDocument::redo()
{
    if (_catch_up_with_file()) {
        emit notice(QStringLiteral("数据文件已在程序外被修改，已重新读取；之前的修改无法再重做"), false);
        return;
    }
    if (!_undo_stack->canRedo())
        return;
    const auto *step = static_cast<const DocumentCommand *>(_undo_stack->command(_undo_stack->index()));
    const QString text = step->text();
    const QString project_id = step->project_id;
    _undo_stack->redo();
    _save();
    emit step_applied(project_id, text, false);
}

QString ProjectDocument::add_project(const QString &name)
{
    _catch_up_with_file();
    Project project{.name = name, .id = _unused_id()};
    auto *command = new DocumentCommand(this, DocumentCommand::Shape::insert,
                                        QStringLiteral("新建待办事情") + quoted(name), project.id);
    command->after.append({int(_projects.size()), project});
    _push(command);
    return project.id;
}

void ProjectDocument::delete_project(const QString &project_id)
{
    _catch_up_with_file();
    auto *command = new DocumentCommand(this, DocumentCommand::Shape::remove, QString(), project_id);
    for (int i = 0; i < _projects.size(); ++i)
        if (_projects[i].id == project_id)
            command->before.append({i, _projects[i]});
    if (command->before.isEmpty()) {
        delete command;
        _save(); // the file is written all the same, as a deletion always has
        return;
    }
    const QString name = command->before.first().second.name;
    command->setText(QStringLiteral("删除待办事情") + quoted(name));
    _push(command);
    emit notice(QStringLiteral("已删除") + quoted(name), true);
}

void ProjectDocument::add_task(const QString &project_id, const QString &name, const QString &deadline)
{
    _edit_project(
        project_id,
        [&](Project &project, QString &text) {
            project.tasks.append(Task{.name = name, .deadline = deadline, .id = _unused_id()});
            text = QStringLiteral("添加任务") + quoted(name);
            return Edit::changed;
        },
        false);
}

void ProjectDocument::delete_task(const QString &project_id, const QString &task_id)
{
    _edit_task(
        project_id, task_id,
        [&](Project &project, Task &task, QString &text) {
            text = QStringLiteral("删除任务") + quoted(task.name);
            project.tasks.removeIf([&](const Task &t) { return t.id == task_id; });
            return Edit::changed;
        },
        true, true);
}

void ProjectDocument::set_task_completed(const QString &project_id, const QString &task_id, bool completed)
{
    _edit_task(
        project_id, task_id,
        [&](Project &, Task &task, QString &text) {
            text = (completed ? QStringLiteral("完成任务") : QStringLiteral("取消完成任务")) + quoted(task.name);
            const Task before = task;
            task.completed = completed;
            task.completed_at = completed ? std::optional<QString>(local_timestamp()) : std::nullopt;
            return task == before ? Edit::unchanged : Edit::changed;
        },
        true);
}

void ProjectDocument::add_item(const QString &project_id, const QString &kind, const ItemFields &fields)
{
    if (!is_item_kind(kind))
        return;
    _edit_project(
        project_id,
        [&](Project &project, QString &text) {
            const QString id = _unused_id();
            visit_item_list(project, kind, [&](auto &items) {
                using Item = typename std::remove_reference_t<decltype(items)>::value_type;
                if constexpr (has_quantity<Item>)
                    items.append(Item{.name = fields.name,
                                      .quantity = fields.quantity.value_or(1),
                                      .unit = fields.unit.value_or(QStringLiteral("个")),
                                      .id = id});
                else
                    items.append(Item{.name = fields.name, .id = id});
            });
            text = QStringLiteral("添加") + kind_word(kind) + quoted(fields.name);
            return Edit::changed;
        },
        false);
}

void ProjectDocument::delete_item(const QString &project_id, const QString &kind, const QString &item_id)
{
    _edit_project(
        project_id,
        [&](Project &project, QString &text) {
            const std::optional<QString> name = item_name(project, kind, item_id);
            if (!name)
                return Edit::missing;
            text = QStringLiteral("删除") + kind_word(kind) + quoted(*name);
            visit_item_list(project, kind,
                            [&](auto &items) { items.removeIf([&](const auto &item) { return item.id == item_id; }); });
            for (Task &task : project.tasks)
                task_id_list(task, kind)->removeOne(item_id);
            return Edit::changed;
        },
        is_item_kind(kind), true);
}

void ProjectDocument::set_item_completed(const QString &project_id, const QString &kind, const QString &item_id,
                                         bool completed)
{
    _edit_project(
        project_id,
        [&](Project &project, QString &text) {
            Edit result = Edit::missing;
            visit_item_list(project, kind, [&](auto &items) {
                auto *item = find_by_id(items, item_id);
                if (!item)
                    return;
                text = (completed ? QStringLiteral("勾选") : QStringLiteral("取消勾选")) + kind_word(kind)
                       + quoted(item->name);
                result = item->completed == completed ? Edit::unchanged : Edit::changed;
                item->completed = completed;
            });
            return result;
        },
        is_item_kind(kind));
}

void ProjectDocument::tie(const QString &project_id, const QString &task_id, const QString &kind,
                          const QString &item_id)
{
    // A payload from elsewhere may name no item kind at all.
    if (!is_item_kind(kind))
        return;
    _edit_task(
        project_id, task_id,
        [&](Project &project, Task &task, QString &text) {
            QStringList *ids = task_id_list(task, kind);
            if (ids->contains(item_id))
                return Edit::unchanged;
            text = QStringLiteral("关联%1到任务%2")
                       .arg(quoted(item_name(project, kind, item_id).value_or(item_id)), quoted(task.name));
            ids->append(item_id);
            return Edit::changed;
        },
        false);
}

void ProjectDocument::untie(const QString &project_id, const QString &task_id, const QString &kind,
                            const QString &item_id)
{
    _edit_task(
        project_id, task_id,
        [&](Project &project, Task &task, QString &text) {
            QStringList *ids = task_id_list(task, kind);
            if (!ids || !ids->contains(item_id))
                return Edit::unchanged;
            text = QStringLiteral("取消关联%1与任务%2")
                       .arg(quoted(item_name(project, kind, item_id).value_or(item_id)), quoted(task.name));
            ids->removeOne(item_id);
            return Edit::changed;
        },
        false, true);
}

void ProjectDocument::rename_project(const QString &project_id, const QString &name)
{
    _edit_project(
        project_id,
        [&](Project &project, QString &text) {
            if (name.trimmed().isEmpty() || name == project.name)
                return Edit::nothing;
            text = QStringLiteral("重命名待办事情%1为%2").arg(quoted(project.name), quoted(name));
            project.name = name;
            return Edit::changed;
        },
        false);
}

void ProjectDocument::rename_task(const QString &project_id, const QString &task_id, const QString &name)
{
    _edit_task(
        project_id, task_id,
        [&](Project &, Task &task, QString &text) {
            if (name.trimmed().isEmpty() || name == task.name)
                return Edit::nothing;
            text = QStringLiteral("重命名任务%1为%2").arg(quoted(task.name), quoted(name));
            task.name = name;
            return Edit::changed;
        },
        false);
}

void ProjectDocument::set_task_deadline(const QString &project_id, const QString &task_id, const QString &deadline)
{
    _edit_task(
        project_id, task_id,
        [&](Project &, Task &task, QString &text) {
            if (deadline == task.deadline)
                return Edit::nothing;
            text = QStringLiteral("修改任务%1的截止日期").arg(quoted(task.name));
            task.deadline = deadline;
            return Edit::changed;
        },
        false);
}

void ProjectDocument::edit_item(const QString &project_id, const QString &kind, const QString &item_id,
                                const ItemFields &fields)
{
    _edit_project(
        project_id,
        [&](Project &project, QString &text) {
            Edit result = Edit::missing;
            visit_item_list(project, kind, [&](auto &items) {
                auto *item = find_by_id(items, item_id);
                if (!item)
                    return;
                auto edited = *item;
                if (!fields.name.trimmed().isEmpty())
                    edited.name = fields.name;
                using Item = std::remove_reference_t<decltype(edited)>;
                if constexpr (has_quantity<Item>) {
                    edited.quantity = fields.quantity.value_or(edited.quantity);
                    edited.unit = fields.unit.value_or(edited.unit);
                }
                if (fields.name.trimmed().isEmpty() || edited == *item) {
                    result = Edit::nothing;
                    return;
                }
                text = QStringLiteral("编辑") + kind_word(kind) + quoted(item->name);
                *item = std::move(edited);
                result = Edit::changed;
            });
            return result;
        },
        false);
}

void ProjectDocument::_edit_project(const QString &project_id, const std::function<Edit(Project &, QString &)> &edit,
                                    bool write_when_missing, bool offer_undo)
{
    const bool reread = _catch_up_with_file();
    const int index = index_of(project_id);
    Edit result = Edit::missing;
    Project after;
    QString text;
    if (index >= 0) {
        after = _projects[index];
        result = edit(after, text);
    }
    if (result == Edit::missing && reread) {
        // What the user acted on is no longer in the file that was just read.
        emit notice(QStringLiteral("此修改未保存：它所涉及的内容已不在数据文件中"), false);
        return;
    }
    if (index < 0 || result == Edit::nothing)
        return;
    if (result != Edit::changed) {
        if (result == Edit::unchanged || write_when_missing)
            _save(); // nothing to undo, yet written as it always has been
        return;
    }
    auto *command = new DocumentCommand(this, DocumentCommand::Shape::edit, text, project_id);
    command->before.append({index, _projects[index]});
    command->after.append({index, std::move(after)});
    const bool deletion = offer_undo && text.startsWith(QStringLiteral("删除"));
    _push(command);
    if (deletion)
        emit notice(QStringLiteral("已删除") + text.mid(text.indexOf(u'「')), true);
    else if (offer_undo)
        emit notice(QStringLiteral("已") + text, true);
}

void ProjectDocument::_edit_task(const QString &project_id, const QString &task_id,
                                 const std::function<Edit(Project &, Task &, QString &)> &edit, bool write_when_missing,
                                 bool offer_undo)
{
    _edit_project(
        project_id,
        [&](Project &project, QString &text) {
            Task *task = find_by_id(project.tasks, task_id);
            return task ? edit(project, *task, text) : Edit::missing;
        },
        write_when_missing, offer_undo);
}

void ProjectDocument::_push(DocumentCommand *command)
{
    _undo_stack->push(command); // runs the step
    _save();
}

void ProjectDocument::_save()
{
    // Checked again under the store's lock: a change from outside since the check before the step.
    _last_save = save_projects_if_unchanged(_projects, _known_file);
    if (_last_save.changed_outside) {
        _replace_from_file();
        emit notice(QStringLiteral("数据文件已在程序外被修改，已重新读取；刚才的修改未保存"), false);
        return;
    }
    if (_last_save.ok)
        _known_file = last_file_stamp();
    if (!_last_save.ok || !_last_save.kept_damaged.isEmpty())
        emit save_reported(_last_save);
}

QString unused_id(const QList<Project> &projects, const std::function<QString()> &draw)
{
    const auto in_use = [&projects](const QString &id) {
        for (const Project &project : projects) {
            if (project.id == id || find_by_id(project.tasks, id))
                return true;
            bool found = false;
            for (const char *kind : ITEM_KIND_KEYS)
                visit_item_list(project, QString::fromLatin1(kind),
                                [&](const auto &items) { found = found || find_by_id(items, id); });
            if (found)
                return true;
        }
        return false;
    };
    // 32 random bits clash somewhere among ten thousand matters about once in a hundred files.
    for (;;) {
        const QString id = draw();
        if (!in_use(id))
            return id;
    }
}

QString ProjectDocument::_unused_id() const
{
    return unused_id(_projects, gen_id);
}

void ProjectDocument::_put_project(int index, const Project &project)
{
    const Project before = std::exchange(_projects[index], project);
    const Project &after = _projects[index];
    const QString &pid = after.id;

    diff_entries(
        before.tasks, after.tasks,
        [&](const Task &old, const Task &now) {
            if (old == now)
                return; // the usual case: every task but one is as it was
            if (same_ties(old, now)) {
                emit task_changed(pid, now.id);
                return;
            }
            // Only a change of ties is rare enough to be worth a copy to tell the two apart.
            Task with_old_ties = now;
            with_old_ties.personnel_ids = old.personnel_ids;
            with_old_ties.material_ids = old.material_ids;
            with_old_ties.tool_ids = old.tool_ids;
            with_old_ties.other_ids = old.other_ids;
            if (!(with_old_ties == old))
                emit task_changed(pid, now.id);
            emit ties_changed(pid, now.id);
        },
        [&](const QString &id) { emit task_added(pid, id); }, [&](const QString &id) { emit task_removed(pid, id); });

    for (const char *key : ITEM_KIND_KEYS) {
        const QString kind = QString::fromLatin1(key);
        visit_item_list(before, kind, [&](const auto &old_items) {
            visit_item_list(after, kind, [&](const auto &new_items) {
                if constexpr (std::is_same_v<decltype(old_items), decltype(new_items)>)
                    diff_entries(
                        old_items, new_items,
                        [&](const auto &old, const auto &now) {
                            if (!(old == now))
                                emit item_changed(pid, kind, now.id);
                        },
                        [&](const QString &id) { emit item_added(pid, kind, id); },
                        [&](const QString &id) { emit item_removed(pid, kind, id); });
            });
        });
    }
    emit project_changed(pid);
}

void ProjectDocument::_insert_project(int index, const Project &project)
{
    _projects.insert(index, project);
    emit project_added(index, project.id);
}

void ProjectDocument::_remove_project(int index)
{
    const QString id = _projects[index].id;
    _projects.removeAt(index);
    emit project_removed(index, id);
}
