// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "reminders/reminder_settings.h"
#include "widgets/data_folder_dialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTimeEdit;

// "设置": reminders on or off and their time, the tray, starting at login, and the data folder. Where
// the desktop cannot show notifications or has no tray, it says so beside the choice that would do
// nothing.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    struct Choice {
        ReminderSettings reminders;
        bool start_at_login = false;
        // Asked with "数据文件夹…", which closes the settings as accepted; done by the window.
        DataFolderRequest data_folder;
    };
    struct Means {
        bool notifications = true; // the desktop shows them
        bool tray = true;          // it has a system tray
        QString data_dir;          // the data folder in use
        QString data_fixed_by;     // --data or TARNWICK_DATA_DIR when one chose it, else empty
    };

    SettingsDialog(const Choice &current, const Means &means, QWidget *parent = nullptr);
    Choice choice() const;

private:
    QCheckBox *_remind_cb;
    QTimeEdit *_time_edit;
    QCheckBox *_tray_cb;
    QCheckBox *_login_cb;
    DataFolderRequest _data_folder;
};
