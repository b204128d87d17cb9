// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "bus_test_support.h"
#include "document/project_document.h"
#include "pages/archive_page.h"
#include "pages/overview_page.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "reminders/autostart.h"
#include "reminders/reminder_schedule.h"
#include "tray_icon.h"
#include "ui_test_support.h"
#include "widgets/settings_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimeEdit>

namespace {

QString first_task_id(const ProjectDocument &document, const QString &project_id)
{
    return document.find_project(project_id)->tasks.constFirst().id;
}

// Opens "设置" with Ctrl+, on the list page and runs `answer` on it.
void with_settings(MainWindow &window, const std::function<void(SettingsDialog *)> &answer)
{
    // The page's keys work in the active window. Shown again after hide(), the offscreen platform's
    // window keeps the focus it had, and the application is not told that it is active once more.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    bool answered = false;
    answer_next_modal([&](QWidget *shown) {
        auto *dialog = qobject_cast<SettingsDialog *>(shown);
        QVERIFY(dialog);
        answered = true;
        answer(dialog);
    });
    window.list_page->search_edit->setFocus();
    QTest::keyClick(window.list_page->search_edit, Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(answered);
}

} // namespace

class TestReminderWindow : public QObject
{
    Q_OBJECT

private slots:
    // The tray's menu, each action as it works, and the tooltip following the overdue tasks.
    void the_tray_menu()
    {
        TempStore store;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString moving = window.document->add_project(QStringLiteral("搬家"));
        window.document->add_task(moving, QStringLiteral("打包"), QStringLiteral("2000-01-01"));
        window.document->add_task(moving, QStringLiteral("订车"), QStringLiteral("2000-01-02"));
        window.document->add_task(moving, QStringLiteral("明年"), QStringLiteral("2999-01-01"));

        QStringList texts;
        for (const QAction *action : window.tray->menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        QCOMPARE(texts, (QStringList{"显示 Tarnwick", "即将到期", "退出"}));
        QTRY_COMPARE(window.tray->tooltip(), QStringLiteral("Tarnwick：已过期 2 项"));
        window.document->set_task_completed(moving, first_task_id(*window.document, moving), true);
        QTRY_COMPARE(window.tray->tooltip(), QStringLiteral("Tarnwick：已过期 1 项"));

        window.hide();
        window.tray->show_action->trigger();
        QVERIFY(window.isVisible());

        // From a matter's page, and from the archive, "即将到期" leads to the tasks due.
        emit window.list_page->project_selected(moving);
        QCOMPARE(window.stack->currentWidget(), window.detail_page);
        window.tray->due_action->trigger();
        QCOMPARE(window.stack->currentWidget(), window.overview_page);
        window.stack->setCurrentWidget(window.archive_page);
        window.tray->due_action->trigger();
        QCOMPARE(window.stack->currentWidget(), window.overview_page);
    }

    // "查看" in a reminder brings the window forward on its one matter, or on the deadlines for more.
    void the_reminder_opens_the_matter_or_the_deadlines()
    {
        PrivateBus bus;
        if (!bus.running())
            QSKIP("no dbus-daemon here (Debian's dbus package): no bus to send reminders on");
        FakeNotificationService service(bus.connect(QStringLiteral("service")));
        QVERIFY(service.start());
        TempStore store;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString moving = window.document->add_project(QStringLiteral("搬家"));
        window.document->add_task(moving, QStringLiteral("打包"), QStringLiteral("2026-12-14"));
        const QString trip = window.document->add_project(QStringLiteral("露营"));
        QDateTime now(QDate(2026, 12, 14), QTime(8, 0));
        window.start_reminders(bus.connect(QStringLiteral("program")), [&now] { return now; });
        QTRY_COMPARE(service.shown.size(), 1);
        QCOMPARE(service.shown[0].body, QStringLiteral("打包（搬家）"));

        window.hide();
        service.invoke(service.shown[0].id, QStringLiteral("view"));
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.stack->currentWidget(), window.detail_page);
        QCOMPARE(window.detail_page->current_project_id(), moving);

        window.document->add_task(trip, QStringLiteral("订营地"), QStringLiteral("2026-12-15"));
        now = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
        window.reminders->tick();
        QTRY_COMPARE(service.shown.size(), 2);
        QCOMPARE(service.shown[1].summary, QStringLiteral("今天到期 1 项，已过期 1 项"));
        window.hide();
        service.invoke(service.shown[1].id, QStringLiteral("default"));
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.stack->currentWidget(), window.overview_page);
        // The settings are the list's: back to the matter the deadlines were opened over, then to the list.
        emit window.overview_page->back_requested();
        QCOMPARE(window.stack->currentWidget(), window.detail_page);
        emit window.detail_page->back_requested();
        QCOMPARE(window.stack->currentWidget(), window.list_page);

        // Where the service answers, the settings say nothing against reminders.
        with_settings(window, [](SettingsDialog *dialog) {
            QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("remindUnavailable")));
            dialog->reject();
        });
    }

    // "退出" goes the way Ctrl+Q goes: an unsaved change asks first. With no tray to keep the program
    // in, closing the window ends it even when the user chose the tray.
    void quitting_passes_the_unsaved_guard()
    {
        TempStore store;
        QVERIFY(write_reminder_settings(settings_file(), {.keep_in_tray = true}));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&window, &MainWindow::closed);
        const QString moving = window.document->add_project(QStringLiteral("搬家"));
        ::chmod(QFile::encodeName(store.data_dir()).constData(), 0555);
        {
            AsUnprivileged guard(store.base());
            QPointer<QTimer> told = answer_next_modal([](QWidget *box) { box->close(); });
            window.document->rename_project(moving, QStringLiteral("搬新家"));
            QTRY_VERIFY(!told);
            QString asked;
            answer_next_modal([&asked](QWidget *shown) {
                auto *box = qobject_cast<QMessageBox *>(shown);
                QVERIFY(box);
                asked = message_text(box);
                box->escapeButton()->click();
            });
            window.tray->quit_action->trigger();
            QVERIFY2(asked.contains(QStringLiteral("有修改尚未保存：")), qPrintable(asked));
            QVERIFY(window.isVisible());
            QCOMPARE(closed.size(), 0);
            AsRoot root;
            ::chmod(QFile::encodeName(store.data_dir()).constData(), 0755);
        }
        window.close();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(store.read().contains("搬新家"));
    }

    // "设置…" (Ctrl+,): the choices kept on this machine, the autostart entry following the last one;
    // without a bus, the dialog says that reminders cannot be shown here.
    void the_settings_dialog()
    {
        TempStore store;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.start_reminders(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + store.base() + QStringLiteral("/no-bus"), QStringLiteral("nowhere")));
        with_settings(window, [](SettingsDialog *dialog) {
            auto *unavailable = dialog->findChild<QLabel *>(QStringLiteral("remindUnavailable"));
            QVERIFY(unavailable);
            QCOMPARE(unavailable->text(), QStringLiteral("此处无法显示提醒：没有可用的桌面通知服务。"));
            QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("remindCheck"))->isChecked());
            auto *time = dialog->findChild<QTimeEdit *>(QStringLiteral("remindTime"));
            QCOMPARE(time->time(), QTime(9, 0));
            time->setTime(QTime(18, 30));
            QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("loginCheck"))->isChecked());
            dialog->findChild<QCheckBox *>(QStringLiteral("loginCheck"))->setChecked(true);
            dialog->accept();
        });
        QCOMPARE(read_reminder_settings(settings_file()), (ReminderSettings{.time = QTime(18, 30)}));
        QCOMPARE(window.reminders->next_reminder().time(), QTime(18, 30));
        QCOMPARE(QString::fromUtf8(read_file(autostart_file())),
                 autostart_entry(QCoreApplication::applicationFilePath(), false));

        with_settings(window, [](SettingsDialog *dialog) {
            QCOMPARE(dialog->findChild<QTimeEdit *>(QStringLiteral("remindTime"))->time(), QTime(18, 30));
            auto *login = dialog->findChild<QCheckBox *>(QStringLiteral("loginCheck"));
            QVERIFY(login->isChecked());
            login->setChecked(false);
            dialog->findChild<QCheckBox *>(QStringLiteral("remindCheck"))->setChecked(false);
            dialog->accept();
        });
        QVERIFY(!QFileInfo::exists(autostart_file()));
        QVERIFY(!read_reminder_settings(settings_file()).enabled);
        QVERIFY(!window.reminders->next_reminder().isValid());
    }
};

QTEST_MAIN(TestReminderWindow)
#include "test_reminder_window.moc"
