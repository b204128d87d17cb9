// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "document/project_document.h"
#include "document/save_queue.h"
#include "pages/archive_page.h"
#include "pages/overview_page.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "pages/save_feedback.h"
#include "store/codec.h"
#include "ui_test_support.h"
#include "widgets/dialogs.h"
#include "widgets/merge_notes_dialog.h"
#include "widgets/notice_bar.h"
#include "widgets/pill.h"
#include "widgets/project_card.h"
#include "widgets/task_card.h"
#include "widgets/unsaved_bar.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// Three projects in file order; the first and third share the id aaaa0001, and only the middle one
// has a task (t1). Several tests rely on the twins and on this order: index 0 is the first twin
// and index 1 is bbbb0002.
QByteArray two_sharing_an_id()
{
    return "[\n"
           "  {\"id\": \"aaaa0001\", \"name\": \"重复甲\"},\n"
           "  {\"id\": \"bbbb0002\", \"name\": \"留下\", \"tasks\": [{\"id\": \"t1\", \"name\": \"任务\"}]},\n"
           "  {\"id\": \"aaaa0001\", \"name\": \"重复乙\"}\n"
           "]";
}

} // namespace

// QtTest runs each private slot as a test, in the order declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that suffix, and QFETCH reads one row
// per run.
class TestApp : public QObject
{
    Q_OBJECT

private slots:
    // A fresh MainWindow with no stored place: its size and position on the screen, its minimum
    // size, and the order of the pages in its stack.
    void window_settings()
    {
        // Declared before the window, so it is destroyed after it. Every test keeps this order.
        TempStore store;
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarnwick"));
        // 1024 × 720 where the screen has room for it, else nearly all that it has (the test
        // platform's screen is 800 wide): wholly on the screen and centred, with room for a frame.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Built once so that each failed check below prints the actual placement and the screen
        // size.
        const QString placed = QStringLiteral("window %1,%2 %3×%4 on %5×%6")
                                   .arg(window.x())
                                   .arg(window.y())
                                   .arg(window.width())
                                   .arg(window.height())
                                   .arg(available.width())
                                   .arg(available.height());
        // frameGeometry includes the window frame, so the decorations must also lie within the
        // available area.
        QVERIFY2(available.contains(window.frameGeometry()), qPrintable(placed));
        // On the 800-wide test screen the lower bound is min(1024, 800 * 9 / 10) = 720. With
        // containment above, the width must lie between 720 and the room left after the frame.
        QVERIFY2(window.width() <= 1024 && window.width() >= std::min(1024, available.width() * 9 / 10),
                 qPrintable(placed));
        // The same rule for height: on an available height h, the lower bound is min(720, h * 9 /
        // 10).
        QVERIFY2(window.height() <= 720 && window.height() >= std::min(720, available.height() * 9 / 10),
                 qPrintable(placed));
        // Manhattan distance between the frame's centre and the screen's centre, allowing up to 40
        // px for rounding and frame size.
        QVERIFY2((window.frameGeometry().center() - available.center()).manhattanLength() <= 40, qPrintable(placed));
        // 800 × 600 at the least, unless the screen has less.
        QCOMPARE(window.minimumSize(), QSize(800, 600).boundedTo(window.size()));
        // Other tests read currentIndex 0 as the list and 1 as the detail page, so this order is
        // relied on throughout.
        QCOMPARE(window.stack->count(), 4);
        QCOMPARE(window.stack->widget(0), window.list_page);
        QCOMPARE(window.stack->widget(1), window.detail_page);
        QCOMPARE(window.stack->widget(2), window.archive_page);
        QCOMPARE(window.stack->widget(3), window.overview_page);
        QCOMPARE(window.stack->currentIndex(), 0);
        // Qt clamps a resize below the minimum, so the window lands exactly on minimumSize.
        window.resize(100, 100);
        QCOMPARE(window.size(), window.minimumSize());
    }

    // apply_style_sheet takes a base folder and reads resources/style.qss beneath it. Without the
    // file it returns false and leaves the application unstyled; with it, it sets the file's text
    // unchanged.
    void style_sheet_is_optional()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // An empty temporary folder with no resources/style.qss inside.
        QTemporaryDir without;
        // Cleared first so that an earlier sheet cannot make the comparison below pass.
        app->setStyleSheet(QString());
        QVERIFY(!apply_style_sheet(*app, without.path()));
        QCOMPARE(app->styleSheet(), QString());

        QTemporaryDir with;
        QDir(with.path()).mkpath(QStringLiteral("resources"));
        QFile sheet(with.path() + QStringLiteral("/resources/style.qss"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        // The non-ASCII comment makes the comparison below hold only if the bytes are decoded as
        // UTF-8 and set verbatim.
        sheet.write("QLabel#pageTitle { color: #123456; } /* 待办 */");
        sheet.close();
        QVERIFY(apply_style_sheet(*app, with.path()));
        QCOMPARE(app->styleSheet(), QStringLiteral("QLabel#pageTitle { color: #123456; } /* 待办 */"));

        // The shipped sheet parses and the window starts under it.
        TempStore store;
        // The macro names the source tree, whose resources folder holds the sheet that ships with
        // the program.
        QVERIFY(apply_style_sheet(*app, QStringLiteral(TARNWICK_SOURCE_DIR)));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Reset so the tests that follow run without the sheet.
        app->setStyleSheet(QString());
    }

    // Deleting one card of two that share an id, and deleting an id that is not in the list.
    void deleting_removes_only_the_chosen_one_of_twins()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.show();
        // The cards follow the file's order, and both twins are shown.
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "留下", "重复乙"}));
        ProjectCard *second_twin = card_named(*window.list_page, QStringLiteral("重复乙"));
        QVERIFY(second_twin);
        // Both twins carry aaaa0001, so the removal must pick the card that was acted on: the
        // first twin has to survive.
        QTest::keyClick(second_twin, Qt::Key_Delete);
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "留下"}));
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已删除「重复乙」"));
        // saved_projects reads the stored file back, so these checks are on what was written, not
        // on memory.
        const QList<Project> left = saved_projects();
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].name, QStringLiteral("重复甲"));
        QCOMPARE(window.stack->currentIndex(), 0);

        // An id that is not there rewrites the same projects.
        const QByteArray before = store.read();
        // The signal is emitted directly, bypassing the cards, to name an id that no project has.
        emit window.list_page->project_deleted(QStringLiteral("nothere1"));
        // A byte-equal comparison: whatever the window writes for an unknown id, it must not
        // change the order or the content of the file.
        QCOMPARE(store.read(), before);
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "留下"}));
    }

    // A notice that a step gives stays for its time: the step's own changes do not take it away.
    // A save says nothing unless it runs longer than a second, then "正在保存…" until it is done;
    // quitting while a save runs waits for it, with the same note once the wait is more than a moment.
    void saves_that_take_long_are_told_and_waited_for_at_quit()
    {
        // Slow saves driven through a hook in SaveQueue, first while the window stays open, then
        // while it closes.
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The guard clears the hook on every exit from the test, failed checks included, so later
        // tests save at full speed.
        const auto restore = qScopeGuard([] { SaveQueue::set_before_write({}); });
        // The hook set_before_write installs is called with each SaveJob before writing. Sleeping
        // there makes every save take ms milliseconds.
        const auto slow_disk
            = [](int ms) { SaveQueue::set_before_write([ms](const SaveJob &) { QThread::msleep(ms); }); };
        // True only while the bar shows its lasting note and that note is the saving text.
        const auto noted = [&] {
            return window.notice_bar->showing_lasting_note()
                   && notice_text(window.notice_bar) == QStringLiteral("正在保存…");
        };

        // First case, a 1500 ms save. At 700 ms it has run for less than a second, so the note
        // must not show yet. Once the second has passed, it must.
        slow_disk(1500);
        window.document->rename_project(QStringLiteral("bbbb0002"), QStringLiteral("慢慢保存"));
        // Starts opposite to the expected value, so a timer that never fires also fails the check.
        bool noted_early = true;
        QTimer::singleShot(700, &window, [&] { noted_early = noted(); });
        // The note must appear within 3 s of a save that lasts 1.5 s.
        QTRY_VERIFY_WITH_TIMEOUT(noted(), 3000);
        QVERIFY(!noted_early);
        // After the save ends, the note must be gone with it.
        QTRY_VERIFY_WITH_TIMEOUT(!window.document->saving(), 5000);
        QVERIFY(!window.notice_bar->isVisible());

        // Second case, an 800 ms save cut short by closing. At 100 ms the wait is still short and
        // shows nothing; at 550 ms it has lasted long enough for the note.
        slow_disk(800);
        window.document->rename_project(QStringLiteral("bbbb0002"), QStringLiteral("最后一次"));
        // Both flags start opposite to the expected values, so a timer that did not fire is
        // caught.
        bool noted_at_once = true;
        bool noted_while_waiting = false;
        QTimer::singleShot(100, &window, [&] { noted_at_once = noted(); });
        QTimer::singleShot(550, &window, [&] { noted_while_waiting = noted(); });
        // close() returns only when the save is done. The 550 ms timer can set its flag only if
        // close's wait keeps processing events.
        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(!noted_at_once);
        QVERIFY(noted_while_waiting);
        // Opened right after close: the file must already hold exactly what projects_to_json makes
        // of the final projects.
        QFile file(store.file());
        QVERIFY(file.open(QIODevice::ReadOnly)); // read as it is, without waiting for anything
        QCOMPARE(file.readAll(), projects_to_json(window.document->projects()));
        // Index 1 is bbbb0002, renamed twice; the later name is the one kept.
        QCOMPARE(window.document->projects()[1].name, QStringLiteral("最后一次"));
    }

    // A notice raised by a step stays shown past that step's own changes and goes at the next user
    // step.
    void the_notice_of_an_outside_edit_stays_until_the_next_step()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.show();
        // The first tick writes the file. The file is then changed from outside before the next
        // step.
        window.document->set_task_completed(QStringLiteral("bbbb0002"), QStringLiteral("t1"), true);
        QList<Project> edited = saved_projects();
        edited[0].name = QStringLiteral("外面改的");
        // Written straight to the store, bypassing the window, so the next save finds a file the
        // window did not write.
        store.write(projects_to_json(edited));

        // This step is the one that finds the outside edit and raises the notice.
        window.document->set_task_completed(QStringLiteral("bbbb0002"), QStringLiteral("t1"), false);
        QVERIFY(window.notice_bar->isVisible());
        // Another matter was edited: the history of this one still holds.
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("数据文件已在程序外被修改，已重新读取"));
        // The notice is still shown after 50 ms of event processing.
        QTest::qWait(50);
        QVERIFY(window.notice_bar->isVisible());
        // The user's next step replaces it.
        window.document->set_task_completed(QStringLiteral("bbbb0002"), QStringLiteral("t1"), true);
        QVERIFY(!window.notice_bar->isVisible());
    }

    // A copy of the data file with a conflict-style name appears beside it, made from the state
    // before the local rename.
    void a_merge_that_overwrote_a_value_shows_it_on_request()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.show();
        // A snapshot of the file before the local rename; the other side's copy starts from it.
        const QList<Project> shared = saved_projects();
        window.document->rename_project(QStringLiteral("bbbb0002"), QStringLiteral("这里改的"));
        // Puts the local rename on disk before the copy appears.
        window.document->wait_for_saves();
        // The other machine renamed the same matter a minute earlier; its version arrives as a copy.
        QList<Project> theirs = shared;
        theirs[1].name = QStringLiteral("那里改的");
        // The file name follows a sync-conflict pattern inside the data folder. Its modification
        // time is set 60 s back, so it counts as the older change, and the local name wins, as the
        // last check shows.
        const QString copy = store.data_dir() + QStringLiteral("/projects.sync-conflict-20261218-093000-ABCDEF1.json");
        write_file(copy, projects_to_json(theirs));
        QFile dated(copy);
        QVERIFY(dated.open(QIODevice::ReadWrite));
        QVERIFY(dated.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        dated.close();

        // The copy is picked up asynchronously, so up to 5 s are allowed.
        QTRY_VERIFY_WITH_TIMEOUT(window.notice_bar->isVisible(), 5000);
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已合并另一台电脑上的更改，有 1 处冲突"));
        // Searches the bar's buttons for the visible one with that label; if several match, the
        // last one found is kept.
        QPushButton *show = nullptr;
        for (QPushButton *button : window.notice_bar->findChildren<QPushButton *>())
            if (button->isVisible() && button->text() == QStringLiteral("查看"))
                show = button;
        QVERIFY(show);
        show->click();
        // Found as a child of the window, so the dialog is parented to it.
        auto *dialog = window.findChild<MergeNotesDialog *>();
        QVERIFY(dialog);
        // Polled, since the dialog may be shown through the event loop rather than at once.
        QTRY_VERIFY(dialog->isVisible());
        const QList<QLabel *> lines = dialog->findChildren<QLabel *>(QStringLiteral("merge_note"));
        QCOMPARE(lines.size(), 1);
        // The project is named by its current name. The overwritten value comes first, then the
        // kept one.
        QCOMPARE(lines[0]->text(), QStringLiteral("「这里改的」的名称：那里改的 → 这里改的"));
        // Plain text, so a name containing markup is shown as typed rather than rendered.
        QCOMPARE(lines[0]->textFormat(), Qt::PlainText);
        dialog->close();
        // After the merge, the file holds the local name.
        QCOMPARE(saved_projects()[1].name, QStringLiteral("这里改的"));
    }

    // Every save fails. The user must be told once, while the deletion stays in memory and can be
    // undone.
    void failed_delete_is_reported_once_and_kept_in_memory()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A plain file where the data folder belongs: no save can succeed.
        QVERIFY(QDir(store.data_dir()).removeRecursively());
        QFile blocker(store.data_dir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QStringList warnings;
        QPointer<QTimer> answer;
        // Records each modal box's text and closes it, then re-arms itself, so a second box would
        // be counted instead of blocking the test.
        std::function<void(QWidget *)> collect = [&](QWidget *box) {
            warnings << message_text(box);
            box->close();
            answer = answer_next_modal(collect); // a second box would be a second message
        };
        answer = answer_next_modal(collect);
        emit window.list_page->project_deleted(QStringLiteral("aaaa0001"));
        // Exactly one warning must arrive, however many times saving is tried.
        QTRY_COMPARE(warnings.size(), 1);
        // Gives any second warning time to show up before the count is checked again.
        QTest::qWait(100);
        // answer is a QPointer, so it is null once the timer has gone, and deleting null does
        // nothing.
        delete answer; // it answers with this function's locals
        QCOMPARE(warnings.size(), 1);
        // The check covers only the start of the text; the rest depends on the error the system
        // reports.
        QVERIFY2(warnings[0].startsWith(QStringLiteral("提示|保存失败：")), qPrintable(warnings[0]));
        // Still a regular file: nothing turned it back into a folder.
        QVERIFY(QFileInfo(store.data_dir()).isFile());
        // The change stays in memory and on screen, and can be undone.
        QCOMPARE(card_names(*window.list_page), (QStringList{"留下", "重复乙"}));
        // The unsaved bar stays up while the change exists only in memory.
        QVERIFY(!window.unsaved_bar->isHidden());
        QVERIFY(unsaved_text(window.unsaved_bar).startsWith(QStringLiteral("有修改尚未保存：")));
        // Undo works on the in-memory state; the first twin comes back in its first place.
        window.document->undo();
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "留下", "重复乙"}));
    }

    // Undo and redo reached through the toolbar button, the notice button and the keys, including
    // steps inside a project that is not shown.
    void undo_by_keys_buttons_and_the_notice()
    {
        TempStore store;
        // The round trip through projects_from_json and projects_to_json gives the exact bytes the
        // program itself writes. This makes the byte comparisons after undo meaningful.
        store.write(projects_to_json(*projects_from_json(two_sharing_an_id()))); // the written form
        const QByteArray original = store.read();
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *undo_button = window.list_page->findChild<QPushButton *>(QStringLiteral("undoBtn"));
        // Nothing can be undone at start.
        QVERIFY(!undo_button->isEnabled());

        emit window.list_page->project_deleted(QStringLiteral("bbbb0002"));
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "重复乙"}));
        QVERIFY(window.notice_bar->isVisible());
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已删除「留下」"));
        QVERIFY(notice_button(window.notice_bar)->isVisible());
        QVERIFY(undo_button->isEnabled());
        // The tooltip names the step and its shortcut.
        QCOMPARE(undo_button->toolTip(), QStringLiteral("撤销：删除待办事情「留下」 (Ctrl+Z)"));

        // The notice's button undoes the deletion, and the file returns to its original bytes.
        QTest::mouseClick(notice_button(window.notice_bar), Qt::LeftButton);
        QCOMPARE(store.read(), original);
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "留下", "重复乙"}));
        // The undo is named, and offers no second undo.
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已撤销：删除待办事情「留下」"));
        QVERIFY(!notice_button(window.notice_bar)->isVisible());
        // A text of one line gets a bar of one line, not room for a second above it.
        const auto *text = window.notice_bar->findChild<QLabel *>(QStringLiteral("noticeText"));
        // One line plus 16 px must stay under two line spacings. For example, with a 17 px spacing
        // the bar may be at most 49 px high.
        QVERIFY2(window.notice_bar->height() < 2 * text->fontMetrics().lineSpacing() + 16,
                 qPrintable(QString::number(window.notice_bar->height())));

        // Ctrl+Shift+Z redoes and Ctrl+Z undoes; Ctrl+Y below also redoes.
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "重复乙"}));
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store.read(), original);
        QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "重复乙"}));
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store.read(), original);

        // A step undone while another matter is shown: applied, saved, and named in the notice.
        emit window.list_page->project_selected(QStringLiteral("bbbb0002"));
        // The tick is made in bbbb0002, then aaaa0001 is opened. Ctrl+Z must still undo the tick,
        // though its project is not on screen.
        window.document->set_task_completed(QStringLiteral("bbbb0002"), QStringLiteral("t1"), true);
        emit window.detail_page->back_requested();
        emit window.list_page->project_selected(QStringLiteral("aaaa0001"));
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store.read(), original);
        QVERIFY(window.notice_bar->isVisible());
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已撤销：完成任务「任务」（待办事情「留下」）"));

        // On the list page too, a step inside a matter is named with its matter.
        emit window.detail_page->back_requested();
        // Redo from the list page, where no project is open.
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(window.notice_bar->isVisible());
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已重做：完成任务「任务」（待办事情「留下」）"));
    }

    // Keys only, on the detail_trip.json fixture with projects 00000001 and 00000002 and tasks
    // t0000001 to t0000003 in the first.
    void everything_by_keyboard()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("detail_trip.json"));
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The application's focus widget, which may be null.
        const auto focused = [] { return QApplication::focusWidget(); };
        // Sends to the focused widget, or to the window when nothing has the focus. It then
        // flushes deferred deletions so that widgets rebuilt by the step are gone before the next
        // check.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(focused() ? focused() : static_cast<QWidget *>(&window), key, modifiers);
            flush_deferred_deletes();
        };

        // List: from the search field, Tab reaches the first card; ↓ / ↑ move between cards.
        window.list_page->search_edit->setFocus();
        // Tab from the search field lands on the first card, which is project 00000001.
        press(Qt::Key_Tab);
        auto *first = qobject_cast<ProjectCard *>(focused());
        QVERIFY(first);
        QCOMPARE(first->project_id, QStringLiteral("00000001"));
        press(Qt::Key_Down);
        QCOMPARE(qobject_cast<ProjectCard *>(focused())->project_id, QStringLiteral("00000002"));
        press(Qt::Key_Up);
        QCOMPARE(focused(), first);

        // The Menu key opens the card's context menu.
        QStringList menu_entries;
        // The context menu is answered like a modal: its action texts are collected and it is
        // closed.
        answer_next_modal([&](QWidget *w) {
            for (QAction *action : w->actions())
                menu_entries << action->text();
            w->close();
        });
        press(Qt::Key_Menu);
        QVERIFY(menu_entries.contains(QStringLiteral("删除")));
        // Offscreen, a closed menu may hand the activation back to nobody on a busy machine.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(focused(), first);

        // Enter opens the matter.
        press(Qt::Key_Return);
        QCOMPARE(window.stack->currentIndex(), 1);

        // Detail: Tab goes to the task list's add button, then to its task cards in order.
        window.detail_page->findChild<QPushButton *>(QStringLiteral("backBtn"))->setFocus();
        // Up to 10 Tabs to reach the add button. The bound stops the loop if the focus never gets
        // there.
        for (int i = 0; i < 10 && !(focused() && focused()->objectName() == u"sectionAddBtn"); ++i)
            press(Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("sectionAddBtn"));
        press(Qt::Key_Tab);
        auto *card = qobject_cast<TaskCard *>(focused());
        QVERIFY(card);
        QCOMPARE(card->task_id, QStringLiteral("t0000001"));
        press(Qt::Key_Tab);
        QCOMPARE(qobject_cast<TaskCard *>(focused())->task_id, QStringLiteral("t0000002"));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), card);

        // Space ticks the focused task, and the focus stays on it.
        press(Qt::Key_Space);
        // tasks[0] is t0000001, the card just ticked; the tick is written to the file at once.
        QVERIFY(saved_projects()[0].tasks[0].completed);
        QCOMPARE(focused(), card);
        QVERIFY(card->checkbox->isChecked());

        // Delete deletes it; the focus goes to the task that took its place.
        press(Qt::Key_Delete);
        // Three tasks before, two after.
        QCOMPARE(saved_projects()[0].tasks.size(), 2);
        auto *next = qobject_cast<TaskCard *>(focused());
        QVERIFY(next);
        QCOMPARE(next->task_id, QStringLiteral("t0000002"));
        QVERIFY(window.notice_bar->isVisible());
        // The notice is shown but must not take the focus from the task list.
        QVERIFY(!notice_button(window.notice_bar)->hasFocus());

        // Ctrl+Z brings it back; Esc goes back to the list.
        press(Qt::Key_Z, Qt::ControlModifier);
        // Undo brings the task count back to three.
        QCOMPARE(saved_projects()[0].tasks.size(), 3);
        press(Qt::Key_Escape);
        QCOMPARE(window.stack->currentIndex(), 0);

        // Delete on a card deletes its matter, with the undo notice.
        window.list_page->search_edit->setFocus();
        // Tab reaches 00000001 again; after Delete, only one project remains and the focus moves
        // to 00000002.
        press(Qt::Key_Tab);
        press(Qt::Key_Delete);
        QCOMPARE(saved_projects().size(), 1);
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已删除「<b>周末露营</b>」"));
        QCOMPARE(qobject_cast<ProjectCard *>(focused())->project_id, QStringLiteral("00000002"));
    }

    // The detail page is rebuilt for a project that has no pills, so the widget that last held the
    // focus no longer exists.
    void opening_another_matter_leaves_the_focus_in_the_page()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("detail_trip.json"));
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        emit window.list_page->project_selected(QStringLiteral("00000001"));
        // A pill of the first project holds the focus when the page is left.
        window.detail_page->findChild<PillWidget *>()->setFocus();
        emit window.detail_page->back_requested();
        // The other matter has no pills: the one the page last had the focus on is gone.
        emit window.list_page->project_selected(QStringLiteral("00000002"));
        flush_deferred_deletes();
        // The focus must land somewhere inside the detail page rather than nowhere.
        QTRY_VERIFY(QApplication::focusWidget() && window.detail_page->isAncestorOf(QApplication::focusWidget()));
        // Esc from that widget still goes back, which shows the focus is really in the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window.stack->currentIndex(), 0);
    }

    // Back from a matter, the keyboard goes on where it was: on the matter's card, in view, however
    // far down the column; on the card that took its place when the matter went meanwhile.
    void back_from_a_matter_the_focus_is_on_its_card_data()
    {
        // Three ways back, plus the open project being deleted while it is shown.
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("← 返回") << "button";
        QTest::newRow("Alt+←") << "Alt+Left";
        QTest::newRow("the matter went") << "gone";
    }

    void back_from_a_matter_the_focus_is_on_its_card()
    {
        QFETCH(QString, how);
        TempStore store;
        QList<Project> projects;
        // 40 projects whose ids pad i to seven digits: for i = 25, the id is "a0000025".
        for (int i = 0; i < 40; ++i)
            projects.append(Project{.name = QStringLiteral("事情 %1").arg(i + 1),
                                    .id = QStringLiteral("a%1").arg(i, 7, 10, QChar(u'0'))});
        // Written through save_projects before the window starts, so the window reads them at
        // startup.
        QVERIFY(save_projects(projects).ok);
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto focused_card = [] { return qobject_cast<ProjectCard *>(QApplication::focusWidget()); };
        window.list_page->search_edit->setFocus();
        QTest::keyClick(window.list_page->search_edit, Qt::Key_Tab);
        // 25 Downs from the first card reach index 25, far enough down the column that it has to
        // scroll.
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focused_card()->project_id, projects[25].id);
        auto *scroll = window.list_page->findChild<QScrollArea *>(QStringLiteral("projectScroll"));
        // The scroll position is recorded, to check that it is unchanged after coming back.
        const int scrolled = scroll->verticalScrollBar()->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(window.stack->currentIndex(), 1);
        QVERIFY(window.detail_page->isAncestorOf(QApplication::focusWidget()));

        QString expected = projects[25].id;
        if (how == u"Esc") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == u"Alt+Left") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        } else if (how == u"button") {
            QTest::mouseClick(window.detail_page->findChild<QPushButton *>(QStringLiteral("backBtn")), Qt::LeftButton);
        } else {
            // Deleting the open project moves projects[26] into its place, so the focus is
            // expected on that card.
            window.document->delete_project(projects[25].id);
            expected = projects[26].id;
        }
        QCOMPARE(window.stack->currentIndex(), 0);
        flush_deferred_deletes();
        // Polled, as the focus may be set by a queued step.
        QTRY_VERIFY(focused_card());
        QCOMPARE(focused_card()->project_id, expected);
        QTest::qWait(50); // nothing moves it afterwards
        QCOMPARE(focused_card()->project_id, expected);
        // The card's rectangle in viewport coordinates must lie wholly inside the viewport.
        const QRect shown(focused_card()->mapTo(scroll->viewport(), QPoint(0, 0)), focused_card()->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
        // Only when the project still exists must the column keep the exact scroll it had.
        if (how != u"gone")
            QCOMPARE(scroll->verticalScrollBar()->value(), scrolled); // the column as it was left
    }

    // "撤销" in the notice brings back what was deleted, and the keyboard goes on with it.
    void undo_in_the_notice_puts_the_focus_on_what_came_back_data()
    {
        // A task card, a pill and a project card, each identified by its id.
        QTest::addColumn<QString>("id");
        QTest::newRow("a task") << "t0000001";
        QTest::newRow("a tied item") << "m0000001";
        QTest::newRow("a matter on the list") << "00000001";
    }

    void undo_in_the_notice_puts_the_focus_on_what_came_back()
    {
        QFETCH(QString, id);
        TempStore store;
        store.write_fixture(QStringLiteral("detail_trip.json"));
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Maps each kind of entry widget to its id; any other widget gives an empty string.
        const auto id_of = [](QWidget *entry) {
            if (auto *card = qobject_cast<ProjectCard *>(entry))
                return card->project_id;
            if (auto *card = qobject_cast<TaskCard *>(entry))
                return card->task_id;
            auto *pill = qobject_cast<PillWidget *>(entry);
            return pill ? pill->item_id : QString();
        };
        QWidget *page = window.list_page;
        // The task and the pill live on the detail page of 00000001; the project card is on the
        // list.
        if (id != u"00000001") {
            emit window.list_page->project_selected(QStringLiteral("00000001"));
            page = window.detail_page;
        }
        QWidget *entry = nullptr;
        // Scans every descendant of the page; the last match is kept.
        for (QWidget *widget : page->findChildren<QWidget *>())
            if (id_of(widget) == id)
                entry = widget;
        QVERIFY(entry);
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Delete);
        flush_deferred_deletes();
        QVERIFY(notice_button(window.notice_bar)->isVisible());
        // After the deletion the focus is on another entry of one of these kinds, not on the
        // deleted one.
        QVERIFY(!id_of(QApplication::focusWidget()).isEmpty()); // on the entry that took its place
        QVERIFY(id_of(QApplication::focusWidget()) != id);

        QTest::mouseClick(notice_button(window.notice_bar), Qt::LeftButton);
        flush_deferred_deletes();
        // The restored entry is a new widget, so it is recognised by its id, not by pointer.
        QCOMPARE(id_of(QApplication::focusWidget()), id);
    }

    // The page's Esc goes back to the list; in an editor on the page, Esc is the editor's.
    void esc_in_a_name_editor_cancels_the_edit_and_stays_data()
    {
        QTest::addColumn<bool>("title");
        QTest::newRow("the matter's title") << true;
        QTest::newRow("a task's name") << false;
    }

    // Esc inside the name editor drops the typed text and closes the editor, while the page stays
    // open.
    void esc_in_a_name_editor_cancels_the_edit_and_stays()
    {
        QFETCH(bool, title);
        TempStore store;
        store.write_fixture(QStringLiteral("detail_trip.json"));
        const QByteArray before = store.read();
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        emit window.list_page->project_selected(QStringLiteral("00000001"));
        // A double click on the label opens the inline editor named nameEditor.
        QLabel *name
            = title ? window.detail_page->project_name_label : window.detail_page->findChild<TaskCard *>()->name_label;
        QTest::mouseDClick(name, Qt::LeftButton);
        auto *editor = window.detail_page->findChild<QLineEdit *>(QStringLiteral("nameEditor"));
        QVERIFY(editor && editor->hasFocus());
        // The typed text must be dropped: the file bytes are compared with the fixture below.
        type_text(editor, QStringLiteral("改了"));
        QTest::keyClick(editor, Qt::Key_Escape);
        flush_deferred_deletes();
        QCOMPARE(window.stack->currentIndex(), 1);
        // The editor is removed once deferred deletions run, and the label shows again.
        QVERIFY(!window.detail_page->findChild<QLineEdit *>(QStringLiteral("nameEditor")));
        QVERIFY(name->isVisible());
        QCOMPARE(store.read(), before);
        // Esc outside the editor still goes back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window.stack->currentIndex(), 0);
    }

    void keys_of_the_window_and_its_pages()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Window-wide shortcuts, and keys whose effect depends on the page shown.
        QLineEdit *search = window.list_page->search_edit;

        // Ctrl+F: the search field, where Esc clears the text.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), search);
        type_text(search, QStringLiteral("留"));
        QCOMPARE(card_names(*window.list_page), QStringList{"留下"});
        // Esc in the search field clears its text.
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());

        // Ctrl+N on the list: the new-matter dialog; on the detail page: the add-task dialog.
        QString opened;
        // Records the title of the next modal dialog and closes it.
        answer_next_modal([&](QWidget *w) {
            opened = w->windowTitle();
            w->close();
        });
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(opened, QStringLiteral("新建待办事情"));
        // Offscreen, a closed dialog hands the activation back to nobody.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        emit window.list_page->project_selected(QStringLiteral("bbbb0002"));
        window.detail_page->findChild<QPushButton *>(QStringLiteral("backBtn"))->setFocus();
        answer_next_modal([&](QWidget *w) {
            opened = w->windowTitle();
            w->close();
        });
        // The same Ctrl+N opens a different dialog on the detail page.
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(opened, QStringLiteral("添加任务"));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.detail_page->findChild<QPushButton *>(QStringLiteral("backBtn"))->setFocus();

        // Esc and Alt+← go back.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(window.stack->currentIndex(), 0);
        emit window.list_page->project_selected(QStringLiteral("bbbb0002"));
        window.detail_page->findChild<QPushButton *>(QStringLiteral("backBtn"))->setFocus();
        QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(window.stack->currentIndex(), 0);

        // F1: the list of keys.
        answer_next_modal([&](QWidget *w) {
            opened = w->windowTitle();
            w->close();
        });
        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(opened, QStringLiteral("键盘快捷键"));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Ctrl+Q closes the window.
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }

    // Creating a project that the current search filters out is announced, with a button to clear
    // the search.
    void a_new_matter_that_the_search_hides_is_told()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.show();
        // The search shows only the two twins.
        type_text(window.list_page->search_edit, QStringLiteral("重复"));
        // The new-project dialog is answered by filling in a name and accepting.
        answer_next_modal([](QWidget *w) {
            auto *dialog = qobject_cast<NewProjectDialog *>(w);
            dialog->name_edit->setText(QStringLiteral("露营"));
            dialog->accept();
        });
        QTest::mouseClick(window.list_page->findChild<QPushButton *>(QStringLiteral("newProjectBtn")), Qt::LeftButton);
        // The new project is appended at the end of the stored list.
        QCOMPARE(saved_projects().last().name, QStringLiteral("露营"));
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "重复乙"}));
        QVERIFY(window.notice_bar->isVisible());
        QCOMPARE(notice_text(window.notice_bar), QStringLiteral("已新建「露营」，当前搜索未显示"));
        QCOMPARE(notice_button(window.notice_bar)->text(), QStringLiteral("清除搜索"));
        // Clearing through the notice shows all four cards, with the new one last.
        QTest::mouseClick(notice_button(window.notice_bar), Qt::LeftButton);
        QCOMPARE(window.list_page->search_edit->text(), QString());
        QCOMPARE(card_names(*window.list_page), (QStringList{"重复甲", "留下", "重复乙", "露营"}));
    }

    void a_long_warning_wraps_within_the_window_and_can_be_selected_data()
    {
        QTest::addColumn<QString>("folder");
        QString folders;
        for (int i = 0; i < 10; ++i)
            folders += QStringLiteral("/synced-folder-%1").arg(i);
        // Many short folder names, 200 ASCII letters with no break point, and 200 CJK characters
        // with no spaces.
        QTest::newRow("many folders") << folders;
        QTest::newRow("a folder of 200 letters") << u'/' + QStringLiteral("abcdefghij").repeated(20);
        // The twelve-character phrase repeated 17 times gives 204 characters; left(200) trims it
        // to 200.
        QTest::newRow("a folder of 200 Chinese characters")
            << u'/' + QStringLiteral("没有空格的很长很长的名字").repeated(17).left(200);
    }

    void a_long_warning_wraps_within_the_window_and_can_be_selected()
    {
        QFETCH(QString, folder);
        // Under the shipped theme, whose rules size the box's text.
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(apply_style_sheet(*app, QStringLiteral(TARNWICK_SOURCE_DIR)));
        // The guard resets the sheet on every exit from the test.
        const auto unthemed = qScopeGuard([app] { app->setStyleSheet(QString()); });
        // A bare 800 × 600 parent; the box must fit within that size.
        QWidget window;
        window.resize(800, 600);
        window.show();
        const QString path
            = QStringLiteral("/home/someone") + folder + QStringLiteral("/tarnwick/data/projects.json.tmp");
        const QString text = QStringLiteral("保存失败：无法写入临时文件 %1（设备上没有空间）").arg(path);
        QSize box_size;
        // These are filled by the answer below; they stay empty or zero if it closes the box
        // early.
        int needed = 0; // the narrowest the text can be laid out
        int room = 0;
        int lines_height = 0; // of the text wrapped in that room
        int height = 0;
        QString shown;
        Qt::TextInteractionFlags flags;
        answer_next_modal([&](QWidget *box) {
            // What shows the text: the box's own label cuts a run longer than the box.
            auto *view = box->findChild<QTextEdit *>(QStringLiteral("messageText"));
            // Only a box that shows its text in the messageText view is measured. Otherwise the
            // box is closed unmeasured, and the empty shown text fails the first check.
            if (!view || !view->isVisible()
                || box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->isVisible()) {
                box->close();
                return;
            }
            box_size = box->size();
            // minimumSizeHint's width is the narrowest the text can be laid out.
            needed = view->minimumSizeHint().width();
            room = view->width();
            // The height the text needs when wrapped at the view's actual width.
            lines_height = view->heightForWidth(room);
            height = view->height();
            shown = view->toPlainText();
            flags = view->textInteractionFlags();
            // For a look: TARNWICK_SCREENSHOTS=<folder> keeps the picture.
            if (const QString folder = qEnvironmentVariable("TARNWICK_SCREENSHOTS"); !folder.isEmpty())
                box->grab().save(folder + QStringLiteral("/warning_%1.png").arg(QTest::currentDataTag()));
            box->close();
        });
        // show_warning blocks in the modal box until the answer above closes it.
        show_warning(&window, text);

        QCOMPARE(shown, text);
        // The box must be non-empty and no larger than 800 × 600.
        QVERIFY2(!box_size.isEmpty() && box_size.boundedTo(QSize(800, 600)) == box_size,
                 qPrintable(QStringLiteral("%1x%2").arg(box_size.width()).arg(box_size.height())));
        // The text fits the width it has and, wrapped there, the height it has.
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("needs %1 px, has %2").arg(needed).arg(room)));
        QVERIFY2(lines_height <= height,
                 qPrintable(QStringLiteral("needs %1 px, has %2").arg(lines_height).arg(height)));
        // The mouse must be able to select the text.
        QVERIFY(flags & Qt::TextSelectableByMouse);
    }

    // The style sheet rings a focused button; the style must not add its dotted focus rectangle
    // inside: focused, a button differs from itself unfocused only in its 2 px ring.
    void a_focused_button_shows_the_ring_alone()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(apply_style_sheet(*app, QStringLiteral(TARNWICK_SOURCE_DIR)));
        const auto unthemed = qScopeGuard([app] { app->setStyleSheet(QString()); });
        TempStore store;
        store.write_fixture(QStringLiteral("detail_trip.json"));
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Returns an empty string on success and a description otherwise. It grabs the button
        // unfocused, then focused by Tab, and counts the pixels that differ outside the ring band.
        const auto only_the_ring_changes = [](QPushButton *button) {
            QCoreApplication::processEvents(); // a page shown hands out its focus once the loop turns
            // Moves the focus to the window for the unfocused image; a button that keeps the focus
            // is reported.
            button->window()->setFocus();
            if (button->hasFocus())
                return QStringLiteral("%1 keeps the focus").arg(button->text());
            const QImage plain = button->grab().toImage();
            // As the keyboard moves it: only then does the style draw its focus rectangle.
            button->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            button->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QImage focused = button->grab().toImage();
            // Pixels off the ring that the focus changed: the ring is 2 px wide, and rounded at the
            // corners, where it reaches further in.
            const auto on_ring = [&](int x, int y) {
                // The ring band is 3 px along each edge, plus 10 × 10 squares at the corners. On a
                // 100 × 30 button, pixel (50, 15) is outside all of these, so it must not change.
                const bool near_x = x < 3 || x >= plain.width() - 3;
                const bool near_y = y < 3 || y >= plain.height() - 3;
                const bool corner_x = x < 10 || x >= plain.width() - 10;
                const bool corner_y = y < 10 || y >= plain.height() - 10;
                return near_x || near_y || (corner_x && corner_y);
            };
            // Counts the pixels off the ring that differ between the two images.
            int inside = 0;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x)
                    inside += !on_ring(x, y) && plain.pixel(x, y) != focused.pixel(x, y) ? 1 : 0;
            // Passes only if the button did take the focus and no inside pixel changed.
            return button->hasFocus() && inside == 0 ? QString()
                                                     : QStringLiteral("%1 '%2': focused %3, %4 pixels inside changed")
                                                           .arg(button->objectName(), button->text())
                                                           .arg(button->hasFocus())
                                                           .arg(inside);
        };

        QString problem
            = only_the_ring_changes(window.list_page->findChild<QPushButton *>(QStringLiteral("newProjectBtn")));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        emit window.list_page->project_selected(QStringLiteral("00000001"));
        // The detail page's three buttons, after opening the first project.
        for (const char *name : {"backBtn", "printBtn", "sectionAddBtn"}) {
            problem = only_the_ring_changes(window.detail_page->findChild<QPushButton *>(QLatin1String(name)));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        // A plain dialog with Ok and Cancel, to cover dialog buttons and the default button.
        QDialog dialog(&window);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        (new QVBoxLayout(&dialog))->addWidget(box);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // A dialog's button and its default one; the focus does not move the default here.
        for (QPushButton *button : {box->button(QDialogButtonBox::Ok), box->button(QDialogButtonBox::Cancel)})
            button->setAutoDefault(false);
        // With autoDefault off on both, the focus does not move the default, so Ok stays the
        // default throughout.
        box->button(QDialogButtonBox::Ok)->setDefault(true);
        for (QPushButton *button : {box->button(QDialogButtonBox::Ok), box->button(QDialogButtonBox::Cancel)}) {
            problem = only_the_ring_changes(button);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    void the_window_remembers_its_place()
    {
        TempStore store;
        QRect placed;
        {
            // Scoped so that the window is closed and destroyed before the second one is built,
            // which therefore reads what this one left.
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // 8 + 784 = 792 and 40 + 650 = 690, both within the 800 × 800 screen.
            window.setGeometry(8, 40, 784, 650); // wholly on the test platform's 800 × 800 screen
            placed = window.geometry();
            window.close();
        }
        // settings_file gives where the program keeps its settings.
        QVERIFY(QFileInfo::exists(settings_file()));
        // This machine's, never in the data folder (which may be shared with another machine).
        QVERIFY(!QFileInfo(settings_file()).absolutePath().startsWith(store.data_dir()));
        // Nothing was written into the data folder.
        QVERIFY(QDir(store.data_dir()).isEmpty());
        MainWindow again;
        // The new window takes exactly the stored geometry.
        QCOMPARE(again.geometry(), placed);
    }

    // At quit the settings file is replaced whole: whatever a planted link names stays as it was.
    void the_settings_never_go_through_a_link_data()
    {
        // Whether settings.ini is a link to an existing file, a link to a missing one, or a file
        // with owner-only rights, and the mode it must have afterwards.
        QTest::addColumn<QString>("there"); // at settings.ini before the quit
        QTest::addColumn<int>("mode");      // of settings.ini after it
        QTest::newRow("a link to another file") << "link" << 0644;
        QTest::newRow("a link to a file not made yet") << "dangling link" << 0644;
        QTest::newRow("a private settings file") << "private file" << 0600;
    }

    void the_settings_never_go_through_a_link()
    {
        QFETCH(QString, there);
        QFETCH(int, mode);
        TempStore store;
        const QString config_dir = QFileInfo(settings_file()).path();
        QVERIFY(QDir().mkpath(config_dir));
        // The link target lies under the store's base, outside the settings folder.
        const QString victim = store.base() + QStringLiteral("/elsewhere/victim.ini");
        QVERIFY(QDir().mkpath(QFileInfo(victim).path()));
        const QByteArray precious = "[secret]\nkey=precious\n";
        // Only the first row creates the target; in the dangling row it stays absent.
        if (there == u"link") {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(precious);
        }
        // Both link rows put a symbolic link at settings.ini that names the target.
        if (there.endsWith(u"link"))
            QVERIFY(QFile::link(victim, settings_file()));
        // An existing settings file with mode 0600 and a key of its own.
        if (there == u"private file") {
            QFile file(settings_file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[other]\nkept=yes\n");
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }

        // With umask 022, a new file gets 0644. The private row expects 0600, so the file's
        // earlier mode must carry over to its replacement.
        const mode_t saved_umask = ::umask(022);
        const auto restore_umask = qScopeGuard([saved_umask] { ::umask(saved_umask); });
        QRect placed;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(8, 40, 784, 650); // wholly on the test platform's 800 × 800 screen
            placed = window.geometry();
            window.close();
        }

        // lstat does not follow links, so it describes settings.ini itself.
        struct stat written {};
        QCOMPARE(::lstat(QFile::encodeName(settings_file()).constData(), &written), 0);
        // A regular file now stands where the link was.
        QVERIFY(S_ISREG(written.st_mode));
        QCOMPARE(int(written.st_mode & 07777), mode);
        if (there == u"link") {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The file the link named keeps its bytes.
            QCOMPARE(file.readAll(), precious);
        } else {
            // The missing target was never created through the link.
            QVERIFY(!QFileInfo::exists(victim));
        }
        const QSettings settings(settings_file(), QSettings::IniFormat);
        // The earlier key survives only in the private row; the link rows start from empty
        // settings.
        QCOMPARE(settings.value(QStringLiteral("other/kept")).toString(),
                 there == u"private file" ? QStringLiteral("yes") : QString());
        // The target's content was never read in as settings.
        QVERIFY(!settings.contains(QStringLiteral("secret/key")));
        // Only settings.ini remains in the folder, with no leftover temporary or hidden files.
        QCOMPARE(QDir(config_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("settings.ini")});
        MainWindow again;
        QCOMPARE(again.geometry(), placed);
    }

    // A place remembered on another screen, or at another scale factor, is brought wholly onto a
    // screen; one that the screen shows is kept as it was.
    void a_remembered_place_off_the_screen_is_moved_onto_it_data()
    {
        QTest::addColumn<QRect>("remembered");
        QTest::addColumn<bool>("kept");
        // The test platform's screen is 800 × 800.
        QTest::newRow("on the screen") << QRect(8, 40, 784, 600) << true;
        // Rows that are wholly off the screen, partly off it, or larger than it are all expected
        // to move.
        QTest::newRow("far to the right and below") << QRect(3000, 2000, 784, 600) << false;
        QTest::newRow("far to the left and above") << QRect(-2000, -1500, 784, 600) << false;
        QTest::newRow("partly off the screen") << QRect(300, 400, 784, 600) << false;
        QTest::newRow("larger than the screen") << QRect(40, 50, 1200, 1000) << false;
    }

    void a_remembered_place_off_the_screen_is_moved_onto_it()
    {
        QFETCH(QRect, remembered);
        QFETCH(bool, kept);
        TempStore store;
        QRect placed;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Lowers the minimum so that each row's size, such as 784 wide, is stored as given.
            window.setMinimumSize(100, 100); // as on a larger screen
            window.setGeometry(remembered);
            placed = window.geometry();
            window.close();
        }
        MainWindow again;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect restored = again.frameGeometry();
        const QString seen = QStringLiteral("%1,%2 %3×%4")
                                 .arg(restored.x())
                                 .arg(restored.y())
                                 .arg(restored.width())
                                 .arg(restored.height());
        // The restored frame always lies within the available area.
        QVERIFY2(available.contains(restored), qPrintable(seen));
        // When moved, it shrinks only as far as it must. For the 1200 × 1000 row on an 800 × 800
        // screen, the width must be at least min(1200, 720) = 720.
        if (kept)
            QCOMPARE(again.geometry(), placed);
        else
            QVERIFY2(again.width() >= std::min(placed.width(), available.width() * 9 / 10)
                         && again.height() >= std::min(placed.height(), available.height() * 9 / 10),
                     qPrintable(seen)); // smaller only as far as it must be
        // Once shown, the frame still overlaps the screen.
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY2(available.intersects(again.frameGeometry()), qPrintable(seen));
    }

    // The search text survives opening a project and coming back, and changes to the file made
    // meanwhile show on return.
    void navigation_between_pages()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        // Set before opening a project; it must be unchanged on return.
        window.list_page->search_edit->setText(QStringLiteral("留"));
        emit window.list_page->project_selected(QStringLiteral("bbbb0002"));
        QCOMPARE(window.stack->currentIndex(), 1);
        QCOMPARE(window.detail_page->project_name_label->text(), QStringLiteral("留下"));

        // A change made elsewhere shows after going back, under the same search text.
        QList<Project> projects = saved_projects();
        // The only task of bbbb0002 is ticked by writing the file directly, not through the
        // window.
        projects[1].tasks[0].completed = true;
        QVERIFY(save_projects(projects).ok);
        emit window.detail_page->back_requested();
        QCOMPARE(window.stack->currentIndex(), 0);
        QCOMPARE(window.list_page->search_edit->text(), QStringLiteral("留"));
        QCOMPARE(card_names(*window.list_page), QStringList{"留下"});
        auto *bar = window.list_page->findChild<ProjectCard *>()->findChild<QProgressBar *>();
        // One task, done: the card's bar reads 100.
        QCOMPARE(bar->value(), 100);

        // Opening another project shows its content at once.
        emit window.list_page->project_selected(QStringLiteral("aaaa0001"));
        // The detail page shows the newly chosen project at once.
        QCOMPARE(window.detail_page->project_name_label->text(), QStringLiteral("重复甲"));
    }

    void unreadable_file_is_told_at_start_data()
    {
        // told is the expected start of the message; an empty value means no message must be
        // shown.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("told");
        QTest::newRow("damaged") << QStringLiteral("damaged") << QStringLiteral("提示|数据文件无法读取：");
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("提示|数据文件不是普通文件");
        QTest::newRow("sound") << QStringLiteral("sound") << QString();
        QTest::newRow("missing") << QStringLiteral("missing") << QString();
        QTest::newRow("damaged archive") << QStringLiteral("damaged archive")
                                         << QStringLiteral("提示|归档文件无法读取：");
    }

    void unreadable_file_is_told_at_start()
    {
        QFETCH(QString, file);
        QFETCH(QString, told);
        TempStore store;
        // A JSON array cut off before its closing brace and bracket.
        const QByteArray damaged = "[{\"id\": \"aaaa0001\", \"name\": \"露营\"";
        // Sets up the data file for each row: damaged, sound, a FIFO with mode 0600 in its place,
        // or, for the missing row, nothing at all.
        if (file == u"damaged")
            store.write(damaged);
        else if (file == u"sound")
            store.write(two_sharing_an_id());
        else if (file == u"fifo")
            QVERIFY(QDir().mkpath(store.data_dir())
                    && ::mkfifo(QFile::encodeName(store.file()).constData(), 0600) == 0);
        // archive.json, beside the data file.
        const QString archive = store.data_dir() + QStringLiteral("/archive.json");
        if (file == u"damaged archive") {
            store.write(two_sharing_an_id());
            QFile spoilt(archive);
            QVERIFY(spoilt.open(QIODevice::WriteOnly));
            spoilt.write(damaged);
        }
        MainWindow window;
        window.show();

        QString shown;
        // Captures the next modal box. The timer is deleted after the call, so in rows with no
        // message it cannot answer a later one.
        QPointer<QTimer> answer = answer_next_modal([&](QWidget *box) {
            shown = message_text(box);
            box->close();
        });
        // Called explicitly once the window exists; any message is captured by the answer above.
        report_unreadable_file_at_start(&window);
        delete answer;

        if (told.isEmpty()) {
            QCOMPARE(shown, QString());
            return;
        }
        // The message names the file that could not be read: the archive in that row, the data
        // file otherwise.
        QVERIFY2(shown.startsWith(told) && shown.contains(file == u"damaged archive" ? archive : store.file()),
                 qPrintable(shown));
        if (file == u"damaged") {
            // The message names where the damaged file goes, with a placeholder for the date and
            // time.
            QVERIFY2(shown.contains(QStringLiteral("projects.json.damaged-<日期>-<时间>")), qPrintable(shown));
            QCOMPARE(store.read(), damaged); // told, and left as it was
        }
    }

    // Last: it changes the process's locale and translations.
    void toolkit_texts_are_chinese()
    {
        // Checked through the standard Ok and Cancel buttons and the default locale's name for
        // month 12.
        use_chinese_toolkit_texts(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(QLocale().monthName(12), QStringLiteral("十二月"));
    }
};

// QTEST_MAIN creates the QApplication that the tests obtain through QCoreApplication::instance(),
// then runs the slots.
QTEST_MAIN(TestApp)
#include "test_app.moc"
