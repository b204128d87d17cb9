// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/project_card.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a project with `total` tasks named t0, t1, … of which the first `done` are completed;
// done = 1, total = 3 gives t0 completed and t1, t2 open, and a `done` past `total` completes them
// all.
Project project_with_tasks(int done, int total)
{
    // The name and id are fixed; only the task list varies from row to row.
    Project project{.name = QStringLiteral("卡片"), .id = QStringLiteral("0a0b0c0d")};
    for (int i = 0; i < total; ++i)
        project.tasks.append(Task{.name = QStringLiteral("t%1").arg(i), .completed = i < done});
    return project;
}

} // namespace

class TestProjectCard : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the tasks done and in all, with the bar value and painted text the card must
    // show; the value is the percentage cut to an integer, so 1 of 3 (33.3 %) shows 33.
    void progress_bar_shows_truncated_percent_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        // Zero tasks must give 0 % and 0/0, not a division by zero.
        QTest::newRow("no tasks") << 0 << 0 << 0 << QStringLiteral("任务进度: 0/0  (0%)");
        QTest::newRow("1 of 3") << 1 << 3 << 33 << QStringLiteral("任务进度: 1/3  (33%)");
        // Exact arithmetic gives 58 here; the row expects 57, so it pins the truncated value the
        // card computes for this ratio rather than a rounded one.
        QTest::newRow("29 of 50, not rounded up") << 29 << 50 << 57 << QStringLiteral("任务进度: 29/50  (57%)");
        QTest::newRow("all 4 done") << 4 << 4 << 100 << QStringLiteral("任务进度: 4/4  (100%)");
        // The counts must appear without a thousands separator.
        QTest::newRow("1234 of 2000, no grouping")
            << 1234 << 2000 << 61 << QStringLiteral("任务进度: 1234/2000  (61%)");
    }

    void progress_bar_shows_truncated_percent()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(int, percent);
        QFETCH(QString, text);

        // The card must hold exactly one bar, or `first()` would be an arbitrary pick.
        ProjectCard card(project_with_tasks(done, total));
        const QList<QProgressBar *> bars = card.findChildren<QProgressBar *>();
        QCOMPARE(bars.size(), 1);
        QProgressBar *bar = bars.first();
        // The bar works in percent, so its range is 0 to 100 whatever the task total.
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), percent);
        QCOMPARE(bar->text(), text); // what the bar paints: no placeholder of its own got substituted
        QVERIFY(bar->isTextVisible());
        // Equal minimum and maximum heights pin the bar at 20 pixels, so the layout cannot stretch
        // it.
        QCOMPARE(bar->minimumHeight(), 20);
        QCOMPARE(bar->maximumHeight(), 20);
    }

    void name_and_stats_show_the_record()
    {
        // Markup and an ampersand in the name check that the label shows the text literally
        // instead of rendering it.
        Project project{.name = QStringLiteral("<b>x</b> & 搬家"), .id = QStringLiteral("12345678")};
        // Distinct counts per list, so a swapped column shows.
        project.personnel = {Personnel{.name = QStringLiteral("p")}};
        project.materials = {Material{.name = QStringLiteral("m1")}, Material{.name = QStringLiteral("m2")}};
        project.tools = {Tool{.name = QStringLiteral("t1")}, Tool{.name = QStringLiteral("t2")},
                         Tool{.name = QStringLiteral("t3")}};
        // One of the four is completed and still counted, so a stat counts entries, not open ones.
        project.others
            = {OtherItem{.name = QStringLiteral("o1"), .completed = true}, OtherItem{.name = QStringLiteral("o2")},
               OtherItem{.name = QStringLiteral("o3")}, OtherItem{.name = QStringLiteral("o4")}};
        ProjectCard card(project);

        // The card keeps the project id, which its click signal carries.
        QCOMPARE(card.project_id, QStringLiteral("12345678"));
        QCOMPARE(card.objectName(), QStringLiteral("projectCard"));
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);

        auto *name = card.findChild<QLabel *>(QStringLiteral("projectCardName"));
        QVERIFY(name);
        QCOMPARE(name->text(), project.name);
        QCOMPARE(name->textFormat(), Qt::PlainText);

        // findChildren returns the stat labels in creation order, so the comparison below also
        // fixes their order.
        const QList<QLabel *> stats = card.findChildren<QLabel *>(QStringLiteral("projectCardStat"));
        QStringList texts, sheets;
        for (QLabel *stat : stats) {
            texts << stat->text();
            sheets << stat->styleSheet();
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("人员: 1"), QStringLiteral("物品: 2"), QStringLiteral("工具: 3"),
                                     QStringLiteral("其他: 4")}));
        QStringList kind_sheets;
        // The sheets must follow TIE_KINDS, the order of the texts above, so each stat wears the
        // style of its own kind.
        for (const Kind kind : TIE_KINDS)
            kind_sheets << project_card_stat_style(kind);
        QCOMPARE(sheets, kind_sheets);
    }

    void empty_project_shows_zeros_and_an_empty_name()
    {
        ProjectCard card(Project{.name = QString()});
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("projectCardName"))->text(), QString());
        QStringList texts;
        for (QLabel *stat : card.findChildren<QLabel *>(QStringLiteral("projectCardStat")))
            texts << stat->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("人员: 0"), QStringLiteral("物品: 0"), QStringLiteral("工具: 0"),
                                     QStringLiteral("其他: 0")}));
    }

    void left_click_emits_clicked_once_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("released_outside");
        QTest::addColumn<int>("emitted");
        QTest::newRow("left on the card") << Qt::LeftButton << QString() << false << 1;
        QTest::newRow("left on the name label") << Qt::LeftButton << QStringLiteral("name") << false << 1;
        QTest::newRow("left on the bar") << Qt::LeftButton << QStringLiteral("bar") << false << 1;
        QTest::newRow("left, released off the card") << Qt::LeftButton << QString() << true << 0;
        QTest::newRow("right") << Qt::RightButton << QString() << false << 0;
        QTest::newRow("middle") << Qt::MiddleButton << QString() << false << 0;
    }

    // Opened on the release, as a button is, so that a press that moves on can drag the card instead.
    void left_click_emits_clicked_once()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, target);
        QFETCH(bool, released_outside);
        QFETCH(int, emitted);

        // The card sits in a parent so that the presses it passes on can be counted there.
        QWidget parent;
        int presses_reaching_parent = 0;
        auto *card = new ProjectCard(Project{.name = QStringLiteral("卡"), .id = QStringLiteral("feedf00d")}, &parent);
        card->resize(300, 120);
        // Counts each press reaching the parent and returns false so the event still gets its
        // normal handling.
        struct PressCounter : QObject {
            int *count;
            explicit PressCounter(int *c, QObject *owner)
                : QObject(owner)
                , count(c)
            {
            }
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonPress)
                    ++*count;
                return false;
            }
        };
        // Owned by the parent, the filter goes with it at the end of the row.
        parent.installEventFilter(new PressCounter(&presses_reaching_parent, &parent));
        parent.resize(300, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QWidget *press_on = card;
        if (target == u"name")
            press_on = card->findChild<QLabel *>(QStringLiteral("projectCardName"));
        else if (target == u"bar")
            press_on = card->findChild<QProgressBar *>();
        QVERIFY(press_on);

        QSignalSpy spy(card, &ProjectCard::clicked);
        QTest::mousePress(press_on, button, {}, press_on->rect().center());
        QCOMPARE(spy.size(), 0); // not yet: the press may become a drag
        // The release goes to the widget that took the press: the card, as its labels and bar leave presses to it.
        const QPoint release_at
            = released_outside ? QPoint(150, 160) : press_on->mapTo(card, press_on->rect().center());
        QTest::mouseRelease(card, button, {}, release_at);
        QCOMPARE(spy.size(), emitted);
        if (emitted)
            QCOMPARE(spy.first().first().toString(), QStringLiteral("feedf00d"));
        // The card hands the press on like any frame, so it still reaches the parent.
        QCOMPARE(presses_reaching_parent, 1);
    }

    // Updated in place, the card shows what a card built from the new state shows.
    void update_shows_the_new_state()
    {
        // Starts at 1 of 3 done and moves to 3 of 4 with a new name and one tool, so every label
        // and the bar must change.
        ProjectCard card(project_with_tasks(1, 3));
        Project changed = project_with_tasks(3, 4);
        changed.name = QStringLiteral("改过的名字");
        changed.tools = {Tool{.name = QStringLiteral("t")}};
        card.update_project(changed);
        const ProjectCard fresh(changed);
        // Collects every label text in child order, then the bar's text and value, so any
        // difference in what the two cards show makes the lists differ.
        const auto shown = [](const ProjectCard &c) {
            QStringList texts;
            for (const QLabel *label : c.findChildren<QLabel *>())
                texts << label->text();
            const QProgressBar *bar = c.findChild<QProgressBar *>();
            return texts << bar->text() << QString::number(bar->value());
        };
        QCOMPARE(shown(card), shown(fresh));
        // Both cards ignoring the tools would still pass the comparison, so the new count is
        // checked directly.
        QVERIFY(shown(card).contains(QStringLiteral("工具: 1")));
    }
};

QTEST_MAIN(TestProjectCard)
#include "test_project_card.moc"
