// SPDX-License-Identifier: GPL-3.0-or-later

#include "reminders/due_tasks.h"

#include "models/dates.h"

#include <algorithm>

QList<DueTask> due_tasks(const QList<Project> &projects, QDate today)
{
    QList<DueTask> due;
    for (const Project &project : projects) {
        for (const Task &task : project.tasks) {
            if (task.completed)
                continue;
            // A deadline that parse_iso_date rejects gives no value, and that task is never due.
            const std::optional<QDate> deadline = parse_iso_date(task.deadline);
            if (deadline && *deadline <= today)
                due.append({project.id, project.name, task.id, task.name, *deadline});
        }
    }
    // Every entry has a deadline on or before today, so the order is by date, oldest first, and
    // stable_sort keeps equal dates in project-then-task order. For example, with today 05-05,
    // deadlines 05-03, 05-05 and 05-01 come out as 05-01, 05-03, 05-05.
    std::stable_sort(due.begin(), due.end(), [today](const DueTask &a, const DueTask &b) {
        // Today's tasks all rank alike; the overdue ones by how long.
        return std::min(a.deadline, today) < std::min(b.deadline, today);
    });
    return due;
}

int count_overdue(const QList<Project> &projects, QDate today)
{
    int count = 0;
    for (const Project &project : projects)
        for (const Task &task : project.tasks)
            count += deadline_passed(task.deadline, task.completed, today) ? 1 : 0;
    return count;
}

ReminderText reminder_text(const QList<DueTask> &due, QDate today)
{
    const auto overdue
        = std::count_if(due.cbegin(), due.cend(), [today](const DueTask &t) { return t.deadline < today; });
    const qsizetype due_today = due.size() - overdue;
    QStringList parts;
    if (due_today > 0)
        parts << QStringLiteral("今天到期 %1 项").arg(due_today);
    if (overdue > 0)
        parts << QStringLiteral("已过期 %1 项").arg(overdue);

    QStringList lines;
    // Only the first REMINDER_BODY_TASKS (3) entries get a line. With 5 due there are three lines,
    // then "还有 2 项".
    for (const DueTask &task : due.mid(0, REMINDER_BODY_TASKS)) {
        if (task.deadline < today)
            lines << QStringLiteral("%1（%2，截止 %3）")
                         .arg(task.task_name, task.project_name, task.deadline.toString(QStringLiteral("MM-dd")));
        else
            lines << QStringLiteral("%1（%2）").arg(task.task_name, task.project_name);
    }
    if (due.size() > REMINDER_BODY_TASKS)
        lines << QStringLiteral("还有 %1 项").arg(due.size() - REMINDER_BODY_TASKS);
    // Summary parts are joined with a full-width comma. An empty `due` gives an empty summary and
    // body.
    return {parts.join(QStringLiteral("，")), lines.join(QLatin1Char('\n'))};
}
