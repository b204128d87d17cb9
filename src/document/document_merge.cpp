// SPDX-License-Identifier: GPL-3.0-or-later

// The data folder as another machine changes it too (a folder kept in sync by a sync engine): the
// files watched while the program runs, conflict copies merged against this machine's base.

#include "document/document_steps.h"
#include "document/project_document.h"
#include "document/save_queue.h"
#include "sync/conflict_copies.h"
#include "sync/sync_state.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QUndoStack>

namespace {

// A sync engine writes a file and its conflict copy in a burst; the folder is looked at once it settled.
constexpr int SYNC_SETTLE_MS = 300;
// This machine's last write is remembered once the saves pause, not for each of them.
constexpr int OWN_WRITE_MEMORY_MS = 1000;

qint64 modified_ms(const FileStamp &stamp)
{
    return stamp.mtime_sec * 1000 + stamp.mtime_nsec / 1000000;
}

QString file_name(const ListFile &file)
{
    return QFileInfo(file.path()).fileName();
}

QString folder_of(const ListFile &file)
{
    return QFileInfo(file.path()).absolutePath();
}

QStringList project_ids(const QList<Project> &projects)
{
    QStringList ids;
    ids.reserve(projects.size());
    for (const Project &project : projects)
        ids.append(project.id);
    return ids;
}

int index_in(const QList<Project> &projects, const QString &id)
{
    for (int i = 0; i < projects.size(); ++i)
        if (projects[i].id == id)
            return i;
    return -1;
}

} // namespace

void ProjectDocument::_start_sync_watch()
{
    _sync_timer = new QTimer(this);
    _sync_timer->setSingleShot(true);
    _sync_timer->setInterval(SYNC_SETTLE_MS);
    _own_write_timer = new QTimer(this);
    _own_write_timer->setSingleShot(true);
    _own_write_timer->setInterval(OWN_WRITE_MEMORY_MS);
    connect(_folder_watch, &QFileSystemWatcher::directoryChanged, this, &ProjectDocument::_on_sync_folder_changed);
    connect(_folder_watch, &QFileSystemWatcher::fileChanged, this, &ProjectDocument::_on_sync_folder_changed);
    connect(_sync_timer, &QTimer::timeout, this, &ProjectDocument::_sync_with_folder);
    connect(_own_write_timer, &QTimer::timeout, this, &ProjectDocument::_remember_own_write);
    _watch_data_folder();
    // Copies merged at the first read: written at once, told once the window listens.
    if (!_pending.isEmpty())
        _write();
    if (_merged_copies > 0)
        QMetaObject::invokeMethod(this, &ProjectDocument::_tell_merged, Qt::QueuedConnection);
}

void ProjectDocument::_watch_data_folder()
{
    // The folder for copies that appear and files renamed into place; the files for writes in place.
    QStringList wanted{folder_of(projects_file()), projects_file().path(), archive_file().path()};
    const QString real_folder = QFileInfo(file_behind_links(projects_file().path())).absolutePath();
    if (!real_folder.isEmpty() && !wanted.contains(real_folder))
        wanted.append(real_folder);
    QStringList watched = _folder_watch->files() + _folder_watch->directories();
    QStringList stale;
    for (const QString &path : watched)
        if (!wanted.contains(path))
            stale.append(path);
    if (!stale.isEmpty())
        _folder_watch->removePaths(stale);
    for (const QString &path : wanted)
        if (!watched.contains(path) && QFileInfo::exists(path))
            _folder_watch->addPath(path);
}

void ProjectDocument::_on_sync_folder_changed()
{
    if (!_sync_timer->isActive())
        _sync_timer->start();
}

void ProjectDocument::_sync_with_folder()
{
    _watch_data_folder();
    if (saving() || reading()) {
        // The file is ours to change until the save's outcome says whether another program wrote it;
        // a start still reading takes in what lies beside the file once it has it all.
        _sync_timer->start();
        return;
    }
    if (_catch_up_with_file() && !_pending.isEmpty())
        _write();
}

bool ProjectDocument::_copies_waiting() const
{
    for (const ListFile *file : {&projects_file(), &archive_file()})
        if (!conflict_copies(folder_of(*file), file_name(*file)).isEmpty())
            return true;
    return false;
}

QList<Project> ProjectDocument::_take_in_versions(ListFile &file, QList<Project> fresh, bool first_read,
                                                  const FileStamp &known, bool readable)
{
    const QString name = file_name(file);
    const SyncState state(folder_of(file));
    const FileStamp stamp = file.last_stamp();
    QList<MergeVersion> copies;
    QStringList merged_paths;
    for (const QString &path : conflict_copies(folder_of(file), name)) {
        const FileStamp copy_stamp = file_stamp_at(path);
        if (std::optional<QList<Project>> list = read_list_at(path)) {
            copies.append({std::move(*list), modified_ms(copy_stamp), QFileInfo(path).fileName()});
            merged_paths.append(path);
            continue;
        }
        // Never merged: what cannot be read would count as everything deleted.
        const QString aside = set_damaged_copy_aside(path);
        const QString text
            = aside.isEmpty()
                  ? QStringLiteral("另一台电脑留下的副本无法读取，未合并：%1").arg(QDir::toNativeSeparators(path))
                  : QStringLiteral("另一台电脑留下的副本无法读取，未合并，已另存为：%1")
                        .arg(QDir::toNativeSeparators(aside));
        QMetaObject::invokeMethod(
            this, [this, text] { emit notice(text, false); }, Qt::QueuedConnection);
    }
    if (copies.isEmpty()) {
        // Taken in from outside, it is what both machines now share; this machine's own write is not.
        const bool outside = first_read ? state.own_write(name) != stamp : stamp != known;
        if (readable && stamp.exists && outside)
            state.set_base(name, fresh);
        return fresh;
    }

    const QList<Project> base = state.base(name).value_or(QList<Project>());
    QList<MergeVersion> versions = copies;
    if (readable && stamp.exists)
        versions.append({fresh, modified_ms(stamp), name});
    MergeResult result = merge_versions(base, versions);
    for (const QString &path : merged_paths)
        move_merged_copy(path);
    state.set_base(name, result.projects);
    // A copy that brings nothing new (the other machine merged the same versions first) is put away
    // without a write, which would only send the same list back and forth; told only where it lost a value.
    const bool nothing_new = readable && stamp.exists && result.projects == fresh;
    if (nothing_new && result.notes.isEmpty())
        return fresh;
    _merge_notes += result.notes;
    _merged_copies += int(copies.size());
    if (nothing_new)
        return fresh;

    // Written as a step of its own, so that a file that changes again before the write reaches it
    // gets the copies merged into it in turn.
    const bool archive = &file == &archive_file();
    _pending.append({++_steps_made, [this, base, copies, name, archive] {
                         ListFile &list_file = archive ? archive_file() : projects_file();
                         QList<MergeVersion> again = copies;
                         again.append({archive ? _archive : _projects, modified_ms(list_file.last_stamp()), name});
                         QList<Project> merged = merge_versions(base, again).projects;
                         if (archive) {
                             _archive = std::move(merged);
                             ++_archive_changes;
                             emit archive_changed();
                         } else {
                             _projects = std::move(merged);
                             emit projects_reset();
                         }
                         _touched = true;
                     }});
    if (archive)
        ++_archive_changes;
    return result.projects;
}

bool ProjectDocument::_history_survives(const QList<Project> &projects_before,
                                        const QList<Project> &archive_before) const
{
    // Steps done again on the new lists come into the history anew.
    if (_redo_count > 0)
        return false;
    const bool same_order = project_ids(projects_before) == project_ids(_projects);
    for (int i = 0; i < _undo_stack->count(); ++i) {
        const auto *step = static_cast<const DocumentStep *>(_undo_stack->command(i));
        // Steps on the list of matters hold places in it; an archive step, places in both lists.
        if ((dynamic_cast<const ProjectPresenceStep *>(step) || dynamic_cast<const MoveStep *>(step)
             || dynamic_cast<const ArchiveStep *>(step))
            && !same_order)
            return false;
        if (dynamic_cast<const ArchiveStep *>(step) && archive_before != _archive)
            return false;
        const int before = index_in(projects_before, step->project_id);
        const int after = index_in(_projects, step->project_id);
        if (before != after || (before >= 0 && !(projects_before[before] == _projects[after])))
            return false;
    }
    return true;
}

void ProjectDocument::_tell_merged()
{
    if (_merged_copies == 0)
        return;
    QString text = QStringLiteral("已合并另一台电脑上的更改");
    if (!_merge_notes.isEmpty())
        text += QStringLiteral("，有 %1 处冲突").arg(_merge_notes.size());
    if (_history_cleared)
        text += QStringLiteral("；之前的修改无法再撤销");
    _merged_copies = 0;
    ++_merges_told;
    emit merged(text, std::exchange(_merge_notes, {}));
}

void ProjectDocument::_remember_own_write()
{
    _own_write_timer->stop();
    const SyncState state(folder_of(projects_file()));
    if (_known_file.exists)
        state.set_own_write(file_name(projects_file()), _known_file);
    if (_known_archive.exists)
        state.set_own_write(file_name(archive_file()), _known_archive);
}

void ProjectDocument::_after_own_write()
{
    _own_write_timer->start();
    _watch_data_folder(); // the first save may have made the folder, or put the file there

    // A file that this machine made itself has no base until something comes in from outside. Its first
    // version stands in: every version another machine can have is made from it, as a base must be.
    const SyncState state(folder_of(projects_file()));
    const QString projects_name = file_name(projects_file());
    const QString archive_name = file_name(archive_file());
    if (_pending.isEmpty() && _known_file.exists && !state.has_base(projects_name))
        state.set_base(projects_name, _projects);
    if (_archive_written == _archive_changes && _known_archive.exists && !state.has_base(archive_name))
        state.set_base(archive_name, _archive);
}
