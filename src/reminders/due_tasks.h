// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QDate>
#include <QList>
#include <QString>

// An open task whose deadline (by the one deadline rule) is today or past.
struct DueTask {
    QString project_id;
    QString project_name;
    QString task_id;
    QString task_name;
    QDate deadline;

    // How the day's memory of announced tasks knows it.
    QString key() const { return project_id + QLatin1Char('/') + task_id; }
};

// The open tasks due on `today` or before it: the overdue ones first, the longest overdue first,
// then today's; tasks of one day keep the order of the list.
QList<DueTask> due_tasks(const QList<Project> &projects, QDate today);

// The open tasks whose deadline has passed, as the tray's tooltip counts them.
int count_overdue(const QList<Project> &projects, QDate today);

// What one reminder says: "今天到期 3 项，已过期 1 项" over the first few tasks, each with its matter.
struct ReminderText {
    QString summary;
    QString body; // plain text, a line per task

    bool operator==(const ReminderText &) const = default;
};
inline constexpr int REMINDER_BODY_TASKS = 3;
ReminderText reminder_text(const QList<DueTask> &due, QDate today);
