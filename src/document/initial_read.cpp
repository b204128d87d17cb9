// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/initial_read.h"

#include "document/project_document.h"
#include "store/codec.h"
#include "store/json_store.h"

#include <utility>

namespace {

// A file this small is read whole on the window's thread, as any read of the file is: no thread is
// worth starting for a few milliseconds of reading.
constexpr qint64 WHOLE_READ_BYTES = 1024 * 1024;

std::function<void(int)> &before_piece_hook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

InitialRead::InitialRead(const QString &path, int head_size, std::function<void()> wake)
    : _head_size(head_size)
    , _wake(std::move(wake))
    , _before_piece(before_piece_hook())
{
    _thread = std::thread([this, path] { _run(path); });
}

InitialRead::~InitialRead()
{
    _stop = true;
    if (_thread.joinable())
        _thread.join();
}

void InitialRead::set_before_piece(std::function<void(int matters)> hook)
{
    before_piece_hook() = std::move(hook);
}

void InitialRead::_run(const QString &path)
{
    FileReader reader(path);
    int matters = 0;
    QList<Project> all;
    bool sound = false;
    if (reader.state() == FileReader::State::readable)
        sound = projects_from_chunks_each(
            [&](char *buffer, qsizetype capacity) -> qsizetype {
                if (_before_piece)
                    _before_piece(matters);
                return _stop ? -1 : reader.read(buffer, capacity);
            },
            [&](Project &&project) {
                if (_stop)
                    return false;
                all.append(std::move(project));
                if (++matters > _head_size + 1)
                    return true;
                const std::lock_guard lock(_mutex);
                if (matters <= _head_size) {
                    _head.append(all.constLast());
                } else {
                    // Only now is there more than the head: a file of just as many is read whole.
                    _head_full = true;
                    _progress.notify_all();
                }
                return true;
            });
    {
        const std::lock_guard lock(_mutex);
        _whole = {.projects = std::move(all), .stamp = reader.stamp(), .state = reader.state(), .sound = sound};
        _ended = true;
    }
    _progress.notify_all();
    if (!_stop)
        _wake();
}

QList<Project> InitialRead::take_head()
{
    std::unique_lock lock(_mutex);
    _progress.wait(lock, [this] { return _head_full || _ended; });
    return std::exchange(_head, {});
}

bool InitialRead::ended()
{
    const std::lock_guard lock(_mutex);
    return _ended;
}

InitialRead::Whole InitialRead::take_whole()
{
    {
        std::unique_lock lock(_mutex);
        _progress.wait(lock, [this] { return _ended; });
    }
    _thread.join();
    return std::exchange(_whole, {});
}

// ---- the document's side ----------------------------------------------------------------

void ProjectDocument::_start_initial_read()
{
    if (current_file_stamp().size <= WHOLE_READ_BYTES) {
        reload();
        return;
    }
    _read_once = true;
    _new_round();
    // Queued: the read ends on its own thread, and the list is taken in on the window's.
    _initial_read = std::make_unique<InitialRead>(DATA_FILE(), FIRST_SCREEN_MATTERS, [this] {
        QMetaObject::invokeMethod(this, &ProjectDocument::finish_reading, Qt::QueuedConnection);
    });
    _projects = _initial_read->take_head();
    // A file of a screen's matters or fewer is read whole before anything is shown.
    if (_initial_read->ended())
        finish_reading();
}

void ProjectDocument::finish_reading()
{
    if (!_initial_read)
        return;
    InitialRead::Whole whole = _initial_read->take_whole();
    _initial_read.reset();
    projects_file().take_read(whole.stamp, whole.state, whole.sound);
    _known_file = last_file_stamp();
    // A file found unsound at its end counts for nothing, as when it is read whole: the first
    // matters shown go, and the start tells why the list is empty.
    const int merged_before = _merged_copies;
    // Conflict copies beside the file, and the base, are taken as at any first read.
    _projects = _take_in_versions(projects_file(), whole.sound ? std::move(whole.projects) : QList<Project>(), true,
                                  FileStamp{}, whole.sound);
    _load_archive(true);
    emit projects_reset();
    emit archive_changed();
    emit reading_ended();
    // Read in the constructor, the document's start writes and tells a merge itself.
    if (_saver) {
        if (!_pending.isEmpty())
            _write();
        if (_merged_copies > merged_before)
            QMetaObject::invokeMethod(this, &ProjectDocument::_tell_merged, Qt::QueuedConnection);
    }
}
