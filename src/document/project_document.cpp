// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/project_document.h"

#include "document/document_steps.h"
#include "document/save_queue.h"
#include "models/dates.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <array>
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

QString kind_word(Kind kind)
{
    return QString::fromUtf16(kind_row(is_item_kind(kind) ? kind : Kind::other).step_word);
}

QString quoted(const QString &name)
{
    return QStringLiteral("「%1」").arg(name);
}

// Every document alive, for wait_for_every_save; used on the window's thread only.
QList<ProjectDocument *> &living_documents()
{
    static QList<ProjectDocument *> documents;
    return documents;
}

// The name of an item of any kind, or nothing when the matter has no such item.
std::optional<QString> item_name(const Project &project, Kind kind, const QString &item_id)
{
    std::optional<QString> name;
    visit_item_list(project, kind, [&](const auto &items) {
        if (const auto *item = find_by_id(items, item_id))
            name = item->name;
    });
    return name;
}

} // namespace

ProjectDocument::ProjectDocument(QObject *parent, FirstRead first_read)
    : QObject(parent)
    , _undo_stack(new QUndoStack(this))
    , _retry_timer(new QTimer(this))
    , _folder_watch(new QFileSystemWatcher(this))
{
    _retry_timer->setSingleShot(true);
    connect(_retry_timer, &QTimer::timeout, this, [this] { retry_save(); });
    connect(_folder_watch, &QFileSystemWatcher::directoryChanged, this, &ProjectDocument::_on_folder_changed);
    if (first_read == FirstRead::first_screen)
        _start_initial_read();
    else
        reload();
    _saver = std::make_unique<SaveQueue>(
        [this] { QMetaObject::invokeMethod(this, &ProjectDocument::_take_outcomes, Qt::QueuedConnection); });
    living_documents().append(this);
    _start_sync_watch();
}

ProjectDocument::~ProjectDocument()
{
    living_documents().removeOne(this);
    _initial_read.reset();
    if (_own_write_timer->isActive())
        _remember_own_write();
    _saver.reset();
}

bool ProjectDocument::reload()
{
    // While a save is under way the file is ours to change: the save itself checks for another
    // program's version, under the folder's lock.
    if (reading() || saving() || (_read_once && _files_unchanged()))
        return false;
    const bool replaced = _replace_from_file();
    if (_saver && _merged_copies > 0) {
        // Conflict copies merged on the way: the file gets the merge, the user hears of it.
        _write();
        _tell_merged();
    }
    return replaced;
}

bool ProjectDocument::_files_unchanged() const
{
    return current_file_stamp() == _known_file && archive_file().current_stamp() == _known_archive;
}

bool ProjectDocument::_replace_from_file()
{
    const bool first_read = !_read_once;
    _read_once = true;
    _new_round();
    const QList<Project> archive_before = _archive;
    const QList<Project> projects_before = _projects;
    const FileStamp known_before = _known_file;
    QList<Project> fresh = load_projects();
    _known_file = last_file_stamp();
    if (!first_read && (!_known_file.exists || last_load_problem().problem != LoadProblem::none)) {
        // Gone or unreadable since it was read: what is held here is the user's data, and the next
        // save writes it (a damaged file set aside first).
        _known_file = current_file_stamp();
        return false;
    }
    const int merged_before = _merged_copies;
    fresh = _take_in_versions(projects_file(), std::move(fresh), first_read, known_before,
                              last_load_problem().problem == LoadProblem::none);
    // A merge is written even where it gave what is held here: the copies are no longer beside the file.
    const bool same = fresh == _projects && _merged_copies == merged_before;
    if (!same)
        _projects = std::move(fresh);
    _load_archive(first_read);
    if (same && _archive == archive_before && _merged_copies == merged_before)
        return false; // the same content: nothing to redo, nothing to forget
    // The history would undo into a state that the file no longer has, unless nothing it touches changed.
    _history_cleared = _undo_stack->count() > 0 && !_history_survives(projects_before, archive_before);
    if (_history_cleared)
        _undo_stack->clear();
    if (!same)
        emit projects_reset();
    if (_archive != archive_before)
        emit archive_changed();
    return true;
}

void ProjectDocument::_load_archive(bool first_read)
{
    QList<Project> fresh = archive_file().load();
    const FileStamp stamp = archive_file().last_stamp();
    if (!first_read
        && (archive_file().last_problem().problem != LoadProblem::none || (!stamp.exists && _known_archive.exists))) {
        // Unreadable or gone since it was read: what is held here is kept, and written by the next archive save.
        _known_archive = archive_file().current_stamp();
        return;
    }
    const FileStamp known_before = _known_archive;
    _known_archive = stamp;
    fresh = _take_in_versions(archive_file(), std::move(fresh), first_read, known_before,
                              archive_file().last_problem().problem == LoadProblem::none);
    // A matter in both files (a write of the two cut short) counts as where the projects file has it;
    // the archive's copy goes with its next save.
    QSet<QString> listed;
    for (const Project &project : std::as_const(_projects))
        listed.insert(project.id);
    fresh.removeIf([&listed](const Project &project) { return listed.contains(project.id); });
    _archive = std::move(fresh);
}

bool ProjectDocument::_catch_up_with_file()
{
    if (saving() || (_files_unchanged() && !_copies_waiting()))
        return false;
    const bool had_history = _undo_stack->count() > 0;
    const qsizetype ours = _pending.size();
    const int merges_told = _merges_told;
    if (!_take_in_file())
        return false;
    if (_merges_told != merges_told)
        return true; // told as a merge
    QString text = QStringLiteral("数据文件已在程序外被修改，已重新读取");
    if (ours > 0)
        text += QStringLiteral("，尚未保存的修改已重新应用");
    if (had_history && _history_cleared)
        text += QStringLiteral("；之前的修改无法再撤销");
    emit notice(text, false);
    return true;
}

bool ProjectDocument::_take_in_file()
{
    const QList<PendingStep> ours = std::exchange(_pending, {});
    _redo_count = ours.size();
    const bool replaced = _replace_from_file();
    _redo_count = 0;
    if (!replaced) {
        _pending = ours;
        return false;
    }
    // The same steps again, on what the file holds now: what they concern may be gone.
    _replaying = true;
    for (const PendingStep &step : ours) {
        _touched = false;
        step.step();
        if (_touched)
            _pending.append({++_steps_made, step.step});
    }
    _replaying = false;
    _tell_merged();
    return true;
}

const Project *ProjectDocument::find_project(const QString &project_id) const
{
    return find_by_id(_projects, project_id);
}

std::optional<Project> ProjectDocument::read_project(const QString &project_id) const
{
    if (reading() || saving() || current_file_stamp() == _known_file) {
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
    finish_reading();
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
        const auto *step = static_cast<const DocumentStep *>(_undo_stack->command(at));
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
        const Project project{.name = name, .id = _kept_id(*id)};
        _push(new ProjectPresenceStep(this, QStringLiteral("新建待办事情") + quoted(name), true, int(_projects.size()),
                                      project));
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
        const QString name = _projects[index].name;
        _push(new ProjectPresenceStep(this, QStringLiteral("删除待办事情") + quoted(name), false, index,
                                      _projects[index]));
        emit notice(QStringLiteral("已删除") + quoted(name), true);
    });
}

void ProjectDocument::rename_project(const QString &project_id, const QString &name, int place)
{
    _perform([=, this] {
        const int index = locate(_projects, project_id, place);
        if (index < 0)
            return _missing(false, false);
        const QString before = _projects[index].name;
        if (name.trimmed().isEmpty() || name == before)
            return;
        _push(new RenameProjectStep(this, QStringLiteral("重命名待办事情%1为%2").arg(quoted(before), quoted(name)),
                                    index, before, name));
    });
}

void ProjectDocument::add_task(const QString &project_id, const QString &name, const QString &deadline)
{
    const auto id = std::make_shared<QString>();
    _perform([=, this] {
        const int project = index_of(project_id);
        if (project < 0)
            return _missing(false, false);
        _push(new EntryPresenceStep(this, QStringLiteral("添加任务") + quoted(name), true, project, Kind::task,
                                    int(_projects[project].tasks.size()),
                                    Task{.name = name, .deadline = deadline, .id = _kept_id(*id)}));
    });
}

void ProjectDocument::add_item(const QString &project_id, Kind kind, const ItemFields &fields)
{
    if (!is_item_kind(kind))
        return;
    const auto drawn = std::make_shared<QString>();
    _perform([=, this] {
        const int project = index_of(project_id);
        if (project < 0)
            return _missing(false, false);
        const QString id = _kept_id(*drawn);
        EntryRecord item;
        visit_item_list(_projects[project], kind, [&](const auto &items) {
            using Item = typename std::remove_cvref_t<decltype(items)>::value_type;
            if constexpr (has_quantity<Item>)
                item = Item{.name = fields.name,
                            .quantity = fields.quantity.value_or(1),
                            .unit = fields.unit.value_or(QStringLiteral("个")),
                            .id = id};
            else
                item = Item{.name = fields.name, .id = id};
        });
        _push(new EntryPresenceStep(this, QStringLiteral("添加") + kind_word(kind) + quoted(fields.name), true, project,
                                    kind, entry_count(_projects[project], kind), item));
    });
}

void ProjectDocument::delete_task(const QString &project_id, const QString &task_id, int place)
{
    _perform([=, this] {
        const auto [project, index] = _locate_entry(project_id, Kind::task, task_id, place);
        if (index < 0)
            return _missing(project >= 0, true);
        const Task &task = _projects[project].tasks[index];
        const QString name = quoted(task.name);
        _push(new EntryPresenceStep(this, QStringLiteral("删除任务") + name, false, project, Kind::task, index, task));
        emit notice(QStringLiteral("已删除") + name, true);
    });
}

void ProjectDocument::delete_item(const QString &project_id, Kind kind, const QString &item_id, int place)
{
    _perform([=, this] {
        const auto [project, index] = _locate_entry(project_id, kind, item_id, place);
        if (index < 0)
            return _missing(project >= 0, is_item_kind(kind));
        const Project &matter = _projects[project];
        const EntryRecord item = entry_at(matter, kind, index);
        // A tie names an id, not a place: while a twin is left, it may be the twin's.
        bool twin_left = false;
        // `index` captured by name: clang before 16 (the fuzzing build) captures no structured binding.
        visit_item_list(matter, kind, [&, index = index](const auto &items) {
            for (int i = 0; i < items.size() && !twin_left; ++i)
                twin_left = i != index && items[i].id == item_id;
        });
        QList<EntryPresenceStep::CutTie> cut;
        for (int t = 0; t < matter.tasks.size() && !twin_left; ++t)
            if (const int position = int(task_id_list(matter.tasks[t], kind)->indexOf(item_id)); position >= 0)
                cut.append({t, position});
        const QString name = quoted(entry_name(item));
        _push(new EntryPresenceStep(this, QStringLiteral("删除") + kind_word(kind) + name, false, project, kind, index,
                                    item, cut));
        emit notice(QStringLiteral("已删除") + name, true);
    });
}

void ProjectDocument::set_task_completed(const QString &project_id, const QString &task_id, bool completed, int place)
{
    _edit_entry(project_id, Kind::task, task_id, place, true, [=](EntryRecord &entry) {
        Task &task = std::get<Task>(entry);
        task.completed = completed;
        task.completed_at = completed ? std::optional<QString>(local_timestamp()) : std::nullopt;
        return (completed ? QStringLiteral("完成任务") : QStringLiteral("取消完成任务")) + quoted(task.name);
    });
}

void ProjectDocument::set_item_completed(const QString &project_id, Kind kind, const QString &item_id, bool completed,
                                         int place)
{
    _edit_entry(project_id, kind, item_id, place, is_item_kind(kind), [=](EntryRecord &entry) {
        return std::visit(
            [&](auto &item) {
                item.completed = completed;
                return (completed ? QStringLiteral("勾选") : QStringLiteral("取消勾选")) + kind_word(kind)
                       + quoted(item.name);
            },
            entry);
    });
}

void ProjectDocument::rename_task(const QString &project_id, const QString &task_id, const QString &name, int place)
{
    if (name.trimmed().isEmpty())
        return _perform([=, this] { _edit_entry_now(project_id, Kind::task, task_id, place, false, {}); });
    _edit_entry(project_id, Kind::task, task_id, place, false, [=](EntryRecord &entry) {
        Task &task = std::get<Task>(entry);
        const QString text = QStringLiteral("重命名任务%1为%2").arg(quoted(task.name), quoted(name));
        task.name = name;
        return text;
    });
}

void ProjectDocument::set_task_deadline(const QString &project_id, const QString &task_id, const QString &deadline,
                                        int place)
{
    _edit_entry(project_id, Kind::task, task_id, place, false, [=](EntryRecord &entry) {
        Task &task = std::get<Task>(entry);
        task.deadline = deadline;
        return QStringLiteral("修改任务%1的截止日期").arg(quoted(task.name));
    });
}

void ProjectDocument::edit_item(const QString &project_id, Kind kind, const QString &item_id, const ItemFields &fields,
                                int place)
{
    if (fields.name.trimmed().isEmpty())
        return _perform([=, this] { _edit_entry_now(project_id, kind, item_id, place, false, {}); });
    _edit_entry(project_id, kind, item_id, place, false, [=](EntryRecord &entry) {
        return std::visit(
            [&](auto &item) {
                const QString text = QStringLiteral("编辑") + kind_word(kind) + quoted(item.name);
                item.name = fields.name;
                using Item = std::remove_reference_t<decltype(item)>;
                if constexpr (has_quantity<Item>) {
                    item.quantity = fields.quantity.value_or(item.quantity);
                    item.unit = fields.unit.value_or(item.unit);
                }
                return text;
            },
            entry);
    });
}

void ProjectDocument::tie(const QString &project_id, const QString &task_id, Kind kind, const QString &item_id,
                          int task_place)
{
    // A payload from elsewhere may name no item kind at all.
    if (!is_item_kind(kind))
        return;
    _perform([=, this] {
        const auto [project, task] = _locate_entry(project_id, Kind::task, task_id, task_place);
        if (task < 0)
            return _missing(project >= 0, false);
        const Project &matter = _projects[project];
        const QStringList *ids = task_id_list(matter.tasks[task], kind);
        if (ids->contains(item_id)) {
            _touched = true; // nothing to undo, yet written as it always has been
            return;
        }
        const QString text
            = QStringLiteral("关联%1到任务%2")
                  .arg(quoted(item_name(matter, kind, item_id).value_or(item_id)), quoted(matter.tasks[task].name));
        _push(new TieStep(this, text, true, project, task, kind, int(ids->size()), item_id));
    });
}

void ProjectDocument::untie(const QString &project_id, const QString &task_id, Kind kind, const QString &item_id,
                            int task_place)
{
    _perform([=, this] {
        const auto [project, task] = _locate_entry(project_id, Kind::task, task_id, task_place);
        if (task < 0)
            return _missing(project >= 0, false);
        const Project &matter = _projects[project];
        const QStringList *ids = task_id_list(matter.tasks[task], kind);
        const int position = ids ? int(ids->indexOf(item_id)) : -1;
        if (position < 0) {
            _touched = true; // nothing to undo, yet written as it always has been
            return;
        }
        const QString text
            = QStringLiteral("取消关联%1与任务%2")
                  .arg(quoted(item_name(matter, kind, item_id).value_or(item_id)), quoted(matter.tasks[task].name));
        _push(new TieStep(this, text, false, project, task, kind, position, item_id));
        emit notice(QStringLiteral("已") + text, true);
    });
}

void ProjectDocument::move_entry(const QString &project_id, Kind kind, const QString &id, int place, int to)
{
    _perform([=, this] {
        const auto [project, from] = _locate_entry(project_id, kind, id, place);
        if (from < 0)
            return _missing(false, false);
        const int count = entry_count(_projects[project], kind);
        if (to < 0 || to >= count || to == from)
            return;
        const QString word = kind == Kind::task ? QStringLiteral("任务") : kind_word(kind);
        _push(new MoveStep(this,
                           QStringLiteral("移动") + word + quoted(entry_name(entry_at(_projects[project], kind, from))),
                           project_id, project, kind, from, to));
    });
}

void ProjectDocument::move_project(const QString &project_id, int place, int to)
{
    _perform([=, this] {
        const int from = locate(_projects, project_id, place);
        if (from < 0)
            return _missing(false, false);
        if (to < 0 || to >= _projects.size() || to == from)
            return;
        _push(new MoveStep(this, QStringLiteral("移动待办事情") + quoted(_projects[from].name), project_id, -1,
                           std::nullopt, from, to));
    });
}

QString ProjectDocument::duplicate_project(const QString &project_id, const DuplicateOptions &options, int place)
{
    // The ids drawn the first time, by old id, so that the step done again after a re-read makes the same matter.
    const auto drawn = std::make_shared<QHash<QString, QString>>();
    const auto new_id = std::make_shared<QString>();
    _perform([=, this] {
        const int index = locate(_projects, project_id, place);
        if (index < 0)
            return _missing(false, false);
        // Every id in use, gathered once: a scan of the whole list per new id would grow with the
        // size of the list times the size of the matter.
        QSet<QString> taken;
        for (const Project &project : std::as_const(_projects)) {
            taken.insert(project.id);
            for (const ItemKind &row : ITEM_KINDS)
                visit_entry_list(project, row.kind, [&](const auto &entries) {
                    for (const auto &entry : entries)
                        taken.insert(entry.id);
                });
        }
        const auto fresh_id = [&](const QString &key) {
            QString id = drawn->value(key);
            while (id.isEmpty() || taken.contains(id))
                id = gen_id();
            drawn->insert(key, id);
            taken.insert(id);
            return id;
        };
        Project copy = _projects[index];
        copy.name = options.name;
        copy.id = fresh_id(QStringLiteral("matter"));
        copy.created_at = local_timestamp();
        // Each kind's old ids to new ones; a tie names the first entry with its id, as every lookup does.
        std::array<QHash<QString, QString>, ITEM_KINDS.size()> renamed;
        for (const Kind kind : TIE_KINDS) {
            QHash<QString, QString> &renamed_ids = renamed[std::size_t(kind)];
            visit_item_list(copy, kind, [&](auto &items) {
                for (auto &item : items) {
                    const QString id = fresh_id(kind_key(kind) + u'\x1f' + item.id + u'\x1f'
                                                + QString::number(&item - items.data()));
                    if (!renamed_ids.contains(item.id))
                        renamed_ids.insert(item.id, id);
                    item.id = id;
                    if (!options.keep_ticks)
                        item.completed = false;
                }
            });
        }
        for (int t = 0; t < copy.tasks.size(); ++t) {
            Task &task = copy.tasks[t];
            task.id = fresh_id(QStringLiteral("task\x1f") + task.id + u'\x1f' + QString::number(t));
            for (const Kind kind : TIE_KINDS)
                for (QString &id : *task_id_list(task, kind))
                    id = renamed[std::size_t(kind)].value(id, id); // a tie to an item that is gone stays as it was
            if (!options.keep_ticks) {
                task.completed = false;
                task.completed_at = std::nullopt;
            }
            if (options.deadlines == Deadlines::clear)
                task.deadline.clear();
            else if (options.deadlines == Deadlines::later)
                if (const std::optional<QDate> date = parse_iso_date(task.deadline))
                    task.deadline = date->addDays(options.days).toString(Qt::ISODate);
        }
        *new_id = copy.id;
        _push(new ProjectPresenceStep(
            this, QStringLiteral("复制待办事情%1为%2").arg(quoted(_projects[index].name), quoted(copy.name)), true,
            int(_projects.size()), copy));
    });
    return *new_id;
}

void ProjectDocument::archive_project(const QString &project_id, int place)
{
    _perform([=, this] { _move_across(ArchiveStep::Move::archive, project_id, place); });
}

void ProjectDocument::restore_project(const QString &project_id, int place)
{
    _perform([=, this] { _move_across(ArchiveStep::Move::restore, project_id, place); });
}

void ProjectDocument::purge_archived(const QString &project_id, int place)
{
    _perform([=, this] { _move_across(ArchiveStep::Move::purge, project_id, place); });
}

void ProjectDocument::_move_across(ArchiveStep::Move move, const QString &project_id, int place)
{
    struct Words {
        const char16_t *step;
        const char16_t *done;
    };
    static constexpr Words WORDS[]
        = {{u"归档待办事情", u"已归档"}, {u"恢复待办事情", u"已恢复"}, {u"永久删除待办事情", u"已永久删除"}};
    const QList<Project> &leaves = move == ArchiveStep::Move::archive ? _projects : _archive;
    const int from = locate(leaves, project_id, place);
    if (from < 0)
        return _missing(false, false);
    const int to = move == ArchiveStep::Move::archive   ? int(_archive.size())
                   : move == ArchiveStep::Move::restore ? int(_projects.size())
                                                        : -1;
    const Words &words = WORDS[int(move)];
    const QString name = quoted(leaves[from].name);
    _push(new ArchiveStep(this, QString::fromUtf16(words.step) + name, move, from, to, leaves[from]));
    emit notice(QString::fromUtf16(words.done) + name, true);
}

ProjectDocument::EntryPlace ProjectDocument::_locate_entry(const QString &project_id, Kind kind, const QString &id,
                                                           int place) const
{
    const int project = index_of(project_id);
    if (project < 0)
        return {};
    int index = -1;
    visit_entry_list(_projects[project], kind, [&](const auto &entries) { index = locate(entries, id, place); });
    return {project, index};
}

void ProjectDocument::_missing(bool project_found, bool write_all_the_same)
{
    if (_reread || _replaying) {
        // What the user acted on is no longer in the file that was just read.
        _dropped = true;
        emit notice(QStringLiteral("此修改未保存：它所涉及的内容已不在数据文件中"), false);
        return;
    }
    if (project_found && write_all_the_same)
        _touched = true; // nothing to undo, yet written as it always has been
}

void ProjectDocument::_edit_entry(const QString &project_id, Kind kind, const QString &id, int place,
                                  bool write_when_missing, const std::function<QString(EntryRecord &)> &edit)
{
    _perform([=, this] { _edit_entry_now(project_id, kind, id, place, write_when_missing, edit); });
}

void ProjectDocument::_edit_entry_now(const QString &project_id, Kind kind, const QString &id, int place,
                                      bool write_when_missing, const std::function<QString(EntryRecord &)> &edit)
{
    const auto [project, index] = _locate_entry(project_id, kind, id, place);
    if (index < 0)
        return _missing(project >= 0, write_when_missing);
    if (!edit)
        return; // a blank name: no step
    const EntryRecord before = entry_at(_projects[project], kind, index);
    EntryRecord after = before;
    const QString text = edit(after);
    if (after == before) {
        // A tick that was there already is written all the same; an edit to the same value is no step.
        if (write_when_missing)
            _touched = true;
        return;
    }
    _push(new EditEntryStep(this, text, project, kind, index, before, after));
}

void ProjectDocument::_perform(const std::function<void()> &step)
{
    finish_reading(); // a step acts on the whole list, never on its first matters alone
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
    _pending.append({++_steps_made, step});
    _write();
}

void ProjectDocument::_push(DocumentStep *step)
{
    _undo_stack->push(step); // runs it
    _touched = true;
}

void ProjectDocument::_write()
{
    _retry_timer->stop();
    _last_attempt.start();
    const bool archive = _archive_changes != _archive_sent;
    _archive_sent = _archive_changes;
    SaveJob job{.projects = _projects,
                .archive = _archive, // shared, not copied: a newer state may take over its write
                .write_archive = archive,
                .archive_first = _archive_gains,
                .projects_known = _known_file,
                .archive_known = _known_archive,
                .round = _round,
                .last_step = _pending.isEmpty() ? _steps_made : _pending.constLast().number,
                .archive_mark = _archive_changes,
                .lock_wait = STEP_LOCK_WAIT};
    if (!_saver->submit(std::move(job)))
        ++_saves_under_way; // else in place of one still waiting
    _tell_saving();
}

void ProjectDocument::_tell_saving()
{
    if (std::exchange(_saving_told, saving()) != saving())
        emit saving_changed(saving());
}

void ProjectDocument::_take_outcomes()
{
    const std::deque<SaveOutcome> outcomes = _saver->take_outcomes();
    for (const SaveOutcome &outcome : outcomes) {
        --_saves_under_way;
        _on_outcome(outcome);
    }
    _tell_saving();
}

void ProjectDocument::_on_outcome(const SaveOutcome &outcome)
{
    if (outcome.status == SaveOutcome::Status::skipped)
        return; // a failure before it in its round: answered with a newer round
    _known_file = outcome.projects_known;
    _known_archive = outcome.archive_known;
    if (outcome.archive_written)
        _archive_written = std::max(_archive_written, outcome.archive_mark);
    _last_save = outcome.result;
    if (outcome.status == SaveOutcome::Status::written) {
        // The file has every step up to this state's; later ones are on their way.
        _pending.removeIf([&outcome](const PendingStep &step) { return step.number <= outcome.last_step; });
        _outside_takes = 0;
        _after_own_write();
        if (std::exchange(_tell_taken_in, false))
            emit notice(QStringLiteral("数据文件已在程序外被修改，已重新读取，刚才的修改已重新应用并保存"), false);
        _on_saved();
        return;
    }
    _new_round();
    if (_last_save.changed_outside && _outside_takes < 2) {
        // Written by another program at the last moment: its version, with our steps done again.
        ++_outside_takes;
        _dropped = false;
        const int merges_told = _merges_told;
        _take_in_file();
        _tell_taken_in = !_dropped && _merges_told == merges_told;
        if (_pending.isEmpty()) {
            _tell_taken_in = false;
            _outside_takes = 0;
            _set_unsaved(false);
            return;
        }
        _write();
        return;
    }
    _outside_takes = 0;
    _tell_taken_in = false;
    _on_save_failed();
}

void ProjectDocument::_new_round()
{
    ++_round;
    // What the queue will skip of the round that ends goes again with the next save.
    _archive_sent = _archive_written;
}

void ProjectDocument::_on_saved()
{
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
    // A folder made writable again, or space freed by moving files out, is a reason to try at once:
    // the folder is watched anyway for other machines' versions (made since, it is watched now).
    if (unsaved)
        _watch_data_folder();
    else
        _retry_timer->stop();
    if (was != unsaved || unsaved)
        emit unsaved_changed(unsaved);
}

void ProjectDocument::_on_folder_changed()
{
    // The attempt's own temporary file comes and goes in that folder too.
    if (!_unsaved || saving() || (_last_attempt.isValid() && _last_attempt.elapsed() < OWN_CHANGE_MS))
        return;
    if (!_retry_timer->isActive() || _retry_timer->remainingTime() > FOLDER_RETRY_MS)
        _retry_timer->start(FOLDER_RETRY_MS);
}

bool ProjectDocument::retry_save()
{
    if (_pending.isEmpty())
        return true;
    if (saving())
        return false; // the save under way has every step; its outcome decides
    emit step_started();
    _catch_up_with_file();
    if (_pending.isEmpty()) {
        _set_unsaved(false);
        return true;
    }
    _write();
    return false;
}

void ProjectDocument::wait_for_saves()
{
    // An outcome may start another save (the file changed outside: the steps again, on its version).
    while (saving()) {
        _saver->wait_until_idle();
        _take_outcomes();
    }
}

bool ProjectDocument::save_now()
{
    wait_for_saves();
    if (!retry_save())
        wait_for_saves();
    return _pending.isEmpty();
}

void ProjectDocument::wait_for_every_save()
{
    for (ProjectDocument *document : std::as_const(living_documents()))
        document->wait_for_saves();
}

SaveResult ProjectDocument::save_copy_as(const QString &path)
{
    finish_reading();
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
        for (const Kind kind : TIE_KINDS)
            visit_item_list(project, kind, [&](const auto &items) { found = found || find_by_id(items, id); });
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

void ProjectDocument::_set_project_name(int index, const QString &name)
{
    _projects[index].name = name;
    emit project_changed(_projects[index].id);
}

void ProjectDocument::_insert_entry(int project, Kind kind, int index, const EntryRecord &entry)
{
    visit_entry_list(_projects[project], kind, [&](auto &entries) {
        using Entry = typename std::remove_reference_t<decltype(entries)>::value_type;
        entries.insert(index, std::get<Entry>(entry));
    });
    emit entry_inserted(_projects[project].id, kind, index);
}

void ProjectDocument::_remove_entry(int project, Kind kind, int index)
{
    visit_entry_list(_projects[project], kind, [&](auto &entries) { entries.removeAt(index); });
    emit entry_removed(_projects[project].id, kind, index);
}

void ProjectDocument::_put_entry(int project, Kind kind, int index, const EntryRecord &entry)
{
    visit_entry_list(_projects[project], kind, [&](auto &entries) {
        using Entry = typename std::remove_reference_t<decltype(entries)>::value_type;
        entries[index] = std::get<Entry>(entry);
    });
    emit entry_changed(_projects[project].id, kind, index);
}

void ProjectDocument::_insert_tie(int project, int task, Kind kind, int position, const QString &item_id)
{
    task_id_list(_projects[project].tasks[task], kind)->insert(position, item_id);
    emit ties_changed(_projects[project].id, task);
}

void ProjectDocument::_remove_tie(int project, int task, Kind kind, int position)
{
    task_id_list(_projects[project].tasks[task], kind)->removeAt(position);
    emit ties_changed(_projects[project].id, task);
}

void ProjectDocument::_project_changed(int project)
{
    emit project_changed(_projects[project].id);
}

void ProjectDocument::_move_entry(int project, Kind kind, int from, int to)
{
    visit_entry_list(_projects[project], kind, [&](auto &entries) { entries.move(from, to); });
    emit entry_moved(_projects[project].id, kind, from, to);
}

void ProjectDocument::_move_project(int from, int to)
{
    _projects.move(from, to);
    emit project_moved(from, to);
    emit project_changed(_projects[to].id);
}

void ProjectDocument::_put_archived(int index, const Project &project, bool gains)
{
    _archive.insert(index, project);
    ++_archive_changes;
    _archive_gains = gains;
    emit archived_inserted(index);
}

void ProjectDocument::_take_archived(int index, bool gains)
{
    _archive.removeAt(index);
    ++_archive_changes;
    _archive_gains = gains;
    emit archived_removed(index);
}
