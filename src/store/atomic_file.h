// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

#include <sys/stat.h>

// One file read whole and replaced whole, so that it is always either the old or the new version.
// Failures come back as what failed, on which path, with the system's errno: no text for the user.

// The identity of the file at a path (through a symbolic link): all zero, with `exists` false,
// when there is none.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtime_sec = 0;
    qint64 mtime_nsec = 0;

    bool operator==(const FileStamp &) const = default;
};

FileStamp file_stamp_at(const QString &path);

// The file that a symbolic link at `path` (or a chain of them) names, even when that file does not
// exist yet; `path` itself when it is no link. Empty when it cannot be found.
QString file_behind_links(const QString &path);

enum class FileError : std::uint8_t {
    none,
    cannot_create_folder,   // path: the folder; a file in the way, no permission, …
    cannot_locate_file,     // path: the link whose file cannot be found
    cannot_examine_file,    // path: the file
    not_regular_file,       // path: the FIFO, device or folder there; no errno
    changed_outside,        // path: the file, which is no longer the one expected; no errno
    cannot_write_temporary, // path: the temporary file
    cannot_keep_damaged,    // path: the file that was to be kept aside
    cannot_replace_file,    // path: the file
    folder_locked,          // path: the folder, whose lock another process held too long; no errno
};

struct FileFailure {
    FileError code = FileError::none;
    QString path;
    int error_number = 0; // errno, 0 where the code says it all

    bool operator==(const FileFailure &) const = default;
};

// Opens a file for reading in pieces. Only a regular file is read. It is opened without waiting,
// so that a FIFO in its place cannot hang the program, and what was opened is looked at before a
// byte is read.
class FileReader
{
public:
    enum class State { missing, readable, unreadable, not_regular };

    explicit FileReader(const QString &path);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    State state() const { return _state; }
    // Which file was looked at.
    FileStamp stamp() const { return _stamp; }
    // Up to `capacity` next bytes; 0 at the end, -1 when they cannot be read.
    qsizetype read(char *buffer, qsizetype capacity);

private:
    int _fd = -1;
    State _state = State::missing;
    FileStamp _stamp;
};

class FolderLock;

// How long a save waits for another process's hold on the data folder before it fails.
inline constexpr std::chrono::milliseconds DEFAULT_LOCK_WAIT{2000};

// Replaces the file at a path: a temporary file beside it, flushed to disk, then one rename. Saves
// of all processes take turns: each holds an exclusive lock (flock) on the folder written to, from
// the removal of a leftover temporary file to the rename; where the folder cannot be locked, each
// writes under a temporary name of its own. A symbolic link stays one: the file that it names is
// replaced, keeping its permission bits, owner and group. Anything but a regular file there is
// never replaced.
//
// The steps come in the order below, each only after the one before succeeded; a step that fails
// says why in failure(). A temporary file that was made and not put in place goes with the object.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Makes the folder with its parents, finds the file behind links, takes the folder's lock and
    // looks at what stands there. With `expected`, goes on only while that is still the file
    // expected, told under the same lock as the rename. The lock is waited for `lock_wait` at most.
    bool open(const FileStamp *expected = nullptr, std::chrono::milliseconds lock_wait = DEFAULT_LOCK_WAIT);
    bool create_temporary();
    // Appends to the temporary file; false once a write failed, which finish_temporary reports.
    bool write(const char *data, qsizetype size);
    // Gives the temporary file the old file's permission bits, owner and group, and flushes it.
    bool finish_temporary();

    enum class Keeping { kept, gone, failed };
    // Keeps the file that is about to be replaced under a new name beside it, its bytes untouched
    // whatever comes next: "<file>.damaged-<date>-<time>". `kept` names the copy; when it already
    // names one that an earlier attempt made and that is still there, no second is made. `gone`
    // when there is no file left to keep.
    Keeping keep_aside(QString &kept);

    // Puts the temporary file in the file's place in one rename, and flushes the folder.
    bool replace();

    const FileFailure &failure() const { return _failure; }
    // The file as the temporary file was written, once finish_temporary succeeded.
    FileStamp written_stamp() const { return _written; }

private:
    bool _fail(FileError code, const QString &path, int error_number);

    QString _path;
    QByteArray _file; // the file behind links
    std::unique_ptr<FolderLock> _lock;
    struct stat _old {};
    bool _exists = false;
    QByteArray _tmp;
    int _fd = -1;
    bool _tmp_made = false; // the temporary file is ours to remove
    bool _write_failed = false;
    int _write_error = 0;
    FileStamp _written;
    FileFailure _failure;
};
