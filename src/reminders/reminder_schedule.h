// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"
#include "reminders/reminder_settings.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class DesktopNotifications;
class QTimer;

// When the due tasks are told: once at start, then each day at the chosen time while the program
// runs, each task at most once a day. What is due is read afresh each time, so a deadline that
// became today at midnight is in the next reminder.
class ReminderSchedule : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    using Projects = std::function<const QList<Project> &()>;

    // `announced` remembers the day's told tasks; `clock` is the local time (settable for tests).
    ReminderSchedule(Projects projects, DesktopNotifications *notifications, AnnouncedTasks announced, Clock clock,
                     QObject *parent = nullptr);

    // The start-up reminder, then the daily ones (when reminders are on).
    void start(const ReminderSettings &settings);
    void apply(const ReminderSettings &settings);

    // Looks at the clock: tells the due tasks when the reminder's time has come. The timer calls it
    // at least once a minute, so a clock put forward or a machine woken from sleep is noticed.
    void tick();

    // When the next daily reminder falls; invalid while reminders are off.
    QDateTime next_reminder() const { return _next; }

signals:
    // The date changed since the last look (midnight passed): what is overdue changed with it.
    void date_changed(QDate today);

private:
    void _remind();
    void _schedule_from(const QDateTime &now);
    void _arm_timer();

    Projects _projects;
    DesktopNotifications *_notifications;
    AnnouncedTasks _announced;
    Clock _clock;
    ReminderSettings _settings;
    QTimer *_timer;
    QDateTime _next;
    QDate _seen_date;
    bool _pending = false; // a reminder waits for the service to appear
    bool _sending = false;
};
