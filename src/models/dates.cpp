// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/dates.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace {

// A group that took part in no match gives an empty view, which reads as 0; the minutes, seconds
// and zone fields lean on that when they are left out.
int digits(const QRegularExpressionMatch &match, QStringView group)
{
    return match.capturedView(group).toInt();
}

// Counts back from 4 January to the Monday of week 1, then forward by whole weeks and the weekday:
// in 2026, 4 January is a Sunday (7), so week 1 starts on 29 December 2025, and W10-2 lands 64
// days later on 3 March.
std::optional<QDate> week_date(int year, int week, int weekday)
{
    if (week < 1 || week > 53 || weekday < 1 || weekday > 7)
        return std::nullopt;
    // Week 1 is the week that holds 4 January.
    const QDate jan4(year, 1, 4);
    const QDate date = jan4.addDays(qint64(1 - jan4.dayOfWeek()) + qint64(week - 1) * 7 + (weekday - 1));
    int week_year = 0;
    // The date's own ISO week and week-year must read back as asked, and a date outside QDate's
    // range fails here too.
    if (!date.isValid() || date.weekNumber(&week_year) != week || week_year != year)
        return std::nullopt; // week 53 of a year that has 52
    return date;
}

struct LocalDateTime {
    QDate date;
    QTime time;
};

// The wall-clock date and time as written; a zone designator is checked but does not shift it.
std::optional<LocalDateTime> parse_iso_datetime(const QString &text)
{
    // Hours alone, hours and minutes, or all three, with the colon in every place or in none; a
    // fraction only after seconds; a zone of Z or an offset built the same way.
    static const QRegularExpression time_form(QStringLiteral(
        "^(?<h>[0-9]{2})(?:(?<sep>:?)(?<m>[0-9]{2})(?:\\k<sep>(?<s>[0-9]{2})(?:[.,][0-9]+)?)?)?"
        "(?:Z|[+-](?<zh>[0-9]{2})(?:(?<zsep>:?)(?<zm>[0-9]{2})(?:\\k<zsep>(?<zs>[0-9]{2})(?:[.,][0-9]+)?)?)?)?$"));
    static const QRegularExpression date_time_separator(QStringLiteral("[T ]"));

    // The first T or space splits the date from the time, so a text with neither is read as a date
    // alone.
    const qsizetype separator = text.indexOf(date_time_separator);
    const std::optional<QDate> date = parse_iso_date(separator < 0 ? text : text.left(separator));
    if (!date)
        return std::nullopt;
    if (separator < 0)
        return LocalDateTime{*date, QTime(0, 0)};

    const QRegularExpressionMatch match = time_form.match(text.mid(separator + 1));
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(digits(match, u"h"), digits(match, u"m"), digits(match, u"s"));
    // 24:00 and 23:60 give nothing; the offset is only checked to be a valid clock reading and
    // then dropped, and a Z or no zone checks as 00:00.
    if (!time.isValid() || !QTime::isValid(digits(match, u"zh"), digits(match, u"zm"), digits(match, u"zs")))
        return std::nullopt;
    return LocalDateTime{*date, time};
}

} // namespace

std::optional<QDate> parse_iso_date(const QString &text)
{
    // The separator of the first part must recur: 2026-0303 and 2026W10-2 mix the two forms.
    static const QRegularExpression calendar_form(
        QStringLiteral("^(?<y>[0-9]{4})(?<sep>-?)(?<m>[0-9]{2})\\k<sep>(?<d>[0-9]{2})$"));
    static const QRegularExpression week_form(
        QStringLiteral("^(?<y>[0-9]{4})(?<sep>-?)W(?<w>[0-9]{2})(?:\\k<sep>(?<d>[0-9]))?$"));

    if (const QRegularExpressionMatch match = calendar_form.match(text); match.hasMatch()) {
        const int year = digits(match, u"y");
        const QDate date(year, digits(match, u"m"), digits(match, u"d"));
        if (year < 1 || !date.isValid())
            return std::nullopt;
        return date;
    }
    if (const QRegularExpressionMatch match = week_form.match(text); match.hasMatch()) {
        const int year = digits(match, u"y");
        if (year < 1)
            return std::nullopt;
        const int weekday = match.hasCaptured(u"d") ? digits(match, u"d") : 1;
        return week_date(year, digits(match, u"w"), weekday);
    }
    return std::nullopt;
}

QString format_completed_at(const QString &text)
{
    const std::optional<LocalDateTime> stamp = parse_iso_datetime(text);
    // Text that is no ISO date-time is shown cut rather than dropped, and an empty text stays
    // empty.
    if (!stamp)
        return text.left(16);
    const QChar zero(u'0');
    return QStringLiteral("%1-%2 %3:%4")
        .arg(stamp->date.month(), 2, 10, zero)
        .arg(stamp->date.day(), 2, 10, zero)
        .arg(stamp->time.hour(), 2, 10, zero)
        .arg(stamp->time.minute(), 2, 10, zero);
}

bool deadline_passed(const QString &deadline, bool completed, QDate today)
{
    const std::optional<QDate> date = parse_iso_date(deadline);
    // Strictly before today: a deadline due today has not passed.
    return date && !completed && *date < today;
}

DueBounds due_bounds(QDate today)
{
    // Eight minus the ISO weekday reaches the next Monday: Wednesday (3) adds 5, Saturday adds 2
    // and meets after_tomorrow, Sunday adds 1 and would land on tomorrow, so the max lifts it to
    // after_tomorrow and this week stays empty.
    const QDate next_monday = today.addDays(8 - today.dayOfWeek());
    return {today, today.addDays(1), today.addDays(2), std::max(next_monday, today.addDays(2))};
}

DueGroup due_group(QDate date, QDate today)
{
    const DueBounds bounds = due_bounds(today);
    // The bounds rise, so the first one the date falls short of names its group.
    if (date < bounds.today)
        return DueGroup::overdue;
    if (date < bounds.tomorrow)
        return DueGroup::today;
    if (date < bounds.after_tomorrow)
        return DueGroup::tomorrow;
    if (date < bounds.next_week)
        return DueGroup::this_week;
    return DueGroup::later;
}
