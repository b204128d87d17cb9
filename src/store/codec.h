// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

// The projects file's text and the records that it holds, both ways. Bytes come in and go out
// through the caller's functions: where they live is the caller's business.

// Members that the program does not know are kept with their records (ExtraMember) and written back.
// Their written form grows with the square of their nesting depth, so a file whose kept members would
// take more than this many bytes counts as unsound rather than exhausting memory.
inline constexpr qsizetype MAX_KEPT_MEMBER_BYTES = qsizetype(256) << 20;

// Parses the written form; nullopt for anything that is not a sound projects file.
std::optional<QList<Project>> projects_from_json(const QByteArray &bytes);

// Fills the buffer with up to `capacity` next bytes of a projects file; returns how many,
// 0 at its end, -1 when it cannot be read.
using ChunkReader = std::function<qsizetype(char *buffer, qsizetype capacity)>;

// The same as projects_from_json, reading the text in pieces of `chunk_size` bytes, so that a
// large file is never held whole beside its records. A read error counts as an unsound file.
std::optional<QList<Project>> projects_from_chunks(const ChunkReader &read, qsizetype chunk_size = 64 * 1024);

// Takes each matter as soon as it is read whole, in the file's order; false ends the reading, which
// then counts as unsound.
using ProjectSink = std::function<bool(Project &&project)>;

// The same reading, handing each matter to `take` instead of keeping the list: for a reader that
// shows the first matters while the rest are read. Whether the whole text was a sound projects file;
// when not, the matters already handed on count for nothing.
bool projects_from_chunks_each(const ChunkReader &read, const ProjectSink &take, qsizetype chunk_size = 64 * 1024);

// The exact written form of a list.
QByteArray projects_to_json(const QList<Project> &projects);

// Takes the next `size` bytes of the written form; false when it cannot, which ends the writing.
using ChunkWriter = std::function<bool(const char *data, qsizetype size)>;

// The same text as projects_to_json, handed to `write` in pieces, so that a large list is never
// held whole as text beside its records. False once a piece was refused.
bool projects_to_chunks(const QList<Project> &projects, const ChunkWriter &write);
