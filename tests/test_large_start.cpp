// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start with a large projects file: the first matters are shown while the rest is
// read on another thread, and nothing acts on, or writes, part of the list.

#include "app.h"
#include "document/initial_read.h"
#include "document/project_document.h"
#include "document/save_queue.h"
#include "pages/overview_page.h"
#include "pages/project_list.h"
#include "store/codec.h"
#include "store/machine_state.h"
#include "ui_test_support.h"
#include "widgets/project_card.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int MATTERS = 400;
const QString LAST_NAME = QStringLiteral("末尾的事情");

// Matters of about three kilobytes each: a file of more than a megabyte, which the start reads on
// after the first screen, and whose matters after that take several of the reader's pieces; the last
// one has a name of its own.
QList<Project> many_matters()
{
    QList<Project> projects;
    for (int i = 0; i < MATTERS; ++i) {
        Project project{.name = i == MATTERS - 1 ? LAST_NAME : QStringLiteral("事情%1").arg(i, 4, 10, QLatin1Char('0')),
                        .id = QStringLiteral("m%1").arg(i, 7, 10, QLatin1Char('0')),
                        .created_at = QStringLiteral("2026-01-01T08:00:00")};
        for (int t = 0; t < 10; ++t)
            project.tasks.append(Task{.name = QStringLiteral("任务%1：写得长一些的名称，像人们常写的那样").arg(t),
                                      .deadline = QString(),
                                      .id = project.id + QString::number(t)});
        projects.append(project);
    }
    return projects;
}

// Holds the start's read once more than the first screen's matters are in, until released.
class ReadGate
{
public:
    ReadGate()
    {
        InitialRead::set_before_piece([this](int matters) {
            std::unique_lock lock(_mutex);
            _released_cv.wait(lock, [&] { return _released || matters <= FIRST_SCREEN_MATTERS; });
        });
    }
    ~ReadGate()
    {
        release();
        InitialRead::set_before_piece({});
    }
    void release()
    {
        const std::lock_guard lock(_mutex);
        _released = true;
        _released_cv.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _released_cv;
    bool _released = false;
};

QLabel *reading_line(const MainWindow &window)
{
    return window.list_page->findChild<QLabel *>(QStringLiteral("readingLine"));
}

} // namespace

class TestLargeStart : public QObject
{
    Q_OBJECT

private slots:
    void first_cards_come_before_the_rest_and_a_search_waits_for_it()
    {
        TempStore store;
        store.write(projects_to_json(many_matters()));
        ReadGate gate;
        MainWindow window(nullptr, FirstRead::first_screen);
        const auto open = qScopeGuard([&gate] { gate.release(); }); // before the window goes
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(window.document->reading());
        QCOMPARE(window.document->projects().size(), FIRST_SCREEN_MATTERS);
        QVERIFY(reading_line(window)->isVisible());
        QCOMPARE(reading_line(window)->text(), QStringLiteral("正在读取…"));
        const QStringList first = card_names(*window.list_page);
        QVERIFY(!first.isEmpty());
        QCOMPARE(first.constFirst(), QStringLiteral("事情0000"));

        // Typed while the rest is read: part of the list would miss the matter at its end.
        window.list_page->search_edit->setFocus();
        type_text(window.list_page->search_edit, QStringLiteral("末尾"));
        QCOMPARE(card_names(*window.list_page), first);

        gate.release();
        QTRY_VERIFY(!window.document->reading());
        QVERIFY(window.document->projects() == many_matters());
        QCOMPARE(card_names(*window.list_page), QStringList{LAST_NAME});
        QVERIFY(!reading_line(window)->isVisible());
    }

    void the_lists_end_and_the_deadlines_wait_for_the_whole_file_data()
    {
        QTest::addColumn<bool>("deadlines");
        QTest::newRow("End on a card") << false;
        QTest::newRow("the deadlines' page") << true;
    }

    void the_lists_end_and_the_deadlines_wait_for_the_whole_file()
    {
        QFETCH(bool, deadlines);
        TempStore store;
        store.write(projects_to_json(many_matters()));
        ReadGate gate;
        MainWindow window(nullptr, FirstRead::first_screen);
        const auto open = qScopeGuard([&gate] { gate.release(); });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ProjectCard *top = column_cards(*window.list_page).constFirst();
        top->setFocus();
        QVERIFY(window.document->reading());

        // The read goes on while the key waits for it; its end is taken in with the key.
        gate.release();
        if (deadlines) {
            QTest::keyClick(top, Qt::Key_D, Qt::ControlModifier);
            QVERIFY(!window.document->reading());
            QCOMPARE(window.stack->currentWidget(), window.overview_page);
            return;
        }
        QTest::keyClick(top, Qt::Key_End);
        QVERIFY(!window.document->reading());
        auto *focused = qobject_cast<ProjectCard *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(card_name(focused), LAST_NAME);
    }

    void a_change_waits_for_the_whole_list_and_only_the_whole_is_written_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("rename") << QStringLiteral("rename");
        QTest::newRow("new matter") << QStringLiteral("add");
        QTest::newRow("copy elsewhere") << QStringLiteral("copy");
        QTest::newRow("refuge at session end") << QStringLiteral("refuge");
    }

    void a_change_waits_for_the_whole_list_and_only_the_whole_is_written()
    {
        QFETCH(QString, what);
        TempStore store;
        const QList<Project> matters = many_matters();
        store.write(projects_to_json(matters));
        std::mutex written_mutex;
        QList<qsizetype> written; // the length of every list a save wrote
        SaveQueue::set_before_write([&](const SaveJob &job) {
            const std::lock_guard lock(written_mutex);
            written.append(job.projects.size());
        });
        const auto unhook = qScopeGuard([] { SaveQueue::set_before_write({}); });

        ReadGate gate;
        MainWindow window(nullptr, FirstRead::first_screen);
        // Let go while the change below waits, from another thread: the window's is waiting.
        std::thread releaser([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.release();
        });
        const auto joined = qScopeGuard([&] {
            gate.release();
            releaser.join();
        });
        QVERIFY(window.document->reading());
        const QString copy = store.base() + QStringLiteral("/copy.json");

        if (what == u"rename") {
            window.document->rename_project(matters[0].id, QStringLiteral("改名"), 0);
            QVERIFY(!window.document->reading());
            QList<Project> expected = matters;
            expected[0].name = QStringLiteral("改名");
            QVERIFY(window.document->projects() == expected);
            QVERIFY(saved_projects() == expected);
        } else if (what == u"add") {
            const QString id = window.document->add_project(QStringLiteral("新的"));
            QVERIFY(!window.document->reading());
            QCOMPARE(window.document->index_of(id), MATTERS); // after the whole list, not the first screen
            QCOMPARE(saved_projects().size(), MATTERS + 1);
        } else if (what == u"copy") {
            QVERIFY(window.document->save_copy_as(copy).ok);
            QVERIFY(projects_from_json(read_file(copy)) == matters);
        } else {
            QVERIFY(window.save_to_refuge());
            const QStringList refuges = QDir(QFileInfo(unsaved_refuge_path()).path()).entryList(QDir::Files);
            bool found = false;
            for (const QString &name : refuges)
                if (const auto list
                    = projects_from_json(read_file(QFileInfo(unsaved_refuge_path()).path() + u'/' + name)))
                    found = found || list == matters;
            QVERIFY2(found, qPrintable(refuges.join(u',')));
        }
        window.document->wait_for_saves();
        const std::lock_guard lock(written_mutex);
        for (const qsizetype size : std::as_const(written))
            QVERIFY2(size >= MATTERS, qPrintable(QString::number(size)));
    }

    // Another machine's copy beside a large file is merged once the whole file is in, as at any start.
    void a_conflict_copy_beside_a_large_file_is_merged_once_it_is_read()
    {
        TempStore store;
        store.write(projects_to_json(many_matters()));
        QList<Project> theirs = many_matters();
        theirs.append(Project{.name = QStringLiteral("另一台电脑的事情"),
                              .id = QStringLiteral("elsewhere"),
                              .created_at = QStringLiteral("2026-01-02T08:00:00")});
        const QString copy = QStringLiteral("projects.sync-conflict-20261218-093000-ABCDEF1.json");
        write_file(store.data_dir() + u'/' + copy, projects_to_json(theirs));
        ReadGate gate;
        MainWindow window(nullptr, FirstRead::first_screen);
        const auto open = qScopeGuard([&gate] { gate.release(); });
        window.show();
        QVERIFY(window.document->reading());
        QVERIFY(QFile::exists(store.data_dir() + u'/' + copy)); // nothing merged from part of the list

        gate.release();
        QTRY_VERIFY(!window.document->reading());
        QVERIFY(window.document->find_project(QStringLiteral("elsewhere")));
        QCOMPARE(window.document->projects().size(), MATTERS + 1);
        QTRY_VERIFY(QFile::exists(store.data_dir() + QStringLiteral("/.tarnwick-merged/") + copy));
        QVERIFY(!QFile::exists(store.data_dir() + u'/' + copy));
        QCOMPARE(saved_projects(), theirs);
    }

    void a_large_file_damaged_past_the_first_screen_is_told_as_before()
    {
        TempStore store;
        QByteArray damaged = projects_to_json(many_matters());
        damaged.chop(20); // the end of the last matter and of the list
        store.write(damaged);
        ReadGate gate;
        MainWindow window(nullptr, FirstRead::first_screen);
        const auto open = qScopeGuard([&gate] { gate.release(); });
        window.show();
        QVERIFY(window.document->reading());
        QVERIFY(!card_names(*window.list_page).isEmpty());

        gate.release();
        QTRY_VERIFY(!window.document->reading());
        // As when the file is read whole: an empty list, the file told and left as it is.
        QVERIFY(window.document->projects().isEmpty());
        QVERIFY(card_names(*window.list_page).isEmpty());
        QCOMPARE(last_load_problem().problem, LoadProblem::damaged);
        QString shown;
        QPointer<QTimer> answer = answer_next_modal([&](QWidget *box) {
            shown = message_text(box);
            box->close();
        });
        report_unreadable_file_at_start(&window);
        delete answer;
        QVERIFY2(shown.startsWith(QStringLiteral("提示|数据文件无法读取：")) && shown.contains(store.file()),
                 qPrintable(shown));
        QCOMPARE(store.read(), damaged);

        // The first change keeps it aside before the new list is written.
        window.document->add_project(QStringLiteral("新的"));
        QCOMPARE(saved_projects().size(), 1);
        const QStringList kept
            = QDir(store.data_dir()).entryList({QStringLiteral("projects.json.damaged-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(read_file(store.data_dir() + u'/' + kept.constFirst()), damaged);
    }
};

QTEST_MAIN(TestLargeStart)
#include "test_large_start.moc"
