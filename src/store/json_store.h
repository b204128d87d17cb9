// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"
#include "store/atomic_file.h"

#include <QList>
#include <QString>

// Full path of the projects file: projects.json in the data folder, which is the one that
// choose_data_dir picks without --data (store/data_location.h) unless set_data_dir fixed another
// first (start-up, tests, tools).
const QString &DATA_FILE();
void set_data_dir(const QString &dir);
// The data folder data/ in `dir`, as beside a program.
void set_base_dir(const QString &dir);

QList<Project> load_projects();

// Why the last load_projects gave an empty list although something stands at the projects file's
// place; the program tells the user at start (report_unreadable_file_at_start).
enum class LoadProblem {
    none,        // loaded, or no file there
    damaged,     // a file that cannot be read or holds no sound list: the first save keeps it aside
    not_regular, // a FIFO, a device, a folder: never read, and no save writes there
};

struct LoadReport {
    LoadProblem problem = LoadProblem::none;
    QString path; // the file that could not be read
};

LoadReport last_load_problem();

struct SaveResult {
    bool ok = true;
    FileFailure failure;          // what failed, where and why; the window words it for the user
    QString kept_damaged;         // a damaged projects file was kept under this path by this save
    bool changed_outside = false; // save_projects_if_unchanged: not the expected file; nothing written
};

// One file in the data folder that holds a list of matters in the written form: the projects file,
// or the archive of matters put away. Read whole, replaced whole (AtomicFile); a file that a load
// could not read is kept under a new name before the first save replaces it.
class ListFile
{
public:
    explicit ListFile(const QString &name);

    const QString &path() const { return _path; }
    QList<Project> load();
    // What a read of the file made elsewhere found (a FileReader of path(), perhaps on another
    // thread): recorded as load() records its own, on the thread that owns this object.
    void take_read(const FileStamp &stamp, FileReader::State state, bool sound);
    // Why the last load gave an empty list although something stands at the file's place.
    LoadReport last_problem() const { return _load_problem; }
    // With `expected`, only while the file is still that one, checked under the same lock as the write.
    [[nodiscard]] SaveResult save(const QList<Project> &projects, const FileStamp *expected,
                                  std::chrono::milliseconds lock_wait = DEFAULT_LOCK_WAIT);
    // The file at its place now; the file as the last load read it or the last save wrote it.
    FileStamp current_stamp() const;
    FileStamp last_stamp() const { return _last_stamp; }

private:
    friend void set_data_dir(const QString &dir);
    void _reset();

    QString _name;
    QString _path;
    bool _damaged_pending = false; // not readable at the last load, and not yet kept aside
    QString _damaged_kept;         // set once kept, so a retried save makes no second copy
    LoadReport _load_problem;
    FileStamp _last_stamp;
};

// projects.json and archive.json in the data folder.
ListFile &projects_file();
ListFile &archive_file();

// Writes the whole list as the new projects file, atomically (AtomicFile). A projects file that
// the last load could not read is kept under a new name before it is replaced.
[[nodiscard]] SaveResult save_projects(const QList<Project> &projects);

// The file at the projects file's place now.
FileStamp current_file_stamp();

// The file as this process last read it (load_projects) or wrote it (a save that succeeded).
FileStamp last_file_stamp();

// save_projects, but only while the file is still the expected one, checked under the same lock
// as the write: otherwise nothing is written and the result has `changed_outside` set.
// Waits `lock_wait` at most for another process's hold on the folder (then fails as folder_locked).
[[nodiscard]] SaveResult save_projects_if_unchanged(const QList<Project> &projects, const FileStamp &expected,
                                                    std::chrono::milliseconds lock_wait = DEFAULT_LOCK_WAIT);

// The whole list in the same written form, as a file of its own at `path` (another copy the user
// chose, or a place of refuge): atomic as the projects file, leaving the projects file alone.
[[nodiscard]] SaveResult save_projects_as(const QList<Project> &projects, const QString &path);
