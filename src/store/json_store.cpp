// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/json_store.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

struct StoreState {
    QString base_dir;
    QString data_file;
    // The projects file that the last load could not read, until a save has kept it aside.
    bool damaged_pending = false;
    QString damaged_kept;    // set once kept, so a retried save makes no second copy
    LoadReport load_problem; // what the last load met
    FileStamp last_stamp;    // the file as the last load read it or the last save wrote it
};

QString _get_base_dir()
{
    // Fixed from the executable's own path, so the working directory never matters.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.canonicalFilePath();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

StoreState &state()
{
    static StoreState s = [] {
        StoreState init;
        init.base_dir = _get_base_dir();
        init.data_file = init.base_dir + QStringLiteral("/data/projects.json");
        return init;
    }();
    return s;
}

SaveResult failed(const FileFailure &failure)
{
    return {.ok = false, .failure = failure, .changed_outside = failure.code == FileError::changed_outside};
}

// Opens `file` and writes the list's text to its temporary file, flushed; false on the first failure.
bool write_temporary(AtomicFile &file, const QList<Project> &projects, const FileStamp *expected,
                     std::chrono::milliseconds lock_wait)
{
    if (!file.open(expected, lock_wait) || !file.create_temporary())
        return false;
    // A write that fails is told by finish_temporary.
    projects_to_chunks(projects, [&file](const char *data, qsizetype size) { return file.write(data, size); });
    return file.finish_temporary();
}

SaveResult save(const QList<Project> &projects, const FileStamp *expected, std::chrono::milliseconds lock_wait)
{
    StoreState &s = state();
    AtomicFile file(s.data_file);
    if (!write_temporary(file, projects, expected, lock_wait))
        return failed(file.failure());

    if (s.damaged_pending) {
        switch (file.keep_aside(s.damaged_kept)) {
        case AtomicFile::Keeping::kept: break;
        case AtomicFile::Keeping::gone: s.damaged_pending = false; break;
        case AtomicFile::Keeping::failed: return failed(file.failure());
        }
    }

    if (!file.replace())
        return failed(file.failure());
    s.last_stamp = file.written_stamp();

    SaveResult result;
    if (s.damaged_pending) {
        result.kept_damaged = s.damaged_kept;
        s.damaged_pending = false;
        s.damaged_kept.clear();
    }
    return result;
}

} // namespace

const QString &DATA_FILE()
{
    return state().data_file;
}

void set_base_dir(const QString &dir)
{
    StoreState &s = state();
    s.base_dir = QDir(dir).absolutePath();
    s.data_file = s.base_dir + QStringLiteral("/data/projects.json");
    s.damaged_pending = false;
    s.damaged_kept.clear();
    s.load_problem = {};
    s.last_stamp = {};
}

QList<Project> load_projects()
{
    StoreState &s = state();
    std::optional<QList<Project>> projects;
    FileReader reader(s.data_file);
    s.last_stamp = reader.stamp();
    if (reader.state() == FileReader::State::readable)
        projects = projects_from_chunks(
            [&reader](char *buffer, qsizetype capacity) { return reader.read(buffer, capacity); });
    const bool damaged = reader.state() == FileReader::State::unreadable
                         || (reader.state() == FileReader::State::readable && !projects);
    s.damaged_pending = damaged;
    s.load_problem = {};
    if (damaged || reader.state() == FileReader::State::not_regular) {
        // Named as the file behind a link, where a save would keep it aside.
        const QString file = file_behind_links(s.data_file);
        s.load_problem
            = {damaged ? LoadProblem::damaged : LoadProblem::not_regular, file.isEmpty() ? s.data_file : file};
    }
    return projects.value_or(QList<Project>());
}

LoadReport last_load_problem()
{
    return state().load_problem;
}

SaveResult save_projects(const QList<Project> &projects)
{
    return save(projects, nullptr, DEFAULT_LOCK_WAIT);
}

SaveResult save_projects_if_unchanged(const QList<Project> &projects, const FileStamp &expected,
                                      std::chrono::milliseconds lock_wait)
{
    return save(projects, &expected, lock_wait);
}

SaveResult save_projects_as(const QList<Project> &projects, const QString &path)
{
    AtomicFile file(path);
    if (!write_temporary(file, projects, nullptr, DEFAULT_LOCK_WAIT) || !file.replace())
        return failed(file.failure());
    return {};
}

FileStamp current_file_stamp()
{
    return file_stamp_at(state().data_file);
}

FileStamp last_file_stamp()
{
    return state().last_stamp;
}
