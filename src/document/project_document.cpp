// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/project_document.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// A save in a step waits for another program's hold on the data folder no longer than a frame; it is
// asked again in small steps, quietly for LOCK_PATIENCE_MS, then told as a failure.
constexpr std::chrono::milliseconds STEP_LOCK_WAIT{12};
constexpr int LOCK_RETRY_MS = 50;
constexpr int LOCK_PATIENCE_MS = 2000;
// A failed save is tried again by itself, less and less often.
constexpr int FIRST_RETRY_MS = 1000;
constexpr int LAST_RETRY_MS = 60000;
constexpr int FOLDER_RETRY_MS = 200;
constexpr int OWN_CHANGE_MS = 500;

template <typename Record>
Record *find_by_id(QList<Record> &records, const QString &id)
{
    for (Record &record : records)
        if (record.id == id)
            return &record;
    return nullptr;
}

// The entry the user chose: the one at `place` when it still has that id, else the first with the id.
// Twins (a hand-edited or merged file) are never acted on together.
template <typename Record>
int locate(const QList<Record> &records, const QString &id, int place)
{
    if (place >= 0 && place < records.size() && records[place].id == id)
        return place;
    for (int i = 0; i < records.size(); ++i)
        if (records[i].id == id)
            return i;
    return -1;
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
    , _retry_timer(new QTimer(this))
    , _folder_watch(new QFileSystemWatcher(this))
{
    _retry_timer->setSingleShot(true);
    connect(_retry_timer, &QTimer::timeout, this, [this] { retry_save(); });
    connect(_folder_watch, &QFileSystemWatcher::directoryChanged, this, &ProjectDocument::_on_folder_changed);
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
    const bool had_history = _undo_stack->count() > 0;
    const qsizetype ours = _pending.size();
    if (!_take_in_file())
        return false;
    QString text = QStringLiteral("数据文件已在程序外被修改，已重新读取");
    if (ours > 0)
        text += QStringLiteral("，尚未保存的修改已重新应用");
    if (had_history)
        text += QStringLiteral("；之前的修改无法再撤销");
    emit notice(text, false);
    return true;
}

bool ProjectDocument::_take_in_file()
{
    const QList<std::function<void()>> ours = std::exchange(_pending, {});
    if (!_replace_from_file()) {
        _pending = ours;
        return false;
    }
    // The same steps again, on what the file holds now: what they concern may be gone.
    _replaying = true;
    for (const std::function<void()> &step : ours) {
        _touched = false;
        step();
        if (_touched)
            _pending.append(step);
    }
    _replaying = false;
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
    _step_in_history(true);
}

void ProjectDocument::redo()
{
    _step_in_history(false);
}

void ProjectDocument::_step_in_history(bool back)
{
    emit step_started();
    // The history is forgotten when the file changed outside: the step would apply to another list.
    if (_catch_up_with_file())
        return;
    if (back ? !_undo_stack->canUndo() : !_undo_stack->canRedo())
        return;
    _perform_checked([this, back] {
        if (back ? !_undo_stack->canUndo() : !_undo_stack->canRedo())
            return;
        const int at = back ? _undo_stack->index() - 1 : _undo_stack->index();
        const auto *step = static_cast<const DocumentCommand *>(_undo_stack->command(at));
        const QString text = step->text();
        const QString project_id = step->project_id;
        if (back)
            _undo_stack->undo();
        else
            _undo_stack->redo();
        _touched = true;
        if (!_replaying)
            emit step_applied(project_id, text, back);
    });
}

QString ProjectDocument::add_project(const QString &name)
{
    const auto id = std::make_shared<QString>();
    _perform([this, name, id] {
        Project project{.name = name, .id = _kept_id(*id)};
        auto *command = new DocumentCommand(this, DocumentCommand::Shape::insert,
                                            QStringLiteral("新建待办事情") + quoted(name), project.id);
        command->after.append({int(_projects.size()), project});
        _push(command);
    });
    return *id;
}

void ProjectDocument::delete_project(const QString &project_id, int place)
{
    _perform([this, project_id, place] {
        const int index = locate(_projects, project_id, place);
        if (index < 0) {
            _touched = true; // the file is written all the same, as a deletion always has
            return;
        }
        auto *command = new DocumentCommand(this, DocumentCommand::Shape::remove, QString(), project_id);
        command->before.append({index, _projects[index]});
        const QString name = command->before.first().second.name;
        command->setText(QStringLiteral("删除待办事情") + quoted(name));
        _push(command);
        emit notice(QStringLiteral("已删除") + quoted(name), true);
    });
}

void ProjectDocument::add_task(const QString &project_id, const QString &name, const QString &deadline)
{
    const auto id = std::make_shared<QString>();
    _edit_project(
        project_id,
        [=, this](Project &project, QString &text) {
            project.tasks.append(Task{.name = name, .deadline = deadline, .id = _kept_id(*id)});
            text = QStringLiteral("添加任务") + quoted(name);
            return Edit::changed;
        },
        false);
}

void ProjectDocument::delete_task(const QString &project_id, const QString &task_id, int place)
{
    _edit_task(
        project_id, task_id, place,
        [=, this](Project &project, Task &task, QString &text) {
            text = QStringLiteral("删除任务") + quoted(task.name);
            project.tasks.removeAt(&task - project.tasks.data());
            return Edit::changed;
        },
        true, true);
}

void ProjectDocument::set_task_completed(const QString &project_id, const QString &task_id, bool completed, int place)
{
    _edit_task(
        project_id, task_id, place,
        [=, this](Project &, Task &task, QString &text) {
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
    const auto drawn = std::make_shared<QString>();
    _edit_project(
        project_id,
        [=, this](Project &project, QString &text) {
            const QString id = _kept_id(*drawn);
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

void ProjectDocument::delete_item(const QString &project_id, const QString &kind, const QString &item_id, int place)
{
    _edit_project(
        project_id,
        [=, this](Project &project, QString &text) {
            Edit result = Edit::missing;
            bool twin_left = false;
            visit_item_list(project, kind, [&](auto &items) {
                const int index = locate(items, item_id, place);
                if (index < 0)
                    return;
                text = QStringLiteral("删除") + kind_word(kind) + quoted(items[index].name);
                items.removeAt(index);
                twin_left = find_by_id(items, item_id) != nullptr;
                result = Edit::changed;
            });
            // A tie names an id, not a place: while a twin is left, it may be the twin's.
            if (result == Edit::changed && !twin_left)
                for (Task &task : project.tasks)
                    task_id_list(task, kind)->removeOne(item_id);
            return result;
        },
        is_item_kind(kind), true);
}

void ProjectDocument::set_item_completed(const QString &project_id, const QString &kind, const QString &item_id,
                                         bool completed, int place)
{
    _edit_project(
        project_id,
        [=, this](Project &project, QString &text) {
            Edit result = Edit::missing;
            visit_item_list(project, kind, [&](auto &items) {
                const int index = locate(items, item_id, place);
                if (index < 0)
                    return;
                auto *item = &items[index];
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
                          const QString &item_id, int task_place)
{
    // A payload from elsewhere may name no item kind at all.
    if (!is_item_kind(kind))
        return;
    _edit_task(
        project_id, task_id, task_place,
        [=, this](Project &project, Task &task, QString &text) {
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
                            const QString &item_id, int task_place)
{
    _edit_task(
        project_id, task_id, task_place,
        [=, this](Project &project, Task &task, QString &text) {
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

void ProjectDocument::rename_project(const QString &project_id, const QString &name, int place)
{
    _edit_project(
        project_id,
        [=, this](Project &project, QString &text) {
            if (name.trimmed().isEmpty() || name == project.name)
                return Edit::nothing;
            text = QStringLiteral("重命名待办事情%1为%2").arg(quoted(project.name), quoted(name));
            project.name = name;
            return Edit::changed;
        },
        false, false, place);
}

void ProjectDocument::rename_task(const QString &project_id, const QString &task_id, const QString &name, int place)
{
    _edit_task(
        project_id, task_id, place,
        [=, this](Project &, Task &task, QString &text) {
            if (name.trimmed().isEmpty() || name == task.name)
                return Edit::nothing;
            text = QStringLiteral("重命名任务%1为%2").arg(quoted(task.name), quoted(name));
            task.name = name;
            return Edit::changed;
        },
        false);
}

void ProjectDocument::set_task_deadline(const QString &project_id, const QString &task_id, const QString &deadline,
                                        int place)
{
    _edit_task(
        project_id, task_id, place,
        [=, this](Project &, Task &task, QString &text) {
            if (deadline == task.deadline)
                return Edit::nothing;
            text = QStringLiteral("修改任务%1的截止日期").arg(quoted(task.name));
            task.deadline = deadline;
            return Edit::changed;
        },
        false);
}

void ProjectDocument::edit_item(const QString &project_id, const QString &kind, const QString &item_id,
                                const ItemFields &fields, int place)
{
    _edit_project(
        project_id,
        [=, this](Project &project, QString &text) {
            Edit result = Edit::missing;
            visit_item_list(project, kind, [&](auto &items) {
                const int index = locate(items, item_id, place);
                if (index < 0)
                    return;
                auto *item = &items[index];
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
                                    bool write_when_missing, bool offer_undo, int place)
{
    _perform([=, this] { _apply_edit(project_id, place, edit, write_when_missing, offer_undo); });
}

void ProjectDocument::_apply_edit(const QString &project_id, int place,
                                  const std::function<Edit(Project &, QString &)> &edit, bool write_when_missing,
                                  bool offer_undo)
{
    const int index = locate(_projects, project_id, place);
    Edit result = Edit::missing;
    Project after;
    QString text;
    if (index >= 0) {
        after = _projects[index];
        result = edit(after, text);
    }
    if (result == Edit::missing && (_reread || _replaying)) {
        // What the user acted on is no longer in the file that was just read.
        _dropped = true;
        emit notice(QStringLiteral("此修改未保存：它所涉及的内容已不在数据文件中"), false);
        return;
    }
    if (index < 0 || result == Edit::nothing)
        return;
    if (result != Edit::changed) {
        if (result == Edit::unchanged || write_when_missing)
            _touched = true; // nothing to undo, yet written as it always has been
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

void ProjectDocument::_edit_task(const QString &project_id, const QString &task_id, int task_place,
                                 const std::function<Edit(Project &, Task &, QString &)> &edit, bool write_when_missing,
                                 bool offer_undo)
{
    _edit_project(
        project_id,
        [=](Project &project, QString &text) {
            const int index = locate(project.tasks, task_id, task_place);
            return index >= 0 ? edit(project, project.tasks[index], text) : Edit::missing;
        },
        write_when_missing, offer_undo);
}

void ProjectDocument::_perform(const std::function<void()> &step)
{
    emit step_started();
    _reread = _catch_up_with_file();
    _perform_checked(step);
    _reread = false;
}

void ProjectDocument::_perform_checked(const std::function<void()> &step)
{
    _touched = false;
    _dropped = false;
    step();
    if (!_touched)
        return;
    // Kept until the file has it: a save that meets a change from outside does the step again on it.
    _pending.append(step);
    _write();
}

void ProjectDocument::_push(DocumentCommand *command)
{
    _undo_stack->push(command); // runs the step
    _touched = true;
}

void ProjectDocument::_write()
{
    _retry_timer->stop();
    bool taken_in = false;
    for (int attempt = 0;; ++attempt) {
        _last_attempt.start();
        // Checked again under the store's lock: a change from outside since the check before the step.
        _last_save = save_projects_if_unchanged(_projects, _known_file, STEP_LOCK_WAIT);
        if (!_last_save.changed_outside || attempt == 2)
            break;
        // Written by another program at the last moment: its version, with our steps done again.
        _dropped = false;
        _take_in_file();
        taken_in = true;
        if (_pending.isEmpty()) {
            _set_unsaved(false);
            return;
        }
    }
    if (taken_in && _last_save.ok && !_dropped)
        emit notice(QStringLiteral("数据文件已在程序外被修改，已重新读取，刚才的修改已重新应用并保存"), false);
    if (_last_save.ok)
        _on_saved();
    else
        _on_save_failed();
}

void ProjectDocument::_on_saved()
{
    _known_file = last_file_stamp();
    _pending.clear();
    _lock_busy_since.invalidate();
    _retry_delay_ms = FIRST_RETRY_MS;
    _set_unsaved(false);
    if (!_last_save.kept_damaged.isEmpty())
        emit save_reported(_last_save);
}

void ProjectDocument::_on_save_failed()
{
    if (_last_save.failure.code == FileError::folder_locked) {
        // Another program's hold on the folder usually ends within moments: asked again soon, quietly.
        if (!_lock_busy_since.isValid())
            _lock_busy_since.start();
        if (_lock_busy_since.elapsed() < LOCK_PATIENCE_MS) {
            _retry_timer->start(LOCK_RETRY_MS);
            return;
        }
    }
    const bool first = !_unsaved;
    _set_unsaved(true);
    _retry_timer->start(_retry_delay_ms);
    _retry_delay_ms = qMin(_retry_delay_ms * 2, LAST_RETRY_MS);
    if (first)
        emit save_reported(_last_save);
}

void ProjectDocument::_set_unsaved(bool unsaved)
{
    const bool was = std::exchange(_unsaved, unsaved);
    if (unsaved) {
        // A folder made writable again, or space freed by moving files out, is a reason to try at once.
        const QString folder = QFileInfo(DATA_FILE()).absolutePath();
        const QString real_folder = QFileInfo(file_behind_links(DATA_FILE())).absolutePath();
        for (const QString &path : {folder, real_folder})
            if (!path.isEmpty() && QFileInfo(path).isDir() && !_folder_watch->directories().contains(path))
                _folder_watch->addPath(path);
    } else {
        _retry_timer->stop();
        if (!_folder_watch->directories().isEmpty())
            _folder_watch->removePaths(_folder_watch->directories());
    }
    if (was != unsaved || unsaved)
        emit unsaved_changed(unsaved);
}

void ProjectDocument::_on_folder_changed()
{
    // The attempt's own temporary file comes and goes in that folder too.
    if (!_unsaved || (_last_attempt.isValid() && _last_attempt.elapsed() < OWN_CHANGE_MS))
        return;
    if (!_retry_timer->isActive() || _retry_timer->remainingTime() > FOLDER_RETRY_MS)
        _retry_timer->start(FOLDER_RETRY_MS);
}

bool ProjectDocument::retry_save()
{
    if (_pending.isEmpty())
        return true;
    emit step_started();
    _catch_up_with_file();
    if (_pending.isEmpty()) {
        _set_unsaved(false);
        return true;
    }
    _write();
    return _pending.isEmpty();
}

SaveResult ProjectDocument::save_copy_as(const QString &path) const
{
    return save_projects_as(_projects, path);
}

QString ProjectDocument::_kept_id(QString &drawn) const
{
    // A step done again after a re-read makes the entry it made the first time, id and all.
    if (drawn.isEmpty() || id_in_use(_projects, drawn))
        drawn = _unused_id();
    return drawn;
}

bool id_in_use(const QList<Project> &projects, const QString &id)
{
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
}

QString unused_id(const QList<Project> &projects, const std::function<QString()> &draw)
{
    // 32 random bits clash somewhere among ten thousand matters about once in a hundred files.
    for (;;) {
        const QString id = draw();
        if (!id_in_use(projects, id))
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
