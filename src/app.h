// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "document/initial_read.h"
#include "reminders/reminder_settings.h"

#include <QDateTime>
#include <QMainWindow>

#include <functional>

class ArchivePage;
class DesktopNotifications;
class QDBusConnection;
class QTimer;
class ReminderSchedule;
class TrayIcon;
class NoticeBar;
class OverviewPage;
class ProjectDetailWidget;
class ProjectDocument;
class QApplication;
class ProjectListWidget;
class QSessionManager;
class QStackedWidget;
class UnsavedBar;
struct DataFolderRequest;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `first_read`: the program's start shows the first matters of a large file while it reads on.
    explicit MainWindow(QWidget *parent = nullptr, FirstRead first_read = FirstRead::whole);

    ProjectDocument *document = nullptr;
    QStackedWidget *stack = nullptr;
    ProjectListWidget *list_page = nullptr;
    ProjectDetailWidget *detail_page = nullptr;
    ArchivePage *archive_page = nullptr;
    OverviewPage *overview_page = nullptr;
    NoticeBar *notice_bar = nullptr;
    UnsavedBar *unsaved_bar = nullptr;
    TrayIcon *tray = nullptr;
    DesktopNotifications *notifications = nullptr; // once reminders started
    ReminderSchedule *reminders = nullptr;

    // Reminders of due tasks through the notification service on `bus` (the session bus; a test's
    // own). `clock`: the local time, empty for the real one.
    void start_reminders(const QDBusConnection &bus, std::function<QDateTime()> clock = {});
    // The window forward on what a reminder told: the matter it named, else the tasks due.
    void open_from_reminder(const QString &project_id);
    // "设置…": reminders, the tray, starting at login, the data folder.
    void open_settings();
    // Another data folder, opened or with the data moved there: after the unsaved-change guard, the
    // choice is remembered on this machine and the window closes for the program to start again
    // on it (next_data_dir). Told and left as it was when anything fails.
    void change_data_folder(const DataFolderRequest &request);
    // Where the program is to start again once it ended; empty for no new start.
    const QString &next_data_dir() const { return _next_data_dir; }
    // --data or TARNWICK_DATA_DIR when one chose this start's folder: shown beside the choice.
    QString data_fixed_by;
    // Ctrl+Q and the tray's "退出": the window closes for good, after the unsaved-change guard.
    void quit_program();
    // The window shown, minimised or not, raised and active.
    void bring_forward();

    // When the session ends and cannot wait for the user: the list, unsaved, goes to a new file in
    // this machine's state folder, named to the user at the next start. Whether it was written.
    bool save_to_refuge();

signals:
    // The window closed for good (not into the tray): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void _restore_geometry();
    // Until the saves under way have ended; after a moment the notice says why the window stays.
    void _wait_for_saves();
    // Whether the window may close: nothing unsaved, or saved now, or the user chose so.
    bool _may_close();
    bool _save_copy_as();
    void _on_session_ending(QSessionManager &manager);
    void _on_project_selected(const QString &project_id);
    void _on_back();
    void _open_overview();
    void _leave_overview();
    void _keep_focus_in(QWidget *page);
    void _on_project_deleted(const QString &project_id, int place);
    void _on_step_applied(const QString &project_id, const QString &text, bool undone);

    QWidget *_overview_from = nullptr; // the page the deadlines were opened from
    // The tray and the settings, read; the reminders wait for start_reminders.
    void _set_up_reminders();
    // Where "查看" in a reminder and "即将到期" in the tray lead when no single matter is named.
    void _show_due_overview();
    void _keep_geometry();
    void _count_overdue();
    QDate _today() const;

    ReminderSettings _reminder_settings;
    std::function<QDateTime()> _clock;
    QTimer *_overdue_count = nullptr; // gathers a burst of changes into one count
    bool _quitting = false;
    bool _waiting_for_saves = false;
    QString _next_data_dir;
};

// The window's own settings (size, place, maximised): this machine's, never in the data folder.
QString settings_file();

// Tells the user, in one "提示" box, when the first load found a projects file that it could not
// read: the list is empty, the file is kept as it is, and what the first change will do with it.
// Shows nothing when the file loaded or was not there. Called once the window is shown.
void report_unreadable_file_at_start(QWidget *parent);

// Names, in one "提示" box, the files that lists went to when a session ended with changes unsaved.
void report_refuges_at_start(QWidget *parent);

// Starts this program again, detached, on the data folder remembered in the settings (neither
// --data nor TARNWICK_DATA_DIR passed on); whether it started.
bool start_again();

// Applies resources/style.qss from the resource folder when it exists; returns whether it did.
bool apply_style_sheet(QApplication &app, const QString &resource_dir);

// Chooses Qt's own event loop over the GLib one unless the user chose with QT_NO_GLIB. Call it
// before the QApplication exists.
void use_lean_event_loop();

// Qt's own texts (OK/Cancel, edit menus, month names) in Simplified Chinese, like the rest of
// the program, whatever the system's language.
void use_chinese_toolkit_texts(QApplication &app);
