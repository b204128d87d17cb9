// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLocalServer;
class QWidget;

// One program per data folder on this machine. Two programs on the same projects file would each
// save their own whole list over the other's changes, so the first start holds a lock and listens
// for later starts, which only bring its window to the front. Lock and socket are this machine's,
// named after the data folder: a folder that a sync engine shares with another machine carries
// neither, and a tarnwick.lock that an older build left in it is never read, written or waited for.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        Held,      // this program is the one for the folder and listens for later starts
        Unguarded, // no lock can be made (no state folder): run without one
        Taken,     // a running program holds the folder
    };

    // Makes the data folder if missing: the names of lock and socket come from its real path.
    explicit SingleInstance(const QString &data_dir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decide before anything reads the projects file.
    Claim claim();

    // What the user has to know about this start, found by claim(): a data folder that cannot be
    // written, no lock, or no listening for later starts. Each is told once (show_start_warnings).
    const QStringList &warnings() const { return _warnings; }

    // The window that later starts bring to the front.
    void set_window(QWidget *window);

    // For a start that found the folder taken: asks the running program to bring its window to
    // the front; whether it answered within two seconds.
    bool raise_running() const;

    const QString &data_dir() const { return _data_dir; }

    // Gives the folder up before the program ends: lock and socket are gone once it returns.
    void release();

    // The local socket of the program holding the folder: the same for every path of the same
    // folder, another for every other folder, and in the user's own runtime folder where there is one
    // and the path fits in a socket's address.
    static QString server_name(const QString &data_dir);
    // The lock file of the program holding the folder: in this machine's state folder, under the
    // socket's name.
    static QString lock_path(const QString &data_dir);

private:
    Claim _take_lock();
    bool _remove_planted_lock();
    void _listen();
    void _on_new_connection();

    QString _data_dir;
    QString _lock_path;
    int _lock_fd = -1;
    int _lock_error = 0;
    QLocalServer *_server = nullptr;
    QPointer<QWidget> _window;
    QStringList _warnings;
};

// Tells the user (box and standard error) that a program that does not answer holds the folder.
void show_already_running(const QString &data_dir);

// Tells each warning of the start (standard error, then a box over the window).
void show_start_warnings(QWidget *window, const QStringList &warnings);
