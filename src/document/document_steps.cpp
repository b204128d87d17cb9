// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/document_steps.h"

#include "document/project_document.h"

#include <type_traits>

// The lambda is generic, so it compiles once for each list type that visit_entry_list can pass it.
int entry_count(const Project &project, Kind kind)
{
    int count = 0;
    visit_entry_list(project, kind, [&](const auto &entries) { count = int(entries.size()); });
    return count;
}

// `index` must lie within the list of that kind. The element found there is turned into whichever
// EntryRecord alternative matches its type.
EntryRecord entry_at(const Project &project, Kind kind, int index)
{
    EntryRecord entry;
    visit_entry_list(project, kind, [&](const auto &entries) { entry = entries[index]; });
    return entry;
}

// Every alternative of EntryRecord must have an `id` field, and entry_name below relies on a
// `name` field in the same way.
QString entry_id(const EntryRecord &entry)
{
    return std::visit([](const auto &record) { return record.id; }, entry);
}

QString entry_name(const EntryRecord &entry)
{
    return std::visit([](const auto &record) { return record.name; }, entry);
}

// The text is what the undo stack shows for this step. project_id is kept so the step can still
// name its matter once indexes have moved.
DocumentStep::DocumentStep(ProjectDocument *document, const QString &text, const QString &project_id)
    : QUndoCommand(text)
    , project_id(project_id)
    , document(document)
{
}

// With adds true, redo inserts the whole matter at index and undo removes it; with adds false, the
// reverse. The full Project is kept so that a removal can be undone with all its contents.
ProjectPresenceStep::ProjectPresenceStep(ProjectDocument *document, const QString &text, bool adds, int index,
                                         const Project &project)
    : DocumentStep(document, text, project.id)
    , _adds(adds)
    , _index(index)
    , _project(project)
{
}

void ProjectPresenceStep::redo()
{
    _put(_adds);
}

void ProjectPresenceStep::undo()
{
    _put(!_adds);
}

void ProjectPresenceStep::_put(bool present)
{
    if (present)
        document->_insert_project(_index, _project);
    else
        document->_remove_project(_index);
}

// The matter's id is read from the document's current list, so `index` must be valid when the step
// is built.
RenameProjectStep::RenameProjectStep(ProjectDocument *document, const QString &text, int index, const QString &before,
                                     const QString &after)
    : DocumentStep(document, text, document->projects()[index].id)
    , _index(index)
    , _before(before)
    , _after(after)
{
}

void RenameProjectStep::redo()
{
    document->_set_project_name(_index, _after);
}

void RenameProjectStep::undo()
{
    document->_set_project_name(_index, _before);
}

// As for a rename, `project` must index the document's list of matters when the step is built.
EntryPresenceStep::EntryPresenceStep(ProjectDocument *document, const QString &text, bool adds, int project, Kind kind,
                                     int index, const EntryRecord &entry, const QList<CutTie> &cut_ties)
    : DocumentStep(document, text, document->projects()[project].id)
    , _adds(adds)
    , _project(project)
    , _kind(kind)
    , _index(index)
    , _entry(entry)
    , _cut_ties(cut_ties)
{
}

void EntryPresenceStep::redo()
{
    _put(_adds);
}

void EntryPresenceStep::undo()
{
    _put(!_adds);
}

// The steps are ordered so that each one undoes the other. For example, take a task list [A, X, B,
// X]: cutting at 1 leaves [A, B, X], and cutting at 2 leaves [A, B]. Putting back 2 and then 1
// restores [A, X, B, X].
void EntryPresenceStep::_put(bool present)
{
    const QString id = entry_id(_entry);
    if (present) {
        // On insert, the entry goes in before any tie names its id again; on removal, the ties go
        // first and the entry last.
        document->_insert_entry(_project, _kind, _index, _entry);
        // Back where each stood, last cut first, so that every position is the one it was cut from.
        for (auto cut = _cut_ties.crbegin(); cut != _cut_ties.crend(); ++cut)
            document->_insert_tie(_project, cut->task, _kind, cut->position, id);
    } else {
        for (const CutTie &cut : std::as_const(_cut_ties))
            document->_remove_tie(_project, cut.task, _kind, cut.position);
        document->_remove_entry(_project, _kind, _index);
    }
    // The change is reported once, after every list change the step makes.
    document->_project_changed(_project);
}

// The whole record is stored before and after, so redo and undo each replace the entry at `index`
// with a full copy.
EditEntryStep::EditEntryStep(ProjectDocument *document, const QString &text, int project, Kind kind, int index,
                             const EntryRecord &before, const EntryRecord &after)
    : DocumentStep(document, text, document->projects()[project].id)
    , _project(project)
    , _kind(kind)
    , _index(index)
    , _before(before)
    , _after(after)
{
}

void EditEntryStep::redo()
{
    document->_put_entry(_project, _kind, _index, _after);
    document->_project_changed(_project);
}

void EditEntryStep::undo()
{
    document->_put_entry(_project, _kind, _index, _before);
    document->_project_changed(_project);
}

// With no kind, `project` is not read and from/to are places in the list of matters.
MoveStep::MoveStep(ProjectDocument *document, const QString &text, const QString &project_id, int project,
                   std::optional<Kind> kind, int from, int to)
    : DocumentStep(document, text, project_id)
    , _project(project)
    , _kind(kind)
    , _from(from)
    , _to(to)
{
}

void MoveStep::redo()
{
    _move(_from, _to);
}

void MoveStep::undo()
{
    _move(_to, _from);
}

// Undo runs the same move with the places swapped, so a move from 2 to 5 is undone as a move from
// 5 to 2. Only entry moves report a change to a matter here.
void MoveStep::_move(int from, int to)
{
    if (!_kind) {
        document->_move_project(from, to);
        return;
    }
    document->_move_entry(_project, *_kind, from, to);
    document->_project_changed(_project);
}

ArchiveStep::ArchiveStep(ProjectDocument *document, const QString &text, Move move, int from, int to,
                         const Project &project)
    : DocumentStep(document, text, project.id)
    , _move(move)
    , _from(from)
    , _to(to)
    , _project(project)
{
}

void ArchiveStep::redo()
{
    // For archive, `from` is a place in the matters and `to` a place in the archive. For restore,
    // the two are the other way round. Purge only takes the matter from the archive.
    switch (_move) {
    case Move::archive:
        document->_remove_project(_from);
        document->_put_archived(_to, _project, true);
        break;
    case Move::restore:
        document->_take_archived(_from, false);
        document->_insert_project(_to, _project);
        break;
    case Move::purge: document->_take_archived(_from, false); break;
    }
}

void ArchiveStep::undo()
{
    // Each case is undone by running its redo the other way round, with the same stored Project
    // put back where it was.
    switch (_move) {
    case Move::archive:
        document->_take_archived(_to, false);
        document->_insert_project(_from, _project);
        break;
    case Move::restore:
        document->_remove_project(_to);
        document->_put_archived(_from, _project, true);
        break;
    case Move::purge: document->_put_archived(_from, _project, false); break;
    }
}

// `position` is where the id is placed in the task's list of that kind, or where it stood when
// untied.
TieStep::TieStep(ProjectDocument *document, const QString &text, bool ties, int project, int task, Kind kind,
                 int position, const QString &item_id)
    : DocumentStep(document, text, document->projects()[project].id)
    , _ties(ties)
    , _project(project)
    , _task(task)
    , _kind(kind)
    , _position(position)
    , _item_id(item_id)
{
}

void TieStep::redo()
{
    _put(_ties);
}

void TieStep::undo()
{
    _put(!_ties);
}

void TieStep::_put(bool tied)
{
    if (tied)
        document->_insert_tie(_project, _task, _kind, _position, _item_id);
    else
        document->_remove_tie(_project, _task, _kind, _position);
    document->_project_changed(_project);
}
