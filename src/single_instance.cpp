// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int ANSWER_WAIT_MS = 2000;
constexpr char RAISED_ANSWER[] = "raised\n";

int remaining_ms(const QDeadlineTimer &deadline)
{
    return static_cast<int>(deadline.remainingTime());
}

} // namespace

SingleInstance::SingleInstance(const QString &data_dir, QObject *parent)
    : QObject(parent)
    , _data_dir(data_dir)
    , _lock(data_dir + QStringLiteral("/tarnwick.lock"))
{
    QDir().mkpath(data_dir);
    // A running program may sit idle for weeks: only a dead holder leaves its lock to the next.
    _lock.setStaleLockTime(0);
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!_lock.tryLock(0))
        return _lock.error() == QLockFile::LockFailedError ? Claim::Taken : Claim::Unguarded;

    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_on_new_connection);
    // A program killed while it listened leaves its socket behind; the lock just said it is gone.
    const QString name = server_name(_data_dir);
    QLocalServer::removeServer(name);
    // Should listening fail, later starts still find the lock, wait for no answer and say so.
    _server->listen(name);
    return Claim::Held;
}

void SingleInstance::set_window(QWidget *window)
{
    _window = window;
}

bool SingleInstance::raise_running() const
{
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(server_name(_data_dir));
        if (socket.waitForConnected(remaining_ms(deadline)))
            break;
        if (deadline.hasExpired())
            return false;
        // The holder may be between taking its lock and listening: both starts were at once.
        socket.abort();
        QThread::msleep(50);
    }
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(remaining_ms(deadline)))
            return false;
    return socket.readLine() == RAISED_ANSWER;
}

QString SingleInstance::server_name(const QString &data_dir)
{
    const QFileInfo folder(data_dir);
    const QString path = folder.exists() ? folder.canonicalFilePath() : folder.absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("tarnwick-") + QString::fromLatin1(digest.left(16));
}

void SingleInstance::_on_new_connection()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        if (_window) {
            // Minimised comes back as it was before (maximised stays maximised).
            _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
            _window->show();
            _window->raise();
            _window->activateWindow();
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(RAISED_ANSWER);
        socket->disconnectFromServer();
        // A caller that gave up has gone already, and then no disconnected signal comes.
        if (socket->state() == QLocalSocket::UnconnectedState)
            socket->deleteLater();
    }
}

void show_already_running(const QString &data_dir)
{
    const QString text = QStringLiteral("Tarnwick 已在运行（数据文件夹：%1）").arg(QDir::toNativeSeparators(data_dir));
    // Also for a start from a terminal, or a launcher's log, where no one may see the box.
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    QMessageBox::warning(nullptr, QStringLiteral("提示"), text);
}
