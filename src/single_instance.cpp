// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_instance.h"

#include "pages/save_feedback.h"
#include "store/machine_state.h"
#include "store/system_error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSysInfo>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int ANSWER_WAIT_MS = 2000;
constexpr char RAISED_ANSWER[] = "raised\n";
// Each retry means another start removed or replaced the file between the open and the lock.
constexpr int LOCK_ATTEMPTS = 50;

int remaining_ms(const QDeadlineTimer &deadline)
{
    return static_cast<int>(deadline.remainingTime());
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file at `path`: a holder removes its lock file at its end, and a
// lock on a removed file guards nothing.
bool still_named(int fd, const QByteArray &path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && S_ISREG(named.st_mode)
           && same_file(held, named);
}

// Who holds the lock, for a person who looks (in QLockFile's form): process, program, host, machine,
// boot. Nothing here reads it: whether the holder lives is the kernel's flock, dropped when it dies.
QByteArray lock_content()
{
    const qint64 pid = QCoreApplication::applicationPid();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
           + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

// The user's own runtime folder, where no one else can put a socket, or else the shared
// temporary folder, where every socket's owner is checked before it is used. Also that when the
// socket's whole path would not fit in a socket's address from the runtime folder.
QString socket_folder(const QString &socket_name)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const auto fits = [&] {
        return runtime.size() + 1 + QFile::encodeName(socket_name).size() < qsizetype(sizeof(sockaddr_un::sun_path));
    };
    struct stat folder {};
    if (runtime.startsWith('/') && fits() && ::stat(runtime.constData(), &folder) == 0 && S_ISDIR(folder.st_mode)
        && folder.st_uid == ::geteuid() && (folder.st_mode & 077) == 0)
        return QFile::decodeName(runtime);
    return QDir::tempPath();
}

// The same for every path of the same folder, another for every other folder.
QString folder_key(const QString &data_dir)
{
    const QByteArray digest
        = QCryptographicHash::hash(folder_identity(data_dir).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("tarnwick-") + QString::fromLatin1(digest.left(16));
}

enum class Owner { nobody, this_user, other_user };

Owner owner_of(const QString &path)
{
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return Owner::nobody;
    return entry.st_uid == ::geteuid() ? Owner::this_user : Owner::other_user;
}

bool peer_is_this_user(qintptr socket)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::geteuid();
}

QString listen_failure_text(const QString &name, const QString &reason)
{
    return QStringLiteral("无法监听本地连接 %1（%2）：再次启动 Tarnwick 时将无法唤起此窗口")
        .arg(QDir::toNativeSeparators(name), reason);
}

QString listen_error_text(const QLocalServer &server)
{
    struct Reason {
        QAbstractSocket::SocketError error;
        const char16_t *text;
    };
    // The toolkit's own texts are English and name its functions.
    static constexpr Reason REASONS[] = {
        {QAbstractSocket::SocketAccessError, u"没有权限"},
        {QAbstractSocket::AddressInUseError, u"该位置已被占用"},
        {QAbstractSocket::HostNotFoundError, u"路径无效或太长"},
        {QAbstractSocket::SocketResourceError, u"系统资源不足"},
    };
    for (const Reason &reason : REASONS)
        if (reason.error == server.serverError())
            return QString::fromUtf16(reason.text);
    return server.errorString();
}

} // namespace

SingleInstance::SingleInstance(const QString &data_dir, QObject *parent)
    : QObject(parent)
    , _data_dir(data_dir)
{
    QDir().mkpath(data_dir);
    _lock_path = lock_path(data_dir);
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    // The socket goes first: once the lock file is gone, the next program listens at that name.
    delete _server;
    _server = nullptr;
    if (_lock_fd < 0)
        return;
    // Removed while still held: a start that opened it meanwhile finds it gone once it has its
    // lock, and makes a new one.
    const QByteArray path = QFile::encodeName(_lock_path);
    if (still_named(_lock_fd, path))
        ::unlink(path.constData());
    ::close(_lock_fd);
    _lock_fd = -1;
}

SingleInstance::Claim SingleInstance::claim()
{
    const Claim claim = _take_lock();
    if (claim == Claim::Taken)
        return claim;
    const QString folder = QDir::toNativeSeparators(_data_dir);
    // Rather than every change failing one by one without a word beforehand.
    if (::faccessat(AT_FDCWD, QFile::encodeName(_data_dir).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        _warnings << QStringLiteral("数据文件夹只读，修改将无法保存：%1").arg(folder);
    else if (claim == Claim::Unguarded)
        _warnings << QStringLiteral("无法锁定数据文件夹 %1（%2）：同时运行的另一个 Tarnwick 可能覆盖这里保存的修改")
                         .arg(folder, system_error_text(_lock_error));
    if (claim == Claim::Held)
        _listen();
    return claim;
}

void SingleInstance::set_window(QWidget *window)
{
    _window = window;
}

bool SingleInstance::raise_running() const
{
    const QString name = server_name(_data_dir);
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    QLocalSocket socket;
    for (;;) {
        const Owner owner = owner_of(name);
        // Another user's socket is never spoken to: whatever answers there is not the holder.
        if (owner == Owner::other_user)
            return false;
        if (owner == Owner::this_user) {
            socket.connectToServer(name);
            if (socket.waitForConnected(remaining_ms(deadline)))
                break;
            socket.abort();
        }
        if (deadline.hasExpired())
            return false;
        // The holder may be between taking its lock and listening: both starts were at once.
        QThread::msleep(50);
    }
    if (!peer_is_this_user(socket.socketDescriptor()))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(remaining_ms(deadline)))
            return false;
    return socket.readLine() == RAISED_ANSWER;
}

QString SingleInstance::server_name(const QString &data_dir)
{
    const QString key = folder_key(data_dir);
    return socket_folder(key) + u'/' + key;
}

QString SingleInstance::lock_path(const QString &data_dir)
{
    // Not the runtime folder, which a start from another session may lack: both starts must meet here.
    return machine_state_dir() + u'/' + folder_key(data_dir) + QStringLiteral(".lock");
}

SingleInstance::Claim SingleInstance::_take_lock()
{
    machine_state_dir(true);
    const QByteArray path = QFile::encodeName(_lock_path);
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        struct stat entry {};
        if (::lstat(path.constData(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
            if (!_remove_planted_lock())
                return Claim::Unguarded;
            continue;
        }
        // Never through a symbolic link: the file it names would be cut down to the lock's content.
        bool writable = true;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        const int open_error = errno;
        if (fd < 0 && open_error == EACCES) {
            // A lock file this user may not write still tells whether its holder lives.
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            writable = false;
        }
        if (fd < 0) {
            // A link put there between the look and the open: the next look removes it.
            if (open_error == EINTR || (open_error == ELOOP && ::lstat(path.constData(), &entry) == 0))
                continue;
            _lock_error = open_error;
            return Claim::Unguarded;
        }
        // Only a live holder blocks, whatever the file says: a start killed before it wrote
        // leaves it empty, and a process of that number may be another program by now.
        int locked;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int lock_error = errno;
            ::close(fd);
            if (lock_error == EWOULDBLOCK)
                return Claim::Taken;
            _lock_error = lock_error;
            return Claim::Unguarded;
        }
        if (!still_named(fd, path)) {
            ::close(fd);
            continue;
        }
        _lock_fd = fd;
        if (writable) {
            const QByteArray content = lock_content();
            static_cast<void>(::ftruncate(fd, 0) == 0
                              && ::pwrite(fd, content.constData(), content.size(), 0) == content.size());
        }
        return Claim::Held;
    }
    // Other starts kept making and ending the lock all along: one of them has the folder.
    return Claim::Taken;
}

bool SingleInstance::_remove_planted_lock()
{
    // Starts that find it at once take turns (under the lock of the folder it lies in), so none
    // removes the lock file that another has made in its place meanwhile.
    const QByteArray folder_path = QFile::encodeName(QFileInfo(_lock_path).path());
    const int folder = ::open(folder_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        _lock_error = errno;
        return false;
    }
    while (::flock(folder, LOCK_EX) != 0 && errno == EINTR) {}
    const QByteArray path = QFile::encodeName(_lock_path);
    struct stat entry {};
    bool removed = true;
    if (::lstat(path.constData(), &entry) == 0 && !S_ISREG(entry.st_mode) && ::unlink(path.constData()) != 0) {
        _lock_error = errno;
        removed = false;
    }
    ::close(folder);
    return removed;
}

void SingleInstance::_listen()
{
    const QString name = server_name(_data_dir);
    // Neither removed nor replaced: then a later start would be answered by whoever put it there.
    if (owner_of(name) == Owner::other_user) {
        _warnings << listen_failure_text(name, QStringLiteral("该位置已被其他用户占用"));
        return;
    }
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_on_new_connection);
    // A program killed while it listened leaves its socket behind; the lock just said it is gone.
    QLocalServer::removeServer(name);
    if (!_server->listen(name))
        _warnings << listen_failure_text(name, listen_error_text(*_server));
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

void show_start_warnings(QWidget *window, const QStringList &warnings)
{
    // All on standard error first: a box waits for its answer before the next one opens.
    for (const QString &text : warnings)
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    for (const QString &text : warnings)
        show_warning(window, text);
}
