// SPDX-License-Identifier: GPL-3.0-or-later

#include "reminders/reminder_schedule.h"

#include "reminders/desktop_notifications.h"
#include "reminders/due_tasks.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 LOOK_AT_LEAST_EVERY_MS = 60 * 1000;

} // namespace

ReminderSchedule::ReminderSchedule(Projects projects, DesktopNotifications *notifications, AnnouncedTasks announced,
                                   Clock clock, QObject *parent)
    : QObject(parent)
    , _projects(std::move(projects))
    , _notifications(notifications)
    , _announced(std::move(announced))
    , _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , _timer(new QTimer(this))
{
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &ReminderSchedule::tick);
    connect(_notifications, &DesktopNotifications::presence_known, this, [this](bool present) {
        if (present && _pending)
            _remind();
    });
}

void ReminderSchedule::start(const ReminderSettings &settings)
{
    _settings = settings;
    _seen_date = _clock().date();
    _schedule_from(_clock());
    // The start-up reminder goes out once the service is known to be there; whether it is, the
    // settings tell even while reminders are off.
    _pending = _settings.enabled;
    _notifications->check();
    _arm_timer();
}

void ReminderSchedule::apply(const ReminderSettings &settings)
{
    _settings = settings;
    if (!_settings.enabled)
        _pending = false;
    _schedule_from(_clock());
    _arm_timer();
}

void ReminderSchedule::tick()
{
    const QDateTime now = _clock();
    if (now.date() != _seen_date) {
        _seen_date = now.date();
        emit date_changed(_seen_date);
    }
    if (_next.isValid() && now >= _next) {
        _schedule_from(now);
        _pending = true;
        _notifications->check();
    }
    _arm_timer();
}

void ReminderSchedule::_schedule_from(const QDateTime &now)
{
    if (!_settings.enabled) {
        _next = QDateTime();
        return;
    }
    // The first of the day's times strictly after now: a reminder at 09:00 sets the next one to tomorrow.
    QDateTime next(now.date(), _settings.time);
    if (next <= now)
        next = QDateTime(now.date().addDays(1), _settings.time);
    _next = next;
}

void ReminderSchedule::_arm_timer()
{
    qint64 wait = LOOK_AT_LEAST_EVERY_MS;
    if (_next.isValid())
        wait = std::clamp(_clock().msecsTo(_next), qint64(0), wait);
    _timer->start(int(wait));
}

void ReminderSchedule::_remind()
{
    if (_sending)
        return; // the one on its way will count these
    _pending = false;
    const QDate today = _clock().date();
    const QSet<QString> told = _announced.on(today);
    QList<DueTask> due = due_tasks(_projects(), today);
    due.erase(
        std::remove_if(due.begin(), due.end(), [&told](const DueTask &task) { return told.contains(task.key()); }),
        due.end());
    if (due.isEmpty())
        return;
    const ReminderText text = reminder_text(due, today);
    QSet<QString> keys;
    for (const DueTask &task : due)
        keys.insert(task.key());
    const QString target = due.size() == 1 ? due.constFirst().project_id : QString();
    _sending = true;
    _notifications->notify(text.summary, text.body, target, [this, today, keys](bool shown) {
        _sending = false;
        // Only what the service took counts as told; anything else is told next time.
        if (shown)
            (void)_announced.add(today, keys);
        if (_pending)
            _remind(); // a reminder fell due while this one was on its way
    });
}
