// SPDX-License-Identifier: GPL-3.0-or-later

#include "crash_versions.h"
#include "store/codec.h"
#include "test_support.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <array>
#include <csignal>

namespace {

int kills_wanted(int usual)
{
    const int asked = qEnvironmentVariableIntValue("TARNWICK_CRASH_KILLS");
    return asked > 0 ? asked : usual;
}

QString driver_path()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/crash_driver");
}

// The versions a killed driver announced, oldest first.
QList<int> announced(QProcess &process)
{
    QList<int> versions;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            versions.append(line.toInt());
    return versions;
}

} // namespace

// Kills saving processes at random moments; the projects file must always hold a whole version.
class TestCrashConsistency : public QObject
{
    Q_OBJECT

private slots:
    void killed_saves_leave_a_whole_version()
    {
        const int kills = kills_wanted(200);
        const QString driver = driver_path();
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
            const QByteArray failed = process.readAllStandardError();
            QVERIFY2(failed.isEmpty(), failed.constData());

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
            QVERIFY2(loaded.has_value(),
                     qPrintable(QStringLiteral("kill %1 left a file that does not load").arg(kill)));
            const int version = crash_version_of(*loaded);
            QVERIFY2(version >= newest_on_disk && version <= newest_started,
                     qPrintable(QStringLiteral("kill %1: version %2 outside [%3, %4]")
                                    .arg(kill)
                                    .arg(version)
                                    .arg(newest_on_disk)
                                    .arg(newest_started)));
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

    // The program's own saves, on the document's saving thread, newer states taking over waiting
    // ones, killed at random moments: the file always holds a whole version that a step made.
    void killed_background_saves_leave_a_whole_version()
    {
        const int kills = kills_wanted(100);
        TempStore store;
        const QList<Project> start = crash_version(0);
        QVERIFY(save_projects(start).ok);
        int newest_on_disk = 0;
        int newest_started = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess process;
            process.start(driver_path(), {store.base(), QStringLiteral("steps")});
            QVERIFY(process.waitForStarted());
            QVERIFY(process.waitForReadyRead(10000));
            QTest::qSleep(int(QRandomGenerator::global()->bounded(1, 15)));
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));
            const QByteArray failed = process.readAllStandardError();
            QVERIFY2(failed.isEmpty(), failed.constData());
            const QList<int> versions = announced(process);
            QVERIFY(!versions.isEmpty());
            QCOMPARE(versions.first(), newest_on_disk + 1); // the driver went on from the file it read
            newest_started = versions.last();

            const QByteArray bytes = store.read();
            const std::optional<QList<Project>> loaded = projects_from_json(bytes);
            QVERIFY2(loaded.has_value(),
                     qPrintable(QStringLiteral("kill %1 left a file that does not load").arg(kill)));
            const int version = crash_version_of(*loaded);
            QVERIFY2(version >= newest_on_disk && version <= newest_started,
                     qPrintable(QStringLiteral("kill %1: version %2 outside [%3, %4]")
                                    .arg(kill)
                                    .arg(version)
                                    .arg(newest_on_disk)
                                    .arg(newest_started)));
            QList<Project> expected = start;
            expected[0].name = crash_name(version);
            QCOMPARE(bytes, projects_to_json(expected));
            newest_on_disk = version;
        }
        qInfo("%d kills of background saves survived; newest version %d of %d made", kills, newest_on_disk,
              newest_started);
        QVERIFY(newest_on_disk > 0);
    }

    // A matter moved between the projects file and the archive, the mover killed at random moments:
    // both files always load, and the matter is in one of them (in both only when a kill came between
    // the two writes, and then it counts as where the projects file has it), never in neither.
    void a_matter_moved_to_the_archive_is_never_lost()
    {
        const int kills = kills_wanted(100);
        TempStore store;
        const QList<Project> start = crash_version(1);
        QVERIFY(save_projects(start).ok);
        const QString moved = start.constFirst().id;
        const QString archive = store.data_dir() + QStringLiteral("/archive.json");
        QRandomGenerator random(20261217);
        int in_both = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess process;
            process.start(driver_path(), {store.base(), QStringLiteral("archive"), moved});
            QVERIFY(process.waitForStarted());
            QVERIFY(process.waitForReadyRead(10000));
            QTest::qSleep(static_cast<int>(random.bounded(1, 15)));
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));
            const QByteArray failed = process.readAllStandardError();
            QVERIFY2(failed.isEmpty(), failed.constData());

            const std::optional<QList<Project>> projects = projects_from_json(store.read());
            QFile archived(archive);
            QVERIFY(archived.open(QIODevice::ReadOnly));
            const std::optional<QList<Project>> put_away = projects_from_json(archived.readAll());
            QVERIFY2(projects && put_away,
                     qPrintable(QStringLiteral("kill %1 left a file that does not load").arg(kill)));
            const auto holds = [&moved](const QList<Project> &list) {
                return std::count_if(list.cbegin(), list.cend(), [&](const Project &p) { return p.id == moved; });
            };
            QVERIFY2(holds(*projects) + holds(*put_away) >= 1,
                     qPrintable(QStringLiteral("kill %1 lost the matter").arg(kill)));
            QVERIFY(holds(*projects) <= 1 && holds(*put_away) <= 1);
            in_both += holds(*projects) + holds(*put_away) == 2;
            // Every other matter stays where it was, untouched.
            QList<Project> others = *projects;
            others.removeIf([&moved](const Project &p) { return p.id == moved; });
            QList<Project> expected = start;
            expected.removeFirst();
            QCOMPARE(others, expected);
        }
        qInfo("%d kills; the matter was in both files after %d", kills, in_both);
    }

    // Two programs save into one folder at once, each killed at a moment of its own. Their saves
    // take turns, so the file always holds a whole version that one of them wrote: driver 0
    // writes the even versions, driver 1 the odd ones.
    void two_savers_killed_at_random_leave_a_whole_version()
    {
        const int kills = kills_wanted(100);
        QVERIFY(QFile::exists(driver_path()));
        TempStore store;
        QRandomGenerator random(20270101);
        std::array<int, 2> next_version{0, 1};
        int on_disk = -1;
        int killed = 0;
        int both_saved = 0; // rounds in which each driver finished a save while the other ran

        for (int round = 0; killed < kills; ++round) {
            std::array<QProcess, 2> drivers;
            for (int d = 0; d < 2; ++d)
                drivers[d].start(driver_path(), {store.base(), QString::number(next_version[d]), QStringLiteral("2")});
            for (QProcess &driver : drivers) {
                QVERIFY(driver.waitForStarted());
                QVERIFY(driver.waitForReadyRead(10000));
            }
            const int first = int(random.bounded(2));
            for (const int d : {first, 1 - first}) {
                QTest::qSleep(int(random.bounded(0, 12)));
                ::kill(pid_t(drivers[d].processId()), SIGKILL);
            }
            std::array<QList<int>, 2> versions;
            QString failed; // the saves that failed, checked after the file
            for (int d = 0; d < 2; ++d) {
                QVERIFY(drivers[d].waitForFinished(10000));
                QCOMPARE(drivers[d].exitStatus(), QProcess::CrashExit);
                failed += QString::fromLocal8Bit(drivers[d].readAllStandardError());
                versions[d] = announced(drivers[d]);
                QVERIFY(!versions[d].isEmpty());
            }
            killed += 2;
            if (versions[0].size() > 1 && versions[1].size() > 1)
                ++both_saved;

            // A driver that announced a second version finished the save of its first one.
            const bool saved_this_round = versions[0].size() > 1 || versions[1].size() > 1;
            const QString where = QStringLiteral("round %1").arg(round);
            if (!store.exists()) {
                QVERIFY2(on_disk < 0 && !saved_this_round, qPrintable(where + QStringLiteral(": no file")));
            } else {
                const QByteArray bytes = store.read();
                const std::optional<QList<Project>> loaded = projects_from_json(bytes);
                QVERIFY2(
                    loaded.has_value(),
                    qPrintable(where + QStringLiteral(": a file of %1 bytes that does not load").arg(bytes.size())));
                const int version = crash_version_of(*loaded);
                QVERIFY2(version >= 0, qPrintable(where));
                QCOMPARE(bytes, projects_to_json(crash_version(version)));
                const QList<int> &writer = versions[version % 2];
                const bool written_this_round = writer.contains(version);
                QVERIFY2(written_this_round || (version == on_disk && !saved_this_round),
                         qPrintable(where
                                    + QStringLiteral(": version %1 (before: %2; announced %3 and %4)")
                                          .arg(version)
                                          .arg(on_disk)
                                          .arg(versions[0].size())
                                          .arg(versions[1].size())));
                QCOMPARE(load_projects(), crash_version(version));
                on_disk = version;
            }
            QVERIFY2(failed.isEmpty(), qPrintable(where + QStringLiteral(": a save failed: ") + failed));
            for (int d = 0; d < 2; ++d)
                next_version[d] = versions[d].last() + 2;
        }
        qInfo("%d kills of two savers survived; both saved in %d rounds; newest version %d", killed, both_saved,
              on_disk);
        QVERIFY(on_disk >= 0);
    }
};

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "test_crash_consistency.moc"
