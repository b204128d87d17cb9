// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The deadline rule: an ISO 8601 calendar date (YYYY-MM-DD, YYYYMMDD) or week date (YYYY-Www-D,
// YYYYWwwD, YYYY-Www, YYYYWww; without a weekday the Monday), nothing around it. Year-month
// alone, ordinal dates, dates with a time and impossible dates give nothing. Every place that
// reads a deadline (the task card, the sizes of cards not built, the edit dialog, the printout)
// reads it by this rule.
std::optional<QDate> parse_iso_date(const QString &text);

// Whether a deadline has passed for a task not done: false for a deadline that is no date.
bool deadline_passed(const QString &deadline, bool completed, QDate today);

// How soon a date falls due, seen from `today`: "this week" is the rest of today's ISO week (Monday
// first) after tomorrow, so on a Saturday or a Sunday nothing falls in it.
enum class DueGroup { overdue, today, tomorrow, this_week, later };
inline constexpr int DUE_GROUP_COUNT = 5;
DueGroup due_group(QDate date, QDate today);
// The first day of each group after the overdue one (today, tomorrow, the day after, the Monday of
// the next week), so that dates in order fall into the groups in order.
struct DueBounds {
    QDate today;
    QDate tomorrow;
    QDate after_tomorrow;
    QDate next_week; // never before after_tomorrow
};
DueBounds due_bounds(QDate today);

// A stored completion time as "MM-dd HH:mm": an ISO 8601 date-time ("T" or a space before the
// time, a date alone is midnight, any fraction, a zone that does not shift the shown time), or
// the first 16 characters of the text when it does not parse.
QString format_completed_at(const QString &text);
