// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/project.h"

#include <QUuid>

#include <chrono>
#include <cstdio>
#include <ctime>

QString gen_id()
{
    // The first 8 of the UUID's 32 hex digits, with no braces or hyphens.
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

QString local_timestamp()
{
    // QDateTime stops at milliseconds; the stored form carries microseconds.
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Whole seconds feed the local calendar fields and the microseconds left over feed the
    // fraction: 12.000345 s since the epoch gives secs 12 and micros 345, written as .000345.
    const auto since_epoch = duration_cast<microseconds>(now.time_since_epoch());
    const std::time_t secs = static_cast<std::time_t>(duration_cast<seconds>(since_epoch).count());
    const long micros = static_cast<long>(since_epoch.count() - static_cast<long long>(secs) * 1000000);
    std::tm local{};
    // The wall clock of the local zone; no zone designator is written after it.
    localtime_r(&secs, &local);
    char text[40];
    int len = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                            local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // A time on a whole second is written without a fraction.
    if (micros != 0)
        len += std::snprintf(text + len, sizeof text - static_cast<size_t>(len), ".%06ld", micros);
    return QString::fromLatin1(text, len);
}

std::pair<int, int> Project::task_progress() const
{
    int done = 0;
    for (const Task &task : tasks)
        done += task.completed ? 1 : 0;
    return {done, static_cast<int>(tasks.size())};
}

double Project::progress_percent() const
{
    const auto [done, total] = task_progress();
    // No tasks counts as 0 percent rather than dividing by zero.
    if (total == 0)
        return 0.0;
    // Quotient first, then × 100: 29 of 50 gives 57.99…, which callers truncate to 57.
    return static_cast<double>(done) / static_cast<double>(total) * 100.0;
}

ProgressFigure progress_figure(const Project &project)
{
    const auto [done, total] = project.task_progress();
    // The int cast truncates, so 2 of 3 (66.67) shows 66.
    const int percent = static_cast<int>(project.progress_percent());
    return {percent,
            QStringLiteral("任务进度: %1/%2  (%3%)")
                .arg(QString::number(done), QString::number(total), QString::number(percent)),
            done, total};
}

std::optional<Kind> kind_from_key(QStringView key)
{
    // An exact, case-sensitive match against each row's key; a key no row has gives nothing.
    for (const ItemKind &row : ITEM_KINDS)
        if (key == QLatin1StringView(row.key))
            return row.kind;
    return std::nullopt;
}

QString kind_key(Kind kind)
{
    return QString::fromLatin1(kind_row(kind).key);
}

QStringList *task_id_list(Task &task, Kind kind)
{
    const ItemKind &row = kind_row(kind);
    // A kind whose row carries no member pointer has no list on the task and gives null.
    return row.id_list ? &(task.*(row.id_list)) : nullptr;
}

const QStringList *task_id_list(const Task &task, Kind kind)
{
    // Shares the lookup of the non-const form; the list comes back only as const.
    return task_id_list(const_cast<Task &>(task), kind);
}
