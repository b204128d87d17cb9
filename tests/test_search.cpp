// SPDX-License-Identifier: GPL-3.0-or-later

// Finding entries: the list's search inside every matter, the way from a row found there to its
// entry, and the filter of a matter's page.

#include "app.h"
#include "document/project_document.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "ui_test_support.h"
#include "widgets/found_flash.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/pill.h"
#include "widgets/search_hit_row.h"
#include "widgets/section.h"
#include "widgets/task_card.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>

namespace {

Task task(const QString &id, const QString &name, bool done = false)
{
    return Task{.name = name,
                .id = id,
                .completed_at = done ? std::optional<QString>(QStringLiteral("2026-01-01T08:00:00")) : std::nullopt,
                .completed = done};
}

// "露营" holds a tent in every kind; "搬家" only in a task; "帐篷店" matches by its own name.
QList<Project> camping_matters()
{
    Project camping{.name = QStringLiteral("露营"), .id = QStringLiteral("m1")};
    camping.tasks
        = {task(QStringLiteral("t1"), QStringLiteral("搭帐篷")), task(QStringLiteral("t2"), QStringLiteral("买菜")),
           task(QStringLiteral("t3"), QStringLiteral("<b>x</b> 帐篷"))};
    camping.personnel = {Personnel{.name = QStringLiteral("帐篷管理员"), .id = QStringLiteral("p1")}};
    camping.materials = {Material{.name = QStringLiteral("Big TENT"), .id = QStringLiteral("a1")},
                         Material{.name = QStringLiteral("帐篷"), .id = QStringLiteral("a2")}};
    camping.tools = {Tool{.name = QStringLiteral("帐篷钉"), .id = QStringLiteral("o1")}};
    camping.others = {OtherItem{.name = QStringLiteral("帐篷收据"), .id = QStringLiteral("x1")}};
    Project moving{.name = QStringLiteral("搬家"), .id = QStringLiteral("m2")};
    moving.tasks = {task(QStringLiteral("t4"), QStringLiteral("收帐篷"))};
    Project shop{.name = QStringLiteral("帐篷店"), .id = QStringLiteral("m3")};
    return {camping, moving, shop};
}

LazyEntryArea *hits_area(const ProjectListWidget &page)
{
    return page.findChild<QWidget *>(QStringLiteral("searchHits"))->findChild<LazyEntryArea *>();
}

// Every row of "在事情中找到" as it reads, built or not.
QStringList hit_texts(const ProjectListWidget &page)
{
    QStringList texts;
    LazyEntryArea *area = hits_area(page);
    for (int i = 0; i < area->count(); ++i)
        texts << static_cast<SearchHitRow *>(area->ensure_built(i))->text();
    return texts;
}

SearchHitRow *hit_row(const ProjectListWidget &page, int at)
{
    return static_cast<SearchHitRow *>(hits_area(page)->ensure_built(at));
}

QPushButton *more_button(const ProjectListWidget &page)
{
    return page.findChild<QPushButton *>(QStringLiteral("moreHitsBtn"));
}

void search(ProjectListWidget &page, const QString &text)
{
    page.search_edit->clear();
    type_text(page.search_edit, text);
}

SectionWidget *section(const ProjectDetailWidget &page, Kind kind)
{
    for (auto *s : page.findChildren<SectionWidget *>())
        if (s->section_type == kind_key(kind))
            return s;
    qFatal("no section");
}

// The ids of the entries of a kind that show on the page, in their order, built or not.
QStringList shown_ids(const ProjectDetailWidget &page, Kind kind)
{
    QStringList ids;
    auto *area = section(page, kind)->findChild<LazyEntryArea *>();
    for (int i = 0; i < area->count(); ++i) {
        QWidget *entry = area->ensure_built(i);
        if (auto *card = qobject_cast<TaskCard *>(entry))
            ids << card->task_id;
        else
            ids << static_cast<PillWidget *>(entry)->item_id;
    }
    return ids;
}

QString badge(const ProjectDetailWidget &page, Kind kind)
{
    return section(page, kind)->badge->text();
}

bool has_focus(const QWidget *widget)
{
    return QApplication::focusWidget() == widget;
}

// Whether the widget shows in the scroll area's view once the window has laid out what is pending.
bool in_view(QWidget *widget, QScrollArea *scroll)
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QWidget *viewport = scroll->viewport();
    return widget->isVisible() && QRect(widget->mapTo(viewport, QPoint()), widget->size()).intersects(viewport->rect());
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    // Every kind is found, in the matters' order and then the lists', as the user typed it: case and
    // the spaces around ignored, a name that looks like markup shown as it is, the match marked.
    void the_search_finds_entries_of_every_kind()
    {
        TempStore store;
        QVERIFY(save_projects(camping_matters()).ok);
        ProjectListWidget page;
        page.resize(700, 900);
        page.show();
        QVERIFY(!page.findChild<QWidget *>(QStringLiteral("searchHits"))->isVisible());

        search(page, QStringLiteral("  帐篷 "));
        QCOMPARE(card_names(page), QStringList{QStringLiteral("帐篷店")});
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("searchHits"))->isVisible());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("searchHitsTitle"))->text(), QStringLiteral("在事情中找到"));
        QCOMPARE(hit_texts(page), (QStringList{"搭帐篷 — 露营", "<b>x</b> 帐篷 — 露营", "帐篷管理员 — 露营",
                                               "帐篷 — 露营", "帐篷钉 — 露营", "帐篷收据 — 露营", "收帐篷 — 搬家"}));
        const QList<Kind> kinds{Kind::task, Kind::task,  Kind::personnel, Kind::material,
                                Kind::tool, Kind::other, Kind::task};
        for (int i = 0; i < kinds.size(); ++i)
            QCOMPARE(hit_row(page, i)->content().kind, kinds[i]);
        QCOMPARE(hit_row(page, 1)->content().match.start, 9);
        QCOMPARE(hit_row(page, 1)->content().match.length, 2);
        QVERIFY(more_button(page)->isHidden());
        QVERIFY(!page.findChild<QLabel *>(QStringLiteral("emptyHint"))->isVisible());

        // Case and markup: the row shows the typed characters, not what markup would make of them.
        search(page, QStringLiteral("TeNt"));
        QCOMPARE(hit_texts(page), QStringList{"Big TENT — 露营"});
        QCOMPARE(hit_row(page, 0)->content().match.start, 4);
        search(page, QStringLiteral("<b>"));
        QCOMPARE(hit_texts(page), QStringList{"<b>x</b> 帐篷 — 露营"});
        QCOMPARE(hit_row(page, 0)->accessibleName(), QStringLiteral("<b>x</b> 帐篷 — 露营"));

        // Nothing found anywhere: the page says so; cleared: no group.
        search(page, QStringLiteral("没有这个"));
        QVERIFY(!page.findChild<QWidget *>(QStringLiteral("searchHits"))->isVisible());
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("emptyHint"))->isVisible());
        QTest::keyClick(page.search_edit, Qt::Key_Escape);
        QCOMPARE(hits_area(page)->count(), 0);
        QCOMPARE(card_names(page).size(), 3);
    }

    // The rows follow the document while the search stands: an entry renamed, added, deleted, a
    // matter deleted and brought back.
    void the_rows_follow_the_document()
    {
        TempStore store;
        QVERIFY(save_projects(camping_matters()).ok);
        ProjectListWidget page;
        page.resize(700, 900);
        page.show();
        ProjectDocument *document = page.document();
        search(page, QStringLiteral("收"));
        QCOMPARE(hit_texts(page), (QStringList{"帐篷收据 — 露营", "收帐篷 — 搬家"}));

        document->rename_task(QStringLiteral("m1"), QStringLiteral("t2"), QStringLiteral("收拾炊具"));
        document->add_task(QStringLiteral("m2"), QStringLiteral("收纸箱"), QString());
        QCOMPARE(hit_texts(page),
                 (QStringList{"收拾炊具 — 露营", "帐篷收据 — 露营", "收帐篷 — 搬家", "收纸箱 — 搬家"}));
        document->delete_item(QStringLiteral("m1"), Kind::other, QStringLiteral("x1"));
        document->rename_project(QStringLiteral("m2"), QStringLiteral("新家"));
        QCOMPARE(hit_texts(page), (QStringList{"收拾炊具 — 露营", "收帐篷 — 新家", "收纸箱 — 新家"}));
        document->delete_project(QStringLiteral("m1"));
        QCOMPARE(hit_texts(page), (QStringList{"收帐篷 — 新家", "收纸箱 — 新家"}));
        document->undo();
        QCOMPARE(hit_texts(page), (QStringList{"收拾炊具 — 露营", "收帐篷 — 新家", "收纸箱 — 新家"}));
        document->move_project(QStringLiteral("m1"), 0, 2);
        QCOMPARE(hit_texts(page), (QStringList{"收帐篷 — 新家", "收纸箱 — 新家", "收拾炊具 — 露营"}));
    }

    // Past 50 rows, "还有 N 项…" shows the rest; a new search starts at 50 again. The keyboard goes
    // from the search field down the cards, then the rows, then to "还有 N 项…", and back up.
    void the_keyboard_walks_cards_rows_and_the_rest()
    {
        TempStore store;
        Project many{.name = QStringLiteral("大清单"), .id = QStringLiteral("big")};
        for (int i = 0; i < 60; ++i)
            many.tasks.append(task(QStringLiteral("t%1").arg(i), QStringLiteral("任务%1").arg(i)));
        QVERIFY(save_projects({Project{.name = QStringLiteral("任务甲"), .id = QStringLiteral("a")}, many,
                               Project{.name = QStringLiteral("任务乙"), .id = QStringLiteral("b")}})
                    .ok);
        ProjectListWidget page;
        page.resize(700, 600);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));

        search(page, QStringLiteral("任务"));
        QCOMPARE(card_names(page), (QStringList{"任务甲", "任务乙"}));
        QCOMPARE(hits_area(page)->count(), 50);
        QVERIFY(more_button(page)->isVisible());
        QCOMPARE(more_button(page)->text(), QStringLiteral("还有 10 项…"));

        page.search_edit->setFocus();
        QTest::keyClick(page.search_edit, Qt::Key_Down);
        QCOMPARE(qobject_cast<ProjectCard *>(QApplication::focusWidget())->project_id, QStringLiteral("a"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(qobject_cast<ProjectCard *>(QApplication::focusWidget())->project_id, QStringLiteral("b"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(has_focus(hit_row(page, 0)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(has_focus(hit_row(page, 1)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(qobject_cast<ProjectCard *>(QApplication::focusWidget())->project_id, QStringLiteral("b"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(has_focus(hit_row(page, 0)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(qobject_cast<ProjectCard *>(QApplication::focusWidget())->project_id, QStringLiteral("b"));

        // The last of the 50, then the rest: the keyboard goes on at the 51st, scrolled into view.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QVERIFY(has_focus(hit_row(page, 49)));
        QVERIFY(in_view(hit_row(page, 49), page.findChild<QScrollArea *>(QStringLiteral("projectScroll"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(has_focus(more_button(page)));
        QTest::keyClick(more_button(page), Qt::Key_Space);
        QCOMPARE(hits_area(page)->count(), 60);
        QVERIFY(more_button(page)->isHidden());
        QVERIFY(has_focus(hit_row(page, 50)));
        QCOMPARE(hit_row(page, 59)->text(), QStringLiteral("任务59 — 大清单"));

        // A matter whose name does not match: ↓ from the field goes straight to the rows.
        search(page, QStringLiteral("任务5"));
        QVERIFY(card_names(page).isEmpty());
        QCOMPARE(hits_area(page)->count(), 11);
        search(page, QStringLiteral("任"));
        QCOMPARE(hits_area(page)->count(), 50);
        search(page, QStringLiteral("任务59"));
        QTest::keyClick(page.search_edit, Qt::Key_Down);
        QVERIFY(has_focus(hit_row(page, 0)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(has_focus(page.search_edit));
    }

    // Enter on a row, or a click, opens its matter at the entry: scrolled into view, focused, marked
    // for a moment. A completed task in a list that hides them shows again.
    void a_row_opens_its_entry_in_view_focused_and_marked()
    {
        TempStore store;
        Project far{.name = QStringLiteral("长清单"), .id = QStringLiteral("far")};
        for (int i = 0; i < 120; ++i)
            far.tasks.append(task(QStringLiteral("t%1").arg(i), QStringLiteral("普通任务%1").arg(i), i == 110));
        far.tasks[100].name = QStringLiteral("找到我");
        far.tasks[110].name = QStringLiteral("找到已完成的我");
        for (int i = 0; i < 40; ++i)
            far.materials.append(Material{.name = QStringLiteral("物品%1").arg(i), .id = QStringLiteral("a%1").arg(i)});
        far.materials[35].name = QStringLiteral("找到的物品");
        QList<Project> projects = camping_matters();
        projects.append(far);
        QVERIFY(save_projects(projects).ok);
        const QByteArray bytes = store.read();

        MainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ProjectListWidget *list = window.list_page;
        ProjectDetailWidget *detail = window.detail_page;
        list->search_edit->setFocus();
        search(*list, QStringLiteral("找到"));
        QCOMPARE(hit_texts(*list), (QStringList{"找到我 — 长清单", "找到已完成的我 — 长清单", "找到的物品 — 长清单"}));

        QTest::keyClick(list->search_edit, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(window.stack->currentWidget(), detail);
        QCOMPARE(detail->current_project_id(), QStringLiteral("far"));
        auto *card = qobject_cast<TaskCard *>(QApplication::focusWidget());
        QVERIFY(card);
        QCOMPARE(card->task_id, QStringLiteral("t100"));
        QVERIFY(in_view(card, detail->scroll));
        QPointer<FoundFlash> flash = card->findChild<FoundFlash *>();
        QVERIFY(flash && flash->isVisible());
        QCOMPARE(flash->geometry(), card->rect());
        QTRY_VERIFY_WITH_TIMEOUT(!flash, FOUND_FLASH_MS + 1000);

        // Back on the list the search stands; a click on an item's row opens it the same way.
        section(*detail, Kind::task)->hide_done_action->trigger();
        QVERIFY(detail->section_arranged(Kind::task));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window.stack->currentWidget(), list);
        QCOMPARE(list->search_edit->text(), QStringLiteral("找到"));
        QScrollArea *list_scroll = list->findChild<QScrollArea *>(QStringLiteral("projectScroll"));
        list_scroll->ensureWidgetVisible(hit_row(*list, 2));
        QTest::mouseClick(hit_row(*list, 2), Qt::LeftButton);
        auto *pill = qobject_cast<PillWidget *>(QApplication::focusWidget());
        QVERIFY(pill);
        QCOMPARE(pill->item_id, QStringLiteral("a35"));
        QVERIFY(in_view(pill, detail->scroll));
        QVERIFY(pill->findChild<FoundFlash *>());

        // A completed task that its list hides: the list stops hiding, the task shows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(list->search_edit, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        card = qobject_cast<TaskCard *>(QApplication::focusWidget());
        QVERIFY(card);
        QCOMPARE(card->task_id, QStringLiteral("t110"));
        QVERIFY(in_view(card, detail->scroll));
        QVERIFY(!section(*detail, Kind::task)->hide_done_action->isChecked());

        // On a page that shows already, opened afresh: the entry's place is that of the new layout.
        detail->load_project(QStringLiteral("m1"));
        detail->load_project(QStringLiteral("far"));
        detail->show_entry(Kind::task, QStringLiteral("t3"));
        QVERIFY(in_view(QApplication::focusWidget(), detail->scroll));
        QCOMPARE(qobject_cast<TaskCard *>(QApplication::focusWidget())->task_id, QStringLiteral("t3"));

        // Finding writes nothing.
        QCOMPARE(store.read(), bytes);
        QVERIFY(!window.document->undo_stack()->canUndo());
    }

    // The filter narrows every section to what matches, a task also by a tied item; the badges read
    // matching/total; it follows ties and renames; entries do not move under it; Esc clears and closes.
    void the_filter_narrows_every_section_and_follows_ties()
    {
        TempStore store;
        Project matter{.name = QStringLiteral("露营"), .id = QStringLiteral("m1")};
        matter.tasks = {
            task(QStringLiteral("t1"), QStringLiteral("搭帐篷")), task(QStringLiteral("t2"), QStringLiteral("买菜")),
            task(QStringLiteral("t3"), QStringLiteral("洗碗")), task(QStringLiteral("t4"), QStringLiteral("收帐篷"))};
        matter.tasks[1].material_ids = {QStringLiteral("a1")};
        matter.materials = {Material{.name = QStringLiteral("帐篷袋"), .id = QStringLiteral("a1")},
                            Material{.name = QStringLiteral("锅"), .id = QStringLiteral("a2")}};
        matter.personnel = {Personnel{.name = QStringLiteral("小王"), .id = QStringLiteral("p1")}};
        QVERIFY(save_projects({matter}).ok);
        const QByteArray bytes = store.read();
        ProjectDetailWidget page;
        page.resize(900, 700);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.load_project(QStringLiteral("m1"));
        ProjectDocument *document = page.document();
        QVERIFY(!page.filter_edit->isVisible());

        section(page, Kind::task)->findChild<LazyEntryArea *>()->ensure_built(0)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(page.filter_edit->isVisible());
        QVERIFY(has_focus(page.filter_edit));
        type_text(page.filter_edit, QStringLiteral(" 帐篷"));
        QCOMPARE(shown_ids(page, Kind::task), (QStringList{"t1", "t2", "t4"}));
        QCOMPARE(shown_ids(page, Kind::material), QStringList{"a1"});
        QCOMPARE(shown_ids(page, Kind::personnel), QStringList{});
        QCOMPARE(badge(page, Kind::task), QStringLiteral("3/4"));
        QCOMPARE(badge(page, Kind::material), QStringLiteral("1/2"));
        QCOMPARE(badge(page, Kind::personnel), QStringLiteral("0/1"));
        QCOMPARE(section(page, Kind::personnel)->findChild<QLabel *>(QStringLiteral("sectionEmpty"))->text(),
                 QStringLiteral("没有匹配的条目"));
        QVERIFY(page.section_arranged(Kind::tool));

        // A tie shows the task; untied, it goes; the item renamed away takes its tasks with it.
        document->tie(QStringLiteral("m1"), QStringLiteral("t3"), Kind::material, QStringLiteral("a1"));
        QCOMPARE(shown_ids(page, Kind::task), (QStringList{"t1", "t2", "t3", "t4"}));
        QCOMPARE(badge(page, Kind::task), QStringLiteral("4"));
        document->untie(QStringLiteral("m1"), QStringLiteral("t3"), Kind::material, QStringLiteral("a1"));
        QCOMPARE(shown_ids(page, Kind::task), (QStringList{"t1", "t2", "t4"}));
        document->edit_item(QStringLiteral("m1"), Kind::material, QStringLiteral("a1"),
                            ItemFields{QStringLiteral("背包"), std::nullopt, std::nullopt});
        QCOMPARE(shown_ids(page, Kind::task), (QStringList{"t1", "t4"}));
        QCOMPARE(shown_ids(page, Kind::material), QStringList{});
        document->undo();
        QCOMPARE(shown_ids(page, Kind::task), (QStringList{"t1", "t2", "t4"}));
        QCOMPARE(shown_ids(page, Kind::material), QStringList{"a1"});
        document->undo(); // the untie
        document->undo(); // the tie
        const QByteArray before_moves = store.read();

        // Neighbours on the screen are not neighbours in the list: Alt+↓ says why and moves nothing.
        QWidget *first = section(page, Kind::task)->findChild<LazyEntryArea *>()->ensure_built(0);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(QToolTip::text(), QStringLiteral("正在筛选，清除筛选后才能移动条目"));
        QCOMPARE(store.read(), before_moves);

        // Esc in the field clears and closes it, and the keyboard goes back where it was.
        page.filter_edit->setFocus();
        QTest::keyClick(page.filter_edit, Qt::Key_Escape);
        QVERIFY(!page.filter_edit->isVisible());
        QVERIFY(page.filter_edit->text().isEmpty());
        QCOMPARE(qobject_cast<TaskCard *>(QApplication::focusWidget())->task_id, QStringLiteral("t1"));
        QCOMPARE(shown_ids(page, Kind::task), (QStringList{"t1", "t2", "t3", "t4"}));
        QCOMPARE(badge(page, Kind::task), QStringLiteral("4"));
        QCOMPARE(badge(page, Kind::personnel), QStringLiteral("1"));
        QVERIFY(!page.section_arranged(Kind::task));
        QCOMPARE(store.read(), bytes);

        // Another opening starts unfiltered.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        type_text(page.filter_edit, QStringLiteral("锅"));
        QCOMPARE(shown_ids(page, Kind::task), QStringList{});
        QTest::keyClick(page.filter_edit, Qt::Key_Down);
        QCOMPARE(qobject_cast<PillWidget *>(QApplication::focusWidget())->item_id, QStringLiteral("a2"));
        page.load_project(QStringLiteral("m1"));
        QVERIFY(!page.filter_edit->isVisible());
        QCOMPARE(shown_ids(page, Kind::task).size(), 4);
    }

    // In a long matter only the matches are built, in the order the section's own view gives them.
    void the_filter_builds_only_the_matches()
    {
        TempStore store;
        Project matter{.name = QStringLiteral("大事"), .id = QStringLiteral("big")};
        for (int i = 0; i < 3000; ++i) {
            Task entry = task(QStringLiteral("t%1").arg(i), QStringLiteral("任务%1").arg(i), i % 2 == 1);
            entry.deadline = QStringLiteral("2026-01-%1").arg(28 - i % 28, 2, 10, QLatin1Char('0'));
            matter.tasks.append(entry);
        }
        QVERIFY(save_projects({matter}).ok);
        ProjectDetailWidget page;
        page.resize(900, 700);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.load_project(QStringLiteral("big"));
        section(page, Kind::task)->by_deadline_action->trigger();
        QTest::keyClick(&page, Qt::Key_F, Qt::ControlModifier);
        type_text(page.filter_edit, QStringLiteral("任务29"));
        // 29, 290–299, 2900–2999: 111 of them, by deadline then in file order.
        auto *area = section(page, Kind::task)->findChild<LazyEntryArea *>();
        QCOMPARE(area->count(), 111);
        QCOMPARE(badge(page, Kind::task), QStringLiteral("111/3000"));
        QStringList expected;
        for (int i = 0; i < 3000; ++i)
            if (QStringLiteral("任务%1").arg(i).contains(QStringLiteral("任务29")))
                expected << QStringLiteral("t%1").arg(i);
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return 28 - a.mid(1).toInt() % 28 < 28 - b.mid(1).toInt() % 28;
        });
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        flush_deferred_deletes();
        const QList<TaskCard *> built = section(page, Kind::task)->findChildren<TaskCard *>();
        QVERIFY(built.size() <= 111);
        for (TaskCard *card : built)
            QVERIFY2(expected.contains(card->task_id), qPrintable(card->task_id));
        QCOMPARE(shown_ids(page, Kind::task), expected);
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
