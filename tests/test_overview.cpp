// SPDX-License-Identifier: GPL-3.0-or-later

// The page of deadlines as the user meets it in the window: its groups as the days turn, the deadlines
// it cannot read, ticks taken there and elsewhere, the way from a row to its matter, and the count of
// overdue tasks on the list's button.

#include "app.h"
#include "document/project_document.h"
#include "pages/overview_page.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "store/codec.h"
#include "ui_test_support.h"
#include "widgets/due_task_row.h"
#include "widgets/overview_button.h"
#include "widgets/task_card.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

Task open_task(const QString &id, const QString &name, const QString &deadline)
{
    return Task{.name = name, .deadline = deadline, .id = id};
}

Project matter(const QString &id, const QString &name, const QList<Task> &tasks)
{
    Project project{.name = name, .id = id, .created_at = QStringLiteral("2026-12-01T09:00:00")};
    project.tasks = tasks;
    return project;
}

// A week around Wednesday 2026-12-16, one task a day, each named by its date, in two matters; and a
// done task and a task without a deadline that the page leaves out.
QList<Project> week_matters()
{
    Task done = open_task(QStringLiteral("done"), QStringLiteral("已完成的"), QStringLiteral("2026-12-01"));
    done.completed = true;
    done.completed_at = QStringLiteral("2026-12-02T10:00:00");
    return {matter(QStringLiteral("m1"), QStringLiteral("露营"),
                   {open_task(QStringLiteral("t20"), QStringLiteral("12-20 周日"), QStringLiteral("2026-12-20")),
                    open_task(QStringLiteral("t13"), QStringLiteral("12-13 周日"), QStringLiteral("2026-12-13")),
                    open_task(QStringLiteral("t17"), QStringLiteral("12-17 周四"), QStringLiteral("2026-12-17")), done,
                    open_task(QStringLiteral("none"), QStringLiteral("无截止日期"), QString())}),
            matter(QStringLiteral("m2"), QStringLiteral("搬家"),
                   {open_task(QStringLiteral("t21"), QStringLiteral("12-21 周一"), QStringLiteral("2026-12-21")),
                    // The week form of 2026-12-18, read by the same rule as everywhere.
                    open_task(QStringLiteral("t18"), QStringLiteral("12-18 周五"), QStringLiteral("2026-W51-5")),
                    open_task(QStringLiteral("t16"), QStringLiteral("12-16 周三"), QStringLiteral("2026-12-16")),
                    open_task(QStringLiteral("t19"), QStringLiteral("12-19 周六"), QStringLiteral("20261219"))})};
}

QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// A window on a projects file written in the store's own form, so that the file's bytes can be
// compared before and after; its clock is the test's.
struct Window {
    TempStore store;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>();
    QByteArray written;

    Window(const QList<Project> &projects, const QDateTime &time)
    {
        written = projects_to_json(projects);
        store.write(written);
        *now = time;
        window = std::make_unique<MainWindow>();
        window->overview_page->set_clock([now = now] { return *now; });
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("window not exposed");
    }
    MainWindow *operator->() const { return window.get(); }
};

// The page as a person reads it, top to bottom: the headings, and each row's task name.
QStringList overview_lines(const OverviewPage &page)
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    flush_deferred_deletes();
    QList<QWidget *> shown;
    for (QWidget *widget : page.findChildren<QWidget *>())
        if ((qobject_cast<DueTaskRow *>(widget) || widget->objectName() == u"overviewGroupTitle")
            && widget->isVisible())
            shown << widget;
    std::sort(shown.begin(), shown.end(), [&page](QWidget *a, QWidget *b) {
        return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y();
    });
    QStringList lines;
    for (QWidget *widget : std::as_const(shown)) {
        if (auto *row = qobject_cast<DueTaskRow *>(widget))
            lines << QStringLiteral("  ") + row->findChild<QLabel *>(QStringLiteral("dueTaskName"))->text();
        else
            lines << static_cast<QLabel *>(widget)->text();
    }
    return lines;
}

DueTaskRow *row_named(const OverviewPage &page, const QString &name)
{
    flush_deferred_deletes();
    for (DueTaskRow *row : page.findChildren<DueTaskRow *>())
        if (row->isVisible() && row->findChild<QLabel *>(QStringLiteral("dueTaskName"))->text() == name)
            return row;
    return nullptr;
}

QLabel *badge(const MainWindow &window)
{
    return window.list_page->overview_button->findChild<QLabel *>(QStringLiteral("overdueBadge"));
}

// The badge as the list shows it: its number, or nothing when it is hidden (also while another page shows).
QString badge_text(const MainWindow &window)
{
    return badge(window)->isHidden() ? QString() : badge(window)->text();
}

void open_overview(MainWindow &window)
{
    window.list_page->overview_button->click();
    QCOMPARE(window.stack->currentWidget(), window.overview_page);
}

} // namespace

class TestOverview : public QObject
{
    Q_OBJECT

private slots:
    void groups_follow_the_clock_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("overdue");
        const QStringList wednesday{"已过期（1）",  "  12-13 周日", "今天（1）",   "  12-16 周三",
                                    "明天（1）",    "  12-17 周四", "本周内（3）", "  12-18 周五",
                                    "  12-19 周六", "  12-20 周日", "以后（1）",   "  12-21 周一"};
        QTest::newRow("Wednesday, the last moment") << QStringLiteral("2026-12-16T23:59:59.999") << wednesday << "1";
        QTest::newRow("Wednesday, midnight") << QStringLiteral("2026-12-16T00:00:00.000") << wednesday << "1";
        QTest::newRow("Thursday, midnight")
            << QStringLiteral("2026-12-17T00:00:00.000")
            << QStringList{"已过期（2）",  "  12-13 周日", "  12-16 周三", "今天（1）",
                           "  12-17 周四", "明天（1）",    "  12-18 周五", "本周内（2）",
                           "  12-19 周六", "  12-20 周日", "以后（1）",    "  12-21 周一"}
            << "2";
        // Tomorrow is Sunday: nothing is left of the week after it.
        QTest::newRow("Saturday") << QStringLiteral("2026-12-19T12:00:00.000")
                                  << QStringList{"已过期（4）",  "  12-13 周日", "  12-16 周三", "  12-17 周四",
                                                 "  12-18 周五", "今天（1）",    "  12-19 周六", "明天（1）",
                                                 "  12-20 周日", "以后（1）",    "  12-21 周一"}
                                  << "4";
        // Tomorrow is Monday, of the next week.
        QTest::newRow("Sunday") << QStringLiteral("2026-12-20T08:00:00.000")
                                << QStringList{"已过期（5）",  "  12-13 周日", "  12-16 周三", "  12-17 周四",
                                               "  12-18 周五", "  12-19 周六", "今天（1）",    "  12-20 周日",
                                               "明天（1）",    "  12-21 周一"}
                                << "5";
        // Nothing today or tomorrow: those headings are left out.
        QTest::newRow("Monday before") << QStringLiteral("2026-12-14T09:00:00.000")
                                       << QStringList{"已过期（1）",  "  12-13 周日", "本周内（5）",  "  12-16 周三",
                                                      "  12-17 周四", "  12-18 周五", "  12-19 周六", "  12-20 周日",
                                                      "以后（1）",    "  12-21 周一"}
                                       << "1";
        QTest::newRow("a month later") << QStringLiteral("2027-01-20T09:00:00.000")
                                       << QStringList{"已过期（7）",  "  12-13 周日", "  12-16 周三", "  12-17 周四",
                                                      "  12-18 周五", "  12-19 周六", "  12-20 周日", "  12-21 周一"}
                                       << "7";
    }

    void groups_follow_the_clock()
    {
        QFETCH(QString, now);
        QFETCH(QStringList, lines);
        QFETCH(QString, overdue);
        Window window(week_matters(), at(now));
        QCOMPARE(badge_text(*window.window), overdue);
        open_overview(*window.window);
        QCOMPARE(overview_lines(*window->overview_page), lines);
        // Every deadline here is a date.
        QVERIFY(window->overview_page->findChild<QLabel *>(QStringLiteral("unparsedDeadlines"))->isHidden());
    }

    // Midnight passes while the page shows: the rows move to their new groups by themselves, and the
    // list's count follows.
    void regroups_when_the_day_turns()
    {
        Window window(week_matters(), at(QStringLiteral("2026-12-16T23:59:59.600")));
        open_overview(*window.window);
        DueTaskRow *row = row_named(*window->overview_page, QStringLiteral("12-17 周四"));
        QVERIFY(row);
        row->setFocus();
        QCOMPARE(overview_lines(*window->overview_page).mid(4, 2), (QStringList{"明天（1）", "  12-17 周四"}));
        QCOMPARE(badge_text(*window.window), QStringLiteral("1"));

        *window.now = at(QStringLiteral("2026-12-17T00:00:00.100"));
        QTRY_COMPARE(overview_lines(*window->overview_page).mid(0, 5),
                     (QStringList{"已过期（2）", "  12-13 周日", "  12-16 周三", "今天（1）", "  12-17 周四"}));
        QCOMPARE(badge_text(*window.window), QStringLiteral("2"));
        // The focused row kept its widget and the focus.
        QCOMPARE(QApplication::focusWidget(), row);
    }

    // A deadline that is no date is left out and counted; a done task's is not.
    void deadlines_that_are_no_dates_are_counted()
    {
        Task done = open_task(QStringLiteral("d"), QStringLiteral("做完了"), QStringLiteral("明天"));
        done.completed = true;
        Window window(
            {matter(QStringLiteral("m1"), QStringLiteral("年货"),
                    {open_task(QStringLiteral("a"), QStringLiteral("写春联"), QStringLiteral("下周五")),
                     open_task(QStringLiteral("b"), QStringLiteral("买鞭炮"), QStringLiteral("2026-12-20")),
                     open_task(QStringLiteral("c"), QStringLiteral("订年夜饭"), QStringLiteral("2026-02-30")), done}),
             matter(QStringLiteral("m2"), QStringLiteral("体检"),
                    {open_task(QStringLiteral("e"), QStringLiteral("预约"), QStringLiteral("2026-12-18 09:00"))})},
            at(QStringLiteral("2026-12-16T10:00:00.000")));
        open_overview(*window.window);
        QCOMPARE(overview_lines(*window->overview_page), (QStringList{"本周内（1）", "  买鞭炮"}));
        auto *unparsed = window->overview_page->findChild<QLabel *>(QStringLiteral("unparsedDeadlines"));
        QVERIFY(unparsed->isVisible());
        QCOMPARE(unparsed->text(), QStringLiteral("3 项截止日期无法识别"));

        // A deadline mended elsewhere joins the rows and leaves the count.
        window->document->set_task_deadline(QStringLiteral("m1"), QStringLiteral("c"), QStringLiteral("2026-12-16"));
        QCOMPARE(overview_lines(*window->overview_page),
                 (QStringList{"今天（1）", "  订年夜饭", "本周内（1）", "  买鞭炮"}));
        QCOMPARE(unparsed->text(), QStringLiteral("2 项截止日期无法识别"));
    }

    // A tick on the page is one step: the row leaves, the file has it, and the undo gives back the
    // file's very bytes and the row, focused.
    void tick_here_is_one_step_undone_to_the_bytes()
    {
        Window window(week_matters(), at(QStringLiteral("2026-12-17T10:00:00.000")));
        window->list_page->search_edit->setFocus();
        QTest::keyClick(window->list_page->search_edit, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(window->stack->currentWidget(), window->overview_page);
        OverviewPage &page = *window->overview_page;
        // The keyboard starts on the first row.
        QTRY_COMPARE(QApplication::focusWidget(), row_named(page, QStringLiteral("12-13 周日")));
        QCOMPARE(badge_text(*window.window), QStringLiteral("2"));

        // By the keyboard: ↓ then Space.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), row_named(page, QStringLiteral("12-16 周三")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(overview_lines(page).mid(0, 4),
                 (QStringList{"已过期（1）", "  12-13 周日", "今天（1）", "  12-17 周四"}));
        const Task &ticked = window->document->find_project(QStringLiteral("m2"))->tasks[2];
        QVERIFY(ticked.completed);
        QVERIFY(ticked.completed_at.has_value());
        QCOMPARE(saved_projects(), window->document->projects());
        QVERIFY(window.store.read() != window.written);
        QCOMPARE(window->document->undo_stack()->count(), 1);
        QCOMPARE(badge_text(*window.window), QStringLiteral("1"));
        // The keyboard goes on with the row that took its place.
        QCOMPARE(QApplication::focusWidget(), row_named(page, QStringLiteral("12-17 周四")));

        // By the mouse: the last overdue task; its group goes.
        QTest::mouseClick(row_named(page, QStringLiteral("12-13 周日"))->checkbox, Qt::LeftButton);
        QCOMPARE(overview_lines(page).mid(0, 2), (QStringList{"今天（1）", "  12-17 周四"}));
        QCOMPARE(badge_text(*window.window), QString());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window.store.read(), window.written);
        QCOMPARE(overview_lines(page).mid(0, 5),
                 (QStringList{"已过期（2）", "  12-13 周日", "  12-16 周三", "今天（1）", "  12-17 周四"}));
        QCOMPARE(QApplication::focusWidget(), row_named(page, QStringLiteral("12-16 周三")));
        QCOMPARE(badge_text(*window.window), QStringLiteral("2"));

        // Esc goes back to the list, onto the way in.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window->stack->currentWidget(), window->list_page);
        QCOMPARE(QApplication::focusWidget(), window->list_page->overview_button);
    }

    // Enter on a row, or a double-click, opens its matter with the task in view and focused.
    void a_row_opens_its_matter_at_the_task()
    {
        QList<Task> many;
        for (int i = 0; i < 60; ++i)
            many << open_task(QStringLiteral("k%1").arg(i), QStringLiteral("任务 %1").arg(i), QString());
        many << open_task(QStringLiteral("last"), QStringLiteral("最后一项"), QStringLiteral("2026-12-18"));
        QList<Project> projects = week_matters();
        projects.append(matter(QStringLiteral("m3"), QStringLiteral("装修"), many));
        Window window(projects, at(QStringLiteral("2026-12-16T10:00:00.000")));
        open_overview(*window.window);
        OverviewPage &page = *window->overview_page;
        DueTaskRow *row = row_named(page, QStringLiteral("最后一项"));
        QVERIFY(row);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("dueTaskMatter"))->text(), QStringLiteral("装修"));
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        QCOMPARE(window->stack->currentWidget(), window->detail_page);
        QCOMPARE(window->detail_page->current_project_id(), QStringLiteral("m3"));
        QTRY_VERIFY(qobject_cast<TaskCard *>(QApplication::focusWidget()));
        auto *card = static_cast<TaskCard *>(QApplication::focusWidget());
        QCOMPARE(card->task_id, QStringLiteral("last"));
        QTRY_VERIFY(!card->visibleRegion().isEmpty());

        // Ctrl+D from the matter's page, and Esc back to it.
        QTest::keyClick(card, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(window->stack->currentWidget(), window->overview_page);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window->stack->currentWidget(), window->detail_page);
        QCOMPARE(window->detail_page->current_project_id(), QStringLiteral("m3"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        row = row_named(page, QStringLiteral("12-20 周日"));
        QTest::mouseDClick(row, Qt::LeftButton);
        QCOMPARE(window->detail_page->current_project_id(), QStringLiteral("m1"));
        QTRY_VERIFY(qobject_cast<TaskCard *>(QApplication::focusWidget()));
        QCOMPARE(static_cast<TaskCard *>(QApplication::focusWidget())->task_id, QStringLiteral("t20"));
    }

    // What happens elsewhere while the page shows: a tick takes the row away, a new name shows, a
    // matter put away takes its rows along.
    void follows_changes_made_elsewhere()
    {
        Window window(week_matters(), at(QStringLiteral("2026-12-17T10:00:00.000")));
        open_overview(*window.window);
        OverviewPage &page = *window->overview_page;
        window->document->set_task_completed(QStringLiteral("m1"), QStringLiteral("t17"), true);
        QCOMPARE(overview_lines(page).mid(2, 3), (QStringList{"  12-16 周三", "明天（1）", "  12-18 周五"}));

        window->document->rename_project(QStringLiteral("m2"), QStringLiteral("搬新家"));
        QCOMPARE(
            row_named(page, QStringLiteral("12-18 周五"))->findChild<QLabel *>(QStringLiteral("dueTaskMatter"))->text(),
            QStringLiteral("搬新家"));

        window->document->archive_project(QStringLiteral("m2"));
        QCOMPARE(overview_lines(page), (QStringList{"已过期（1）", "  12-13 周日", "本周内（1）", "  12-20 周日"}));
        QCOMPARE(badge_text(*window.window), QStringLiteral("1"));
        window->document->undo();
        QCOMPARE(overview_lines(page).size(), 10);
        QCOMPARE(badge_text(*window.window), QStringLiteral("2"));
    }

    // The list's count follows ticks on a matter's page too, and goes when nothing is overdue.
    void list_button_counts_overdue_tasks()
    {
        Window window(week_matters(), at(QStringLiteral("2026-12-20T10:00:00.000")));
        QCOMPARE(badge_text(*window.window), QStringLiteral("5"));
        window->detail_page->load_project(QStringLiteral("m2"));
        window->stack->setCurrentWidget(window->detail_page);
        QList<TaskCard *> cards = window->detail_page->findChildren<TaskCard *>();
        const auto card
            = std::find_if(cards.begin(), cards.end(), [](const TaskCard *c) { return c->task_id == u"t16"; });
        QVERIFY(card != cards.end());
        (*card)->checkbox->click();
        QCOMPARE(badge_text(*window.window), QStringLiteral("4"));
        // A deadline moved later is no longer overdue.
        window->document->set_task_deadline(QStringLiteral("m2"), QStringLiteral("t18"), QStringLiteral("2027-01-01"));
        QCOMPARE(badge_text(*window.window), QStringLiteral("3"));
        window->document->set_task_completed(QStringLiteral("m1"), QStringLiteral("t13"), true);
        window->document->set_task_completed(QStringLiteral("m1"), QStringLiteral("t17"), true);
        QCOMPARE(badge_text(*window.window), QStringLiteral("1"));
        // The matter with the overdue task moves first, goes, comes back; its task is ticked.
        window->document->move_project(QStringLiteral("m2"), 1, 0);
        QCOMPARE(badge_text(*window.window), QStringLiteral("1"));
        window->document->delete_project(QStringLiteral("m2"));
        QCOMPARE(badge_text(*window.window), QString());
        window->document->undo();
        QCOMPARE(badge_text(*window.window), QStringLiteral("1"));
        window->document->set_task_completed(QStringLiteral("m2"), QStringLiteral("t19"), true);
        QCOMPARE(badge_text(*window.window), QString());
    }
};

QTEST_MAIN(TestOverview)
#include "test_overview.moc"
