// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/project_detail.h"

#include "document/project_document.h"
#include "models/dates.h"
#include "models/name_search.h"
#include "pages/entry_keys.h"
#include "pages/matter_actions.h"
#include "pages/print_buttons.h"
#include "pages/save_feedback.h"
#include "pages/undo_buttons.h"
#include "store/json_store.h"
#include "store/settings_file.h"
#include "widgets/accessible.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/drag_auto_scroll.h"
#include "widgets/entry_sizes.h"
#include "widgets/found_flash.h"
#include "widgets/hover_follower.h"
#include "widgets/inline_editor.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/pill.h"
#include "widgets/reorder_drop.h"
#include "widgets/section.h"
#include "widgets/task_card.h"
#include "widgets/wrapping_label.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include <array>
#include <functional>
#include <limits>
#include <type_traits>

namespace {

// The element at `from` goes to `to`; those between close up behind it or make room for it.
template <typename T>
void move_within(std::vector<T> &elements, int from, int to)
{
    const auto at = [&](int index) { return elements.begin() + index; };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
}

// Why an entry does not move while its section hides or sorts, or while the filter narrows it.
const QString ARRANGED_NO_MOVE = QStringLiteral("本清单正在隐藏已完成或按截止日期排序，关闭后才能移动条目");
const QString FILTERED_NO_MOVE = QStringLiteral("正在筛选，清除筛选后才能移动条目");

constexpr int TITLE_LINES = 3;

} // namespace

struct ProjectDetailWidget::ItemIndex {
    // Of twins (items sharing an id), the last one's name: QHash::emplace replaces. (The printout
    // names the first.)
    std::array<QHash<QString, QString>, ITEM_KINDS.size()> names; // by kind_index()

    void index(const Project &project, Kind kind)
    {
        visit_item_list(project, kind, [&](const auto &items) {
            QHash<QString, QString> &slot = names[kind_index(kind)];
            slot.clear();
            slot.reserve(items.size());
            for (const auto &item : items)
                slot.emplace(item.id, item.name);
        });
    }
};

struct ProjectDetailWidget::TiedMatches {
    std::array<QSet<QString>, ITEM_KINDS.size()> ids; // by kind_index()
};

ProjectDetailWidget::ProjectDetailWidget(QWidget *parent)
    : ProjectDetailWidget(nullptr, parent)
{
}

ProjectDetailWidget::ProjectDetailWidget(ProjectDocument *document, QWidget *parent)
    : QWidget(parent)
    , _document(document)
{
    if (!_document) {
        _document = new ProjectDocument(this);
        connect(_document, &ProjectDocument::save_reported, this, [this](const SaveResult &result) {
            // Told once the handler has unwound: it may be running inside a drag or a menu.
            QTimer::singleShot(0, this, [this, result] { report_save_result(this, result); });
        });
    }
    _build_layout();
    _make_areas();
    // The matter's place in the document's list moves with any change of the list: looked up again
    // before anything else hears of it.
    const auto find_again = [this] { _shown = _project_id.isEmpty() ? nullptr : _document->find_project(_project_id); };
    connect(_document, &ProjectDocument::project_changed, this, find_again);
    connect(_document, &ProjectDocument::projects_reset, this, find_again);
    connect(_document, &ProjectDocument::project_added, this, find_again);
    connect(_document, &ProjectDocument::project_removed, this, find_again);
    // Each change of the matter shown, as the document tells it: the one entry at its index.
    connect(_document, &ProjectDocument::entry_inserted, this, &ProjectDetailWidget::_on_entry_inserted);
    connect(_document, &ProjectDocument::entry_removed, this, &ProjectDetailWidget::_on_entry_removed);
    connect(_document, &ProjectDocument::entry_changed, this, &ProjectDetailWidget::_on_entry_changed);
    connect(_document, &ProjectDocument::entry_moved, this, &ProjectDetailWidget::_on_entry_moved);
    connect(_document, &ProjectDocument::ties_changed, this, [this](const QString &project_id, int task) {
        if (!_shows(project_id, Kind::task, task, 0))
            return;
        _note_touched(Kind::task, _current()->tasks[task].id, false);
        _task_changed(task);
        // A pill's description counts the tasks it is tied to. Only the built pills can be read, and
        // only a listening reader needs telling: nothing is walked without one.
        if (QAccessible::isActive())
            for (PillWidget *pill : findChildren<PillWidget *>())
                tell_description_changed(pill);
    });
    // The keyboard goes on with the entry that an undo or redo concerned (the one the notice's
    // "撤销" brought back), unless it is on the undo or redo button, to press it again.
    connect(_document, &ProjectDocument::step_applied, this, [this](const QString &project_id) {
        const auto [kind, id] = std::exchange(_last_touched, {});
        if (project_id != _project_id || !isVisible() || id.isEmpty())
            return;
        if (is_undo_button(QApplication::focusWidget()))
            _reveal(kind, id);
        else
            _focus_on(kind, id);
    });
    connect(_document, &ProjectDocument::project_changed, this,
            [this](const QString &id) { _on_document_changed(id); });
    connect(_document, &ProjectDocument::projects_reset, this, [this] { _on_document_changed(_project_id, true); });
    connect(_document, &ProjectDocument::project_added, this,
            [this](int, const QString &id) { _on_document_changed(id); });
    connect(_document, &ProjectDocument::project_removed, this,
            [this](int, const QString &id) { _on_document_changed(id); });
}

void ProjectDetailWidget::_build_layout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(12);

    auto *nav = new QHBoxLayout;
    nav->setSpacing(12);
    auto *back = new QPushButton(QStringLiteral("← 返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    back->setToolTip(QStringLiteral("返回列表 (Esc, Alt+←)"));
    connect(back, &QPushButton::clicked, this, &ProjectDetailWidget::back_requested);
    nav->addWidget(back);
    // A long name wraps, inside a word where it must, rather than pushing the clock out of the window;
    // past a few lines it is cut short, so that the lists keep the page.
    auto *title = new WrappingLabel(QString(), this);
    title->set_max_lines(TITLE_LINES);
    project_name_label = title;
    project_name_label->setObjectName(QStringLiteral("pageTitle"));
    project_name_label->installEventFilter(this); // a double-click renames the matter
    nav->addWidget(project_name_label);
    nav->addStretch();
    filter_edit = new QLineEdit(this);
    filter_edit->setObjectName(QStringLiteral("filterEdit"));
    filter_edit->setPlaceholderText(QStringLiteral("筛选任务和条目…"));
    filter_edit->setToolTip(QStringLiteral("按名称筛选本事情的任务和条目；Esc 清除并关闭"));
    filter_edit->setClearButtonEnabled(true);
    filter_edit->setMinimumWidth(180);
    filter_edit->setAccessibleName(QStringLiteral("筛选任务和条目"));
    filter_edit->hide();
    keep_field_keys(filter_edit);
    filter_edit->installEventFilter(this); // Esc clears and closes it; ↓ and Enter go to the entries
    connect(filter_edit, &QLineEdit::textChanged, this, &ProjectDetailWidget::_on_filter_changed);
    nav->addWidget(filter_edit);
    add_undo_buttons(nav, _document, this);
    add_print_buttons(nav, this, [this](const QString &file) { emit pdf_exported(file); });
    _add_matter_menu(nav);
    clock = new ClockWidget(this);
    nav->addWidget(clock);
    outer->addLayout(nav);

    progress_bar = new QProgressBar(this);
    progress_bar->setRange(0, 100);
    progress_bar->setFixedHeight(18);
    progress_bar->setAccessibleName(QStringLiteral("任务进度"));
    outer->addWidget(progress_bar);

    scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("待办事情的清单"));
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *content_layout = new QVBoxLayout(content);
    content_layout->setSpacing(20);
    for (const ItemKind &entry : ITEM_KINDS) {
        const Kind kind = entry.kind;
        auto *section = new SectionWidget(QString::fromUtf16(entry.title), kind_key(kind), content);
        connect(section, &SectionWidget::add_clicked, this, [this, kind] { _on_add_item(kind); });
        // A view of this machine's, not a step: nothing is written to the file, nothing to undo.
        connect(section->hide_done_action, &QAction::triggered, this, [this, kind](bool on) {
            SectionView view = _view[kind_index(kind)];
            view.hide_done = on;
            _set_view(kind, view);
        });
        if (section->by_deadline_action)
            connect(section->by_deadline_action, &QAction::triggered, this, [this, kind](bool on) {
                SectionView view = _view[kind_index(kind)];
                view.by_deadline = on;
                _set_view(kind, view);
            });
        content_layout->addWidget(section);
        _section_widgets[kind_index(kind)] = section;
    }
    content_layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    const auto page_key = [this](const QKeySequence &keys, const std::function<void()> &action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    page_key(QKeySequence(Qt::Key_Escape), [this] { emit back_requested(); });
    page_key(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { emit back_requested(); });
    page_key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { _on_add_item(Kind::task); });
    page_key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { _open_filter(); });
    // A pill dragged from far down can reach the first task.
    new DragAutoScroll(scroll, this);
    _hover = new HoverFollower(scroll);
}

void ProjectDetailWidget::_add_matter_menu(QBoxLayout *row)
{
    auto *more = new QPushButton(QStringLiteral("更多"), this);
    more->setObjectName(QStringLiteral("moreBtn"));
    more->setToolTip(QStringLiteral("复制为新事情、归档"));
    more->setFocusPolicy(Qt::TabFocus);
    auto *menu = new QMenu(more);
    const auto add = [this, menu](const QString &text, const QKeySequence &keys, void (ProjectDetailWidget::*run)()) {
        QAction *action = menu->addAction(text, this, run);
        action->setShortcut(keys);
        // Only while this page shows: the list page has keys of its own.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    };
    add(QStringLiteral("复制为新事情…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        &ProjectDetailWidget::_duplicate);
    add(QStringLiteral("归档"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), &ProjectDetailWidget::_archive);
    more->setMenu(menu);
    row->addWidget(more);
}

int ProjectDetailWidget::_shown_place() const
{
    // The record shown is the document's own, in its list: twins of the matter are told apart by it.
    return int(_shown - _document->projects().constData());
}

void ProjectDetailWidget::_duplicate()
{
    if (!_current())
        return;
    const QString id = duplicate_with_dialog(_document, _project_id, _shown_place(), this);
    if (!id.isEmpty())
        emit duplicated(id);
}

void ProjectDetailWidget::_archive()
{
    // The page follows its matter out of the list and goes back to it.
    if (_current())
        _document->archive_project(_project_id, _shown_place());
}

void ProjectDetailWidget::load_project(const QString &project_id)
{
    _document->reload();
    const Project *project = _document->find_project(project_id);
    if (!project) {
        _project_id.clear();
        return; // the page keeps showing what it showed
    }
    _project_id = project_id;
    _shown = project;
    // Each opening starts unfiltered.
    _filter_key.clear();
    {
        const QSignalBlocker quiet(filter_edit);
        filter_edit->clear();
    }
    filter_edit->hide();
    project_name_label->setText(project->name);
    _read_view_options();
    // Measured afresh on every opening: the style may have changed, and "overdue" with the date.
    _entry_sizes->remeasure();
    _show_all();
}

void ProjectDetailWidget::focus_task(const QString &task_id)
{
    _focus_on(Kind::task, task_id);
}

const Project *ProjectDetailWidget::_current() const
{
    return _project_id.isEmpty() ? nullptr : _shown;
}

void ProjectDetailWidget::_note_touched(Kind kind, const QString &id, bool brought)
{
    // The first entry that the step brought (back), else the first one it changed: an undone
    // deletion of a tied item is about the item, not the tasks whose ties come back with it.
    if (_touched.second.isEmpty() || (brought && !_touched_brought)) {
        _touched = {kind, id};
        _touched_brought = brought;
    }
}

void ProjectDetailWidget::_on_document_changed(const QString &project_id, bool everything)
{
    _touched_brought = false;
    if (_project_id.isEmpty() || project_id != _project_id) {
        _touched = {};
        return;
    }
    _last_touched = std::exchange(_touched, {});
    const Project *project = _current();
    if (!project) {
        // The matter went (an undone creation, a re-read file): nothing here belongs to a record.
        _project_id.clear();
        if (isVisible())
            emit back_requested();
        return;
    }
    if (project_name_label->text() != project->name)
        project_name_label->setText(project->name);
    if (everything) {
        _show_all();
        return;
    }
    // The entries followed the step one by one; what sums the matter up follows it now.
    _update_progress();
    _update_tab_order();
    _hover->content_moved();
}

bool ProjectDetailWidget::_shows(const QString &project_id, Kind kind, int index, int count_change)
{
    if (_project_id.isEmpty() || project_id != _project_id)
        return false;
    // A step may have moved the document's list in memory: the matter is looked up again then.
    const QList<Project> &all = _document->projects();
    const std::less<const Project *> before;
    if (!_shown || before(_shown, all.constData()) || !before(_shown, all.constData() + all.size()))
        _shown = _document->find_project(_project_id);
    const LazyEntryArea *area = _areas[kind_index(kind)];
    if (!_shown || !area)
        return false;
    // The list shown and the document's differ by this one entry, or something was missed: then the
    // lists are shown anew.
    const int count = entry_count(*_shown, kind);
    const int held = int(_entry_ids[kind_index(kind)].size());
    if (held + count_change != count || index < 0 || index >= std::max(count, held)) {
        _show_all();
        return false;
    }
    return true;
}

void ProjectDetailWidget::_on_entry_inserted(const QString &project_id, Kind kind, int index)
{
    if (!_shows(project_id, kind, index, 1))
        return;
    const QString id = entry_id(entry_at(*_current(), kind, index));
    _note_touched(kind, id, true);
    QStringList &ids = _entry_ids[kind_index(kind)];
    ids.insert(index, id);
    if (kind == Kind::task) {
        _task_shapes.insert(_task_shapes.begin() + index, _task_shape(_current()->tasks[index]));
    } else {
        std::vector<EntrySizes::PillShape> &shapes = _pill_shapes[kind_index(kind)];
        shapes.insert(shapes.begin() + index, _pill_shape(kind, index));
    }
    _follow_entry(kind, -1, index);
    if (kind != Kind::task)
        _item_name_may_differ(kind, id);
}

void ProjectDetailWidget::_on_entry_removed(const QString &project_id, Kind kind, int index)
{
    if (!_shows(project_id, kind, index, -1))
        return;
    const int before = _area_index(kind, index);
    QStringList &ids = _entry_ids[kind_index(kind)];
    const QString id = ids.takeAt(index);
    _note_touched(kind, id, false);
    if (kind == Kind::task) {
        _task_shapes.erase(_task_shapes.begin() + index);
    } else {
        std::vector<EntrySizes::PillShape> &shapes = _pill_shapes[kind_index(kind)];
        shapes.erase(shapes.begin() + index);
    }
    _follow_entry(kind, before, -1);
    if (kind != Kind::task)
        _item_name_may_differ(kind, id);
}

void ProjectDetailWidget::_on_entry_moved(const QString &project_id, Kind kind, int from, int to)
{
    if (!_shows(project_id, kind, from, 0) || to < 0 || to >= _entry_ids[kind_index(kind)].size())
        return;
    QStringList &ids = _entry_ids[kind_index(kind)];
    ids.move(from, to);
    _note_touched(kind, ids[to], false);
    if (kind == Kind::task) {
        move_within(_task_shapes, from, to);
    } else {
        move_within(_pill_shapes[kind_index(kind)], from, to);
        _item_name_may_differ(kind, ids[to]); // of twins, which one names the ties may change
    }
    if (section_arranged(kind)) {
        // Shown in an order of its own (a move undone after the section was sorted or thinned out):
        // the file's order changed under it, so the section is arranged again.
        _arrange(kind);
        return;
    }
    LazyEntryArea *area = _areas[kind_index(kind)];
    area->move(from, to);
    // The moved entry stays in view, so the keyboard can go on moving it.
    if (QWidget *widget = area->widget_at(to); widget && widget->hasFocus())
        scroll->ensureWidgetVisible(widget);
}

void ProjectDetailWidget::_shift_entry(Kind kind, QWidget *entry, int step)
{
    const int place = _place_of(kind, entry);
    const int to = place + step;
    if (_current() && section_arranged(kind)) {
        // Next to each other on the screen only while the section shows the file's order: say why not.
        QToolTip::showText(entry->mapToGlobal(entry->rect().bottomLeft()),
                           _filter_key.isEmpty() ? ARRANGED_NO_MOVE : FILTERED_NO_MOVE, entry);
        return;
    }
    if (!_current() || place < 0 || to < 0 || to >= _entry_ids[kind_index(kind)].size())
        return;
    _document->move_entry(_project_id, kind, _entry_ids[kind_index(kind)][place], place, to);
}

void ProjectDetailWidget::_on_entry_changed(const QString &project_id, Kind kind, int index)
{
    if (!_shows(project_id, kind, index, 0))
        return;
    const QString id = entry_id(entry_at(*_current(), kind, index));
    _note_touched(kind, id, false);
    const int before = _area_index(kind, index);
    if (kind == Kind::task) {
        _task_shapes[std::size_t(index)] = _task_shape(_current()->tasks[index]);
    } else {
        _pill_shapes[kind_index(kind)][std::size_t(index)] = _pill_shape(kind, index);
    }
    _follow_entry(kind, before, index);
    if (kind != Kind::task)
        _item_name_may_differ(kind, id);
}

void ProjectDetailWidget::_follow_entry(Kind kind, int before, int list_index)
{
    // A section shown whole follows the list one for one; an arranged one is arranged again (the
    // entry may hide, show or move), and every other entry keeps its place among those shown.
    if (section_arranged(kind))
        _set_rows(kind, _arranged_rows(kind));
    const int after = list_index < 0 ? -1 : _area_index(kind, list_index);
    LazyEntryArea *area = _areas[kind_index(kind)];
    if (before >= 0 && after >= 0 && before == after)
        area->changed(after);
    else if (before >= 0 && after >= 0)
        area->reset(_shown_count(kind)); // sorted anew: it moved among the others
    else if (after >= 0)
        area->insert(after);
    else if (before >= 0)
        area->remove(before);
    if (area->count() != _shown_count(kind))
        area->reset(_shown_count(kind)); // something was missed
    _update_count(kind);
}

void ProjectDetailWidget::_task_changed(int index)
{
    _task_shapes[std::size_t(index)] = _task_shape(_current()->tasks[index]);
    // Under the filter a tie may show or hide the task; else ties neither hide nor move it.
    if (!_filter_key.isEmpty()) {
        _follow_entry(Kind::task, _area_index(Kind::task, index), index);
        return;
    }
    if (const int place = _area_index(Kind::task, index); place >= 0)
        _areas[kind_index(Kind::task)]->changed(place);
}

void ProjectDetailWidget::_item_name_may_differ(Kind kind, const QString &id)
{
    // The cards that tie this id show another name when the index's name for it changed (a rename,
    // the item gone or back, a twin taking its place).
    const Project &project = *_current();
    std::optional<QString> name;
    visit_item_list(project, kind, [&](const auto &items) {
        for (auto item = items.crbegin(); item != items.crend() && !name; ++item)
            if (item->id == id)
                name = item->name;
    });
    QHash<QString, QString> &names = _item_index->names[kind_index(kind)];
    const auto shown = names.constFind(id);
    if (name ? shown != names.cend() && *shown == *name : shown == names.cend())
        return;
    if (name)
        names.insert(id, *name);
    else
        names.erase(shown);
    for (int task = 0; task < project.tasks.size(); ++task)
        if (task_id_list(project.tasks[task], kind)->contains(id))
            _task_changed(task);
}

void ProjectDetailWidget::_show_all()
{
    const Project *project = _current();
    const int scroll_value = scroll->verticalScrollBar()->value();
    if (!_item_index)
        _item_index = std::make_unique<ItemIndex>();
    for (const Kind kind : TIE_KINDS)
        _item_index->index(*project, kind);
    for (const ItemKind &row : ITEM_KINDS) {
        const Kind kind = row.kind;
        const int count = entry_count(*project, kind);
        QStringList &ids = _entry_ids[kind_index(kind)];
        ids.clear();
        ids.reserve(count);
        if (kind == Kind::task) {
            _task_shapes.clear();
            _task_shapes.reserve(std::size_t(count));
            for (const Task &task : project->tasks) {
                ids.append(task.id);
                _task_shapes.push_back(_task_shape(task));
            }
        } else {
            std::vector<EntrySizes::PillShape> &shapes = _pill_shapes[kind_index(kind)];
            shapes.clear();
            shapes.reserve(std::size_t(count));
            visit_item_list(*project, kind, [&](const auto &items) {
                for (const auto &item : items)
                    ids.append(item.id);
            });
            for (int i = 0; i < count; ++i)
                shapes.push_back(_pill_shape(kind, i));
        }
        _set_rows(kind, _arranged_rows(kind));
        _areas[kind_index(kind)]->reset(_shown_count(kind));
        _update_count(kind);
    }
    _update_progress();
    _update_tab_order();
    scroll->verticalScrollBar()->setValue(scroll_value);
    _hover->content_moved();
}

namespace {

// One item of any kind, as its pill shows it.
struct ItemView {
    QString id;
    QString name;
    int quantity = 1;
    QString unit;
    bool completed = false;
};

ItemView item_view(const Project &project, Kind kind, int index)
{
    ItemView view;
    visit_item_list(project, kind, [&](const auto &items) {
        const auto &item = items[index];
        view.id = item.id;
        view.name = item.name;
        view.completed = item.completed;
        if constexpr (requires { item.quantity; }) {
            view.quantity = item.quantity;
            view.unit = item.unit;
        }
    });
    return view;
}

} // namespace

void ProjectDetailWidget::_make_areas()
{
    QWidget *content = scroll->widget();
    _entry_sizes = std::make_unique<EntrySizes>(content);
    for (const ItemKind &entry : ITEM_KINDS) {
        const Kind kind = entry.kind;
        SectionWidget *section = _section_widgets[kind_index(kind)];
        LazyEntryArea::Entries entries;
        LazyEntryArea *area = nullptr;
        if (kind == Kind::task) {
            // The area's indices are its own places; the list's records are at _list_index() of them.
            entries.size = [this](int index, int width) {
                const EntrySizes::TaskShape &shape = _task_shapes[std::size_t(_list_index(Kind::task, index))];
                return QSize(width, _entry_sizes->task_height(shape, width));
            };
            entries.min_width
                = [this](int index) { return _task_shapes[std::size_t(_list_index(Kind::task, index))].min_width; };
            entries.key = [this](int index) { return _current()->tasks[_list_index(Kind::task, index)].id; };
            entries.build = [this, section](int index, QWidget *parent) {
                return _build_task_card(section, _current()->tasks[_list_index(Kind::task, index)], parent);
            };
            entries.update = [this](QWidget *widget, int index) {
                const Task &task = _current()->tasks[_list_index(Kind::task, index)];
                static_cast<TaskCard *>(widget)->update_task(task.name, task.deadline, task.completed,
                                                             task.completed_at,
                                                             _build_associations(task, *_item_index));
            };
            area = new LazyEntryArea(LazyEntryArea::Arrangement::column, 0, 8, std::move(entries), scroll, section);
        } else {
            const std::vector<EntrySizes::PillShape> *shapes = &_pill_shapes[kind_index(kind)];
            entries.size = [this, kind, shapes](int index, int width) {
                return _entry_sizes->pill_size((*shapes)[std::size_t(_list_index(kind, index))], width);
            };
            entries.min_width = [this, kind, shapes](int index) {
                return (*shapes)[std::size_t(_list_index(kind, index))].min_width;
            };
            entries.key = [this, kind](int index) {
                QString id;
                visit_item_list(*_current(), kind, [&](const auto &items) { id = items[_list_index(kind, index)].id; });
                return id;
            };
            entries.build = [this, kind](int index, QWidget *parent) {
                return _build_pill(kind, _list_index(kind, index), parent);
            };
            entries.update = [this, kind](QWidget *widget, int index) {
                const ItemView item = item_view(*_current(), kind, _list_index(kind, index));
                static_cast<PillWidget *>(widget)->update_item(item.name, item.quantity, item.unit, item.completed);
            };
            area = new LazyEntryArea(LazyEntryArea::Arrangement::flow, 8, 8, std::move(entries), scroll, section);
        }
        area->hide();
        connect(area, &LazyEntryArea::built_changed, this, [this] {
            _tab_order_dirty = true;
            _update_tab_order();
        });
        connect(area, &LazyEntryArea::focus_left_empty, this, [section] {
            section->findChild<QPushButton *>(QStringLiteral("sectionAddBtn"))->setFocus(Qt::OtherFocusReason);
        });
        new ReorderDrop(
            area, [this, kind] { return !section_arranged(kind); },
            [this, kind](int from, int to) {
                if (_current())
                    _document->move_entry(_project_id, kind, _entry_ids[kind_index(kind)][from], from, to);
            });
        section->set_item_area(area);
        _areas[kind_index(kind)] = area;
    }
}

TaskCard *ProjectDetailWidget::_build_task_card(SectionWidget *section, const Task &task, QWidget *parent)
{
    auto *card = new TaskCard(task.id, task.name, task.deadline, task.completed, task.completed_at,
                              _build_associations(task, *_item_index), parent);
    // Twins share an id: the card's place tells which task the user meant.
    connect(card, &TaskCard::toggled, this, [this, card](const QString &task_id, bool completed) {
        if (_current())
            _document->set_task_completed(_project_id, task_id, completed, _place_of(Kind::task, card));
    });
    connect(card, &TaskCard::deleted, this, [this, card](const QString &task_id) { _delete_task(task_id, card); });
    connect(card, &TaskCard::item_dropped, this, &ProjectDetailWidget::_on_item_dropped_on_task);
    connect(card, &TaskCard::association_removed, this, &ProjectDetailWidget::_on_association_removed);
    // The card takes the focus; Space ticks it, Delete deletes it.
    card->checkbox->setFocusPolicy(Qt::NoFocus);
    card->del_btn->setFocusPolicy(Qt::NoFocus);
    const Kind kind = Kind::task;
    EntryKeys::attach(card,
                      {.activate = [card] { card->checkbox->toggle(); },
                       .remove = [this, card] { _delete_task(card->task_id, card); },
                       .move = [this, kind, card](int step) { _move_focus(kind, card, step); },
                       .jump = [this, kind, card](bool to_end) { _jump_focus(kind, card, to_end); },
                       .shift = [this, kind, card](int step) { _shift_entry(kind, card, step); }},
                      8);
    connect(card, &TaskCard::rename_requested, this, [this, card](const QString &task_id, const QString &name) {
        if (_current())
            _document->rename_task(_project_id, task_id, name, _place_of(Kind::task, card));
    });
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(card, &QWidget::customContextMenuRequested, this,
            [this, card](const QPoint &pos) { _on_task_menu(card, pos); });
    // Dragged by its body, a card goes to another place in the list.
    EntryDragStart::attach(card, [card] {
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(TASK_MOVE_MIME), card->task_id.toUtf8());
        return mime;
    });
    return card;
}

PillWidget *ProjectDetailWidget::_build_pill(Kind kind, int index, QWidget *parent)
{
    const ItemView item = item_view(*_current(), kind, index);
    auto *pill = new PillWidget(item.id, item.name, kind_key(kind), item.quantity, item.unit, item.completed, parent);
    connect(pill, &PillWidget::toggled, this, [this, kind, pill](const QString &item_id, bool completed) {
        if (_current())
            _document->set_item_completed(_project_id, kind, item_id, completed, _place_of(kind, pill));
    });
    connect(pill, &PillWidget::deleted, this,
            [this, kind, pill](const QString &item_id) { _delete_item(kind, item_id, pill); });
    pill->circle_btn->setFocusPolicy(Qt::NoFocus);
    pill->del_btn->setFocusPolicy(Qt::NoFocus);
    // Counted when a screen reader asks, never while the page changes.
    pill->tied_tasks = [this, kind, pill] {
        const Project *project = _current();
        if (!project)
            return 0;
        QStringList Task::*ids = kind_row(kind).id_list;
        return int(std::ranges::count_if(project->tasks,
                                         [&](const Task &task) { return (task.*ids).contains(pill->item_id); }));
    };
    EntryKeys::attach(pill,
                      {.activate = [pill] { pill->circle_btn->click(); },
                       .remove = [this, kind, pill] { _delete_item(kind, pill->item_id, pill); },
                       .jump = [this, kind, pill](bool to_end) { _jump_focus(kind, pill, to_end); },
                       .shift = [this, kind, pill](int step) { _shift_entry(kind, pill, step); }},
                      16);
    connect(pill, &PillWidget::edit_requested, this,
            [this, kind](const QString &item_id) { _edit_item(kind, item_id); });
    pill->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pill, &QWidget::customContextMenuRequested, this,
            [this, pill, kind](const QPoint &pos) { _on_pill_menu(pill, kind, pos); });
    return pill;
}

EntrySizes::TaskShape ProjectDetailWidget::_task_shape(const Task &task)
{
    return _entry_sizes->task(task.name, task.deadline, task.completed, task.completed_at,
                              _build_associations(task, *_item_index));
}

EntrySizes::PillShape ProjectDetailWidget::_pill_shape(Kind kind, int index)
{
    const ItemView item = item_view(*_current(), kind, index);
    return _entry_sizes->pill(item.name, item.quantity, item.unit, item.completed);
}

void ProjectDetailWidget::_move_focus(Kind kind, QWidget *from, int step)
{
    LazyEntryArea *area = _areas[kind_index(kind)];
    const int at = area->index_of(from) + step;
    if (at < 0 || at >= area->count())
        return;
    _focus_entry(area, at, step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void ProjectDetailWidget::_jump_focus(Kind kind, QWidget *from, bool to_end)
{
    LazyEntryArea *area = _areas[kind_index(kind)];
    const int at = to_end ? area->count() - 1 : 0;
    if (area->index_of(from) == at || at < 0)
        return;
    _focus_entry(area, at, to_end ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ProjectDetailWidget::_focus_entry(LazyEntryArea *area, int index, Qt::FocusReason reason)
{
    QWidget *entry = area->ensure_built(index);
    scroll->ensureWidgetVisible(entry);
    entry->setFocus(reason);
}

int ProjectDetailWidget::_index_of(Kind kind, const QString &id) const
{
    const Project *project = _current();
    int index = -1;
    if (!project)
        return index;
    if (kind == Kind::task) {
        for (int i = 0; i < project->tasks.size() && index < 0; ++i)
            if (project->tasks[i].id == id)
                index = i;
    } else {
        visit_item_list(*project, kind, [&](const auto &items) {
            for (int i = 0; i < items.size() && index < 0; ++i)
                if (items[i].id == id)
                    index = i;
        });
    }
    return index;
}

void ProjectDetailWidget::_reveal(Kind kind, const QString &id)
{
    // An entry that its section hides stays hidden.
    LazyEntryArea *area = _areas[kind_index(kind)];
    if (const int index = area ? _index_of(kind, id) : -1; index >= 0)
        if (const int place = _area_index(kind, index); place >= 0)
            scroll->ensureWidgetVisible(area->ensure_built(place));
}

void ProjectDetailWidget::_focus_on(Kind kind, const QString &id)
{
    LazyEntryArea *area = _areas[kind_index(kind)];
    if (const int index = area ? _index_of(kind, id) : -1; index >= 0)
        if (const int place = _area_index(kind, index); place >= 0)
            _focus_entry(area, place, Qt::OtherFocusReason);
}

void ProjectDetailWidget::_update_tab_order()
{
    if (!std::exchange(_tab_order_dirty, false))
        return;
    // Each section's menu and add buttons, then its entries in the order they show (those that exist: the
    // ends of each list and the neighbours of the focused entry always do).
    QWidget *previous = nullptr;
    for (const ItemKind &entry : ITEM_KINDS) {
        const Kind kind = entry.kind;
        SectionWidget *section = _section_widgets[kind_index(kind)];
        QList<QWidget *> chain{section->menu_btn, section->findChild<QPushButton *>(QStringLiteral("sectionAddBtn"))};
        chain += _areas[kind_index(kind)]->built();
        for (QWidget *widget : std::as_const(chain)) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

ProjectDetailWidget::~ProjectDetailWidget()
{
    if (_view_write_pending)
        _write_view_options(); // a choice made just before the window closed
    // Hidden, the areas build nothing more while the page's members go.
    for (LazyEntryArea *area : _areas)
        area->hide();
}

void ProjectDetailWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) && _entry_sizes) {
        _entry_sizes->remeasure();
        if (_current())
            _show_all();
    }
}

AssociationMap ProjectDetailWidget::_build_associations(const Task &task, const ItemIndex &index) const
{
    AssociationMap ties;
    for (const Kind kind : TIE_KINDS) {
        QList<TieEntry> &entries = ties[kind_key(kind)];
        const QHash<QString, QString> &names = index.names[kind_index(kind)];
        // Stale ids are skipped here but stay in the task's list.
        for (const QString &id : *task_id_list(task, kind))
            if (const auto name = names.constFind(id); name != names.cend())
                entries.append(TieEntry{id, *name});
    }
    return ties;
}

void ProjectDetailWidget::_update_progress()
{
    const Project *project = _current();
    if (!project)
        return;
    const ProgressFigure progress = progress_figure(*project);
    progress_bar->setValue(progress.percent);
    progress_bar->setFormat(progress.text);
}

// Without a current project the widgets on show belong to no held record: nothing is changed or written.

int ProjectDetailWidget::_place_of(Kind kind, const QWidget *entry) const
{
    const LazyEntryArea *area = _areas[kind_index(kind)];
    const int place = area ? area->index_of(entry) : -1;
    return place < 0 ? -1 : _list_index(kind, place);
}

void ProjectDetailWidget::_delete_task(const QString &task_id, const QWidget *card)
{
    if (_current())
        _document->delete_task(_project_id, task_id, _place_of(Kind::task, card));
}

void ProjectDetailWidget::_delete_item(Kind kind, const QString &item_id, const QWidget *pill)
{
    if (_current())
        _document->delete_item(_project_id, kind, item_id, _place_of(kind, pill));
}

void ProjectDetailWidget::_on_item_dropped_on_task(const QString &task_id, const QString &item_id, const QString &key)
{
    // A payload from elsewhere may name no item kind at all.
    const std::optional<Kind> kind = kind_from_key(key);
    if (_current() && kind)
        _document->tie(_project_id, task_id, *kind, item_id);
}

void ProjectDetailWidget::_on_association_removed(const QString &task_id, const QString &item_id, const QString &key)
{
    // A card hands back only the keys of the map it was given.
    const std::optional<Kind> kind = kind_from_key(key);
    if (_current() && kind)
        _document->untie(_project_id, task_id, *kind, item_id);
}

void ProjectDetailWidget::_on_add_item(Kind kind)
{
    if (!_current())
        return;
    if (kind == Kind::task) {
        _add_task();
        return;
    }
    AddItemDialog dialog(kind_key(kind), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ItemData data = dialog.get_data();
    if (data.name.isEmpty() || !_current())
        return;
    _last_touched = {};
    _document->add_item(_project_id, kind, ItemFields{data.name, data.quantity, data.unit});
    _focus_added();
}

void ProjectDetailWidget::_add_task()
{
    AddTaskDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto [name, deadline] = dialog.get_data();
    if (name.isEmpty() || !_current())
        return;
    _last_touched = {};
    _document->add_task(_project_id, name, deadline);
    _focus_added();
}

void ProjectDetailWidget::_focus_added()
{
    // The keyboard goes on with the new entry, wherever in its list it stands.
    const auto [kind, id] = std::exchange(_last_touched, {});
    if (!id.isEmpty())
        _focus_on(kind, id);
}

// ---- What each section shows: its view options -------------------------------------------------

ProjectDetailWidget::ShownRows ProjectDetailWidget::_arranged_rows(Kind kind) const
{
    ShownRows shown;
    const SectionView view = _view[kind_index(kind)];
    const Project *project = _current();
    const bool filtered = !_filter_key.isEmpty();
    if (!(view.arranged() || filtered) || !project)
        return shown;
    const int count = entry_count(*project, kind);
    shown.rows.reserve(std::size_t(count));
    if (kind == Kind::task) {
        const TiedMatches tied = _tied_matches();
        for (int i = 0; i < count; ++i) {
            const Task &task = project->tasks[i];
            if (!(view.hide_done && task.completed) && (!filtered || _task_matches(task, tied)))
                shown.rows.push_back(i);
        }
    } else {
        visit_item_list(*project, kind, [&](const auto &items) {
            for (int i = 0; i < count; ++i)
                if (!(view.hide_done && items[i].completed) && (!filtered || name_matches(items[i].name, _filter_key)))
                    shown.rows.push_back(i);
        });
    }
    if (view.by_deadline && kind == Kind::task) {
        // By the one deadline rule: what is not a date counts as no deadline, after every date.
        constexpr qint64 UNDATED = std::numeric_limits<qint64>::max();
        std::vector<std::pair<qint64, int>> keyed;
        keyed.reserve(shown.rows.size());
        for (const int i : shown.rows) {
            const QString &deadline = project->tasks[i].deadline;
            const std::optional<QDate> date = deadline.isEmpty() ? std::nullopt : parse_iso_date(deadline);
            keyed.emplace_back(date ? date->toJulianDay() : UNDATED, i);
        }
        // The list index breaks ties: file order within a day and among the undated.
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t at = 0; at < keyed.size(); ++at)
            shown.rows[at] = keyed[at].second;
    }
    const bool in_file_order = !(view.by_deadline && kind == Kind::task);
    if (in_file_order && int(shown.rows.size()) == count) {
        shown.rows.clear(); // nothing hidden: the common way, without lookups
        return shown;
    }
    shown.all = false;
    shown.places.assign(std::size_t(count), -1);
    for (std::size_t place = 0; place < shown.rows.size(); ++place)
        shown.places[std::size_t(shown.rows[place])] = int(place);
    return shown;
}

void ProjectDetailWidget::_set_rows(Kind kind, ShownRows shown)
{
    _shown_rows[kind_index(kind)] = std::move(shown);
}

int ProjectDetailWidget::_list_index(Kind kind, int area_index) const
{
    const ShownRows &shown = _shown_rows[kind_index(kind)];
    return shown.all ? area_index : shown.rows[std::size_t(area_index)];
}

int ProjectDetailWidget::_area_index(Kind kind, int list_index) const
{
    const ShownRows &shown = _shown_rows[kind_index(kind)];
    return shown.all ? list_index : shown.places[std::size_t(list_index)];
}

int ProjectDetailWidget::_shown_count(Kind kind) const
{
    const ShownRows &shown = _shown_rows[kind_index(kind)];
    return shown.all ? int(_entry_ids[kind_index(kind)].size()) : int(shown.rows.size());
}

void ProjectDetailWidget::_update_count(Kind kind)
{
    const int count = int(_entry_ids[kind_index(kind)].size());
    const int shown = _shown_count(kind);
    SectionWidget *section = _section_widgets[kind_index(kind)];
    section->set_none_shown_text(_filter_key.isEmpty() ? QString() : QStringLiteral("没有匹配的条目"));
    section->set_count(count, shown == count ? -1 : shown);
}

void ProjectDetailWidget::_arrange(Kind kind)
{
    SectionWidget *section = _section_widgets[kind_index(kind)];
    const SectionView view = _view[kind_index(kind)];
    section->hide_done_action->setChecked(view.hide_done);
    if (section->by_deadline_action)
        section->by_deadline_action->setChecked(view.by_deadline);
    if (!_current() || _entry_ids[kind_index(kind)].size() != entry_count(*_current(), kind))
        return; // shown so when the matter is
    _set_rows(kind, _arranged_rows(kind));
    _areas[kind_index(kind)]->reset(_shown_count(kind));
    _update_count(kind);
    _tab_order_dirty = true;
    _update_tab_order();
    _hover->content_moved();
}

void ProjectDetailWidget::_set_view(Kind kind, SectionView view)
{
    if (_view[kind_index(kind)] == view)
        return;
    _view[kind_index(kind)] = view;
    _arrange(kind);
    // Written once the section shows the change: the settings file's fsync is no part of the wait.
    if (!_view_write_pending) {
        _view_write_pending = true;
        QTimer::singleShot(0, this, &ProjectDetailWidget::_write_view_options);
    }
}

namespace {

// The data folder whose view options apply: the projects file's.
QString data_folder()
{
    return QFileInfo(DATA_FILE()).absolutePath();
}

} // namespace

void ProjectDetailWidget::_read_view_options()
{
    // Read once per data folder: the choices of this page stand for every matter in it.
    const QString folder = data_folder();
    if (folder == _view_folder)
        return;
    _view_folder = folder;
    _view = read_view_options(machine_settings_file(), folder);
    for (const ItemKind &row : ITEM_KINDS) {
        SectionWidget *section = _section_widgets[kind_index(row.kind)];
        section->hide_done_action->setChecked(_view[kind_index(row.kind)].hide_done);
        if (section->by_deadline_action)
            section->by_deadline_action->setChecked(_view[kind_index(row.kind)].by_deadline);
    }
}

void ProjectDetailWidget::_write_view_options()
{
    _view_write_pending = false;
    // Nowhere to tell a failure: the page shows them as chosen, and the next start shows them off.
    if (!_view_folder.isEmpty())
        (void)write_view_options(machine_settings_file(), _view_folder, _view);
}

// ---- The filter ---------------------------------------------------------------------------------

ProjectDetailWidget::TiedMatches ProjectDetailWidget::_tied_matches() const
{
    TiedMatches tied;
    if (_filter_key.isEmpty() || !_item_index)
        return tied;
    for (const Kind kind : TIE_KINDS) {
        const QHash<QString, QString> &names = _item_index->names[kind_index(kind)];
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            if (name_matches(it.value(), _filter_key))
                tied.ids[kind_index(kind)].insert(it.key());
    }
    return tied;
}

bool ProjectDetailWidget::_task_matches(const Task &task, const TiedMatches &tied) const
{
    if (name_matches(task.name, _filter_key))
        return true;
    // A task shows with an item it is tied to: what the task needs is found with it.
    for (const Kind kind : TIE_KINDS) {
        const QSet<QString> &ids = tied.ids[kind_index(kind)];
        if (ids.isEmpty())
            continue;
        for (const QString &id : *task_id_list(task, kind))
            if (ids.contains(id))
                return true;
    }
    return false;
}

void ProjectDetailWidget::_open_filter()
{
    if (!_current())
        return;
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != filter_edit && isAncestorOf(focus))
        _focus_before_filter = focus;
    filter_edit->show();
    filter_edit->setFocus(Qt::ShortcutFocusReason);
    filter_edit->selectAll();
}

void ProjectDetailWidget::_close_filter()
{
    const bool had_focus = filter_edit->hasFocus();
    filter_edit->clear();
    filter_edit->hide();
    if (!had_focus)
        return;
    // Back where the keyboard was, when that entry still shows; else on the first entry.
    if (_focus_before_filter && _focus_before_filter->isVisible())
        _focus_before_filter->setFocus(Qt::OtherFocusReason);
    else
        _focus_first_entry();
}

void ProjectDetailWidget::_on_filter_changed(const QString &text)
{
    const QString key = search_key(text);
    if (key == _filter_key)
        return;
    _filter_key = key;
    for (const ItemKind &row : ITEM_KINDS)
        _arrange(row.kind);
}

void ProjectDetailWidget::_focus_first_entry()
{
    for (const ItemKind &row : ITEM_KINDS) {
        LazyEntryArea *area = _areas[kind_index(row.kind)];
        if (area->count() > 0) {
            _focus_entry(area, 0, Qt::TabFocusReason);
            return;
        }
    }
    findChild<QPushButton *>(QStringLiteral("backBtn"))->setFocus(Qt::OtherFocusReason);
}

void ProjectDetailWidget::show_entry(Kind kind, const QString &id, int place)
{
    const Project *project = _current();
    if (!project)
        return;
    int index = place;
    if (index < 0 || index >= entry_count(*project, kind) || _entry_ids[kind_index(kind)].value(index) != id)
        index = _index_of(kind, id);
    if (index < 0)
        return;
    if (_area_index(kind, index) < 0 && !_filter_key.isEmpty()) {
        filter_edit->clear(); // the filter passed it by
        filter_edit->hide();
    }
    if (_area_index(kind, index) < 0) {
        // Hidden as done: the user asked for this very entry.
        SectionView view = _view[kind_index(kind)];
        view.hide_done = false;
        _set_view(kind, view);
    }
    const int at = _area_index(kind, index);
    if (at < 0)
        return;
    LazyEntryArea *area = _areas[kind_index(kind)];
    QWidget *entry = area->ensure_built(at);
    // A page just opened has not placed its sections yet: where the entry stands, the layouts say
    // once they have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll->ensureWidgetVisible(entry);
    entry->setFocus(Qt::OtherFocusReason);
    FoundFlash::show_on(entry, kind == Kind::task ? 8 : 16);
}
