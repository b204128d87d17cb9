// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

// One program per data folder. Two programs on the same projects file would each save their own
// whole list over the other's changes, so the first start holds a lock file in the data folder and
// listens for later starts, which only bring its window to the front.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        Held,      // this program is the one for the folder and listens for later starts
        Unguarded, // no lock can be made there (a read-only folder): run without one
        Taken,     // a running program holds the folder
    };

    // Makes the data folder if missing: the lock lives in it.
    explicit SingleInstance(const QString &data_dir, QObject *parent = nullptr);

    // Decide before anything reads the projects file.
    Claim claim();

    // The window that later starts bring to the front.
    void set_window(QWidget *window);

    // For a start that found the folder taken: asks the running program to bring its window to
    // the front; whether it answered within two seconds.
    bool raise_running() const;

    const QString &data_dir() const { return _data_dir; }

    // The same name for every path of the same folder, and another for every other folder.
    static QString server_name(const QString &data_dir);

private:
    void _on_new_connection();

    QString _data_dir;
    QLockFile _lock;
    QLocalServer *_server = nullptr;
    QPointer<QWidget> _window;
};

// Tells the user (box and standard error) that a program that does not answer holds the folder.
void show_already_running(const QString &data_dir);
