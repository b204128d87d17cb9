// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"
#include "store/json_store.h"

#include <QList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One state of the lists to be written: copies that share their records with the held lists
// (implicit sharing), so the window may go on changing its own lists while this one is written.
struct SaveJob {
    QList<Project> projects;
    QList<Project> archive;
    bool write_archive = false;
    bool archive_first = false; // the archive gains a matter from the projects file
    // The files as the window last knew them: what a save checks against while its round is new.
    FileStamp projects_known;
    FileStamp archive_known;
    // A round starts again whenever the window read the files or met a failure: within one round a
    // save expects the files as the save before it left them.
    int round = 0;
    quint64 last_step = 0;    // the newest step this state holds
    quint64 archive_mark = 0; // the newest change of the archive this state holds
    std::chrono::milliseconds lock_wait{0};
};

struct SaveOutcome {
    enum class Status { written, failed, skipped };
    Status status = Status::written;
    SaveResult result;
    // The files as this process left them after the attempt.
    FileStamp projects_known;
    FileStamp archive_known;
    bool archive_written = false;
    quint64 last_step = 0;
    quint64 archive_mark = 0;
};

// Writes the states it is given, in order and one at a time, on a thread of its own. A newer state
// takes the place of one still waiting, never of the one being written; after a failure the states
// of the same round are skipped, since the window answers the failure with a newer round.
class SaveQueue
{
public:
    // `wake` runs on the queue's thread whenever an outcome is ready to be taken.
    explicit SaveQueue(std::function<void()> wake);
    // Writes what is running and waiting, then ends the thread.
    ~SaveQueue();
    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;

    // Whether the job took the place of one waiting (which then gives no outcome of its own).
    bool submit(SaveJob job);
    std::deque<SaveOutcome> take_outcomes();
    // Until nothing runs or waits.
    void wait_until_idle();

    // Runs on the queue's thread before each write: a test makes the disk slow with it, or
    // watches the order of the writes. Set while no queue is writing.
    static void set_before_write(std::function<void(const SaveJob &)> hook);

private:
    void _run();

    std::function<void()> _wake;
    std::mutex _mutex;
    std::condition_variable _work;
    std::condition_variable _idle;
    std::deque<SaveJob> _waiting;
    std::deque<SaveOutcome> _outcomes;
    bool _running = false;
    bool _stopping = false;
    // The thread's own: the round it writes in, and the files as its last write left them.
    int _round = -1;
    int _failed_round = -1;
    FileStamp _projects_known;
    FileStamp _archive_known;
    std::thread _thread;
};
