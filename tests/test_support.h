// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the tests of every layer: files, fixtures, a projects file of the test's own, and the
// faults of a disk. The tests of the window add ui_test_support.h.

#include "document/project_document.h"
#include "store/json_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// A file of tests/fixtures, byte for byte.
inline QByteArray fixture_bytes(const QString &name)
{
    QFile f(QStringLiteral(TARNWICK_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The bytes of a file; "<unreadable>" when there is none to read, which no file of a test holds.
// Read once the saves under way have ended: what a step left on disk.
inline QByteArray read_file(const QString &path)
{
    ProjectDocument::wait_for_every_save();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>");
}

// The projects file's list once the saves under way have ended: what the steps left on disk.
inline QList<Project> saved_projects()
{
    ProjectDocument::wait_for_every_save();
    return load_projects();
}

inline void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Sets a variable of this process's environment, or removes it for a null value, until the end of
// the scope. The programs that the test starts inherit it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : _name(name)
        , _was_set(qEnvironmentVariableIsSet(name))
        , _old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (_was_set)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *_name;
    bool _was_set;
    QByteArray _old;
};

// Points the store at a fresh folder for the lifetime of the object; removed afterwards. The
// window's settings go into config/ in it, so that no test meets another's.
class TempStore
{
public:
    TempStore()
        : config("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")))
    {
        set_base_dir(dir.path());
    }

    QString base() const { return dir.path(); }
    QString data_dir() const { return dir.path() + QStringLiteral("/data"); }
    QString file() const { return DATA_FILE(); }

    // Another program's version, written after the saves under way have ended.
    void write(const QByteArray &bytes) const
    {
        ProjectDocument::wait_for_every_save();
        QDir().mkpath(data_dir());
        QFile f(file());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture %s", qPrintable(file()));
        f.write(bytes);
    }

    void write_fixture(const QString &name) const { write(fixture_bytes(name)); }

    // Once the saves under way have ended: what a step left on disk.
    QByteArray read() const
    {
        ProjectDocument::wait_for_every_save();
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool exists() const { return QFile::exists(file()); }

private:
    QTemporaryDir dir;
    ScopedEnvironment config;
};

// A file may grow to `bytes` for the lifetime of the object: a write past it fails with EFBIG, as
// on a full disk (the signal that would end the process is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &_old);
        _old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            qFatal("cannot limit the file size");
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _old_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit _old{};
    void (*_old_handler)(int) = nullptr;
};

// Root reads and writes through any permission bit (and CI runs as root): permission faults are
// met as the unprivileged user "nobody" for the lifetime of this object.
class AsUnprivileged
{
public:
    explicit AsUnprivileged(const QString &base)
    {
        if (::geteuid() != 0)
            return;
        ::chmod(QFile::encodeName(base).constData(), 0755);
        dropped = ::seteuid(65534) == 0;
    }
    ~AsUnprivileged()
    {
        if (dropped && ::seteuid(0) != 0)
            qFatal("cannot restore the effective user");
    }
    AsUnprivileged(const AsUnprivileged &) = delete;
    AsUnprivileged &operator=(const AsUnprivileged &) = delete;

private:
    bool dropped = false;
};

// Root again for the lifetime of the object, inside an AsUnprivileged: to mend a fault.
class AsRoot
{
public:
    AsRoot()
        : was(::geteuid())
    {
        if (was != 0 && ::seteuid(0) != 0)
            was = 0; // not dropped by AsUnprivileged: nothing to restore
    }
    ~AsRoot()
    {
        if (was != 0 && ::seteuid(was) != 0)
            qFatal("cannot drop the effective user again");
    }
    AsRoot(const AsRoot &) = delete;
    AsRoot &operator=(const AsRoot &) = delete;

private:
    uid_t was;
};
