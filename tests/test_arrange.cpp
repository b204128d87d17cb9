// SPDX-License-Identifier: GPL-3.0-or-later

// Putting matters away and taking them back, and new matters made from old ones, as the user does it
// in the window: menus, buttons, keys.

#include "app.h"
#include "document/project_document.h"
#include "pages/archive_page.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "store/codec.h"
#include "ui_test_support.h"
#include "widgets/archived_card.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/notice_bar.h"
#include "widgets/pill.h"
#include "widgets/reorder_drop.h"
#include "widgets/section.h"
#include "widgets/task_card.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>

#include <algorithm>
#include <functional>

namespace {

QByteArray three_matters()
{
    return "[\n"
           "  {\"id\": \"m1\", \"name\": \"露营\", \"tasks\": [{\"id\": \"t1\", \"name\": \"搭帐篷\", \"completed\": "
           "true,"
           " \"completed_at\": \"2026-12-01 10:00\", \"deadline\": \"2026-12-05\", \"personnel_ids\": [\"p1\"]}],"
           " \"personnel\": [{\"id\": \"p1\", \"name\": \"小王\"}]},\n"
           "  {\"id\": \"m2\", \"name\": \"搬家\", \"tasks\": [{\"id\": \"t2\", \"name\": \"打包\"}]},\n"
           "  {\"id\": \"m3\", \"name\": \"年货\"}\n"
           "]";
}

// Takes the entry with this caption in the next menu that opens, by the keyboard.
void choose_in_next_menu(const QString &caption)
{
    answer_next_modal([caption](QWidget *window) {
        auto *menu = qobject_cast<QMenu *>(window);
        if (!menu) {
            window->close();
            return;
        }
        for (QAction *action : menu->actions())
            if (action->text() == caption) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
}

// Runs `answer` on the next dialog that opens (menus before it are left to their own answers).
void answer_next_dialog(std::function<void(QDialog *)> answer)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start(10);
    QTimer::singleShot(5000, timer, &QObject::deleteLater);
}

// Presses the button with this text in the next message box or dialog.
void press_in_next_box(const QString &text)
{
    answer_next_modal([text](QWidget *window) {
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->text() == text) {
                button->click();
                return;
            }
        window->close();
    });
}

QStringList archived_names(const ProjectDocument &document)
{
    QStringList names;
    for (const Project &project : document.archived())
        names << project.name;
    return names;
}

QList<ArchivedCard *> archive_cards(const ArchivePage &page)
{
    flush_deferred_deletes();
    QList<ArchivedCard *> cards;
    for (ArchivedCard *card : page.findChildren<ArchivedCard *>())
        if (!card->isHidden())
            cards << card;
    std::sort(cards.begin(), cards.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    return cards;
}

// The entries of a kind on the matter's page, as they stand on the screen (top to bottom, left to right).
template <typename Entry>
QList<Entry *> entries_shown(const ProjectDetailWidget &page)
{
    flush_deferred_deletes();
    QList<Entry *> found = page.findChildren<Entry *>();
    std::sort(found.begin(), found.end(), [&page](Entry *a, Entry *b) {
        const QPoint pa = a->mapTo(&page, QPoint(0, 0));
        const QPoint pb = b->mapTo(&page, QPoint(0, 0));
        return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    return found;
}

QStringList task_ids(const Project &project)
{
    QStringList ids;
    for (const Task &task : project.tasks)
        ids << task.id;
    return ids;
}

} // namespace

class TestArrange : public QObject
{
    Q_OBJECT

private slots:
    // The card's menu puts a matter away; "已归档（N）" leads to it; "恢复" brings it back at the end.
    void archive_and_restore_through_the_pages()
    {
        TempStore store;
        store.write(three_matters());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QByteArray written = projects_to_json(window.document->projects());
        auto *link = window.list_page->findChild<QPushButton *>(QStringLiteral("archiveLinkBtn"));
        QVERIFY(link);
        QVERIFY(link->isHidden());

        choose_in_next_menu(QStringLiteral("归档"));
        right_press(card_named(*window.list_page, QStringLiteral("露营")));
        QTRY_COMPARE(card_names(*window.list_page), (QStringList{"搬家", "年货"}));
        QCOMPARE(archived_names(*window.document), QStringList{"露营"});
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已归档「露营」"));
        QVERIFY(link->isVisible());
        QCOMPARE(link->text(), QStringLiteral("已归档（1）"));
        // Both files say so.
        QCOMPARE(read_file(store.data_dir() + QStringLiteral("/archive.json")),
                 projects_to_json(window.document->archived()));
        QCOMPARE(saved_projects().size(), 2);

        // The closed menu may leave no window active for a moment on a slow machine.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        link->click();
        QCOMPARE(window.stack->currentWidget(), window.archive_page);
        QList<ArchivedCard *> cards = archive_cards(*window.archive_page);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0]->findChild<QLabel *>(QStringLiteral("archivedCardName"))->text(), QStringLiteral("露营"));
        auto *restore = cards[0]->findChild<QPushButton *>(QStringLiteral("restoreBtn"));
        QTRY_COMPARE(QApplication::focusWidget(), restore);

        QTest::keyClick(restore, Qt::Key_Space);
        QVERIFY(window.document->archived().isEmpty());
        QTRY_VERIFY(archive_cards(*window.archive_page).isEmpty());
        QVERIFY(window.archive_page->findChild<QLabel *>(QStringLiteral("emptyHint"))->isVisible());
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("backBtn"));

        // Back on the list: at the end, with the focus, and the way into the empty archive is gone.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window.stack->currentWidget(), window.list_page);
        QCOMPARE(card_names(*window.list_page), (QStringList{"搬家", "年货", "露营"}));
        QCOMPARE(QApplication::focusWidget(), card_named(*window.list_page, QStringLiteral("露营")));
        QVERIFY(link->isHidden());

        // Each move was one step.
        window.document->undo();
        QCOMPARE(archived_names(*window.document), QStringList{"露营"});
        QCOMPARE(card_names(*window.list_page), (QStringList{"搬家", "年货"}));
        window.document->undo();
        QCOMPARE(card_names(*window.list_page), (QStringList{"露营", "搬家", "年货"}));
        QCOMPARE(store.read(), written);
    }

    // Deleting from the archive asks first; "取消" keeps the matter.
    void purging_asks_and_can_be_undone()
    {
        TempStore store;
        store.write(three_matters());
        MainWindow window;
        window.show();
        window.document->archive_project(QStringLiteral("m2"));
        window.document->archive_project(QStringLiteral("m3"));
        window.list_page->findChild<QPushButton *>(QStringLiteral("archiveLinkBtn"))->click();
        QTRY_COMPARE(archive_cards(*window.archive_page).size(), 2);
        QCOMPARE(window.archive_page->findChild<QLabel *>(QStringLiteral("archiveCount"))->text(),
                 QStringLiteral("（2）"));

        const auto purge_second = [&] {
            archive_cards(*window.archive_page)[1]->findChild<QPushButton *>(QStringLiteral("purgeBtn"))->click();
        };
        QString asked;
        answer_next_modal([&asked](QWidget *box) {
            asked = message_text(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        purge_second();
        QVERIFY2(asked.startsWith(QStringLiteral("永久删除|永久删除「年货」？")), qPrintable(asked));
        QCOMPARE(archived_names(*window.document), (QStringList{"搬家", "年货"}));

        press_in_next_box(QStringLiteral("永久删除"));
        purge_second();
        QCOMPARE(archived_names(*window.document), QStringList{"搬家"});
        QTRY_COMPARE(archive_cards(*window.archive_page).size(), 1);
        QCOMPARE(window.document->projects().size(), 1);

        window.document->undo();
        QCOMPARE(archived_names(*window.document), (QStringList{"搬家", "年货"}));
        QTRY_COMPARE(archive_cards(*window.archive_page).size(), 2);
    }

    // A copy made from the card's menu and from the matter's page opens at once, at the end of the list.
    void a_copy_opens_from_the_menu_and_from_the_page()
    {
        TempStore store;
        store.write(three_matters());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        answer_next_dialog([](QDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>();
            QCOMPARE(name->text(), QStringLiteral("「露营」副本"));
            name->setText(QStringLiteral("明年露营"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        choose_in_next_menu(QStringLiteral("复制为新事情…"));
        right_press(card_named(*window.list_page, QStringLiteral("露营")));
        QTRY_COMPARE(window.stack->currentWidget(), window.detail_page);
        QCOMPARE(window.detail_page->project_name_label->text(), QStringLiteral("明年露营"));
        const Project copy = window.document->projects().last();
        QCOMPARE(copy.name, QStringLiteral("明年露营"));
        QVERIFY(!copy.tasks[0].completed); // the ticks went with the default
        QCOMPARE(copy.tasks[0].personnel_ids, QStringList{copy.personnel[0].id});
        QVERIFY(copy.personnel[0].id != QStringLiteral("p1"));

        // From the page, by its key: the copy of the copy opens, and going back finds its card.
        answer_next_dialog([](QDialog *dialog) {
            dialog->findChild<QCheckBox *>()->setChecked(true);
            dialog->accept();
        });
        // Back in the window, as the desktop hands it back after a dialog: the keys are the page's.
        const auto back_in_window = [&window] {
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTRY_VERIFY(window.detail_page->isAncestorOf(QApplication::focusWidget()));
        };
        back_in_window();
        QTest::keyClick(window.detail_page, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(window.detail_page->project_name_label->text(), QStringLiteral("「明年露营」副本"));
        QCOMPARE(window.document->projects().size(), 5);
        back_in_window();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window.stack->currentWidget(), window.list_page);
        QTRY_VERIFY(QApplication::focusWidget());
        auto *focused = qobject_cast<ProjectCard *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(card_name(focused), QStringLiteral("「明年露营」副本"));

        // A cancelled dialog makes nothing.
        answer_next_dialog([](QDialog *dialog) { dialog->reject(); });
        choose_in_next_menu(QStringLiteral("复制为新事情…"));
        right_press(card_named(*window.list_page, QStringLiteral("年货")));
        QTest::qWait(50);
        QCOMPARE(window.document->projects().size(), 5);
        QCOMPARE(window.stack->currentWidget(), window.list_page);
    }

    // "标记完成" on a matter whose tasks are all done offers to put it away; the page's key does it too.
    void done_matters_are_offered_to_the_archive()
    {
        TempStore store;
        store.write(three_matters());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        choose_in_next_menu(QStringLiteral("标记完成"));
        right_press(card_named(*window.list_page, QStringLiteral("露营")));
        QTRY_COMPARE(notice_text(window.notice_bar), QStringLiteral("「露营」的任务已全部完成"));
        QCOMPARE(notice_button(window.notice_bar)->text(), QStringLiteral("归档"));
        notice_button(window.notice_bar)->click();
        QCOMPARE(archived_names(*window.document), QStringList{"露营"});

        emit window.list_page->project_selected(QStringLiteral("m2"));
        QCOMPARE(window.stack->currentWidget(), window.detail_page);
        QTest::keyClick(window.detail_page, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(archived_names(*window.document), (QStringList{"露营", "搬家"}));
        QCOMPARE(window.stack->currentWidget(), window.list_page);
        QCOMPARE(card_names(*window.list_page), QStringList{"年货"});
    }

    // Alt+↑ / Alt+↓ move the focused entry in its list, one step each; the focus goes with it.
    void entries_move_by_keys()
    {
        TempStore store;
        store.write("[{\"id\": \"m1\", \"name\": \"露营\", \"tasks\": [{\"id\": \"a\", \"name\": \"甲\"},"
                    " {\"id\": \"b\", \"name\": \"乙\"}, {\"id\": \"c\", \"name\": \"丙\"}],"
                    " \"personnel\": [{\"id\": \"p1\", \"name\": \"小王\"}, {\"id\": \"p2\", \"name\": \"小李\"}]}]");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QByteArray written = projects_to_json(window.document->projects());
        emit window.list_page->project_selected(QStringLiteral("m1"));
        ProjectDetailWidget &page = *window.detail_page;
        const auto shown_tasks = [&page] {
            QStringList ids;
            for (TaskCard *card : entries_shown<TaskCard>(page))
                ids << card->task_id;
            return ids;
        };
        TaskCard *second = entries_shown<TaskCard>(page)[1];
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(task_ids(saved_projects()[0]), (QStringList{"b", "a", "c"}));
        QCOMPARE(shown_tasks(), (QStringList{"b", "a", "c"}));
        QCOMPARE(QApplication::focusWidget(), second);
        QCOMPARE(notice_text(window.notice_bar), QString());  // the page shows the step itself
        QTest::keyClick(second, Qt::Key_Up, Qt::AltModifier); // already first: nothing
        QCOMPARE(window.document->undo_stack()->count(), 1);
        QTest::keyClick(second, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(second, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(shown_tasks(), (QStringList{"a", "c", "b"}));
        QCOMPARE(QApplication::focusWidget(), second);
        QCOMPARE(window.document->undo_stack()->undoText(), QStringLiteral("移动任务「乙」"));

        // Items in their own list, the same way.
        PillWidget *first_pill = entries_shown<PillWidget>(page)[0];
        first_pill->setFocus();
        QTest::keyClick(first_pill, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(entries_shown<PillWidget>(page)[1], first_pill);
        QCOMPARE(saved_projects()[0].personnel[1].id, QStringLiteral("p1"));

        // Each move was one step, back to the very bytes.
        for (int i = 0; i < 4; ++i)
            window.document->undo();
        QCOMPARE(store.read(), written);
        QCOMPARE(shown_tasks(), (QStringList{"a", "b", "c"}));

        // Sorted by deadline, the list on the screen is not the file's order: no move, and the reason.
        SectionWidget *tasks = nullptr;
        for (SectionWidget *section : page.findChildren<SectionWidget *>())
            if (section->section_type == QStringLiteral("task"))
                tasks = section;
        QVERIFY(tasks);
        tasks->by_deadline_action->trigger();
        QVERIFY(page.section_arranged(Kind::task));
        const int steps = window.document->undo_stack()->count();
        TaskCard *first = entries_shown<TaskCard>(page)[0];
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(window.document->undo_stack()->count(), steps);
        QVERIFY(QToolTip::text().contains(QStringLiteral("排序")));
        tasks->by_deadline_action->trigger();
    }

    // Where a dragged entry lands: before the first entry the pointer is above, or (in lines of pills)
    // beside and before the middle of; after the last one past the end.
    void the_insertion_place_follows_the_pointer_data()
    {
        QTest::addColumn<bool>("column");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("before");
        // A column: entries 100 × 30, 10 apart. Lines: entries 50 × 20, 10 apart, four to a 231-wide line.
        QTest::newRow("column, above the first") << true << QPoint(50, 2) << 0;
        QTest::newRow("column, lower half of the first") << true << QPoint(50, 20) << 1;
        QTest::newRow("column, in the gap") << true << QPoint(50, 35) << 1;
        QTest::newRow("column, below the last") << true << QPoint(50, 500) << 5;
        QTest::newRow("lines, left half of the first") << false << QPoint(10, 10) << 0;
        QTest::newRow("lines, right half of the first") << false << QPoint(40, 10) << 1;
        QTest::newRow("lines, end of the first line") << false << QPoint(228, 10) << 4;
        QTest::newRow("lines, start of the second line") << false << QPoint(5, 35) << 4;
        QTest::newRow("lines, past the end") << false << QPoint(100, 45) << 5;
    }

    void the_insertion_place_follows_the_pointer()
    {
        QFETCH(bool, column);
        QFETCH(QPoint, pointer);
        QFETCH(int, before);
        QScrollArea scroll;
        LazyEntryArea::Entries entries;
        entries.size = [column](int, int width) { return column ? QSize(width, 30) : QSize(50, 20); };
        entries.min_width = [](int) { return 50; };
        entries.key = [](int index) { return QString::number(index); };
        entries.build = [](int, QWidget *parent) { return new QWidget(parent); };
        entries.update = [](QWidget *, int) {};
        auto *area = new LazyEntryArea(column ? LazyEntryArea::Arrangement::column : LazyEntryArea::Arrangement::flow,
                                       10, 10, std::move(entries), &scroll, nullptr);
        scroll.setWidget(area);
        scroll.setWidgetResizable(true);
        area->reset(5);
        area->resize(column ? 100 : 231, area->heightForWidth(column ? 100 : 231));
        auto *drop = new ReorderDrop(
            area, [] { return true; }, [](int, int) {});
        QCOMPARE(drop->insertion_at(pointer), before);
    }

    // On the list, Alt+↑ / Alt+↓ move the focused matter while the search is empty; searching, they do not.
    void matters_move_by_keys_while_nothing_is_searched()
    {
        TempStore store;
        store.write(three_matters());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ProjectCard *last = card_named(*window.list_page, QStringLiteral("年货"));
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(card_names(*window.list_page), (QStringList{"露营", "年货", "搬家"}));
        QCOMPARE(saved_projects()[1].name, QStringLiteral("年货"));
        QCOMPARE(card_name(qobject_cast<ProjectCard *>(QApplication::focusWidget())), QStringLiteral("年货"));
        QCOMPARE(window.document->undo_stack()->undoText(), QStringLiteral("移动待办事情「年货」"));

        window.list_page->search_edit->setText(QStringLiteral("年"));
        ProjectCard *found = card_named(*window.list_page, QStringLiteral("年货"));
        found->setFocus();
        QTest::keyClick(found, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(saved_projects()[1].name, QStringLiteral("年货"));
        QVERIFY(QToolTip::text().contains(QStringLiteral("搜索")));
    }
};

QTEST_MAIN(TestArrange)
#include "test_arrange.moc"
