#pragma once

#include "models/project.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Full path of the projects file: data/projects.json in the base directory.
// The base directory is the running executable's folder unless set_base_dir
// fixed another one first (start-up, tests, tools).
const QString &DATA_FILE();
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
    QString error;        // why the save failed, for the user
    QString kept_damaged; // a damaged projects file was kept under this path by this save
    bool changed_outside = false; // save_projects_if_unchanged: not the expected file; nothing written
};

// Writes the whole list through a temporary file beside the projects file, fsynced, then one
// rename. Saves of all processes take turns: each holds an exclusive lock (flock) on the folder
// written to, from the removal of a leftover temporary file to the rename; where the folder cannot
// be locked, each writes under a temporary name of its own. A projects file that is a symbolic
// link stays one: the file that it names is replaced, keeping its permission bits, owner and
// group. Anything but a regular file at that place is never replaced. A projects file that the
// last load could not read is kept under a new name before it is replaced.
[[nodiscard]] SaveResult save_projects(const QList<Project> &projects);

// The identity of the file at the projects file's place (through a symbolic link): all zero, with
// `exists` false, when there is none.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtime_sec = 0;
    qint64 mtime_nsec = 0;

    bool operator==(const FileStamp &) const = default;
};

FileStamp current_file_stamp();

// The file as this process last read it (load_projects) or wrote it (a save that succeeded).
FileStamp last_file_stamp();

// save_projects, but only while the file is still the expected one, checked under the same lock
// as the write: otherwise nothing is written and the result has `changed_outside` set.
[[nodiscard]] SaveResult save_projects_if_unchanged(const QList<Project> &projects, const FileStamp &expected);

// The exact written form of a list (what save_projects puts in the file).
QByteArray projects_to_json(const QList<Project> &projects);

// Members that the program does not know are kept with their records (ExtraMember) and written back.
// Their written form grows with the square of their nesting depth, so a file whose kept members would
// take more than this many bytes counts as damaged (and is kept aside by the next save) rather than
// exhausting memory.
inline constexpr qsizetype MAX_KEPT_MEMBER_BYTES = qsizetype(256) << 20;

// Parses the written form; nullopt for anything that is not a sound projects file.
std::optional<QList<Project>> projects_from_json(const QByteArray &bytes);

// Fills the buffer with up to `capacity` next bytes of a projects file; returns how many,
// 0 at its end, -1 when it cannot be read.
using ChunkReader = std::function<qsizetype(char *buffer, qsizetype capacity)>;

// The same as projects_from_json, reading the text in pieces of `chunk_size` bytes: what
// load_projects uses, so that a large file is never held whole beside its records. A read
// error counts as a damaged file.
std::optional<QList<Project>> projects_from_chunks(const ChunkReader &read, qsizetype chunk_size = 64 * 1024);
