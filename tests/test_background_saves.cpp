// SPDX-License-Identifier: GPL-3.0-or-later

// Saves run on the document's own thread: in order, a newer state in place of one still waiting,
// every guarantee of a save in the window's thread kept.

#include "document/project_document.h"
#include "document/save_queue.h"
#include "store/codec.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <mutex>

namespace {

const QString TRIP = QStringLiteral("00000001");
const QString OTHER = QStringLiteral("00000002");

QByteArray written_trip()
{
    return projects_to_json(*projects_from_json(fixture_bytes(QStringLiteral("detail_trip.json"))));
}

// The bytes at the path now, without waiting for any save.
QByteArray bytes_now(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds every write at its start until the test lets it go, and notes what each one wrote.
class HeldWriter
{
public:
    HeldWriter()
    {
        SaveQueue::set_before_write([this](const SaveJob &job) {
            {
                const std::lock_guard lock(_mutex);
                _names.append(job.projects.isEmpty() ? QString() : job.projects.constFirst().name);
                _files.append(!job.write_archive  ? QStringLiteral("projects")
                              : job.archive_first ? QStringLiteral("archive, projects")
                                                  : QStringLiteral("projects, archive"));
            }
            _entered.release();
            // Bounded: a window that waited for this write would otherwise hang the test.
            if (!_gate.tryAcquire(1, 10000))
                qWarning("a write was held for ten seconds");
            std::function<void()> during;
            {
                const std::lock_guard lock(_mutex);
                during = std::exchange(_during, {});
            }
            if (during)
                during();
        });
    }
    ~HeldWriter() { SaveQueue::set_before_write({}); }
    HeldWriter(const HeldWriter &) = delete;
    HeldWriter &operator=(const HeldWriter &) = delete;

    // Until a write has begun and is held.
    bool wait_for_write() { return _entered.tryAcquire(1, 10000); }
    void let_go(int writes = 1) { _gate.release(writes); }
    // Runs on the saving thread in the next write that is let go, just before it writes.
    void before_next_write(std::function<void()> action)
    {
        const std::lock_guard lock(_mutex);
        _during = std::move(action);
    }
    // The first matter's name in each write, and the files each wrote, in order.
    QStringList names()
    {
        const std::lock_guard lock(_mutex);
        return _names;
    }
    QStringList files()
    {
        const std::lock_guard lock(_mutex);
        return _files;
    }

private:
    QSemaphore _entered;
    QSemaphore _gate;
    std::mutex _mutex;
    QStringList _names;
    QStringList _files;
    std::function<void()> _during;
};

} // namespace

class TestBackgroundSaves : public QObject
{
    Q_OBJECT

private slots:
    // One write at a time, in order; states that waited behind it give way to the newest, and the
    // window never waits for the disk.
    void saves_keep_their_order_and_the_newest_waiting_state_wins()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QSignalSpy saving(&document, &ProjectDocument::saving_changed);
        HeldWriter writer;

        QElapsedTimer steps;
        steps.start();
        document.rename_project(TRIP, QStringLiteral("一"));
        QVERIFY(writer.wait_for_write());
        for (const char *name : {"二", "三", "四"})
            document.rename_project(TRIP, QString::fromUtf8(name));
        QVERIFY2(steps.elapsed() < 2000, "a step waited for a held write");
        QCOMPARE(document.find_project(TRIP)->name, QStringLiteral("四"));
        QVERIFY(document.saving());
        QVERIFY(document.has_unsaved_changes());
        QCOMPARE(bytes_now(store.file()), written_trip()); // nothing written yet

        writer.let_go(2);
        document.wait_for_saves();
        QCOMPARE(writer.names(), (QStringList{"一", "四"}));
        QCOMPARE(bytes_now(store.file()), projects_to_json(document.projects()));
        QVERIFY(!document.has_unsaved_changes());
        QVERIFY(!document.saving());
        QCOMPARE(saving.size(), 2);
        QVERIFY(saving[0][0].toBool() && !saving[1][0].toBool());

        // Undo and redo save the same way, and the steps undo to the bytes before them.
        writer.let_go(8);
        for (int i = 0; i < 4; ++i)
            document.undo();
        QCOMPARE(store.read(), written_trip());
        document.redo();
        QCOMPARE(store.read(), projects_to_json(document.projects()));
        QCOMPARE(document.find_project(TRIP)->name, QStringLiteral("一"));
    }

    // The window changes its list while an older state of it is written: the file gets that state,
    // whole, not a mixture.
    void a_save_writes_the_state_it_was_given()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        HeldWriter writer;
        document.set_task_completed(TRIP, QStringLiteral("t0000001"), true);
        const QByteArray first = projects_to_json(document.projects());
        QVERIFY(writer.wait_for_write());
        document.delete_project(OTHER);
        document.rename_task(TRIP, QStringLiteral("t0000001"), QStringLiteral("改了名"));
        writer.let_go();
        QVERIFY(writer.wait_for_write()); // the second one, with both later steps
        QCOMPARE(bytes_now(store.file()), first);
        writer.let_go();
        QCOMPARE(store.read(), projects_to_json(document.projects()));
    }

    // Another program writes the file while our save waits behind another: that save finds it
    // changed, and the steps not yet in the file are done again on its version and written.
    void an_outside_edit_while_a_save_waits_is_taken_in()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QSignalSpy notices(&document, &ProjectDocument::notice);
        HeldWriter writer;
        QByteArray hand_edit;

        document.set_task_completed(TRIP, QStringLiteral("t0000001"), true);
        QVERIFY(writer.wait_for_write());
        document.rename_project(TRIP, QStringLiteral("周末野营"));
        writer.let_go();
        // The rename's save is next; the other program changes the file just before it.
        QVERIFY(writer.wait_for_write());
        writer.before_next_write([&] {
            QList<Project> edited = *projects_from_json(bytes_now(store.file()));
            edited[1].name = QStringLiteral("外面改的");
            hand_edit = projects_to_json(edited);
            write_file(store.file(), hand_edit);
        });
        writer.let_go(4);
        document.wait_for_saves();

        const QList<Project> on_disk = *projects_from_json(bytes_now(store.file()));
        QCOMPARE(on_disk[1].name, QStringLiteral("外面改的"));
        QCOMPARE(on_disk[0].name, QStringLiteral("周末野营"));
        QVERIFY(on_disk[0].tasks[0].completed); // written by the first save, kept by the other program
        QCOMPARE(projects_to_json(document.projects()), bytes_now(store.file()));
        QVERIFY(!document.has_unsaved_changes());
        QCOMPARE(notices.last()[0].toString(),
                 QStringLiteral("数据文件已在程序外被修改，已重新读取，刚才的修改已重新应用并保存"));
        // The history holds the step done again, and undoes to exactly what the other program wrote.
        QCOMPARE(document.undo_stack()->count(), 1);
        document.undo();
        QCOMPARE(store.read(), hand_edit);
    }

    // A full disk under a save on the saving thread: the changes stay held, the failure is told once,
    // and once there is room again the newest state reaches the file by itself.
    void a_failed_save_is_held_and_written_once_there_is_room()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QSignalSpy reported(&document, &ProjectDocument::save_reported);
        QSignalSpy unsaved(&document, &ProjectDocument::unsaved_changed);
        {
            FileSizeLimit full(64);
            HeldWriter writer;
            document.set_task_completed(TRIP, QStringLiteral("t0000001"), true);
            QVERIFY(writer.wait_for_write());
            document.rename_project(TRIP, QStringLiteral("周末野营")); // waits behind the write that fails
            writer.let_go(4);
            document.wait_for_saves();
            QCOMPARE(writer.names().size(), 1); // the waiting one is not tried against the same failure
            QVERIFY(document.has_unsaved_changes());
            QCOMPARE(reported.size(), 1);
            QCOMPARE(reported[0][0].value<SaveResult>().failure.code, FileError::cannot_write_temporary);
            QVERIFY(!unsaved.isEmpty() && unsaved.last()[0].toBool());
            QCOMPARE(bytes_now(store.file()), written_trip());
            document.set_item_completed(TRIP, Kind::tool, QStringLiteral("x0000001"), true);
            document.wait_for_saves();
            QCOMPARE(reported.size(), 1); // told once, not at every change
        }
        QTRY_VERIFY_WITH_TIMEOUT(!document.has_unsaved_changes(), 5000); // no step needed
        QCOMPARE(bytes_now(store.file()), projects_to_json(document.projects()));
        QVERIFY(!unsaved.last()[0].toBool());
        const Project &trip = *document.find_project(TRIP);
        QVERIFY(trip.tasks[0].completed && trip.tools[0].completed);
        QCOMPARE(trip.name, QStringLiteral("周末野营"));
        QCOMPARE(document.undo_stack()->count(), 3);
    }

    // Moves between the projects file and the archive keep their order across the saves: the
    // file that gains a matter is written first, and two moves in opposite directions are never
    // written as one.
    void moves_across_the_files_are_written_in_turn()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        HeldWriter writer;
        const QString archive = store.data_dir() + QStringLiteral("/archive.json");
        document.rename_project(OTHER, QStringLiteral("先"));
        QVERIFY(writer.wait_for_write());
        document.archive_project(TRIP);
        document.restore_project(TRIP);
        document.archive_project(OTHER);
        document.rename_project(TRIP, QStringLiteral("后")); // joins the archiving before it
        writer.let_go(8);
        document.wait_for_saves();
        QCOMPARE(writer.files(),
                 (QStringList{"projects", "archive, projects", "projects, archive", "archive, projects"}));
        QCOMPARE(bytes_now(store.file()), projects_to_json(document.projects()));
        QCOMPARE(bytes_now(archive), projects_to_json(document.archived()));
        QCOMPARE(document.archived().size(), 1);
        QCOMPARE(document.archived()[0].id, OTHER);
        QCOMPARE(document.projects()[0].name, QStringLiteral("后"));
    }

    // A document that goes while saves run and wait writes them first.
    void a_document_that_goes_writes_what_waits()
    {
        TempStore store;
        store.write(written_trip());
        QByteArray expected;
        {
            HeldWriter writer; // outlives the document, whose end still writes
            ProjectDocument document;
            document.rename_project(TRIP, QStringLiteral("一"));
            QVERIFY(writer.wait_for_write());
            document.rename_project(TRIP, QStringLiteral("二"));
            expected = projects_to_json(document.projects());
            writer.let_go(2);
        }
        QCOMPARE(bytes_now(store.file()), expected);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundSaves)
#include "test_background_saves.moc"
