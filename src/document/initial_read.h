// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"
#include "store/atomic_file.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// How a document reads the projects file when it is made.
enum class FirstRead {
    whole,        // all of it, before the document is used (tools, tests, measurements)
    first_screen, // the first matters at once, the rest on a thread of its own (the program's start)
};

// The matters that a start holds before the rest of a large file is read: more than any screen
// shows, a small part of the time of a large file. A file with no more than these is read whole.
inline constexpr int FIRST_SCREEN_MATTERS = 100;

// Reads the projects file on a thread of its own, the first matters handed over as soon as they
// are read, the whole list once the file is.
class InitialRead
{
public:
    // `wake` runs on the reading thread once the read has ended (not after a stop).
    InitialRead(const QString &path, int head_size, std::function<void()> wake);
    // Stops the read where it is and waits for its thread.
    ~InitialRead();
    InitialRead(const InitialRead &) = delete;
    InitialRead &operator=(const InitialRead &) = delete;

    // Waits until more than `head_size` matters are read, or for the end of a file that holds no more (or is
    // unsound), and hands over copies of them (sharing their text with the whole list). Once.
    QList<Project> take_head();
    // The read has ended.
    bool ended();

    struct Whole {
        QList<Project> projects; // the head among them: one list, as a read of the whole file makes it
        FileStamp stamp;
        FileReader::State state = FileReader::State::missing;
        bool sound = false; // the whole text was a sound list: only then do the matters count
    };
    // Waits for the end of the read and hands over the whole list. Once.
    Whole take_whole();

    // Runs on the reading thread before each piece of the file is read, with the number of matters
    // read so far: a test makes the disk slow with it, or holds the read. Set while no read starts.
    static void set_before_piece(std::function<void(int matters)> hook);

private:
    void _run(const QString &path);

    const int _head_size;
    std::function<void()> _wake;
    std::function<void(int)> _before_piece;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::condition_variable _progress;
    // Under the mutex until handed over; the whole list is the thread's alone until the read has ended.
    QList<Project> _head;
    bool _head_full = false;
    bool _ended = false;
    Whole _whole;
    std::thread _thread;
};
