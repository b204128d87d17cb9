// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/overview_page.h"

#include "document/project_document.h"
#include "widgets/due_task_row.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/page_frame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {

// One title per due group, in group order; a group's number indexes this array, _heading_shown and
// _starts alike.
constexpr std::array<const char16_t *, DUE_GROUP_COUNT> GROUP_TITLES{u"已过期", u"今天", u"明天", u"本周内", u"以后"};

// However far midnight is, the day is looked at again after this long: a machine that slept
// lets a timer run late.
constexpr qint64 LONGEST_WAIT_MS = 60 * 60 * 1000;

} // namespace

// The bounds start from the real date; set_clock can later swap the clock and check the day again.
OverviewPage::OverviewPage(ProjectDocument *document, QWidget *parent)
    : QWidget(parent)
    , _document(document)
    , _now([] { return QDateTime::currentDateTime(); })
    , _bounds(due_bounds(QDate::currentDate()))
    , _day_timer(new QTimer(this))
{
    const PageFrame frame = build_page_frame(
        this,
        {.page_name = QStringLiteral("overviewPage"),
         .title = QStringLiteral("即将到期"),
         .back_tip = QStringLiteral("返回 (Esc, Alt+←)"),
         .count_name = QStringLiteral("overviewCount"),
         .scroll_name = QStringLiteral("overviewScroll"),
         .empty_text = QStringLiteral("没有按日期到期的未完成任务。给任务定下截止日期，它就会按日期出现在这里。")});
    _back = frame.back;
    connect(_back, &QPushButton::clicked, this, &OverviewPage::back_requested);
    _count_label = frame.count;
    _scroll = frame.scroll;
    _empty = frame.empty;
    QWidget *content = frame.content;
    QVBoxLayout *column = frame.column;
    QVBoxLayout *outer = frame.outer;

    LazyEntryArea::Entries entries;
    // An entry is either a group heading (row < 0) or a task row; each kind takes the height of
    // its own sample, whatever its index.
    entries.size = [this](int index, int width) {
        return QSize(width, _entry_at(index).row < 0 ? _heading_size.height() : _row_size.height());
    };
    entries.min_width
        = [this](int index) { return _entry_at(index).row < 0 ? _heading_size.width() : _row_size.width(); };
    // A heading's key is "#" and its group number, a row's key the matter id, a slash and the task
    // id, so an entry is named by what it shows, not by its index.
    entries.key = [this](int index) {
        const Entry entry = _entry_at(index);
        if (entry.row < 0)
            return QStringLiteral("#%1").arg(entry.group);
        const Row &row = _rows[std::size_t(entry.row)];
        const Project &project = _document->projects()[row.project];
        return project.id + QLatin1Char('/') + project.tasks[row.task].id;
    };
    entries.build = [this](int index, QWidget *parent) { return _build(index, parent); };
    entries.update = [this](QWidget *widget, int index) { _update_entry(widget, index); };
    _area = new LazyEntryArea(LazyEntryArea::Arrangement::column, 0, 6, std::move(entries), _scroll, content);
    connect(_area, &LazyEntryArea::focus_left_empty, _back, [this] { _back->setFocus(Qt::OtherFocusReason); });
    // The tab order is rebuilt whenever the set of built widgets changes.
    connect(_area, &LazyEntryArea::built_changed, this, &OverviewPage::_update_tab_order);
    column->addWidget(_area);
    // Shown under the rows: how many open tasks have deadline text that can't be read as a date.
    _unparsed = new QLabel(content);
    _unparsed->setObjectName(QStringLiteral("unparsedDeadlines"));
    _unparsed->setTextFormat(Qt::PlainText);
    _unparsed->setToolTip(QStringLiteral("截止日期不是 YYYY-MM-DD 这样的日期，无法分组；可在任务的右键菜单中修改"));
    _unparsed->hide();
    column->addWidget(_unparsed);
    column->addStretch();
    _scroll->setWidget(content);
    outer->addWidget(_scroll, 1);

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &OverviewPage::back_requested);
    }

    // The figures follow every change; the rows only while the page shows (and are made afresh
    // when it is shown again).
    connect(_document, &ProjectDocument::project_changed, this, [this](const QString &project_id) {
        // The figures are recounted even while the page is hidden, because overdue_count_changed
        // comes from them; the rows are only touched while live.
        _count_matter(project_id);
        if (!_live)
            return;
        // A new name of the matter: the rows built show it (the others read it when built).
        const QList<Project> &projects = _document->projects();
        // Only built widgets are visited; _row_of gives -1 for headings, which are skipped.
        for (QWidget *widget : _area->built()) {
            const int at = _row_of(widget);
            if (at < 0)
                continue;
            const Project &project = projects[_rows[std::size_t(at)].project];
            if (project.id == project_id)
                static_cast<DueTaskRow *>(widget)->set_matter_name(project.name);
        }
    });
    // A matter that comes, goes or moves: its figures with it, and the rows are found again (their
    // matters' places changed).
    connect(_document, &ProjectDocument::projects_reset, this, [this] {
        // A reset can change any matter, so everything is counted again.
        _count_all();
        if (_live)
            _rebuild();
    });
    connect(_document, &ProjectDocument::project_added, this, [this](int index) {
        const QList<Project> &projects = _document->projects();
        // The counts are patched in place only when the held list is exactly one shorter than the
        // document's and the index fits; e.g. 3 held, 4 matters, index 3 appends one. Any other
        // case is counted afresh.
        if (index < 0 || std::size_t(index) > _counts.size() || qsizetype(_counts.size()) + 1 != projects.size()) {
            _count_all();
        } else {
            const Counts counts = _counts_of(projects[index]);
            _counts.insert(_counts.begin() + index, counts);
            _set_totals(_overdue_total + counts.overdue, _unparsed_total + counts.unparsed);
        }
        if (_live)
            _rebuild();
    });
    connect(_document, &ProjectDocument::project_removed, this, [this](int index) {
        // As with additions: the counts are patched only when the held list is exactly one longer
        // than the document's and the index is held; otherwise everything is counted again.
        if (index < 0 || std::size_t(index) >= _counts.size()
            || qsizetype(_counts.size()) - 1 != _document->projects().size()) {
            _count_all();
        } else {
            const Counts counts = _counts[std::size_t(index)];
            _counts.erase(_counts.begin() + index);
            _set_totals(_overdue_total - counts.overdue, _unparsed_total - counts.unparsed);
        }
        if (_live)
            _rebuild();
    });
    connect(_document, &ProjectDocument::project_moved, this, [this](int from, int to) {
        const auto at = [this](int index) { return _counts.begin() + index; };
        // The rotate moves one element from `from` to `to`: with from 1 and to 3, [a,b,c,d]
        // becomes [a,c,d,b]. A move leaves the totals as they are, so they are not set; indices
        // out of range leave the counts untouched.
        if (from >= 0 && to >= 0 && std::size_t(std::max(from, to)) < _counts.size()) {
            if (from < to)
                std::rotate(at(from), at(from + 1), at(to + 1));
            else
                std::rotate(at(to), at(from), at(from + 1));
        }
        if (_live)
            _rebuild();
    });
    // Inserting, removing or moving tasks shifts the task indices held in _rows, so the rows are
    // rebuilt; entries of other kinds carry no deadlines.
    const auto tasks_moved = [this](const QString &, Kind kind) {
        if (_live && kind == Kind::task)
            _rebuild();
    };
    connect(_document, &ProjectDocument::entry_inserted, this, tasks_moved);
    connect(_document, &ProjectDocument::entry_removed, this, tasks_moved);
    connect(_document, &ProjectDocument::entry_moved, this, tasks_moved);
    connect(_document, &ProjectDocument::entry_changed, this, [this](const QString &project_id, Kind kind, int index) {
        if (_live && kind == Kind::task)
            _on_task_changed(project_id, index);
    });
    // An undone or redone tick brings its row back: the keyboard goes on from it.
    connect(_document, &ProjectDocument::step_started, this, [this] { _brought = Row{QDate(), -1, -1}; });
    connect(_document, &ProjectDocument::step_applied, this, [this] {
        if (!_live || _brought.project < 0)
            return;
        // lower_bound followed by !(_brought < *found) tests for a row equal to _brought under
        // Row's ordering.
        const auto found = std::lower_bound(_rows.begin(), _rows.end(), _brought);
        if (found != _rows.end() && !(_brought < *found))
            _focus_row(int(found - _rows.begin()), Qt::OtherFocusReason);
    });

    // Single-shot: every check reschedules it, since the wait to the next midnight varies.
    _day_timer->setSingleShot(true);
    connect(_day_timer, &QTimer::timeout, this, &OverviewPage::_check_day);
    // The samples are measured before the area's first reset, because the size callbacks read
    // their sizes.
    _measure();
    // The area starts empty; rows are only built once enter() makes the page live.
    _area->reset(0);
    // The figures are kept from construction on, even though no rows exist until the page is
    // entered.
    _count_all();
    _schedule_day_check();
}

OverviewPage::~OverviewPage()
{
    // Hidden, the area builds nothing more while the page's members go.
    _live = false;
    _area->hide();
}

void OverviewPage::set_clock(std::function<QDateTime()> now)
{
    _now = std::move(now);
    // The new clock may be on another day, so the day is checked at once, which also restarts the
    // timer against it.
    _check_day();
}

void OverviewPage::enter()
{
    // From here on, changes to the document update the rows as they come.
    _live = true;
    const QDate today = _now().date();
    // The day may have turned while the page was hidden and the timer was late: the bounds and
    // figures are refreshed before the rows are built.
    if (today != _bounds.today) {
        _bounds = due_bounds(today);
        _count_all();
        _schedule_day_check();
    }
    _rebuild();
    if (!_rows.empty())
        _focus_row(0, Qt::OtherFocusReason);
    else
        _back->setFocus(Qt::OtherFocusReason);
}

void OverviewPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide caused by the program (another page shown) drops the rows; a spontaneous hide
    // from the window system, such as minimising, keeps them.
    if (!event->spontaneous())
        _release();
}

void OverviewPage::_release()
{
    // Not shown, the page keeps no rows: it follows only the figures, and is made afresh when shown.
    _live = false;
    _rows.clear();
    // The headings and starts are cleared before the reset, so _entry_at finds no entry while the
    // area has none.
    _heading_shown.fill(false);
    _find_starts();
    _area->reset(0);
}

// ---- the figures ---------------------------------------------------------------------------

OverviewPage::Due OverviewPage::_due(const Task &task, QDate *date)
{
    // Completed tasks and deadlines that are blank or only spaces neither show nor count.
    if (task.completed || task.deadline.trimmed().isEmpty())
        return Due::none;
    auto found = _parsed.constFind(task.deadline);
    if (found == _parsed.cend()) {
        // Many tasks share few deadlines: each text is read by the rule once.
        if (_parsed.size() > 100'000)
            _parsed.clear();
        // Unreadable text is stored as an invalid QDate, so failures are cached too and read as
        // unparsed.
        found = _parsed.insert(task.deadline, parse_iso_date(task.deadline).value_or(QDate()));
    }
    if (!found->isValid())
        return Due::unparsed;
    *date = *found;
    return Due::dated;
}

OverviewPage::Counts OverviewPage::_counts_of(const Project &project)
{
    Counts counts;
    for (const Task &task : project.tasks) {
        QDate date;
        switch (_due(task, &date)) {
        case Due::none: break;
        // A dated task counts as overdue only when its date is before today; a deadline of
        // yesterday counts, one of today does not.
        case Due::dated: counts.overdue += date < _bounds.today ? 1 : 0; break;
        case Due::unparsed: ++counts.unparsed; break;
        }
    }
    return counts;
}

void OverviewPage::_count_all()
{
    const QList<Project> &projects = _document->projects();
    // Resized to the number of matters, so that _counts[i] always belongs to projects[i].
    _counts.resize(std::size_t(projects.size()));
    int overdue = 0;
    int unparsed = 0;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        _counts[std::size_t(i)] = _counts_of(projects[i]);
        overdue += _counts[std::size_t(i)].overdue;
        unparsed += _counts[std::size_t(i)].unparsed;
    }
    _set_totals(overdue, unparsed);
}

void OverviewPage::_count_matter(const QString &project_id)
{
    const QList<Project> &projects = _document->projects();
    // A size that differs from the list means a change that was never signalled; only a full count
    // is right then.
    if (qsizetype(_counts.size()) != projects.size()) {
        _count_all(); // a change of the list that was not told
        return;
    }
    // Twins share an id: each of them is counted again.
    int overdue = _overdue_total;
    int unparsed = _unparsed_total;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (projects[i].id != project_id)
            continue;
        Counts &held = _counts[std::size_t(i)];
        const Counts now = _counts_of(projects[i]);
        // Each twin's totals change by the difference between its new and held counts.
        overdue += now.overdue - held.overdue;
        unparsed += now.unparsed - held.unparsed;
        held = now;
    }
    _set_totals(overdue, unparsed);
}

void OverviewPage::_set_totals(int overdue, int unparsed)
{
    // The unparsed total is always stored; the overdue signal is sent only when the total actually
    // changes.
    _unparsed_total = unparsed;
    if (_live)
        _update_figures();
    if (overdue == _overdue_total)
        return;
    _overdue_total = overdue;
    emit overdue_count_changed(overdue);
}

void OverviewPage::_update_figures()
{
    // The count is of task rows only, the headings not included.
    _count_label->setText(_rows.empty() ? QString() : QStringLiteral("（%1）").arg(_rows.size()));
    _empty->setVisible(_rows.empty());
    _area->setVisible(!_rows.empty());
    _unparsed->setText(QStringLiteral("%1 项截止日期无法识别").arg(_unparsed_total));
    _unparsed->setVisible(_unparsed_total > 0);
}

// ---- the rows --------------------------------------------------------------------------------

void OverviewPage::_rebuild()
{
    const QList<Project> &projects = _document->projects();
    _rows.clear();
    for (qsizetype p = 0; p < projects.size(); ++p) {
        const QList<Task> &tasks = projects[p].tasks;
        for (qsizetype t = 0; t < tasks.size(); ++t) {
            QDate date;
            if (_due(tasks[t], &date) == Due::dated)
                _rows.push_back(Row{date, int(p), int(t)});
        }
    }
    // _find_starts uses partition_point on dates, so the rows must be ordered by date first.
    std::sort(_rows.begin(), _rows.end());
    _find_starts();
    int count = int(_rows.size());
    // Each group with rows gets a heading: 2 overdue rows and 3 for today give 5 rows plus 2
    // headings, 7 entries.
    for (int group = 0; group < DUE_GROUP_COUNT; ++group) {
        _heading_shown[std::size_t(group)] = _group_size(group) > 0;
        count += _heading_shown[std::size_t(group)] ? 1 : 0;
    }
    _area->reset(count);
    _update_figures();
}

void OverviewPage::_find_starts()
{
    // The first date of every group after the overdue one: _starts[g] is the first row dated on or
    // after that date, and _starts[5] is the row count; group g holds the rows from _starts[g] up
    // to _starts[g + 1].
    const std::array<QDate, DUE_GROUP_COUNT - 1> firsts{_bounds.today, _bounds.tomorrow, _bounds.after_tomorrow,
                                                        _bounds.next_week};
    _starts[0] = 0;
    for (std::size_t group = 1; group < DUE_GROUP_COUNT; ++group)
        _starts[group] = int(std::partition_point(_rows.begin(), _rows.end(),
                                                  [&](const Row &row) { return row.date < firsts[group - 1]; })
                             - _rows.begin());
    _starts[DUE_GROUP_COUNT] = int(_rows.size());
}

int OverviewPage::_group_of(QDate date) const
{
    return int(due_group(date, _bounds.today));
}

int OverviewPage::_group_of_row(int row) const
{
    int group = 0;
    // A linear walk over the group boundaries, at most five steps.
    while (group + 1 < DUE_GROUP_COUNT && row >= _starts[std::size_t(group) + 1])
        ++group;
    return group;
}

OverviewPage::Entry OverviewPage::_entry_at(int index) const
{
    // Walks the shown groups in order, each heading followed by its rows: with 2 overdue rows and
    // 3 for today, index 0 is the overdue heading, 1 and 2 are rows 0 and 1, 3 is today's heading
    // and 4 to 6 are rows 2 to 4.
    int at = 0;
    for (int group = 0; group < DUE_GROUP_COUNT; ++group) {
        if (!_heading_shown[std::size_t(group)])
            continue;
        if (index == at)
            return {group, -1};
        ++at;
        const int size = _group_size(group);
        if (index < at + size)
            return {group, _starts[std::size_t(group)] + index - at};
        at += size;
    }
    return {};
}

int OverviewPage::_index_of_heading(int group) const
{
    int headings = 0;
    for (int g = 0; g < group; ++g)
        headings += _heading_shown[std::size_t(g)] ? 1 : 0;
    // Rows before the group plus the shown headings before it: in the example above, today's
    // heading is at 2 + 1 = 3.
    return _starts[std::size_t(group)] + headings;
}

int OverviewPage::_index_of_row(int row) const
{
    // The group's heading index, one step past it, then the row's place in the group: row 2 gives
    // 3 + 1 + 0 = 4.
    return _index_of_heading(_group_of_row(row)) + 1 + row - _starts[std::size_t(_group_of_row(row))];
}

QString OverviewPage::_heading_text(int group) const
{
    return QStringLiteral("%1（%2）").arg(QString::fromUtf16(GROUP_TITLES[std::size_t(group)])).arg(_group_size(group));
}

void OverviewPage::_insert_row(const Row &row)
{
    const int group = _group_of(row.date);
    // The heading goes in first, at its place under the current starts, so the row's index
    // computed next counts it.
    if (!_heading_shown[std::size_t(group)]) {
        _heading_shown[std::size_t(group)] = true;
        _area->insert(_index_of_heading(group));
    }
    const auto at = std::lower_bound(_rows.begin(), _rows.end(), row);
    const int index = int(at - _rows.begin());
    _rows.insert(at, row);
    _find_starts();
    // The starts are found again before the row's index is computed, since the insert moved the
    // later groups.
    _area->insert(_index_of_row(index));
    // The heading is updated because its text carries the group's row count.
    _area->changed(_index_of_heading(group));
}

void OverviewPage::_remove_row(int row)
{
    const int group = _group_of_row(row);
    // The entry index is taken before the erase, while the row is still counted in its group.
    const int index = _index_of_row(row);
    _rows.erase(_rows.begin() + row);
    _find_starts();
    _area->remove(index);
    // An emptied group loses its heading too; it sat just before the removed row, at index - 1.
    if (_group_size(group) == 0) {
        _heading_shown[std::size_t(group)] = false;
        _area->remove(index - 1);
    } else {
        _area->changed(_index_of_heading(group));
    }
}

void OverviewPage::_on_task_changed(const QString &project_id, int task)
{
    // The entry signals name the matter by its id: twins are each looked at.
    const QList<Project> &projects = _document->projects();
    for (qsizetype p = 0; p < projects.size(); ++p)
        if (projects[p].id == project_id)
            _follow_task(int(p), task);
}

void OverviewPage::_follow_task(int project, int task)
{
    const QList<Task> &tasks = _document->projects()[project].tasks;
    QDate date;
    // The index is checked against the task list; a task that is gone, completed or without a
    // readable date keeps no row.
    const bool dated = task >= 0 && task < tasks.size() && _due(tasks[task], &date) == Due::dated;
    int held = -1;
    for (std::size_t i = 0; i < _rows.size() && held < 0; ++i)
        if (_rows[i].project == project && _rows[i].task == task)
            held = int(i);
    // Same row and same date: the row stays where it is and only its text is refreshed.
    if (held >= 0 && dated && _rows[std::size_t(held)].date == date) {
        _area->changed(_index_of_row(held)); // its name
        return;
    }
    // The focus is looked at before the row is removed, since its widget goes with it.
    const QWidget *focused = QApplication::focusWidget();
    const QWidget *widget = held >= 0 ? _area->widget_at(_index_of_row(held)) : nullptr;
    const bool had_focus = widget && focused && (widget == focused || widget->isAncestorOf(focused));
    if (held >= 0)
        _remove_row(held);
    if (dated) {
        // Remembered so that an undone or redone step can bring the focus back to this row.
        _brought = Row{date, project, task};
        _insert_row(_brought);
    }
    _update_figures();
    if (had_focus) {
        // The keyboard stays with the task where it moved, or goes on with the row after it.
        const auto found = std::lower_bound(_rows.begin(), _rows.end(), Row{date, project, task});
        // When the task is still dated, the lower_bound of its own row is the row just inserted;
        // otherwise the row that followed the removed one now sits at its old index, held back to
        // the last row.
        if (dated && found != _rows.end())
            _focus_row(int(found - _rows.begin()), Qt::OtherFocusReason);
        else if (!_rows.empty())
            _focus_row(std::min(held, int(_rows.size()) - 1), Qt::OtherFocusReason);
        else
            _back->setFocus(Qt::OtherFocusReason);
    }
}

// ---- the widgets -----------------------------------------------------------------------------

void OverviewPage::_measure()
{
    // Every heading is as high as the others, and so is every row.
    _sample_heading = new QLabel(QStringLiteral("已过期（0）"), this);
    // The same object name as real headings, so the style sheet gives the sample the same look and
    // size.
    _sample_heading->setObjectName(QStringLiteral("overviewGroupTitle"));
    _sample_heading->hide();
    _sample_heading->ensurePolished();
    _heading_size = _sample_heading->sizeHint();
    _sample_row = new DueTaskRow(this);
    // The sample shows a deadline in the overdue look, so the measured size covers that look.
    _sample_row->show_task(QString(), QString(), QStringLiteral("2026-01-01"), true);
    _sample_row->hide();
    _sample_row->ensurePolished();
    // Width from the minimum size hint and height from the size hint, as with the headings' single
    // size.
    _row_size = QSize(_sample_row->minimumSizeHint().width(), _sample_row->sizeHint().height());
}

QWidget *OverviewPage::_build(int index, QWidget *parent)
{
    const Entry entry = _entry_at(index);
    if (entry.row < 0) {
        auto *heading = new QLabel(parent);
        heading->setObjectName(QStringLiteral("overviewGroupTitle"));
        heading->setTextFormat(Qt::PlainText);
        // Every heading carries its group number as the "group" property.
        heading->setProperty("group", entry.group);
        heading->setText(_heading_text(entry.group));
        return heading;
    }
    auto *row = new DueTaskRow(parent);
    connect(row, &DueTaskRow::tick_toggled, this, [this, row](bool checked) { _tick(row, checked); });
    connect(row, &DueTaskRow::open_requested, this, [this, row] { _open(row); });
    // Arrow steps move among task rows only, skipping the headings, and stop at the first and last
    // row.
    connect(row, &DueTaskRow::step_requested, this, [this, row](int step) {
        const int at = _row_of(row) + step;
        if (at >= 0 && at < int(_rows.size()))
            _focus_row(at, step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    });
    connect(row, &DueTaskRow::jump_requested, this, [this](bool to_end) {
        if (!_rows.empty())
            _focus_row(to_end ? int(_rows.size()) - 1 : 0, Qt::OtherFocusReason);
    });
    // A new row is filled at once with the task it stands for.
    _update_entry(row, index);
    return row;
}

void OverviewPage::_update_entry(QWidget *widget, int index)
{
    const Entry entry = _entry_at(index);
    if (entry.row < 0) {
        static_cast<QLabel *>(widget)->setText(_heading_text(entry.group));
        return;
    }
    const Row &row = _rows[std::size_t(entry.row)];
    const Project &project = _document->projects()[row.project];
    const Task &task = project.tasks[row.task];
    // The overdue look follows the row's group, not a fresh comparison with today.
    static_cast<DueTaskRow *>(widget)->show_task(task.name, project.name, task.deadline,
                                                 entry.group == int(DueGroup::overdue));
}

int OverviewPage::_row_of(const QWidget *widget) const
{
    const int index = _area->index_of(widget);
    // -1 for widgets not in the area and for headings.
    return index < 0 ? -1 : _entry_at(index).row;
}

void OverviewPage::_tick(DueTaskRow *row, bool checked)
{
    const int at = _row_of(row);
    if (at < 0)
        return;
    // A copy, since the document's signals handled here during the call can change _rows.
    const Row held = _rows[std::size_t(at)];
    const Project &project = _document->projects()[held.project];
    const QPointer<DueTaskRow> guard(row);
    // The same step as the matter's own page takes; the row then leaves with the task's change.
    _document->set_task_completed(project.id, project.tasks[held.task].id, checked, held.task);
    // A row still in the area and still ticked means the task was not completed; the checkbox is
    // unticked without sending its signal again.
    if (guard && _row_of(guard) >= 0 && guard->checkbox->isChecked()) {
        // Nothing was ticked (the task had gone): the row shows it as it is.
        const QSignalBlocker quiet(guard->checkbox);
        guard->checkbox->setChecked(false);
    }
}

void OverviewPage::_open(DueTaskRow *row)
{
    const int at = _row_of(row);
    if (at < 0)
        return;
    // The indices are read before the signal is sent, while the row still stands where it did.
    const Row &held = _rows[std::size_t(at)];
    const Project &project = _document->projects()[held.project];
    emit task_opened(project.id, project.tasks[held.task].id);
}

void OverviewPage::_focus_row(int row, Qt::FocusReason reason)
{
    // ensure_built can fail; the focus then stays where it is.
    QWidget *widget = _area->ensure_built(_index_of_row(row));
    if (!widget)
        return;
    // The row is scrolled into view before it takes the focus.
    _scroll->ensureWidgetVisible(widget, 0, 0);
    widget->setFocus(reason);
}

void OverviewPage::_update_tab_order()
{
    // Tab goes from the back button through the built task rows in order; the headings are left
    // out.
    QWidget *previous = _back;
    for (QWidget *widget : _area->built()) {
        if (!qobject_cast<DueTaskRow *>(widget))
            continue;
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// ---- the day ---------------------------------------------------------------------------------

void OverviewPage::_check_day()
{
    // The clock is read through _now so set_clock can change it.
    const QDate today = _now().date();
    if (today != _bounds.today) {
        _bounds = due_bounds(today);
        _count_all();
        if (_live)
            _rebuild(); // every widget whose task still shows is kept, the focused one too
    }
    // The check always reschedules itself, whether the day turned or not.
    _schedule_day_check();
}

void OverviewPage::_schedule_day_check()
{
    const QDateTime now = _now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // The timer waits until 1 ms past the next midnight, held between 1 ms and an hour: at half
    // past eleven at night it waits 1,800,001 ms, in the morning it waits an hour, then checks and
    // waits again.
    _day_timer->start(int(std::clamp<qint64>(now.msecsTo(midnight) + 1, 1, LONGEST_WAIT_MS)));
}
