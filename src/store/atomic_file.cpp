// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/atomic_file.h"

#include "store/file_io.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// An exclusive flock on a folder for the lifetime of the object. The kernel drops it when the
// process dies, so a killed save never blocks the next one. Anyone who may read the folder can hold
// it as long as they like, so it is waited for only `wait` and then given up as `busy`.
class FolderLock
{
public:
    FolderLock(const QByteArray &folder, std::chrono::milliseconds wait)
        : _fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (_fd < 0)
            return;
        const QDeadlineTimer deadline(wait);
        for (;;) {
            if (::flock(_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK && !deadline.hasExpired()) {
                // Small steps: a save by another Tarnwick holds it for a few milliseconds.
                QThread::usleep(qMin<qint64>(2000, qMax<qint64>(1, deadline.remainingTimeNSecs() / 1000)));
                continue;
            }
            _busy = errno == EWOULDBLOCK;
            ::close(_fd);
            _fd = -1;
            return;
        }
    }
    ~FolderLock()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool held() const { return _fd >= 0; }
    // Another process held it for longer than the wait.
    bool busy() const { return _busy; }

private:
    int _fd;
    bool _busy = false;
};

namespace {

FileStamp stamp_of(const struct stat &info)
{
    return {.exists = true,
            .device = quint64(info.st_dev),
            .inode = quint64(info.st_ino),
            .size = qint64(info.st_size),
            .mtime_sec = qint64(info.st_mtim.tv_sec),
            .mtime_nsec = qint64(info.st_mtim.tv_nsec)};
}

FileStamp stamp_at(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 ? stamp_of(info) : FileStamp{};
}

// mkdir -p that reports why it failed (0 on success).
int make_folders(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArray prefix = path.left(i);
        if (::mkdir(prefix.constData(), 0755) == 0)
            continue;
        const int err = errno;
        struct stat info {};
        if (err == EEXIST && ::stat(prefix.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            return ENOTDIR; // a file stands where a folder must be
        }
        if (err == EEXIST)
            return ENOTDIR;
        if (::stat(prefix.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue; // e.g. "/" or a parent we may not write but that exists
        return err;
    }
    return 0;
}

QByteArray folder_of(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
}

// The file that a save replaces: the projects file itself, or, when it is a symbolic link, the
// file that the link (or chain of links) names, even when that file does not exist yet. Its
// folder must exist. Empty, with errno set, when it cannot be found.
QByteArray real_file(const QByteArray &path)
{
    QByteArray current = path;
    char target[PATH_MAX];
    for (int links = 0; links < 40; ++links) {
        const ssize_t n = ::readlink(current.constData(), target, sizeof target);
        if (n < 0)
            return errno == EINVAL || errno == ENOENT ? current : QByteArray(); // no link there
        if (size_t(n) == sizeof target) {
            errno = ENAMETOOLONG;
            return {};
        }
        QByteArray next(target, n);
        if (!next.startsWith('/'))
            next = folder_of(current) + '/' + next;
        char *const folder = ::realpath(folder_of(next).constData(), nullptr);
        if (!folder)
            return {};
        current = QByteArray(folder) + '/' + next.mid(next.lastIndexOf('/') + 1);
        std::free(folder);
    }
    errno = ELOOP;
    return {};
}

// Removes the temporary files that killed saves left beside `file`. Only called under the
// folder's lock, when no other save is under way, so none of them is still being written.
void remove_leftover_temporaries(const QByteArray &file)
{
    const QString name = QFile::decodeName(file.mid(file.lastIndexOf('/') + 1));
    const QString folder = QFile::decodeName(folder_of(file));
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    for (const QString &leftover : QDir(folder).entryList({name + QStringLiteral(".tmp-??????")}, all))
        ::unlink(QFile::encodeName(folder + QLatin1Char('/') + leftover).constData());
}

// Makes the temporary file beside `file`: new, never through a link, readable by its owner only.
// Under the folder's lock a file that already has the temporary name was left by a killed save or
// put there by someone else, so it is removed first. When it cannot be removed (another user's
// file in a sticky folder), or when there is no lock, a name of the save's own beside it serves,
// projects.json.tmp-XXXXXX. Returns the descriptor, or -1 with errno.
int make_temporary(const QByteArray &file, bool locked, QByteArray &tmp)
{
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    tmp = file + ".tmp";
    int plain_error = 0;
    if (locked) {
        if (::unlink(tmp.constData()) == 0 || errno == ENOENT) {
            const int fd = ::open(tmp.constData(), flags, 0600);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        } else if (errno != EPERM && errno != EACCES) {
            return -1; // a folder, say: not ours to take away
        }
        plain_error = errno;
    }
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray unique = tmp + "-XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (qsizetype i = unique.size() - 6; i < unique.size(); ++i)
            unique[i] = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = ::open(unique.constData(), flags, 0600);
        if (fd >= 0) {
            tmp = unique;
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    if (plain_error != 0)
        errno = plain_error; // the plain name's reason tells more than a made-up name's
    return -1;
}

QString unused_damaged_name(const QString &data_file)
{
    const QString base = data_file + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

bool copy_file(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    // The copy is no easier to read than the file was.
    const int out
        = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode)
              ? ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777)
              : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!write_all(out, buffer, n)) {
            ok = false;
            break;
        }
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

} // namespace

FileStamp file_stamp_at(const QString &path)
{
    return stamp_at(QFile::encodeName(path));
}

QString file_behind_links(const QString &path)
{
    const QByteArray file = real_file(QFile::encodeName(path));
    return file.isEmpty() ? QString() : QFile::decodeName(file);
}

FileReader::FileReader(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    _fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (_fd < 0) {
        if (errno == ENOENT)
            return;
        _stamp = stamp_at(native);
        _state = State::unreadable;
        return;
    }
    struct stat info {};
    if (::fstat(_fd, &info) != 0) {
        _state = State::unreadable;
        return;
    }
    _stamp = stamp_of(info);
    _state = S_ISREG(info.st_mode) ? State::readable : State::not_regular;
}

FileReader::~FileReader()
{
    if (_fd >= 0)
        ::close(_fd);
}

qsizetype FileReader::read(char *buffer, qsizetype capacity)
{
    if (_state != State::readable)
        return -1;
    for (;;) {
        const ssize_t n = ::read(_fd, buffer, size_t(capacity));
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

AtomicFile::AtomicFile(const QString &path)
    : _path(path)
{
}

AtomicFile::~AtomicFile()
{
    if (_fd >= 0)
        ::close(_fd);
    // A save that fails takes its temporary file away again: a full disk gets no fuller.
    if (_tmp_made)
        ::unlink(_tmp.constData());
}

bool AtomicFile::open(const FileStamp *expected, std::chrono::milliseconds lock_wait)
{
    const QString folder = QFileInfo(_path).absolutePath();
    if (const int err = make_folders(folder); err != 0)
        return _fail(FileError::cannot_create_folder, folder, err);

    // A symbolic link stays a link: the file that it names is replaced, from its own folder.
    _file = real_file(QFile::encodeName(_path));
    if (_file.isEmpty())
        return _fail(FileError::cannot_locate_file, _path, errno);

    // One save at a time among all processes, from the leftovers' removal to the rename. A file
    // system without locks (NFS refuses them on a folder) still gets whole files: each save then
    // writes under a name of its own and removes nothing, and only the order of saves is lost.
    _lock = std::make_unique<FolderLock>(folder_of(_file), lock_wait);
    if (_lock->busy())
        return _fail(FileError::folder_locked, QFile::decodeName(folder_of(_file)), 0);
    _exists = ::stat(_file.constData(), &_old) == 0;
    if (const int err = errno; !_exists && err != ENOENT)
        return _fail(FileError::cannot_examine_file, QFile::decodeName(_file), err);
    if (_exists && !S_ISREG(_old.st_mode))
        return _fail(FileError::not_regular_file, QFile::decodeName(_file), 0);
    if (expected && (_exists ? stamp_of(_old) : FileStamp{}) != *expected)
        return _fail(FileError::changed_outside, QFile::decodeName(_file), 0);
    return true;
}

bool AtomicFile::create_temporary()
{
    const bool locked = _lock->held();
    if (locked)
        remove_leftover_temporaries(_file);
    _fd = make_temporary(_file, locked, _tmp);
    if (_fd < 0) {
        const int err = errno;
        return _fail(FileError::cannot_write_temporary, QFile::decodeName(_tmp), err);
    }
    _tmp_made = true;
    return true;
}

bool AtomicFile::write(const char *data, qsizetype size)
{
    if (_write_failed)
        return false;
    if (!write_all(_fd, data, size)) {
        _write_failed = true;
        _write_error = errno;
    }
    return !_write_failed;
}

bool AtomicFile::finish_temporary()
{
    bool written = !_write_failed;
    int err = _write_error;
    if (written && _exists)
        take_owner_and_mode(_fd, _old);
    // Flushed before the rename, so a power loss leaves the old file or the new one, never an empty one.
    struct stat made {};
    if (written && (::fsync(_fd) != 0 || ::fstat(_fd, &made) != 0)) {
        written = false;
        err = errno;
    }
    if (::close(_fd) != 0 && written) {
        written = false;
        err = errno;
    }
    _fd = -1;
    if (!written)
        return _fail(FileError::cannot_write_temporary, QFile::decodeName(_tmp), err);
    _written = stamp_of(made);
    return true;
}

AtomicFile::Keeping AtomicFile::keep_aside(QString &kept)
{
    if (!kept.isEmpty() && QFileInfo::exists(kept))
        return Keeping::kept;
    struct stat info {};
    if (::lstat(_file.constData(), &info) != 0)
        return Keeping::gone; // since it was read: nothing left to keep
    const QString name = unused_damaged_name(QFile::decodeName(_file));
    const QByteArray to = QFile::encodeName(name);
    // A second name for the same bytes costs nothing; a copy is the fallback.
    if (::link(_file.constData(), to.constData()) != 0 && !copy_file(_file, to)) {
        const int err = errno;
        _fail(FileError::cannot_keep_damaged, QFile::decodeName(_file), err);
        return Keeping::failed;
    }
    kept = name;
    return Keeping::kept;
}

bool AtomicFile::replace()
{
    if (::rename(_tmp.constData(), _file.constData()) != 0) {
        const int err = errno;
        return _fail(FileError::cannot_replace_file, QFile::decodeName(_file), err);
    }
    _tmp_made = false;
    sync_folder(folder_of(_file));
    return true;
}

bool AtomicFile::_fail(FileError code, const QString &path, int error_number)
{
    _failure = {code, path, error_number};
    return false;
}
