// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QString>
#include <QUndoCommand>

#include <optional>
#include <variant>

class ProjectDocument;

// An entry of any list of a matter: a task or an item of one of the four kinds.
using EntryRecord = std::variant<Task, Personnel, Material, Tool, OtherItem>;

// The entry list of a kind, as f(QList<Task>&) or f(QList<Material>&)...
template <typename Proj, typename F>
void visit_entry_list(Proj &project, Kind kind, F &&f)
{
    if (kind == Kind::task) {
        f(project.tasks);
        return;
    }
    visit_item_list(project, kind, f);
}

int entry_count(const Project &project, Kind kind);
EntryRecord entry_at(const Project &project, Kind kind, int index);
QString entry_id(const EntryRecord &entry);
QString entry_name(const EntryRecord &entry);

// One step of the undo history per kind of edit. Each holds just what it needs to do and undo its
// edit (the places and the old and new values, or the whole record for an insert or a removal),
// and changes the held list through the document, which says exactly what changed, with the index.
// Places stay valid while the step is in the history: every change goes through it, and a re-read
// of the file clears it.
class DocumentStep : public QUndoCommand
{
public:
    DocumentStep(ProjectDocument *document, const QString &text, const QString &project_id);

    // The matter the step concerns, for the notice that names an undone step.
    const QString project_id;

protected:
    ProjectDocument *const document;
};

// A new matter at the end of the list, or a matter taken out of it.
class ProjectPresenceStep : public DocumentStep
{
public:
    ProjectPresenceStep(ProjectDocument *document, const QString &text, bool adds, int index, const Project &project);
    void redo() override;
    void undo() override;

private:
    void _put(bool present);
    bool _adds;
    int _index;
    Project _project;
};

class RenameProjectStep : public DocumentStep
{
public:
    RenameProjectStep(ProjectDocument *document, const QString &text, int index, const QString &before,
                      const QString &after);
    void redo() override;
    void undo() override;

private:
    int _index;
    QString _before;
    QString _after;
};

// A task or item added, or deleted with the ties that named it.
class EntryPresenceStep : public DocumentStep
{
public:
    // A tie taken away with a deleted item: which task, and where in its list the id stood.
    struct CutTie {
        int task;
        int position;
    };

    EntryPresenceStep(ProjectDocument *document, const QString &text, bool adds, int project, Kind kind, int index,
                      const EntryRecord &entry, const QList<CutTie> &cut_ties = {});
    void redo() override;
    void undo() override;

private:
    void _put(bool present);
    bool _adds;
    int _project;
    Kind _kind;
    int _index;
    EntryRecord _entry;
    QList<CutTie> _cut_ties; // in the order they were cut
};

// One entry's own fields: ticked, renamed, a deadline, a quantity.
class EditEntryStep : public DocumentStep
{
public:
    EditEntryStep(ProjectDocument *document, const QString &text, int project, Kind kind, int index,
                  const EntryRecord &before, const EntryRecord &after);
    void redo() override;
    void undo() override;

private:
    int _project;
    Kind _kind;
    int _index;
    EntryRecord _before;
    EntryRecord _after;
};

// An entry moved within its list, or a matter within the list of matters (no `kind`): the order
// is the order in the file.
class MoveStep : public DocumentStep
{
public:
    MoveStep(ProjectDocument *document, const QString &text, const QString &project_id, int project,
             std::optional<Kind> kind, int from, int to);
    void redo() override;
    void undo() override;

private:
    void _move(int from, int to);
    int _project;
    std::optional<Kind> _kind;
    int _from;
    int _to;
};

// A matter put away into the archive, taken back from it, or deleted from it for good.
class ArchiveStep : public DocumentStep
{
public:
    enum class Move { archive, restore, purge };
    // `from`: the matter's index in the list it leaves (the projects, or the archive).
    ArchiveStep(ProjectDocument *document, const QString &text, Move move, int from, int to, const Project &project);
    void redo() override;
    void undo() override;

private:
    Move _move;
    int _from;
    int _to; // its index in the list it joins
    Project _project;
};

// An item tied to a task (its id appended to the task's list), or untied (taken from its place there).
class TieStep : public DocumentStep
{
public:
    TieStep(ProjectDocument *document, const QString &text, bool ties, int project, int task, Kind kind, int position,
            const QString &item_id);
    void redo() override;
    void undo() override;

private:
    void _put(bool tied);
    bool _ties;
    int _project;
    int _task;
    Kind _kind;
    int _position;
    QString _item_id;
};
