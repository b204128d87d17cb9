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
#include "widgets/notice_bar.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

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
        QCOMPARE(load_projects().size(), 2);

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
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("backBtn"));

        // Back on the list: at the end, and the way into the empty archive is gone.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window.stack->currentWidget(), window.list_page);
        QCOMPARE(card_names(*window.list_page), (QStringList{"搬家", "年货", "露营"}));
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
};

QTEST_MAIN(TestArrange)
#include "test_arrange.moc"
