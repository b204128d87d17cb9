// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QTime>

// This machine's choices about reminders and the tray, in the settings file beside the window's.
// Whether the program starts with the session is not kept here: the autostart entry itself says it.
struct ReminderSettings {
    bool enabled = true;       // a notification sums up the due tasks at start and once a day
    QTime time = QTime(9, 0);  // the day's reminder, local time
    bool keep_in_tray = false; // closing the window leaves the program in the tray

    bool operator==(const ReminderSettings &) const = default;
};

ReminderSettings read_reminder_settings(const QString &settings_path);
// False when the file could not be written.
bool write_reminder_settings(const QString &settings_path, const ReminderSettings &settings);

// The tasks announced on one day, for one data folder: no task is announced twice on a day. Kept in
// this machine's state folder (reminders.ini), never beside the data.
class AnnouncedTasks
{
public:
    // `state_path`: the file; `data_dir`: the folder whose tasks these are.
    AnnouncedTasks(const QString &state_path, const QString &data_dir);

    // Those of `day`; none once the day has changed.
    QSet<QString> on(QDate day) const;
    // Adds `keys` to those of `day` (forgetting another day's); false when it could not be kept.
    bool add(QDate day, const QSet<QString> &keys);

private:
    QString _path;
    QString _group;
};

// reminders.ini in this machine's state folder.
QString machine_reminder_state_file();
