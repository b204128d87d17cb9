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

struct SaveResult {
    bool ok = true;
    QString error;        // why the save failed, for the user
    QString kept_damaged; // a damaged projects file was kept under this path by this save
};

// Writes the whole list through projects.json.tmp, fsynced, then one rename.
// A projects file that the last load could not read is kept under a new name
// before it is replaced.
[[nodiscard]] SaveResult save_projects(const QList<Project> &projects);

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
