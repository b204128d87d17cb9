#include "crash_versions.h"
#include "test_support.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

// Kills a saving process at random moments; the projects file must always hold a whole version.
class TestCrashConsistency : public QObject
{
    Q_OBJECT

private slots:
    void killed_saves_leave_a_whole_version()
    {
        const int kills = qEnvironmentVariableIntValue("TARNWICK_CRASH_KILLS") > 0
                              ? qEnvironmentVariableIntValue("TARNWICK_CRASH_KILLS")
                              : 200;
        const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_driver");
        QVERIFY(QFile::exists(driver));
        TempStore store;
        QRandomGenerator random(20261216);
        int newest_on_disk = -1;
        int next_version = 0;
        int torn_tmp_seen = 0;

        for (int kill = 0; kill < kills; ++kill) {
            QProcess process;
            process.start(driver, {store.base(), QString::number(next_version)});
            QVERIFY(process.waitForStarted());
            // Let it get into its loop, then kill it somewhere inside a save.
            QVERIFY(process.waitForReadyRead(10000));
            QTest::qSleep(static_cast<int>(random.bounded(1, 15)));
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);

            int newest_started = next_version - 1;
            for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    newest_started = line.toInt();

            if (QFileInfo(store.file() + QStringLiteral(".tmp")).exists())
                ++torn_tmp_seen;
            if (!store.exists()) {
                QVERIFY2(newest_on_disk < 0, "the projects file vanished");
                next_version = newest_started + 1;
                continue; // killed before the very first save finished
            }
            const QByteArray bytes = store.read();
            const std::optional<QList<Project>> loaded = projects_from_json(bytes);
            QVERIFY2(loaded.has_value(), qPrintable(QStringLiteral("kill %1 left a file that does not load").arg(kill)));
            const int version = crash_version_of(*loaded);
            QVERIFY2(version >= newest_on_disk && version <= newest_started,
                     qPrintable(QStringLiteral("kill %1: version %2 outside [%3, %4]")
                                    .arg(kill).arg(version).arg(newest_on_disk).arg(newest_started)));
            QCOMPARE(bytes, projects_to_json(crash_version(version)));
            // Loading through the store ignores any leftover temporary file.
            QCOMPARE(load_projects(), crash_version(version));
            newest_on_disk = version;
            next_version = newest_started + 1;
        }
        qInfo("%d kills survived; %d left a temporary file behind; newest version %d", kills, torn_tmp_seen,
              newest_on_disk);

        // The next save empties and rewrites a leftover temporary file.
        QVERIFY(save_projects(crash_version(next_version)).ok);
        QVERIFY(!QFileInfo::exists(store.file() + QStringLiteral(".tmp")));
        QCOMPARE(load_projects(), crash_version(next_version));
    }
};

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "test_crash_consistency.moc"
