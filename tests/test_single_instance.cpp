// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_instance.h"
#include "store/system_error.h"
#include "test_support.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <optional>

#include <sys/file.h>

namespace {

constexpr int START_TIMEOUT_MS = 30000; // a start-up on a loaded machine
constexpr uid_t NOBODY = 65534;

// What was left at the lock's name before a start.
enum class LockLeft {
    file,             // with the row's content, held by no one
    older_in_data,    // a live QLockFile at tarnwick.lock in the data folder, as an older build held it
    held_while_empty, // flocked and not yet written, as by a start that has just made it
    link_to_file,     // a symbolic link to a file elsewhere
    link_to_nothing,  // a symbolic link to a name elsewhere where nothing is
    folder,
};

// What XDG_RUNTIME_DIR is for a start.
enum class Runtime { closed, open_to_others, other_users, missing, unset, too_long };

} // namespace

Q_DECLARE_METATYPE(LockLeft)
Q_DECLARE_METATYPE(Runtime)
Q_DECLARE_METATYPE(SingleInstance::Claim)

namespace {

// What the program said on standard error until it said `text`, ended or ran out of time.
QByteArray said_until(QProcess &process, const QByteArray &text)
{
    QByteArray said;
    // The caller checks what was said, and says it when the wait ran out.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            said += process.readAllStandardError();
            return said.contains(text) || process.state() != QProcess::Running;
        },
        START_TIMEOUT_MS));
    return said + process.readAllStandardError();
}

// What the program that holds the folder answers on its socket; empty when it does not. Waits in
// an event loop, so the holder may be this test itself.
QByteArray ask_to_raise(const QString &data_dir, int timeout_ms)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::server_name(data_dir));
    const bool settled = QTest::qWaitFor(
        [&] { return socket.canReadLine() || socket.state() == QLocalSocket::UnconnectedState; }, timeout_ms);
    return settled && socket.canReadLine() ? socket.readLine() : QByteArray();
}

// A started program goes at the end of its test, passed or failed (stopped ones too).
class ProgramProcess : public QProcess
{
public:
    ~ProgramProcess() override
    {
        kill();
        waitForFinished();
    }
};

// A copy of the real program in a fresh folder, so its data folder is the one beside it.
class AppFolder
{
public:
    AppFolder()
    {
        if (!QFile::copy(QStringLiteral(TARNWICK_PROGRAM), program()))
            qFatal("cannot copy %s", TARNWICK_PROGRAM);
        QDir().mkpath(data_dir());
        write_file(projects_file(), fixture_bytes(QStringLiteral("store_written_form.json")));
    }

    ~AppFolder()
    {
        // A killed program leaves its socket behind.
        QLocalServer::removeServer(SingleInstance::server_name(data_dir()));
        // A test may have left it read-only to the user that removes it.
        QFile::setPermissions(data_dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString program() const { return dir.path() + QStringLiteral("/tarnwick"); }
    QString data_dir() const { return dir.path() + QStringLiteral("/data"); }
    QString projects_file() const { return data_dir() + QStringLiteral("/projects.json"); }
    QString lock_file() const { return SingleInstance::lock_path(data_dir()); }

    // Unprivileged: as "nobody" when the test runs as root, who reads and writes through any
    // permission; to that user the data folder is another's unless handed over.
    [[nodiscard]] bool start(QProcess &process, bool unprivileged = false) const
    {
        // Never a window or a box on the developer's screen.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        if (unprivileged && ::geteuid() == 0) {
            // That user's own state and settings, as in a home of its own.
            for (const char *name : {"XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
                const QString home = dir.path() + QStringLiteral("/nobody/") + QLatin1String(name);
                QDir().mkpath(home);
                for (const QString &path : {QFileInfo(home).path(), home})
                    if (::chown(QFile::encodeName(path).constData(), NOBODY, NOBODY) != 0)
                        qFatal("cannot hand %s over", qPrintable(path));
                env.insert(QLatin1String(name), home);
            }
            process.setProcessEnvironment(env);
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                  | QFile::ExeOther);
            process.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=%1").arg(NOBODY), QStringLiteral("--regid=%1").arg(NOBODY),
                           QStringLiteral("--clear-groups"), program()});
        } else {
            process.start(program(), {});
        }
        return process.waitForStarted(START_TIMEOUT_MS);
    }

    void hand_data_to_nobody() const
    {
        for (const QString &path : {data_dir(), projects_file()})
            if (::chown(QFile::encodeName(path).constData(), NOBODY, NOBODY) != 0)
                qFatal("cannot hand %s over", qPrintable(path));
    }

    // Whether the program is up: it holds the folder and answers on its socket.
    bool answers(const QProcess &process) const
    {
        QElapsedTimer clock;
        clock.start();
        while (process.state() == QProcess::Running && clock.elapsed() < START_TIMEOUT_MS) {
            if (ask_to_raise(data_dir(), 1000) == "raised\n")
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Everything in the data folder with its bytes and modification time.
    QStringList data_snapshot() const
    {
        QStringList entries;
        const QDir data(data_dir());
        for (const QFileInfo &entry : data.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QFile file(entry.filePath());
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            entries << entry.fileName() + u' ' + entry.lastModified().toString(Qt::ISODateWithMs) + u' '
                           + QString::fromLatin1(bytes.toBase64());
        }
        return entries;
    }

private:
    QTemporaryDir dir;
};

qint64 lock_holder(const QString &lock_file)
{
    qint64 pid = 0;
    QLockFile lock(lock_file);
    return lock.getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // Two copies of the program on one data folder: the second brings the first forward and
    // goes, having read and written nothing.
    // An older build's lock and settings in the data folder (a folder synced from another machine
    // brings them along) are neither waited for nor touched.
    void second_start_raises_the_first()
    {
        AppFolder app;
        QLockFile older(app.data_dir() + QStringLiteral("/tarnwick.lock"));
        QVERIFY(older.tryLock(0));
        write_file(app.data_dir() + QStringLiteral("/settings.ini"), "[window]\nmaximized=true\n");
        const QStringList data_at_start = app.data_snapshot();
        ProgramProcess first;
        QVERIFY(app.start(first));
        QVERIFY(app.answers(first));
        QCOMPARE(lock_holder(app.lock_file()), first.processId());
        const QStringList data_before = app.data_snapshot();
        QCOMPARE(data_before, data_at_start);

        ProgramProcess second;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(app.start(second));
        QVERIFY(second.waitForFinished(START_TIMEOUT_MS));
        qInfo("the second start ended after %lld ms", clock.elapsed());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardError().contains("已在运行"));

        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(lock_holder(app.lock_file()), first.processId());
        QCOMPARE(app.data_snapshot(), data_before);
    }

    // A running program that does not answer (stopped): the second waits two seconds, then says
    // so and stays out of the data.
    void unanswering_first_makes_the_second_give_up()
    {
        AppFolder app;
        ProgramProcess first;
        QVERIFY(app.start(first));
        QVERIFY(app.answers(first));
        const QStringList data_before = app.data_snapshot();
        ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);

        ProgramProcess second;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(app.start(second));
        second.setReadChannel(QProcess::StandardError);
        const QString warning = QStringLiteral("Tarnwick 已在运行（数据文件夹：%1）\n").arg(app.data_dir());
        QString said;
        while (!said.contains(warning) && second.waitForReadyRead(START_TIMEOUT_MS))
            said += QString::fromUtf8(second.readAllStandardError());
        const qint64 gave_up_after = clock.elapsed();
        ::kill(static_cast<pid_t>(first.processId()), SIGCONT);

        QVERIFY2(said.contains(warning), qPrintable(said));
        QVERIFY2(gave_up_after >= 2000, qPrintable(QStringLiteral("gave up after %1 ms").arg(gave_up_after)));
        // Its warning box is open: it neither ended nor went on to run.
        QVERIFY(!second.waitForFinished(300));
        second.kill();
        QVERIFY(second.waitForFinished(START_TIMEOUT_MS));
        QCOMPARE(app.data_snapshot(), data_before);

        // The first, running again, gets over the caller that went away.
        QVERIFY(app.answers(first));
    }

    // A program killed outright leaves its lock and its socket behind; the next start takes both
    // over.
    void killed_first_leaves_the_folder_to_the_next()
    {
        AppFolder app;
        ProgramProcess first;
        QVERIFY(app.start(first));
        QVERIFY(app.answers(first));
        first.kill();
        QVERIFY(first.waitForFinished(START_TIMEOUT_MS));
        QVERIFY(QFile::exists(app.lock_file()));

        ProgramProcess next;
        QVERIFY(app.start(next));
        QVERIFY(app.answers(next));
        QCOMPARE(lock_holder(app.lock_file()), next.processId());
    }

    void raise_request_brings_the_window_back_data()
    {
        QTest::addColumn<Qt::WindowStates>("before");
        QTest::addColumn<Qt::WindowStates>("after");
        QTest::newRow("behind another") << Qt::WindowStates(Qt::WindowNoState) << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized) << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("minimised from maximised")
            << (Qt::WindowMaximized | Qt::WindowMinimized) << Qt::WindowStates(Qt::WindowMaximized);
    }

    void raise_request_brings_the_window_back()
    {
        QFETCH(Qt::WindowStates, before);
        QFETCH(Qt::WindowStates, after);
        QTemporaryDir base;
        const QString data_dir = base.path() + QStringLiteral("/data");
        SingleInstance instance(data_dir);
        QCOMPARE(instance.claim(), SingleInstance::Claim::Held);
        QVERIFY(QFile::exists(SingleInstance::lock_path(data_dir)));
        QVERIFY(!QFile::exists(data_dir + QStringLiteral("/tarnwick.lock")));

        QWidget window;
        QWidget other;
        window.show();
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        window.setWindowState(before);
        instance.set_window(&window);

        QCOMPARE(ask_to_raise(data_dir, 5000), QByteArray("raised\n"));
        QCOMPARE(window.windowState() & ~Qt::WindowActive, after);
        QTRY_VERIFY(window.isActiveWindow());
    }

    // The folder is the unit, by whatever path it is reached: another claim on it is refused while
    // this process lives and reaches this process's window; a program on another folder has its own.
    void one_holder_per_folder()
    {
        QTemporaryDir base;
        const QString data_a = base.path() + QStringLiteral("/a/data");
        const QString data_b = base.path() + QStringLiteral("/b/data");
        SingleInstance a(data_a);
        QCOMPARE(a.claim(), SingleInstance::Claim::Held);
        SingleInstance b(data_b);
        QCOMPARE(b.claim(), SingleInstance::Claim::Held);
        QVERIFY(QFile::link(base.path() + QStringLiteral("/a"), base.path() + QStringLiteral("/linked")));
        const QString data_a_linked = base.path() + QStringLiteral("/linked/data");
        SingleInstance again(data_a_linked);
        QCOMPARE(again.claim(), SingleInstance::Claim::Taken);

        QWidget window_a;
        QWidget window_b;
        window_a.showMinimized();
        window_b.showMinimized();
        a.set_window(&window_a);
        b.set_window(&window_b);
        QCOMPARE(ask_to_raise(data_a_linked, 5000), QByteArray("raised\n"));
        QVERIFY(!window_a.isMinimized());
        QVERIFY(window_b.isMinimized());
        QCOMPARE(ask_to_raise(data_b, 5000), QByteArray("raised\n"));
        QVERIFY(!window_b.isMinimized());
    }

    void folder_without_write_access_data()
    {
        QTest::addColumn<QString>("read_only"); // below the test's folder, or empty
        QTest::addColumn<bool>("data_exists");
        QTest::addColumn<bool>("state_blocked"); // a file where the state folder would be
        QTest::addColumn<SingleInstance::Claim>("claim");
        const auto held = SingleInstance::Claim::Held;
        QTest::newRow("data folder read-only") << QStringLiteral("app/data") << true << false << held;
        QTest::newRow("app folder read-only, no data folder") << QStringLiteral("app") << false << false << held;
        QTest::newRow("no state folder") << QString() << true << true << SingleInstance::Claim::Unguarded;
    }

    // A read-only data folder (a medium, a folder shared read-only) is still held, and nothing is
    // written into it. Where no lock can be made the program runs as it always did, and says so.
    void folder_without_write_access()
    {
        QFETCH(QString, read_only);
        QFETCH(bool, data_exists);
        QFETCH(bool, state_blocked);
        QFETCH(SingleInstance::Claim, claim);
        QTemporaryDir base;
        const QString data_dir = base.path() + QStringLiteral("/app/data");
        QDir().mkpath(base.path() + (data_exists ? QStringLiteral("/app/data") : QStringLiteral("/app")));
        QDir().mkpath(base.path() + QStringLiteral("/state"));
        const QString state_home
            = base.path() + (state_blocked ? QStringLiteral("/in-the-way") : QStringLiteral("/state"));
        if (state_blocked)
            write_file(state_home, "a file\n");
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(base.path() + QStringLiteral("/state")).constData(), NOBODY, NOBODY), 0);
        ScopedEnvironment state("XDG_STATE_HOME", QFile::encodeName(state_home));
        const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(base.path() + QStringLiteral("/app"), open | QFile::WriteOwner);
        if (!read_only.isEmpty())
            QFile::setPermissions(base.path() + u'/' + read_only, open);
        {
            // Root writes through any permission.
            std::optional<AsUnprivileged> unprivileged;
            if (!read_only.isEmpty())
                unprivileged.emplace(base.path());
            SingleInstance instance(data_dir);
            QCOMPARE(instance.claim(), claim);
            const QString told = claim == SingleInstance::Claim::Held
                                     ? QStringLiteral("数据文件夹只读，修改将无法保存：%1").arg(data_dir)
                                     : QStringLiteral("无法锁定数据文件夹 %1（%2）：同时运行的另一个 Tarnwick "
                                                      "可能覆盖这里保存的修改")
                                           .arg(data_dir, system_error_text(ENOTDIR));
            QCOMPARE(instance.warnings(), QStringList(told));
            if (claim == SingleInstance::Claim::Held)
                QCOMPARE(SingleInstance(data_dir).claim(), SingleInstance::Claim::Taken);
        }
        QCOMPARE(QDir(data_dir).exists(), data_exists);
        if (data_exists)
            QCOMPARE(QDir(data_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A lock whose holder is gone is taken over, whatever it says: a start killed right after it
    // made the file leaves it empty, and a process of the number written may be another program by
    // now. Only a live holder blocks, an older build's too. Nothing at the lock's name is followed.
    void lock_left_in_the_folder_data()
    {
        QTest::addColumn<LockLeft>("left");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<SingleInstance::Claim>("claim");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray this_program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        const qint64 ended_pid = ended.processId();
        QVERIFY(ended.waitForFinished());

        const auto held = SingleInstance::Claim::Held;
        const auto taken = SingleInstance::Claim::Taken;
        QTest::newRow("empty") << LockLeft::file << QByteArray() << held;
        QTest::newRow("unreadable") << LockLeft::file << QByteArray("\xff\x00\x17 not a lock", 15) << held;
        QTest::newRow("names a running program that holds nothing")
            << LockLeft::file
            << QByteArray::number(QCoreApplication::applicationPid()) + '\n' + this_program + '\n' + host + '\n'
            << held;
        QTest::newRow("names a process that has ended")
            << LockLeft::file << QByteArray::number(ended_pid) + "\ntarnwick\n" + host + '\n'
            << held;
        QTest::newRow("an older build's, held, in the data folder") << LockLeft::older_in_data << QByteArray() << held;
        QTest::newRow("held and still empty") << LockLeft::held_while_empty << QByteArray() << taken;
        QTest::newRow("symbolic link to a file") << LockLeft::link_to_file << QByteArray() << held;
        QTest::newRow("symbolic link to nothing") << LockLeft::link_to_nothing << QByteArray() << held;
        QTest::newRow("folder") << LockLeft::folder << QByteArray() << SingleInstance::Claim::Unguarded;
    }

    void lock_left_in_the_folder()
    {
        QFETCH(LockLeft, left);
        QFETCH(QByteArray, content);
        QFETCH(SingleInstance::Claim, claim);
        QTemporaryDir base;
        const QString data_dir = base.path() + QStringLiteral("/data");
        const QString lock_file = SingleInstance::lock_path(data_dir);
        const QString older_lock = data_dir + QStringLiteral("/tarnwick.lock");
        const QString elsewhere = base.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(data_dir));
        QVERIFY(QDir().mkpath(QFileInfo(lock_file).path()));
        QFile::remove(lock_file);
        std::optional<QLockFile> older;
        QFile still_empty(lock_file);
        switch (left) {
        case LockLeft::file: {
            QFile file(lock_file);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
            break;
        }
        case LockLeft::older_in_data:
            older.emplace(older_lock);
            QVERIFY(older->tryLock(0));
            break;
        case LockLeft::held_while_empty:
            QVERIFY(still_empty.open(QIODevice::WriteOnly));
            QCOMPARE(::flock(still_empty.handle(), LOCK_EX | LOCK_NB), 0);
            break;
        case LockLeft::link_to_file: {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("someone's file\n") > 0);
            file.close();
            QVERIFY(QFile::link(elsewhere, lock_file));
            break;
        }
        case LockLeft::link_to_nothing: QVERIFY(QFile::link(elsewhere, lock_file)); break;
        case LockLeft::folder: QVERIFY(QDir().mkdir(lock_file)); break;
        }
        const QByteArray lock_before = read_file(lock_file);
        const QByteArray older_before = read_file(older_lock);
        const QByteArray elsewhere_before = read_file(elsewhere);
        const bool elsewhere_existed = QFile::exists(elsewhere);

        SingleInstance instance(data_dir);
        QCOMPARE(instance.claim(), claim);
        QCOMPARE(QFile::exists(elsewhere), elsewhere_existed);
        QCOMPARE(read_file(elsewhere), elsewhere_before);
        QCOMPARE(read_file(older_lock), older_before);
        QVERIFY(older ? older->isLocked() : !QFile::exists(older_lock));
        switch (claim) {
        case SingleInstance::Claim::Held: {
            QVERIFY(instance.warnings().isEmpty());
            QVERIFY(!QFileInfo(lock_file).isSymLink());
            QCOMPARE(lock_holder(lock_file), QCoreApplication::applicationPid());
            QCOMPARE(SingleInstance(data_dir).claim(), SingleInstance::Claim::Taken);
            QLockFile older_start(lock_file);
            QVERIFY(!older_start.tryLock(0));
            break;
        }
        case SingleInstance::Claim::Taken: QCOMPARE(read_file(lock_file), lock_before); break;
        case SingleInstance::Claim::Unguarded:
            QCOMPARE(instance.warnings(),
                     QStringList(QStringLiteral("无法锁定数据文件夹 %1（这是一个文件夹）：同时运行的另一个 Tarnwick "
                                                "可能覆盖这里保存的修改")
                                     .arg(data_dir)));
            QVERIFY(QDir().rmdir(lock_file));
            break;
        }
    }

    void socket_in_the_users_runtime_folder_data()
    {
        QTest::addColumn<Runtime>("runtime");
        QTest::addColumn<bool>("used"); // or else the temporary folder
        QTest::newRow("closed to others") << Runtime::closed << true;
        QTest::newRow("open to others") << Runtime::open_to_others << false;
        QTest::newRow("another user's") << Runtime::other_users << false;
        QTest::newRow("missing") << Runtime::missing << false;
        QTest::newRow("not set") << Runtime::unset << false;
        // Its socket's path would pass the 108 bytes of a socket's address: no raising at all.
        QTest::newRow("too long for a socket") << Runtime::too_long << false;
    }

    // In the shared temporary folder anyone may make the name first; the runtime folder is the
    // user's alone, when it really is.
    void socket_in_the_users_runtime_folder()
    {
        QFETCH(Runtime, runtime);
        QFETCH(bool, used);
        QTemporaryDir runtime_dir; // made closed to others
        const QByteArray runtime_path = QFile::encodeName(runtime_dir.path());
        if (runtime == Runtime::open_to_others)
            QCOMPARE(::chmod(runtime_path.constData(), 0755), 0);
        if (runtime == Runtime::other_users
            && (::geteuid() != 0 || ::chown(runtime_path.constData(), NOBODY, NOBODY) != 0))
            QSKIP("giving a folder to another user needs root");
        const QByteArray deep = runtime_path + '/' + QByteArray(100, 'x');
        if (runtime == Runtime::too_long)
            QVERIFY(QDir().mkdir(QFile::decodeName(deep), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray value = runtime == Runtime::unset      ? QByteArray()
                                 : runtime == Runtime::missing  ? runtime_path + "/missing"
                                 : runtime == Runtime::too_long ? deep
                                                                : runtime_path;
        ScopedEnvironment environment("XDG_RUNTIME_DIR", value);

        QTemporaryDir base;
        const QString data_dir = base.path() + QStringLiteral("/data");
        SingleInstance instance(data_dir);
        QCOMPARE(instance.claim(), SingleInstance::Claim::Held);
        QVERIFY(instance.warnings().isEmpty());
        const QFileInfo socket(SingleInstance::server_name(data_dir));
        QCOMPARE(socket.absolutePath(), used ? runtime_dir.path() : QDir::tempPath());
        QVERIFY(socket.exists());
        QCOMPARE(ask_to_raise(data_dir, 5000), QByteArray("raised\n"));
    }

    // Another user who made the socket's name first in the shared temporary folder: the program
    // neither removes that socket nor listens in its place, says so, and a later start does not
    // take the other user's answer for the running program's.
    void socket_of_another_user_is_left_alone()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: the socket and the program belong to two users");
        ScopedEnvironment shared_temporary("XDG_RUNTIME_DIR", QByteArray());
        AppFolder app;
        app.hand_data_to_nobody();
        const QString name = SingleInstance::server_name(app.data_dir());
        QLocalServer squatter;
        squatter.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(squatter.listen(name));
        int callers = 0;
        connect(&squatter, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket *caller = squatter.nextPendingConnection()) {
                ++callers;
                caller->write("raised\n");
            }
        });

        ProgramProcess first;
        QVERIFY(app.start(first, true));
        const QByteArray refused = QStringLiteral("无法监听本地连接 %1（该位置已被其他用户占用）：再次启动 Tarnwick "
                                                  "时将无法唤起此窗口\n")
                                       .arg(name)
                                       .toUtf8();
        const QByteArray first_said = said_until(first, refused);
        QVERIFY2(first_said.contains(refused), first_said.constData());
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(QFileInfo(name).ownerId(), 0u);

        ProgramProcess second;
        QVERIFY(app.start(second, true));
        const QByteArray running = QStringLiteral("Tarnwick 已在运行").toUtf8();
        const QByteArray second_said = said_until(second, running);
        QVERIFY2(second_said.contains(running), second_said.constData());
        QCOMPARE(callers, 0);
        QCOMPARE(QFileInfo(name).ownerId(), 0u);
    }

    // Every change would fail; the user hears why once, at start, and the program runs.
    void read_only_data_folder_is_told_at_start()
    {
        AppFolder app;
        QVERIFY(QFile::setPermissions(app.data_dir(),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        const QStringList data_before = app.data_snapshot();
        ProgramProcess program;
        QVERIFY(app.start(program, true));
        const QByteArray told = QStringLiteral("数据文件夹只读，修改将无法保存：%1\n").arg(app.data_dir()).toUtf8();
        QByteArray said = said_until(program, told);
        QVERIFY2(said.contains(told), said.constData());
        // Its box waits for an answer: the program neither ends nor says it again.
        QVERIFY(!program.waitForFinished(1000));
        said += program.readAllStandardError();
        QCOMPARE(said.count(told), 1);
        QCOMPARE(app.data_snapshot(), data_before);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
