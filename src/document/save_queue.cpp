// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/save_queue.h"

#include <utility>

namespace {

std::function<void(const SaveJob &)> &before_write()
{
    static std::function<void(const SaveJob &)> hook;
    return hook;
}

// Both files of a state, each only while it is still the file this process last knew.
SaveResult write_lists(const SaveJob &job, FileStamp &projects_known, FileStamp &archive_known, bool &archive_written)
{
    const auto projects_now = [&] {
        const SaveResult result = projects_file().save(job.projects, &projects_known, job.lock_wait);
        if (result.ok)
            projects_known = projects_file().last_stamp();
        return result;
    };
    const auto archive_now = [&] {
        const SaveResult result = archive_file().save(job.archive, &archive_known, job.lock_wait);
        if (result.ok) {
            archive_known = archive_file().last_stamp();
            archive_written = true;
        }
        return result;
    };
    if (!job.write_archive)
        return projects_now();
    // The file that gains a matter first: a write cut short leaves it in both files, never in neither.
    SaveResult first = job.archive_first ? archive_now() : projects_now();
    if (!first.ok)
        return first;
    SaveResult second = job.archive_first ? projects_now() : archive_now();
    if (second.ok && !first.kept_damaged.isEmpty())
        second.kept_damaged = first.kept_damaged;
    return second;
}

} // namespace

SaveQueue::SaveQueue(std::function<void()> wake)
    : _wake(std::move(wake))
    , _thread([this] { _run(); })
{
}

SaveQueue::~SaveQueue()
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work.notify_all();
    _thread.join();
}

bool SaveQueue::submit(SaveJob job)
{
    bool superseded = false;
    SaveJob replaced; // let go of after the lock: its lists may be the last hold on many records
    {
        const std::lock_guard lock(_mutex);
        if (!_waiting.empty()) {
            SaveJob &last = _waiting.back();
            // Two moves across the files in opposite directions cannot be written as one: whichever
            // file went first, the matter the other move carries would be in neither for a moment.
            const bool crossing = last.write_archive && job.write_archive && last.archive_first != job.archive_first;
            if (!crossing) {
                if (last.write_archive && !job.write_archive) {
                    job.write_archive = true;
                    job.archive_first = last.archive_first;
                }
                replaced = std::exchange(last, std::move(job));
                superseded = true;
            }
        }
        if (!superseded)
            _waiting.push_back(std::move(job));
    }
    _work.notify_one();
    return superseded;
}

std::deque<SaveOutcome> SaveQueue::take_outcomes()
{
    const std::lock_guard lock(_mutex);
    return std::exchange(_outcomes, {});
}

void SaveQueue::wait_until_idle()
{
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _waiting.empty() && !_running; });
}

void SaveQueue::set_before_write(std::function<void(const SaveJob &)> hook)
{
    before_write() = std::move(hook);
}

void SaveQueue::_run()
{
    for (;;) {
        SaveJob job;
        {
            std::unique_lock lock(_mutex);
            _work.wait(lock, [this] { return _stopping || !_waiting.empty(); });
            if (_waiting.empty())
                return; // stopping, with everything written
            job = std::move(_waiting.front());
            _waiting.pop_front();
            _running = true;
        }
        SaveOutcome outcome{.last_step = job.last_step, .archive_mark = job.archive_mark};
        if (job.round <= _failed_round) {
            outcome.status = SaveOutcome::Status::skipped;
        } else {
            if (job.round != _round) {
                _round = job.round;
                _projects_known = job.projects_known;
                _archive_known = job.archive_known;
            }
            if (const auto &hook = before_write())
                hook(job);
            outcome.result = write_lists(job, _projects_known, _archive_known, outcome.archive_written);
            if (!outcome.result.ok) {
                outcome.status = SaveOutcome::Status::failed;
                _failed_round = job.round;
            }
        }
        outcome.projects_known = _projects_known;
        outcome.archive_known = _archive_known;
        // The job's lists go here, on this thread, not while the window waits for the lock.
        job = SaveJob();
        {
            const std::lock_guard lock(_mutex);
            _outcomes.push_back(std::move(outcome));
            _running = false;
        }
        _idle.notify_all();
        _wake();
    }
}
