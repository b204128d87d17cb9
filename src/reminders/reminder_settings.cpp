// SPDX-License-Identifier: GPL-3.0-or-later

#include "reminders/reminder_settings.h"

#include "store/machine_state.h"
#include "store/settings_file.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace {

const QString ENABLED = QStringLiteral("reminders/enabled");
const QString TIME = QStringLiteral("reminders/time");
const QString KEEP_IN_TRAY = QStringLiteral("tray/keep_on_close");
const QString TIME_FORM = QStringLiteral("HH:mm");

} // namespace

ReminderSettings read_reminder_settings(const QString &settings_path)
{
    const QSettings settings(settings_path, QSettings::IniFormat);
    ReminderSettings read;
    // The struct's own default is passed as the fallback, so a missing or unreadable key leaves it
    // unchanged.
    read.enabled = settings.value(ENABLED, read.enabled).toBool();
    // A missing key or a string not in the HH:mm form gives an invalid QTime, and the struct's
    // default time then stays.
    const QTime time = QTime::fromString(settings.value(TIME).toString(), TIME_FORM);
    if (time.isValid())
        read.time = time;
    read.keep_in_tray = settings.value(KEEP_IN_TRAY, read.keep_in_tray).toBool();
    return read;
}

bool write_reminder_settings(const QString &settings_path, const ReminderSettings &settings)
{
    return write_settings_file(settings_path, {{ENABLED, settings.enabled},
                                               {TIME, settings.time.toString(TIME_FORM)},
                                               {KEEP_IN_TRAY, settings.keep_in_tray}});
}

AnnouncedTasks::AnnouncedTasks(const QString &state_path, const QString &data_dir)
    : _path(state_path)
    // The folder's path percent-encoded: its slashes make no groups of their own.
    , _group(QStringLiteral("announced/") + QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(data_dir))))
{
}

QSet<QString> AnnouncedTasks::on(QDate day) const
{
    const QSettings state(_path, QSettings::IniFormat);
    // A missing or unparseable date never equals `day`, so an empty set comes back and another
    // day's keys are ignored.
    if (QDate::fromString(state.value(_group + QStringLiteral("/date")).toString(), Qt::ISODate) != day)
        return {};
    const QStringList keys = state.value(_group + QStringLiteral("/tasks")).toStringList();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

bool AnnouncedTasks::add(QDate day, const QSet<QString> &keys)
{
    // On a new day on() is empty, so this union holds only `keys`, and the write below drops the
    // old day's list.
    QStringList all = (on(day) | keys).values();
    // Sorted so the same set is always written in the same order.
    std::sort(all.begin(), all.end());
    // Date and list are written in one call, so the stored list stays paired with the day it
    // belongs to.
    return write_settings_file(_path, {{_group + QStringLiteral("/date"), day.toString(Qt::ISODate)},
                                       {_group + QStringLiteral("/tasks"), all}});
}

QString machine_reminder_state_file()
{
    return machine_state_dir(true) + QStringLiteral("/reminders.ini");
}
