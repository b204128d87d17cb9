// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_instance.h"
#include "test_support.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <csignal>

namespace {

constexpr int START_TIMEOUT_MS = 30000; // a start-up on a loaded machine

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
        QFile fixture(QStringLiteral(TARNWICK_FIXTURES "/store_written_form.json"));
        QFile projects(projects_file());
        if (!fixture.open(QIODevice::ReadOnly) || !projects.open(QIODevice::WriteOnly))
            qFatal("cannot write the projects file");
        projects.write(fixture.readAll());
    }

    // A killed program leaves its socket in the temporary folder.
    ~AppFolder() { QLocalServer::removeServer(SingleInstance::server_name(data_dir())); }

    QString program() const { return dir.path() + QStringLiteral("/tarnwick"); }
    QString data_dir() const { return dir.path() + QStringLiteral("/data"); }
    QString projects_file() const { return data_dir() + QStringLiteral("/projects.json"); }
    QString lock_file() const { return data_dir() + QStringLiteral("/tarnwick.lock"); }

    [[nodiscard]] bool start(QProcess &process) const
    {
        // Never a window or a box on the developer's screen.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(program(), {});
        return process.waitForStarted(START_TIMEOUT_MS);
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
    void second_start_raises_the_first()
    {
        AppFolder app;
        ProgramProcess first;
        QVERIFY(app.start(first));
        QVERIFY(app.answers(first));
        QCOMPARE(lock_holder(app.lock_file()), first.processId());
        const QStringList data_before = app.data_snapshot();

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
        QVERIFY(QFile::exists(data_dir + QStringLiteral("/tarnwick.lock")));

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

    void folder_without_write_access_runs_unguarded_data()
    {
        QTest::addColumn<QString>("read_only"); // below the test's folder
        QTest::addColumn<bool>("data_exists");
        QTest::newRow("data folder read-only") << QStringLiteral("app/data") << true;
        QTest::newRow("app folder read-only, no data folder") << QStringLiteral("app") << false;
    }

    // Where no lock can be made the program runs as it always did; a refusal would keep the
    // user from matters on a read-only medium.
    void folder_without_write_access_runs_unguarded()
    {
        QFETCH(QString, read_only);
        QFETCH(bool, data_exists);
        QTemporaryDir base;
        const QString data_dir = base.path() + QStringLiteral("/app/data");
        QDir().mkpath(base.path() + (data_exists ? QStringLiteral("/app/data") : QStringLiteral("/app")));
        const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(base.path() + QStringLiteral("/app"), open | QFile::WriteOwner);
        QFile::setPermissions(base.path() + u'/' + read_only, open);
        {
            AsUnprivileged unprivileged(base.path());
            SingleInstance instance(data_dir);
            QCOMPARE(instance.claim(), SingleInstance::Claim::Unguarded);
        }
        QCOMPARE(QDir(data_dir).exists(), data_exists);
        QVERIFY(!QFile::exists(data_dir + QStringLiteral("/tarnwick.lock")));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
