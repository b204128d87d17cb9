// SPDX-License-Identifier: GPL-3.0-or-later

// The window's part in the reminders: the tray, the settings, and where a reminder leads.

#include "app.h"

#include "document/project_document.h"
#include "pages/overview_page.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "pages/save_feedback.h"
#include "reminders/autostart.h"
#include "reminders/desktop_notifications.h"
#include "reminders/due_tasks.h"
#include "reminders/reminder_schedule.h"
#include "store/json_store.h"
#include "tray_icon.h"
#include "widgets/settings_dialog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTimer>

// The window's side of the reminders: the tray and settings are wired up, and document changes are
// gathered by a half-second single-shot timer into one overdue count on the tray. start_reminders
// then adds desktop notifications and a schedule that reads the document's projects live and
// recounts whenever the date turns. The tray and the notifications both lead through
// open_from_reminder, either to a named matter or to the deadlines overview. _set_up_reminders
// must run before start_reminders, because counting writes to the tray it creates.
void MainWindow::_set_up_reminders()
{
    _reminder_settings = read_reminder_settings(settings_file());
    connect(list_page, &ProjectListWidget::settings_requested, this, &MainWindow::open_settings);
    tray = new TrayIcon(this);
    connect(tray, &TrayIcon::show_requested, this, &MainWindow::bring_forward);
    connect(tray, &TrayIcon::due_requested, this, [this] { open_from_reminder(QString()); });
    connect(tray, &TrayIcon::quit_requested, this, &MainWindow::quit_program);
    _overdue_count = new QTimer(this);
    _overdue_count->setSingleShot(true);
    _overdue_count->setInterval(500);
    connect(_overdue_count, &QTimer::timeout, this, &MainWindow::_count_overdue);
    // The timer starts only when idle, so the first change of a burst fixes the moment. Five
    // changes within 500 ms give one count, 500 ms after the first. A steady stream of changes
    // still recounts every half second.
    const auto recount = [this] {
        if (!_overdue_count->isActive())
            _overdue_count->start();
    };
    connect(document, &ProjectDocument::projects_reset, this, recount);
    connect(document, &ProjectDocument::project_added, this, recount);
    connect(document, &ProjectDocument::project_removed, this, recount);
    connect(document, &ProjectDocument::project_changed, this, recount);
    // Counted at once so the tray shows a figure before any change arrives.
    _count_overdue();
}

void MainWindow::start_reminders(const QDBusConnection &bus, std::function<QDateTime()> clock)
{
    // Stored before the schedule is built, so _today and the schedule read the same clock. An
    // empty clock means the system date.
    _clock = std::move(clock);
    notifications = new DesktopNotifications(bus, this);
    connect(notifications, &DesktopNotifications::opened, this, &MainWindow::open_from_reminder);
    // The lambda reads document on each call, so the schedule sees later edits rather than the
    // projects as they are now.
    reminders = new ReminderSchedule([this]() -> const QList<Project> & { return document->projects(); }, notifications,
                                     AnnouncedTasks(machine_reminder_state_file(), QFileInfo(DATA_FILE()).path()),
                                     _clock, this);
    connect(reminders, &ReminderSchedule::date_changed, this, &MainWindow::_count_overdue);
    // Recounted because _today now follows the given clock rather than the system date.
    _count_overdue();
    reminders->start(_reminder_settings);
}

QDate MainWindow::_today() const
{
    return _clock ? _clock().date() : QDate::currentDate();
}

void MainWindow::_count_overdue()
{
    tray->set_overdue(count_overdue(document->projects(), _today()));
}

void MainWindow::bring_forward()
{
    // Minimised comes back as it was before (maximised stays maximised).
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::open_from_reminder(const QString &project_id)
{
    bring_forward();
    // An id that is empty or no longer in the document, for example a matter deleted since the
    // reminder, falls through to the due overview.
    if (!project_id.isEmpty() && document->index_of(project_id) >= 0) {
        list_page->note_opened(project_id);
        _on_project_selected(project_id);
        return;
    }
    _show_due_overview();
}

void MainWindow::_show_due_overview()
{
    if (stack->currentWidget() == overview_page)
        return;
    // The deadlines open from the list or a matter's page; from elsewhere (the archive), by the list.
    if (stack->currentWidget() != list_page && stack->currentWidget() != detail_page) {
        list_page->refresh();
        stack->setCurrentWidget(list_page);
    }
    _open_overview();
}

void MainWindow::open_settings()
{
    // Notifications count as available only once start_reminders has created them and the service
    // is not absent.
    const bool notifications_shown
        = notifications && notifications->presence() != DesktopNotifications::Presence::absent;
    SettingsDialog dialog({.reminders = _reminder_settings, .start_at_login = autostart_enabled()},
                          {.notifications = notifications_shown,
                           .tray = tray->shown(),
                           .data_dir = QFileInfo(DATA_FILE()).path(),
                           .data_fixed_by = data_fixed_by},
                          this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const SettingsDialog::Choice choice = dialog.choice();
    _reminder_settings = choice.reminders;
    // reminders is null until start_reminders; the choice still stays in _reminder_settings and is
    // applied when the schedule starts.
    if (reminders)
        reminders->apply(_reminder_settings);
    // Both writes are tried even when the first fails, and every failure is joined into one
    // warning.
    QStringList failures;
    if (!write_reminder_settings(settings_file(), _reminder_settings))
        failures << QStringLiteral("设置未能保存到 %1，下次启动时不再有效。").arg(settings_file());
    // Written again while it stays on: the tray choice decides its --hidden, and the program may have moved.
    const bool login_kept = choice.start_at_login ? write_autostart(QCoreApplication::applicationFilePath(),
                                                                    _reminder_settings.keep_in_tray)
                                                  : remove_autostart();
    if (!login_kept)
        failures << QStringLiteral("无法更改登录时启动：%1").arg(autostart_file());
    if (!failures.isEmpty())
        show_warning(this, failures.join(QLatin1Char('\n')));
    // Done last, because change_data_folder may close the window; by then the other settings are
    // already written.
    if (choice.data_folder.action != DataFolderRequest::Action::none)
        change_data_folder(choice.data_folder);
}
