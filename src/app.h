// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMainWindow>

class ArchivePage;
class NoticeBar;
class ProjectDetailWidget;
class ProjectDocument;
class QApplication;
class ProjectListWidget;
class QSessionManager;
class QStackedWidget;
class UnsavedBar;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    ProjectDocument *document = nullptr;
    QStackedWidget *stack = nullptr;
    ProjectListWidget *list_page = nullptr;
    ProjectDetailWidget *detail_page = nullptr;
    ArchivePage *archive_page = nullptr;
    NoticeBar *notice_bar = nullptr;
    UnsavedBar *unsaved_bar = nullptr;

    // When the session ends and cannot wait for the user: the list, unsaved, goes to a new file in
    // this machine's state folder, named to the user at the next start. Whether it was written.
    bool save_to_refuge();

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
    void _keep_focus_in(QWidget *page);
    void _on_project_deleted(const QString &project_id, int place);
    void _on_step_applied(const QString &project_id, const QString &text, bool undone);

    bool _waiting_for_saves = false;
};

// The window's own settings (size, place, maximised): this machine's, never in the data folder.
QString settings_file();

// Tells the user, in one "提示" box, when the first load found a projects file that it could not
// read: the list is empty, the file is kept as it is, and what the first change will do with it.
// Shows nothing when the file loaded or was not there. Called once the window is shown.
void report_unreadable_file_at_start(QWidget *parent);

// Names, in one "提示" box, the files that lists went to when a session ended with changes unsaved.
void report_refuges_at_start(QWidget *parent);

// Applies resources/style.qss from the resource folder when it exists; returns whether it did.
bool apply_style_sheet(QApplication &app, const QString &resource_dir);

// Chooses Qt's own event loop over the GLib one unless the user chose with QT_NO_GLIB. Call it
// before the QApplication exists.
void use_lean_event_loop();

// Qt's own texts (OK/Cancel, edit menus, month names) in Simplified Chinese, like the rest of
// the program, whatever the system's language.
void use_chinese_toolkit_texts(QApplication &app);
