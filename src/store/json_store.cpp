// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/json_store.h"

#include "store/codec.h"
#include "store/data_location.h"

#include <QDir>

#include <optional>

namespace {

// A reference to a static, so set_data_dir assigns through it. It is worked out on the first call
// only.
QString &data_dir()
{
    // Until start-up fixes it: the folder that the rules choose without --data.
    static QString dir = choose_data_dir(data_dir_inputs(QString())).dir;
    return dir;
}

// changed_outside mirrors the failure's code, so callers may test either the flag or the code.
SaveResult failed(const FileFailure &failure)
{
    return {.ok = false, .failure = failure, .changed_outside = failure.code == FileError::changed_outside};
}

// Opens `file` and writes the list's text to its temporary file, flushed; false on the first failure.
bool write_temporary(AtomicFile &file, const QList<Project> &projects, const FileStamp *expected,
                     std::chrono::milliseconds lock_wait)
{
    // The expected stamp and the lock wait go to open(). On false, the reason is left in
    // file.failure(), where the callers take it.
    if (!file.open(expected, lock_wait) || !file.create_temporary())
        return false;
    // A write that fails is told by finish_temporary.
    projects_to_chunks(projects, [&file](const char *data, qsizetype size) { return file.write(data, size); });
    return file.finish_temporary();
}

} // namespace

// The path is made from the data folder as it stands at construction. A later set_data_dir
// rebuilds it through _reset.
ListFile::ListFile(const QString &name)
    : _name(name)
{
    _path = data_dir() + u'/' + _name;
}

// Everything tied to the old folder is dropped: the damaged state, the kept name, the problem and
// the stamp. Otherwise a save in the new folder would keep aside, or report, a file of the old
// one.
void ListFile::_reset()
{
    _path = data_dir() + u'/' + _name;
    _damaged_pending = false;
    _damaged_kept.clear();
    _load_problem = {};
    _last_stamp = {};
}

// projects stays empty when the file is not readable or its text holds no sound list. Either way
// an empty list comes back, and take_read records why.
QList<Project> ListFile::load()
{
    std::optional<QList<Project>> projects;
    FileReader reader(_path);
    if (reader.state() == FileReader::State::readable)
        projects = projects_from_chunks(
            [&reader](char *buffer, qsizetype capacity) { return reader.read(buffer, capacity); });
    take_read(reader.stamp(), reader.state(), projects.has_value());
    return projects.value_or(QList<Project>());
}

void ListFile::take_read(const FileStamp &stamp, FileReader::State state, bool sound)
{
    _last_stamp = stamp;
    // Damaged means unreadable, or readable but not a sound list. A state outside these and
    // not_regular records no problem and leaves nothing pending.
    const bool damaged = state == FileReader::State::unreadable || (state == FileReader::State::readable && !sound);
    _damaged_pending = damaged;
    _load_problem = {};
    if (damaged || state == FileReader::State::not_regular) {
        // Named as the file behind a link, where a save would keep it aside.
        const QString file = file_behind_links(_path);
        // With no file behind links, the name falls back to the path itself.
        _load_problem = {damaged ? LoadProblem::damaged : LoadProblem::not_regular, file.isEmpty() ? _path : file};
    }
}

// The order is this: the temporary file is written in full, a damaged file is kept aside, and only
// then does the temporary replace the name. A failure at any step returns before the old file is
// touched.
SaveResult ListFile::save(const QList<Project> &projects, const FileStamp *expected,
                          std::chrono::milliseconds lock_wait)
{
    AtomicFile file(_path);
    if (!write_temporary(file, projects, expected, lock_wait))
        return failed(file.failure());

    if (_damaged_pending) {
        // keep_aside is handed _damaged_kept. When it was already kept by an earlier try, no
        // second copy is made.
        switch (file.keep_aside(_damaged_kept)) {
        case AtomicFile::Keeping::kept: break;
        // Nothing stands there any more to keep, so the pending state ends here.
        case AtomicFile::Keeping::gone: _damaged_pending = false; break;
        case AtomicFile::Keeping::failed: return failed(file.failure());
        }
    }

    // If the replace fails after the keeping, the pending state and the kept name stay. A retry
    // then reports the same copy.
    if (!file.replace())
        return failed(file.failure());
    // The stamp moves only on a save that succeeded, so it is what save_projects_if_unchanged
    // compares against next.
    _last_stamp = file.written_stamp();

    SaveResult result;
    // The kept name is reported by the one save that finished the replace, then forgotten.
    if (_damaged_pending) {
        result.kept_damaged = _damaged_kept;
        _damaged_pending = false;
        _damaged_kept.clear();
    }
    return result;
}

FileStamp ListFile::current_stamp() const
{
    return file_stamp_at(_path);
}

// A function-local static, made on first use with whatever data folder holds at that moment.
ListFile &projects_file()
{
    static ListFile file(QStringLiteral("projects.json"));
    return file;
}

ListFile &archive_file()
{
    static ListFile file(QStringLiteral("archive.json"));
    return file;
}

const QString &DATA_FILE()
{
    return projects_file().path();
}

void set_data_dir(const QString &dir)
{
    // The path is made absolute now, so a later change of the working folder does not move the
    // data. Both files are reset.
    data_dir() = QDir(dir).absolutePath();
    projects_file()._reset();
    archive_file()._reset();
}

void set_base_dir(const QString &dir)
{
    // For example, "/opt/app" gives "/opt/app/data".
    set_data_dir(dir + QStringLiteral("/data"));
}

QList<Project> load_projects()
{
    return projects_file().load();
}

LoadReport last_load_problem()
{
    return projects_file().last_problem();
}

SaveResult save_projects(const QList<Project> &projects)
{
    // A null expected stamp means no check against the file now at the place.
    return projects_file().save(projects, nullptr, DEFAULT_LOCK_WAIT);
}

SaveResult save_projects_if_unchanged(const QList<Project> &projects, const FileStamp &expected,
                                      std::chrono::milliseconds lock_wait)
{
    return projects_file().save(projects, &expected, lock_wait);
}

// No ListFile state is read or changed: nothing damaged is kept aside, and no stamp is recorded.
SaveResult save_projects_as(const QList<Project> &projects, const QString &path)
{
    AtomicFile file(path);
    if (!write_temporary(file, projects, nullptr, DEFAULT_LOCK_WAIT) || !file.replace())
        return failed(file.failure());
    return {};
}

FileStamp current_file_stamp()
{
    return projects_file().current_stamp();
}

FileStamp last_file_stamp()
{
    return projects_file().last_stamp();
}
