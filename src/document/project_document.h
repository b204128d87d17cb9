// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "document/document_steps.h"
#include "document/initial_read.h"
#include "models/project.h"
#include "store/json_store.h"
#include "sync/merge.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QUndoStack;
class SaveQueue;
struct SaveOutcome;

bool id_in_use(const QList<Project> &projects, const QString &id);
// A new id that no matter, task or item of the list has yet, drawn again as often as needed.
QString unused_id(const QList<Project> &projects, const std::function<QString()> &draw);

// The fields of an item that the add-item dialog gives; quantity and unit only for materials and tools.
struct ItemFields {
    QString name;
    std::optional<int> quantity;
    std::optional<QString> unit;
};

// The one owner of the matters while the program runs. It alone holds the list, alone calls the
// store, and every change goes through it as one step of its undo stack; after each step it hands
// the whole list to its save queue, which writes it on a thread of its own, and says precisely what
// changed, so that the pages touch only those widgets.
class ProjectDocument : public QObject
{
    Q_OBJECT

public:
    explicit ProjectDocument(QObject *parent = nullptr, FirstRead first_read = FirstRead::whole);
    // Writes whatever is still running and waiting first.
    ~ProjectDocument() override;

    // The start reads a large projects file on, beyond the first matters that the list holds so far:
    // a change waits for the whole list (nothing is ever saved from part of it), and a search or the
    // list's end is worth waiting for. Tells reading_ended() once the whole file is in.
    bool reading() const { return _initial_read != nullptr; }
    // Until the whole file is read, taken in now (nothing when it is already).
    void finish_reading();

    // Reads the projects file, unless it is provably the version last read or written here.
    // Returns whether the held list was replaced (the undo history then starts afresh).
    bool reload();

    const QList<Project> &projects() const { return _projects; }
    // The matter as the file holds it now, without replacing the held list (the next reload or
    // change does that): for a check that must not disturb what is on screen.
    std::optional<Project> read_project(const QString &project_id) const;
    // The first matter with that id, as every lookup by id has always taken it.
    const Project *find_project(const QString &project_id) const;
    int index_of(const QString &project_id) const;

    QUndoStack *undo_stack() const { return _undo_stack; }
    void undo();
    void redo();

    // The changes. Each is one undoable step, saved at once. A change whose matter, task or item is
    // gone changes nothing; the ones that match but change nothing still write the file, as they
    // always have.
    //
    // `place` is the index of the entry the user chose in its list (the matters, the tasks, or the
    // items of its kind): a file may hold twins sharing an id, and a step acts on the chosen one
    // only. Without it, or when the entry there has another id, the first with the id is taken.
    QString add_project(const QString &name); // the new matter's id
    void delete_project(const QString &project_id, int place = -1);
    void add_task(const QString &project_id, const QString &name, const QString &deadline);
    void delete_task(const QString &project_id, const QString &task_id, int place = -1);
    void set_task_completed(const QString &project_id, const QString &task_id, bool completed, int place = -1);
    void add_item(const QString &project_id, Kind kind, const ItemFields &fields);
    void delete_item(const QString &project_id, Kind kind, const QString &item_id, int place = -1);
    void set_item_completed(const QString &project_id, Kind kind, const QString &item_id, bool completed,
                            int place = -1);
    void tie(const QString &project_id, const QString &task_id, Kind kind, const QString &item_id, int task_place = -1);
    void untie(const QString &project_id, const QString &task_id, Kind kind, const QString &item_id,
               int task_place = -1);
    // Edits of what already exists. Each keeps the entry's id, its place, its completion and its
    // ties; a blank name, or an edit that changes nothing, is no step and writes nothing.
    void rename_project(const QString &project_id, const QString &name, int place = -1);
    void rename_task(const QString &project_id, const QString &task_id, const QString &name, int place = -1);
    void set_task_deadline(const QString &project_id, const QString &task_id, const QString &deadline, int place = -1);
    // Moves the entry the user chose to index `to` of its list (where it stands once moved); one step.
    void move_entry(const QString &project_id, Kind kind, const QString &id, int place, int to);
    void move_project(const QString &project_id, int place, int to);

    // A new matter made from an old one, as a template for the next time: every entry gets a new id and
    // the ties follow; added at the end of the list, in one step. Returns the new matter's id (empty
    // when the old one is not there).
    enum class Deadlines { keep, clear, later };
    struct DuplicateOptions {
        QString name;
        bool keep_ticks = false; // otherwise every tick is cleared and completion times emptied
        Deadlines deadlines = Deadlines::keep;
        int days = 0; // for `later`; deadlines that are no date stay as they are
    };
    QString duplicate_project(const QString &project_id, const DuplicateOptions &options, int place = -1);

    // The archive: matters put away, kept in their own file beside the projects file. Each move is one
    // step; a matter is never lost or doubled across the two files (the file that gains it is written
    // first, and a matter found in both counts as where the projects file has it).
    const QList<Project> &archived() const { return _archive; }
    void archive_project(const QString &project_id, int place = -1);
    void restore_project(const QString &project_id, int place = -1); // `place` in the archive
    void purge_archived(const QString &project_id, int place = -1);

    // Quantity and unit count for materials and tools only, and only when given.
    void edit_item(const QString &project_id, Kind kind, const QString &item_id, const ItemFields &fields,
                   int place = -1);

    // What the last save said (a failure stays in memory and on screen).
    const SaveResult &last_save() const { return _last_save; }
    // Whether the list held here has changes that the file does not have yet: a save is under way,
    // failed, or waits for another program's hold on the folder. Failed saves are tried again by
    // themselves.
    bool has_unsaved_changes() const { return !_pending.isEmpty(); }
    // A save runs or waits.
    bool saving() const { return _saves_under_way > 0; }
    // Tries a failed save again, on the queue; whether the file already has every change.
    bool retry_save();
    // Until every save under way has ended and been answered (a failure stays unsaved and is tried
    // again later, by its timer).
    void wait_for_saves();
    // Tries the save now and waits for it: whether the file then has every change.
    bool save_now();
    // wait_for_saves for every document of the process: for tools and tests that read the files.
    static void wait_for_every_save();
    // The whole list, in the same written form, into a file of the user's choice (the projects file
    // and the unsaved state stay as they are).
    SaveResult save_copy_as(const QString &path);

signals:
    // The start's read of the projects file has ended: the list is whole (or empty, when the file
    // turned out unreadable at its end, as last_load_problem() says).
    void reading_ended();
    // A step the user asked for begins (a change, an undo or redo, a retried save).
    void step_started();
    // Saves began to run, or all of them ended.
    void saving_changed(bool saving);
    // Changes are held that the file does not have (a failed save, told with last_save()), or no
    // longer. Said again with each failed attempt, so the reason shown stays the latest.
    void unsaved_changed(bool unsaved);
    // The whole list was replaced (a re-read): views rebuild.
    void projects_reset();
    void project_added(int index, const QString &project_id);
    void project_removed(int index, const QString &project_id);
    // Anything of that matter changed; the finer signals below say what.
    void project_changed(const QString &project_id);
    // An entry of a matter's list of `kind`, at its index in that list.
    void entry_inserted(const QString &project_id, Kind kind, int index);
    void entry_removed(const QString &project_id, Kind kind, int index);
    void entry_changed(const QString &project_id, Kind kind, int index);
    // The ties of the task at that index in the matter's tasks: an item tied or untied.
    void ties_changed(const QString &project_id, int task);

    // Something the user must be told about a save: a failure, or a damaged file set aside.
    void save_reported(const SaveResult &result);
    // A short non-modal message; `undo_offer` when the notice should carry an undo button.
    void notice(const QString &text, bool undo_offer);
    // A step was undone or redone; `project_id` names the matter it concerns.
    void step_applied(const QString &project_id, const QString &text, bool undone);
    // An entry of a matter's list, or a matter, now stands at `to` instead of `from`.
    void entry_moved(const QString &project_id, Kind kind, int from, int to);
    void project_moved(int from, int to);
    // A matter came into the archive's list or left it, at `index`.
    void archived_inserted(int index);
    void archived_removed(int index);
    // The archive's list was read again and may differ anywhere.
    void archive_changed();
    // Versions changed apart on another machine (conflict copies a sync engine left in the data folder)
    // were merged into the lists and written; `notes` lists what the user should look at: the values
    // overwritten, the entries kept although deleted elsewhere.
    void merged(const QString &text, const QList<MergeNote> &notes);

private:
    // The steps change the held list through the operations below, each of which says what changed.
    friend class ProjectPresenceStep;
    friend class RenameProjectStep;
    friend class EntryPresenceStep;
    friend class EditEntryStep;
    friend class TieStep;
    friend class MoveStep;
    friend class ArchiveStep;

    // Re-reads the file if it changed outside the program, with the steps not saved yet done again
    // on it; tells the user. Returns whether it did.
    bool _catch_up_with_file();
    bool _take_in_file();
    void _step_in_history(bool back);
    // Where an entry stands: the matter's index and the entry's in its list (-1 when not there).
    struct EntryPlace {
        int project = -1;
        int entry = -1;
    };
    EntryPlace _locate_entry(const QString &project_id, Kind kind, const QString &id, int place) const;
    // What a step does when its matter or entry is not there.
    void _missing(bool project_found, bool write_all_the_same);
    // One step that changes an entry's own fields; `edit` changes a copy and names the step.
    void _edit_entry(const QString &project_id, Kind kind, const QString &id, int place, bool write_when_missing,
                     const std::function<QString(EntryRecord &)> &edit);
    void _edit_entry_now(const QString &project_id, Kind kind, const QString &id, int place, bool write_when_missing,
                         const std::function<QString(EntryRecord &)> &edit);
    // Runs one step the user asked for: catches up with the file, changes the held list, saves.
    void _perform(const std::function<void()> &step);
    void _perform_checked(const std::function<void()> &step);
    void _push(DocumentStep *step);
    void _write();
    void _take_outcomes();
    void _tell_saving();
    void _on_outcome(const SaveOutcome &outcome);
    // The files were read, or a save failed: the next save expects what this side knows.
    void _new_round();
    void _on_saved();
    void _on_save_failed();
    void _set_unsaved(bool unsaved);
    void _on_folder_changed();
    QString _kept_id(QString &drawn) const;
    bool _replace_from_file();
    QString _unused_id() const;

    void _insert_project(int index, const Project &project);
    void _remove_project(int index);
    void _set_project_name(int index, const QString &name);
    void _insert_entry(int project, Kind kind, int index, const EntryRecord &entry);
    void _remove_entry(int project, Kind kind, int index);
    void _put_entry(int project, Kind kind, int index, const EntryRecord &entry);
    void _insert_tie(int project, int task, Kind kind, int position, const QString &item_id);
    void _remove_tie(int project, int task, Kind kind, int position);
    void _project_changed(int project);
    void _move_entry(int project, Kind kind, int from, int to);
    void _move_project(int from, int to);
    // `gains`: the archive takes a matter that leaves the projects file, so it is written first.
    void _put_archived(int index, const Project &project, bool gains);
    void _take_archived(int index, bool gains);
    void _load_archive(bool first_read);
    bool _files_unchanged() const;
    // A matter put away, taken back or deleted from the archive, as one step with its notice.
    void _move_across(ArchiveStep::Move move, const QString &project_id, int place);

    // The data folder shared with other machines (document_merge.cpp).
    void _start_sync_watch();
    void _on_sync_folder_changed();
    void _sync_with_folder();
    void _watch_data_folder();
    // A sync engine left conflict copies of the projects file or the archive beside them.
    bool _copies_waiting() const;
    // The list just read from a list file, merged with the file's conflict copies against this machine's
    // base, which it then becomes when it came from outside; `readable`: the file itself gave the list.
    QList<Project> _take_in_versions(ListFile &file, QList<Project> fresh, bool first_read, const FileStamp &known,
                                     bool readable);
    // Whether the undo history still applies after the lists were replaced: no step's matter changed.
    bool _history_survives(const QList<Project> &projects_before, const QList<Project> &archive_before) const;
    void _tell_merged();
    void _remember_own_write();
    void _after_own_write();

    QList<Project> _projects;
    QUndoStack *_undo_stack;
    FileStamp _known_file; // the version last read or written by this program
    bool _read_once = false;
    SaveResult _last_save;

    // The steps since the last save that reached the file, to be done again on a re-read list.
    struct PendingStep {
        quint64 number;
        std::function<void()> step;
    };
    QList<PendingStep> _pending;
    quint64 _steps_made = 0;
    bool _touched = false;   // the running step changed the list, or writes it all the same
    bool _reread = false;    // the running step found the file changed and read it again
    bool _replaying = false; // steps are being done again on a re-read list
    bool _dropped = false;   // a step done again found what it concerns gone
    bool _unsaved = false;   // told: a save failed
    class QTimer *_retry_timer;
    // The data folder and its files: other machines' versions, and a folder that can take a save again.
    class QFileSystemWatcher *_folder_watch;
    QList<Project> _archive;
    FileStamp _known_archive;
    // Changes of the archive: made, handed to the queue in this round, and known written.
    quint64 _archive_changes = 0;
    quint64 _archive_sent = 0;
    quint64 _archive_written = 0;
    bool _archive_gains = false; // the last one took a matter from the projects file: written first
    std::unique_ptr<SaveQueue> _saver;
    // The start's read of a large file, until the whole list is in (document/initial_read.cpp).
    void _start_initial_read();
    std::unique_ptr<InitialRead> _initial_read;
    int _saves_under_way = 0; // handed to the queue and not yet answered
    bool _saving_told = false;
    int _round = 0;
    int _outside_takes = 0; // re-reads of a file changed outside for the same steps
    bool _tell_taken_in = false;
    // Merges of versions from another machine.
    class QTimer *_sync_timer = nullptr;
    class QTimer *_own_write_timer = nullptr;
    QList<MergeNote> _merge_notes; // what the merges since the last notice have to tell
    int _merged_copies = 0;        // conflict copies merged since the last notice
    int _merges_told = 0;
    bool _history_cleared = false; // the last re-read cleared the undo history
    qsizetype _redo_count = 0;     // steps to be done again after the re-read under way
    QElapsedTimer _last_attempt;
    QElapsedTimer _lock_busy_since;
    int _retry_delay_ms = 1000;
};
