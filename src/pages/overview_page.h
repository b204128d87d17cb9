// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/dates.h"
#include "models/project.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <array>
#include <functional>
#include <tuple>
#include <vector>

class DueTaskRow;
class LazyEntryArea;
class ProjectDocument;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

// The page of deadlines: every open task with a deadline, across the matters, under "已过期", "今天",
// "明天", "本周内" and "以后" (groups without tasks are left out), each by its date, then in the order of
// the matters and their tasks. A deadline that is no date is counted in a last line. A tick here is the
// same step as on the matter's page. Only the rows in and near the view are built.
//
// The page also keeps, at all times, how many open tasks are overdue, for the list's way in.
class OverviewPage : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewPage(ProjectDocument *document, QWidget *parent = nullptr);
    ~OverviewPage() override;

    // Shown now: the tasks as they stand today; the keyboard starts on the first row, or on "← 返回".
    void enter();

    // Where the page reads the date and time from: the system's clock unless given another. The
    // groups follow the day it says, also when it turns while the page shows.
    void set_clock(std::function<QDateTime()> now);
    QDate today() const { return _bounds.today; }

    int overdue_count() const { return _overdue_total; }
    int unparsed_count() const { return _unparsed_total; }

signals:
    void back_requested();
    // Enter or a double-click on a row: the matter should open at that task.
    void task_opened(const QString &project_id, const QString &task_id);
    void overdue_count_changed(int count);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    struct Row {
        QDate date;
        int project; // its index in the document's list
        int task;    // its index in the matter's tasks

        bool operator<(const Row &other) const
        {
            return std::tie(date, project, task) < std::tie(other.date, other.project, other.task);
        }
    };
    // What an entry of the area stands for: a group's heading (row < 0) or a row.
    struct Entry {
        int group = -1;
        int row = -1;
    };
    struct Counts {
        int overdue = 0;
        int unparsed = 0;
    };
    enum class Due { none, dated, unparsed };

    Due _due(const Task &task, QDate *date);
    Counts _counts_of(const Project &project);
    void _count_all();
    void _count_matter(const QString &project_id);
    void _set_totals(int overdue, int unparsed);

    void _rebuild();
    void _release();
    void _find_starts();
    int _group_of(QDate date) const;
    int _group_of_row(int row) const;
    int _group_size(int group) const { return _starts[std::size_t(group) + 1] - _starts[std::size_t(group)]; }
    Entry _entry_at(int index) const;
    int _index_of_row(int row) const;
    int _index_of_heading(int group) const;
    QString _heading_text(int group) const;
    void _insert_row(const Row &row);
    void _remove_row(int row);
    void _follow_task(int project, int task);
    void _on_task_changed(const QString &project_id, int task);
    void _update_figures();

    QWidget *_build(int index, QWidget *parent);
    void _update_entry(QWidget *widget, int index);
    void _tick(DueTaskRow *row, bool checked);
    void _open(DueTaskRow *row);
    int _row_of(const QWidget *widget) const;
    void _focus_row(int row, Qt::FocusReason reason);
    void _update_tab_order();
    void _measure();

    void _check_day();
    void _schedule_day_check();

    ProjectDocument *_document;
    std::function<QDateTime()> _now;
    DueBounds _bounds;
    QTimer *_day_timer;
    QHash<QString, QDate> _parsed; // deadline text -> its date, or an invalid date when it is none

    std::vector<Counts> _counts; // per matter, in the document's order
    int _overdue_total = 0;
    int _unparsed_total = 0;

    bool _live = false;                             // shown, and following the document row by row
    std::vector<Row> _rows;                         // in order
    std::array<int, DUE_GROUP_COUNT + 1> _starts{}; // the first row of each group, then the end
    std::array<bool, DUE_GROUP_COUNT> _heading_shown{};
    Row _brought{QDate(), -1, -1}; // the task the step under way brought back among the rows

    QPushButton *_back;
    QLabel *_count_label;
    QLabel *_empty;
    QLabel *_unparsed;
    QScrollArea *_scroll;
    LazyEntryArea *_area;
    QLabel *_sample_heading = nullptr;
    DueTaskRow *_sample_row = nullptr;
    QSize _heading_size;
    QSize _row_size;
};
