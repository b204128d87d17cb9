// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/project_list.h"

#include "document/project_document.h"
#include "pages/entry_keys.h"
#include "pages/matter_actions.h"
#include "pages/save_feedback.h"
#include "pages/undo_buttons.h"
#include "print/print_actions.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/drag_auto_scroll.h"
#include "widgets/hover_follower.h"
#include "widgets/inline_editor.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/overview_button.h"
#include "widgets/project_card.h"
#include "widgets/reorder_drop.h"
#include "widgets/search_hit_row.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Cards kept hidden beyond those near the view.
constexpr int KEPT_CARDS = 200;

// How long after the list is read its names are gathered for the search, unless a keystroke needs
// them sooner.
constexpr int NAMES_DELAY_MS = 300;

// Rows of "在事情中找到" shown before "还有 N 项…".
constexpr int HITS_SHOWN_FIRST = 50;

} // namespace

ProjectListWidget::ProjectListWidget(QWidget *parent)
    : ProjectListWidget(nullptr, parent)
{
}

ProjectListWidget::ProjectListWidget(ProjectDocument *document, QWidget *parent)
    : QWidget(parent)
    , _document(document)
{
    if (!_document) {
        _document = new ProjectDocument(this);
        connect(_document, &ProjectDocument::save_reported, this,
                [this](const SaveResult &result) { report_save_result(this, result); });
    }
    _build_layout();
    _document->reload();
    _shape_all();
    _apply_filter();

    connect(_document, &ProjectDocument::projects_reset, this, [this] {
        _shape_all();
        _find_hits();
        _apply_filter();
    });
    // The rest of a large file came in as a reset, with a search typed meanwhile.
    connect(_document, &ProjectDocument::reading_ended, _reading_line, &QWidget::hide);
    connect(_document, &ProjectDocument::project_added, this, &ProjectListWidget::_on_project_added);
    connect(_document, &ProjectDocument::project_removed, this, &ProjectListWidget::_on_project_removed);
    connect(_document, &ProjectDocument::project_changed, this, &ProjectListWidget::_on_project_changed);
    connect(_document, &ProjectDocument::project_moved, this, &ProjectListWidget::_on_project_moved);
    // An undo or redo brings the matter it concerns into view, wherever the column stood, and the
    // keyboard goes on with it (a deleted one that the notice's "撤销" brought back), unless it is on
    // the undo or redo button, to press it again.
    connect(_document, &ProjectDocument::step_applied, this, [this](const QString &project_id) {
        const int at = _shown_position(_document->index_of(project_id));
        if (at < 0 || !isVisible())
            return;
        if (is_undo_button(QApplication::focusWidget()))
            _reveal(at);
        else
            _focus_position(at, Qt::OtherFocusReason);
    });
    connect(this, &ProjectListWidget::project_selected, this, &ProjectListWidget::note_opened);
}

ProjectListWidget::~ProjectListWidget()
{
    // Hidden, the area builds nothing more while the page's members go.
    _area->hide();
}

void ProjectListWidget::clear_search()
{
    search_edit->clear();
}

void ProjectListWidget::refresh()
{
    _load_projects();
}

void ProjectListWidget::note_opened(const QString &project_id)
{
    _opened_id = project_id;
    _opened_at = _shown_position(_document->index_of(project_id));
}

void ProjectListWidget::focus_archive_link()
{
    if (_archive_link->isVisible())
        _archive_link->setFocus(Qt::OtherFocusReason);
    else
        search_edit->setFocus(Qt::OtherFocusReason); // the archive was emptied there
}

void ProjectListWidget::focus_opened_project()
{
    const int index = _document->index_of(_opened_id);
    // A matter that went leaves its place to the card after it, or to the last.
    const int at = index >= 0 ? _shown_position(index) : std::min(_opened_at, int(_shown_at.size()) - 1);
    if (at >= 0)
        _focus_position(at, Qt::OtherFocusReason);
}

void ProjectListWidget::_build_layout()
{
    auto *page_layout = new QVBoxLayout;
    page_layout->setContentsMargins(24, 16, 24, 16);
    page_layout->setSpacing(16);

    auto *top_bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("待办事情管理"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setTextFormat(Qt::PlainText);
    top_bar->addWidget(title);
    top_bar->addStretch();
    const int overview_place = top_bar->count();
    add_undo_buttons(top_bar, _document, this);
    top_bar->addWidget(new ClockWidget(this));
    page_layout->addLayout(top_bar);

    auto *action_row = new QHBoxLayout;
    action_row->setSpacing(12);
    auto *new_button = new QPushButton(QStringLiteral("+ 新建待办事情"), this);
    new_button->setObjectName(QStringLiteral("newProjectBtn"));
    new_button->setToolTip(QStringLiteral("新建待办事情 (Ctrl+N)"));
    connect(new_button, &QPushButton::clicked, this, &ProjectListWidget::_on_new_project);
    action_row->addWidget(new_button);
    search_edit = new QLineEdit(this);
    search_edit->setPlaceholderText(QStringLiteral("搜索待办事情..."));
    search_edit->setClearButtonEnabled(true);
    search_edit->setAccessibleName(QStringLiteral("搜索待办事情"));
    search_edit->setToolTip(QStringLiteral("按名称搜索待办事情及其中的任务和条目 (Ctrl+F)；↓ 进入结果；Esc 清除"));
    connect(search_edit, &QLineEdit::textChanged, this, &ProjectListWidget::_on_search_text_changed);
    keep_field_keys(search_edit);
    search_edit->installEventFilter(this); // Esc clears it
    action_row->addWidget(search_edit, 1);
    // Made after the search field: the keyboard still starts on "+ 新建待办事情", and reaches it after the column.
    overview_button = new OverviewButton(this);
    connect(overview_button, &QPushButton::clicked, this, &ProjectListWidget::overview_requested);
    top_bar->insertWidget(overview_place, overview_button);
    page_layout->addLayout(action_row);

    auto *scroll = new QScrollArea(this);
    _scroll = scroll;
    scroll->setObjectName(QStringLiteral("projectScroll"));
    scroll->setAccessibleName(QStringLiteral("待办事情列表"));
    scroll->setWidgetResizable(true);
    card_container = new QWidget(scroll);
    card_layout = new QVBoxLayout(card_container);
    card_layout->setSpacing(12);
    _make_column();
    card_layout->addWidget(_area);
    _make_hits_group();
    card_layout->addWidget(_hits_group);
    card_layout->addStretch();
    // Over the column, not in it: the column holds cards only.
    _empty_hint = new QLabel(card_container);
    _empty_hint->setObjectName(QStringLiteral("emptyHint"));
    _empty_hint->setTextFormat(Qt::PlainText);
    _empty_hint->setWordWrap(true);
    _empty_hint->setAlignment(Qt::AlignCenter);
    _empty_hint->setStyleSheet(QStringLiteral("color: #95A5A6; font-size: 14px;"));
    _empty_hint->hide();
    card_container->installEventFilter(this);
    scroll->setWidget(card_container);
    _hover = new HoverFollower(scroll);
    new DragAutoScroll(scroll, this);
    page_layout->addWidget(scroll, 1);

    // The way into the archive, shown while it holds anything.
    auto *foot = new QHBoxLayout;
    auto *settings_button = new QPushButton(QStringLiteral("设置…"), this);
    settings_button->setObjectName(QStringLiteral("settingsBtn"));
    settings_button->setFlat(true);
    settings_button->setCursor(Qt::PointingHandCursor);
    settings_button->setToolTip(QStringLiteral("提醒、托盘、登录时启动与数据文件夹 (Ctrl+,)"));
    connect(settings_button, &QPushButton::clicked, this, &ProjectListWidget::settings_requested);
    foot->addWidget(settings_button);
    // In the foot, where it moves nothing when it goes.
    _reading_line = new QLabel(QStringLiteral("正在读取…"), this);
    _reading_line->setObjectName(QStringLiteral("readingLine"));
    _reading_line->setTextFormat(Qt::PlainText);
    _reading_line->setStyleSheet(QStringLiteral("color: #95A5A6; font-size: 12px;"));
    _reading_line->setVisible(_document->reading());
    foot->addWidget(_reading_line);
    foot->addStretch();
    _archive_link = new QPushButton(this);
    _archive_link->setObjectName(QStringLiteral("archiveLinkBtn"));
    _archive_link->setFlat(true);
    _archive_link->setCursor(Qt::PointingHandCursor);
    _archive_link->setToolTip(QStringLiteral("查看已归档的待办事情"));
    connect(_archive_link, &QPushButton::clicked, this, &ProjectListWidget::archive_requested);
    foot->addWidget(_archive_link);
    page_layout->addLayout(foot);
    const auto count_archived = [this] {
        const qsizetype count = _document->archived().size();
        _archive_link->setText(QStringLiteral("已归档（%1）").arg(count));
        _archive_link->setVisible(count > 0);
    };
    connect(_document, &ProjectDocument::archived_inserted, this, count_archived);
    connect(_document, &ProjectDocument::archived_removed, this, count_archived);
    connect(_document, &ProjectDocument::archive_changed, this, count_archived);
    count_archived();

    setLayout(page_layout);

    const auto page_key = [this](const QKeySequence &keys, const std::function<void()> &action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    page_key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { _on_new_project(); });
    page_key(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { emit settings_requested(); });
    page_key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        search_edit->setFocus(Qt::ShortcutFocusReason);
        search_edit->selectAll();
    });
}

void ProjectListWidget::_make_column()
{
    _sizes = std::make_unique<ProjectCardSizes>(card_container);
    const auto project = [this](int position) -> const Project & { return _document->projects()[_shown_at[position]]; };
    LazyEntryArea::Entries entries;
    entries.size
        = [this](int position, int width) { return QSize(width, _sizes->height(_shapes[_shown_at[position]], width)); };
    entries.min_width = [this](int position) { return _shapes[_shown_at[position]].min_width; };
    entries.key = [project](int position) { return project(position).id; };
    entries.build = [this](int position, QWidget *parent) { return _build_card(position, parent); };
    entries.update = [this, project](QWidget *widget, int position) {
        auto *card = static_cast<ProjectCard *>(widget);
        card->update_project(project(position));
        // A spare card may come from a place whose bar was green, or go to one that is.
        auto *bar = card->findChild<QProgressBar *>();
        const QString look = _marked_complete.contains(position) ? MARKED_COMPLETE_BAR_STYLE : QString();
        if (bar->styleSheet() != look)
            bar->setStyleSheet(look);
    };
    // Cards that a search hid or a scroll left behind wait for the next keystroke or the scroll back.
    entries.spares = KEPT_CARDS;
    _area = new LazyEntryArea(LazyEntryArea::Arrangement::column, 0, card_layout->spacing(), std::move(entries),
                              _scroll, card_container);
    connect(_area, &LazyEntryArea::built_changed, this, &ProjectListWidget::_update_tab_order);
    connect(_area, &LazyEntryArea::focus_left_empty, this, [this] { search_edit->setFocus(Qt::OtherFocusReason); });
    // Places in the column are places in the list while nothing is searched, and only then.
    new ReorderDrop(
        _area, [this] { return _moving_allowed(); },
        [this](int from, int to) {
            _document->move_project(_document->projects()[_shown_at[from]].id, _shown_at[from], _shown_at[to]);
        });
}

bool ProjectListWidget::_moving_allowed() const
{
    return search_edit->text().trimmed().isEmpty();
}

void ProjectListWidget::_say_searching_blocks_moves(ProjectCard *card)
{
    QToolTip::showText(card->mapToGlobal(card->rect().bottomLeft()),
                       QStringLiteral("搜索时不能移动待办事情，清除搜索后再移动"), card);
}

ProjectCard *ProjectListWidget::_build_card(int position, QWidget *parent)
{
    auto *card = new ProjectCard(_document->projects()[_shown_at[position]], parent);
    // The green of "标记完成" stays with the card's place until the column changes, built again or not.
    if (_marked_complete.contains(position))
        card->findChild<QProgressBar *>()->setStyleSheet(MARKED_COMPLETE_BAR_STYLE);
    connect(card, &ProjectCard::clicked, this, &ProjectListWidget::project_selected);
    connect(card, &ProjectCard::rename_requested, this, [this, card](const QString &project_id, const QString &name) {
        _document->rename_project(project_id, name, _place_of(card));
    });
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(card, &QWidget::customContextMenuRequested, this, &ProjectListWidget::_on_card_context_menu);
    EntryKeys::attach(card,
                      {.activate = [this, card] { emit project_selected(card->project_id); },
                       .remove = [this, card] { emit project_deleted(card->project_id, _place_of(card)); },
                       .move = [this, card](int step) { _move_focus(card, step); },
                       .jump =
                           [this](bool to_end) {
                               // The list's end is the whole file's.
                               if (to_end)
                                   _document->finish_reading();
                               if (!_shown_at.isEmpty())
                                   _focus_position(to_end ? int(_shown_at.size()) - 1 : 0, Qt::OtherFocusReason);
                           },
                       .shift = [this, card](int step) { _shift_card(card, step); }},
                      10);
    // Dragged by its body, a card goes to another place in the list.
    EntryDragStart::attach(card, [this, card]() -> QMimeData * {
        if (!_moving_allowed()) {
            _say_searching_blocks_moves(card);
            return nullptr;
        }
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(PROJECT_MOVE_MIME), card->project_id.toUtf8());
        return mime;
    });
    return card;
}

void ProjectListWidget::_shift_card(ProjectCard *card, int step)
{
    // Neighbours on the screen are neighbours in the list only while the search shows every matter.
    if (!_moving_allowed()) {
        _say_searching_blocks_moves(card);
        return;
    }
    const int place = _place_of(card);
    const int to = place + step;
    if (place < 0 || to < 0 || to >= _document->projects().size())
        return;
    _document->move_project(card->project_id, place, to);
}

void ProjectListWidget::_load_projects()
{
    // A re-read that changed the list comes back as a reset; either way the column counts as changed.
    _take_back_marks();
    _document->reload();
    _after_change();
}

bool ProjectListWidget::_matches(int index) const
{
    return _filter_text.isEmpty() || name_matches(_document->projects()[index].name, _filter_text);
}

void ProjectListWidget::_shape_all()
{
    const QList<Project> &projects = _document->projects();
    _shapes.clear();
    _shapes.reserve(projects.size());
    for (const Project &project : projects)
        _shapes.append(_sizes->shape(project));
    // The names are gathered once the page has shown (or at the first keystroke, if sooner): the
    // first paint does not wait for them.
    _names_ready = false;
    QTimer::singleShot(NAMES_DELAY_MS, this, &ProjectListWidget::_gather_names);
}

void ProjectListWidget::_apply_filter()
{
    _take_back_marks();
    const int count = int(_document->projects().size());
    _shown_at.clear();
    _shown_at.reserve(count);
    for (int i = 0; i < count; ++i)
        if (_matches(i))
            _shown_at.append(i);
    _area->reset(int(_shown_at.size()));
    _after_change();
}

void ProjectListWidget::_on_search_text_changed(const QString &text)
{
    _filter_text = search_key(text);
    _all_hits_shown = false;
    // A search of part of the list would miss what is still being read: it is made once the whole
    // list is in (the reset that brings it filters with this text).
    if (_document->reading())
        return;
    _find_hits();
    _apply_filter();
}

int ProjectListWidget::_position_of_index(int index) const
{
    return int(std::lower_bound(_shown_at.cbegin(), _shown_at.cend(), index) - _shown_at.cbegin());
}

int ProjectListWidget::_shown_position(int index) const
{
    const int at = _position_of_index(index);
    return index >= 0 && at < _shown_at.size() && _shown_at[at] == index ? at : -1;
}

int ProjectListWidget::_place_of(const ProjectCard *card) const
{
    const int at = _area->index_of(card);
    return at >= 0 ? _shown_at[at] : -1;
}

void ProjectListWidget::_on_project_added(int index)
{
    _take_back_marks();
    _shapes.insert(index, _sizes->shape(_document->projects()[index]));
    if (_names_ready)
        _names.insert(index, _document->projects()[index]);
    const int at = _position_of_index(index);
    for (auto it = _shown_at.begin() + at; it != _shown_at.end(); ++it)
        ++*it;
    if (_matches(index)) {
        _shown_at.insert(at, index);
        _area->insert(at);
    }
    _find_hits();
    _after_change();
}

void ProjectListWidget::_on_project_removed(int index, const QString &project_id)
{
    _take_back_marks();
    _shapes.removeAt(index);
    if (_names_ready)
        _names.remove(index);
    const int at = _position_of_index(index);
    const bool shown = at < _shown_at.size() && _shown_at[at] == index;
    if (shown)
        _shown_at.removeAt(at);
    for (auto it = _shown_at.begin() + at; it != _shown_at.end(); ++it)
        --*it;
    if (shown)
        _area->remove(at);
    _area->drop_spares(project_id); // a card kept aside for it
    _find_hits();
    _after_change();
}

void ProjectListWidget::_on_project_changed(const QString &project_id)
{
    _take_back_marks();
    // Twins share an id: each of them is told, in place, so a card renamed from the keyboard keeps
    // the focus.
    const QList<Project> &projects = _document->projects();
    for (int index = 0; index < projects.size(); ++index) {
        if (projects[index].id != project_id)
            continue;
        _shapes[index] = _sizes->shape(projects[index]);
        if (_names_ready)
            _names.replace(index, projects[index]);
        const int at = _position_of_index(index);
        const bool shown = at < _shown_at.size() && _shown_at[at] == index;
        const bool matches = _matches(index);
        if (shown && matches) {
            _area->changed(at);
        } else if (shown) {
            _shown_at.removeAt(at);
            _area->remove(at);
        } else if (matches) {
            _shown_at.insert(at, index);
            _area->insert(at);
        }
        _find_hits_of(index);
    }
    _show_hits();
    _after_change();
}

void ProjectListWidget::_on_project_moved(int from, int to)
{
    _take_back_marks();
    _shapes.move(from, to);
    if (_names_ready)
        _names.move(from, to);
    const int from_at = _position_of_index(from);
    const bool shown = from_at < _shown_at.size() && _shown_at[from_at] == from;
    // The matters between its two places close up behind it, or make room for it.
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    const int step = from < to ? -1 : 1;
    for (int &index : _shown_at)
        if (index >= low && index <= high && index != from)
            index += step;
    _find_hits();
    if (!shown) {
        _after_change();
        return;
    }
    _shown_at.removeAt(from_at);
    const int to_at = _position_of_index(to);
    _shown_at.insert(to_at, to);
    // The card goes with its matter, and the focus with it; it stays in view to be moved on.
    _area->move(from_at, to_at);
    if (QWidget *card = _area->widget_at(to_at); card && card->hasFocus())
        _reveal(to_at);
    _after_change();
}

void ProjectListWidget::_after_change()
{
    _update_empty_hint();
    _hover->content_moved();
}

void ProjectListWidget::_take_back_marks()
{
    // Every change of the column takes back the green of "标记完成", as a fresh card would.
    for (int at : std::as_const(_marked_complete))
        if (QWidget *card = _area->widget_at(at))
            card->findChild<QProgressBar *>()->setStyleSheet(QString());
    _marked_complete.clear();
}

void ProjectListWidget::_update_tab_order()
{
    // Tab goes down the column in the order it shows, from the search field, then down the rows
    // that the search found inside the matters.
    QWidget *previous = search_edit;
    for (QWidget *widget : _area->built() + _hits_area->built() + QList<QWidget *>{_more_hits}) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

ProjectCard *ProjectListWidget::_reveal(int position)
{
    auto *card = static_cast<ProjectCard *>(_area->ensure_built(position));
    if (!card)
        return nullptr;
    // The scroll range may not know of a card just added yet.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(_scroll, &request);
    _scroll->ensureWidgetVisible(card);
    return card;
}

void ProjectListWidget::_focus_position(int position, Qt::FocusReason reason)
{
    // Focused first: the area keeps the focused card when the scroll moves the view.
    if (QWidget *card = _area->ensure_built(position)) {
        card->setFocus(reason);
        _reveal(position);
    }
}

void ProjectListWidget::_move_focus(ProjectCard *from, int step)
{
    const int from_at = _area->index_of(from);
    const int at = from_at + step;
    if (from_at < 0)
        return;
    // Above the first card the search field, below the last one the rows found inside the matters.
    if (at < 0)
        search_edit->setFocus(Qt::BacktabFocusReason);
    else if (at < _shown_at.size())
        _focus_position(at, step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else if (_shown_hit_count() > 0)
        _focus_hit(0, Qt::TabFocusReason);
}

bool ProjectListWidget::focusNextPrevChild(bool next)
{
    // A page on its way out hands the focus on as any widget does: its column stays as it was left.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    // Tab walks the whole column, built or not, as it walks the cards that show.
    QWidget *focus = focusWidget();
    if (focus == search_edit && next && (!_shown_at.isEmpty() || _shown_hit_count() > 0)) {
        _focus_first_result(Qt::TabFocusReason);
        return true;
    }
    if (auto *row = qobject_cast<SearchHitRow *>(focus)) {
        const int from = _hits_area->index_of(row);
        if (from < 0)
            return true; // on its way out: the area hands the focus on
        const int at = from + (next ? 1 : -1);
        if (at >= 0 && at < _shown_hit_count()) {
            _focus_hit(at, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        if (at < 0) {
            if (_shown_at.isEmpty())
                search_edit->setFocus(Qt::BacktabFocusReason);
            else
                _focus_position(int(_shown_at.size()) - 1, Qt::BacktabFocusReason);
            return true;
        }
    }
    if (focus == _more_hits && !next && _shown_hit_count() > 0) {
        _focus_hit(_shown_hit_count() - 1, Qt::BacktabFocusReason);
        return true;
    }
    if (auto *card = qobject_cast<ProjectCard *>(focus)) {
        const int from = _area->index_of(card);
        // A card on its way out, hidden with the focus: the area hands the focus to the card that
        // takes its place.
        if (from < 0)
            return true;
        const int at = from + (next ? 1 : -1);
        if (at >= 0 && at < _shown_at.size()) {
            _focus_position(at, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        if (at < 0) {
            search_edit->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        if (_shown_hit_count() > 0) {
            _focus_hit(0, Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void ProjectListWidget::_update_empty_hint()
{
    // Rows found inside the matters say themselves what the search found.
    if (!_shown_at.isEmpty() || !_hits.isEmpty()) {
        _empty_hint->hide();
        return;
    }
    _empty_hint->setText(_document->projects().isEmpty()
                             ? QStringLiteral("还没有待办事情，点击「+ 新建待办事情」开始")
                             : QStringLiteral("没有名称包含「%1」的待办事情").arg(search_edit->text().trimmed()));
    _place_empty_hint();
    _empty_hint->show();
}

void ProjectListWidget::_place_empty_hint()
{
    const int width = qMax(0, card_container->width() - 48);
    _empty_hint->setGeometry(24, 32, width, qMax(_empty_hint->heightForWidth(width), _empty_hint->sizeHint().height()));
}

bool ProjectListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == search_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            search_edit->clear();
            return true;
        }
        if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            _focus_first_result(Qt::TabFocusReason);
            return true;
        }
    }
    if (watched == card_container && event->type() == QEvent::Resize && !_empty_hint->isHidden())
        _place_empty_hint();
    return QWidget::eventFilter(watched, event);
}

void ProjectListWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Another style or font: the cards not built are measured again, and every place follows.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) && _sizes) {
        _sizes->remeasure();
        _shape_all();
        _area->reset(int(_shown_at.size()));
        _hit_height = SearchHitRow::height_for(_hits_area->fontMetrics());
        _hits_area->reset(_shown_hit_count());
    }
}

void ProjectListWidget::_on_new_project()
{
    NewProjectDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.get_name();
    if (name.isEmpty())
        return;

    const QString project_id = _document->add_project(name);
    _load_projects();
    const int index = _document->index_of(project_id);
    if (index < 0)
        return;
    const int at = _shown_position(index);
    if (at < 0) {
        emit new_project_hidden(name);
        return;
    }
    // Shown: brought into view, and the keyboard goes on with it, as with a new entry of a matter.
    _focus_position(at, Qt::OtherFocusReason);
}

void ProjectListWidget::_on_card_context_menu(const QPoint &pos)
{
    auto *card = qobject_cast<ProjectCard *>(sender());
    if (!card)
        return;

    const QPointer<ProjectCard> guard(card); // a re-read file may replace it while the menu is open
    QMenu menu(this);
    QAction *delete_action = menu.addAction(QStringLiteral("删除"));
    QAction *complete_action = menu.addAction(QStringLiteral("标记完成"));
    QAction *rename_action = menu.addAction(QStringLiteral("重命名"));
    QAction *export_action = menu.addAction(QStringLiteral("导出 PDF…"));
    menu.addSeparator();
    QAction *duplicate_action = menu.addAction(QStringLiteral("复制为新事情…"));
    QAction *archive_action = menu.addAction(QStringLiteral("归档"));
    QAction *chosen = menu.exec(card->mapToGlobal(pos));
    const QString project_id = card->project_id;
    const int place = guard ? _place_of(card) : -1;
    if (chosen == duplicate_action) {
        // The copy goes to the end of the list and opens, as a new matter does.
        if (const QString id = duplicate_with_dialog(_document, project_id, place, this); !id.isEmpty())
            emit project_selected(id);
        return;
    }
    if (chosen == archive_action) {
        _document->archive_project(project_id, place);
        return;
    }
    if (chosen == delete_action && guard)
        emit project_deleted(card->project_id, _place_of(card));
    else if (chosen == delete_action)
        emit project_deleted(card->project_id);
    else if (chosen == complete_action)
        _on_project_mark_complete(card);
    else if (chosen == rename_action && guard)
        card->start_rename();
    else if (chosen == export_action) {
        if (const Project *project = _document->find_project(card->project_id))
            if (const QString file
                = export_project_pdf(*project, this, [this](const QString &text) { show_warning(this, text); });
                !file.isEmpty())
                emit pdf_exported(file);
    }
}

void ProjectListWidget::_on_project_mark_complete(ProjectCard *card)
{
    // The file's current content, not the figures on the card.
    const std::optional<Project> project = _document->read_project(card->project_id);
    if (!project)
        return;
    if (project->progress_percent() >= 100.0) {
        if (auto *bar = card->findChild<QProgressBar *>()) {
            bar->setStyleSheet(MARKED_COMPLETE_BAR_STYLE);
            if (const int at = _area->index_of(card); at >= 0)
                _marked_complete.insert(at);
        }
        emit all_tasks_done(project->id, _place_of(card));
    } else {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("你还有未完成事情"));
    }
}

// ---- "在事情中找到" -----------------------------------------------------------------------------

void ProjectListWidget::_make_hits_group()
{
    _hits_group = new QWidget(card_container);
    _hits_group->setObjectName(QStringLiteral("searchHits"));
    auto *column = new QVBoxLayout(_hits_group);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("在事情中找到"), _hits_group);
    title->setObjectName(QStringLiteral("searchHitsTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold; color: #7F8C8D;"));
    column->addWidget(title);

    LazyEntryArea::Entries entries;
    entries.size = [this](int, int width) { return QSize(width, _hit_height); };
    entries.min_width = [](int) { return 120; };
    entries.key = [this](int position) {
        const EntryHit &hit = _hits[position];
        const Project &project = _document->projects()[hit.project];
        return project.id + QLatin1Char('/') + kind_key(hit.kind) + QLatin1Char('/') + hit_id(project, hit);
    };
    entries.build = [this](int position, QWidget *parent) { return _build_hit_row(position, parent); };
    entries.update = [this](QWidget *widget, int position) {
        static_cast<SearchHitRow *>(widget)->set_content(_hit_content(position));
    };
    _hits_area = new LazyEntryArea(LazyEntryArea::Arrangement::column, 0, 4, std::move(entries), _scroll, _hits_group);
    _hits_area->ensurePolished();
    _hit_height = SearchHitRow::height_for(_hits_area->fontMetrics());
    connect(_hits_area, &LazyEntryArea::built_changed, this, &ProjectListWidget::_update_tab_order);
    connect(_hits_area, &LazyEntryArea::focus_left_empty, this,
            [this] { search_edit->setFocus(Qt::OtherFocusReason); });
    column->addWidget(_hits_area);

    _more_hits = new QPushButton(_hits_group);
    _more_hits->setObjectName(QStringLiteral("moreHitsBtn"));
    _more_hits->setFlat(true);
    _more_hits->setCursor(Qt::PointingHandCursor);
    _more_hits->setStyleSheet(QStringLiteral("QPushButton { color: #2E86C1; border: none; text-align: left; padding: "
                                             "4px 2px; } QPushButton:focus { text-decoration: underline; }"));
    connect(_more_hits, &QPushButton::clicked, this, &ProjectListWidget::_show_all_hits);
    column->addWidget(_more_hits, 0, Qt::AlignLeft);
    _hits_group->hide();
}

void ProjectListWidget::_find_hits()
{
    _hits.clear();
    if (!_filter_text.isEmpty()) {
        _gather_names();
        _names.find(_document->projects(), _filter_text, _hits);
    }
    _show_hits();
}

void ProjectListWidget::_find_hits_of(int index)
{
    if (_filter_text.isEmpty())
        return;
    // The hits stand in the matters' order: that matter's go, and come again at the same place.
    const auto first = std::partition_point(_hits.begin(), _hits.end(),
                                            [index](const EntryHit &hit) { return hit.project < index; });
    const auto last
        = std::partition_point(first, _hits.end(), [index](const EntryHit &hit) { return hit.project == index; });
    QList<EntryHit> found;
    _gather_names();
    _names.find(_document->projects(), index, _filter_text, found);
    const qsizetype at = first - _hits.begin();
    _hits.erase(first, last);
    for (qsizetype i = 0; i < found.size(); ++i)
        _hits.insert(at + i, found[i]);
}

void ProjectListWidget::_gather_names()
{
    if (std::exchange(_names_ready, true))
        return;
    _names.reset(_document->projects());
}

int ProjectListWidget::_shown_hit_count() const
{
    return _all_hits_shown ? int(_hits.size()) : std::min(int(_hits.size()), HITS_SHOWN_FIRST);
}

void ProjectListWidget::_show_hits()
{
    const int shown = _shown_hit_count();
    const int more = int(_hits.size()) - shown;
    _more_hits->setText(QStringLiteral("还有 %1 项…").arg(more));
    _more_hits->setVisible(more > 0);
    _hits_group->setVisible(shown > 0);
    _hits_area->reset(shown);
    _update_empty_hint();
}

void ProjectListWidget::_show_all_hits()
{
    const int first_new = _shown_hit_count();
    const bool keyboard = _more_hits->hasFocus();
    _all_hits_shown = true;
    _show_hits();
    // The keyboard goes on where the rows go on.
    if (keyboard && first_new < _shown_hit_count())
        _focus_hit(first_new, Qt::OtherFocusReason);
}

SearchHitRow::Content ProjectListWidget::_hit_content(int position) const
{
    const EntryHit &hit = _hits[position];
    const Project &project = _document->projects()[hit.project];
    const QString name = hit_name(project, hit);
    return {.kind = hit.kind, .name = name, .matter = project.name, .match = match_span(name, _filter_text)};
}

SearchHitRow *ProjectListWidget::_build_hit_row(int position, QWidget *parent)
{
    auto *row = new SearchHitRow(_hit_content(position), parent);
    connect(row, &SearchHitRow::activated, this, [this, row] { _open_hit(row); });
    EntryKeys::attach(row,
                      {.activate = [this, row] { _open_hit(row); },
                       .move = [this, row](int step) { _move_hit_focus(row, step); },
                       .jump =
                           [this](bool to_end) {
                               if (_shown_hit_count() > 0)
                                   _focus_hit(to_end ? _shown_hit_count() - 1 : 0, Qt::OtherFocusReason);
                           }},
                      6);
    return row;
}

void ProjectListWidget::_open_hit(const SearchHitRow *row)
{
    const int position = _hits_area->index_of(row);
    if (position < 0)
        return;
    const EntryHit hit = _hits[position];
    const Project &project = _document->projects()[hit.project];
    emit entry_selected(project.id, hit.kind, hit_id(project, hit), hit.entry);
}

void ProjectListWidget::_move_hit_focus(const SearchHitRow *row, int step)
{
    const int from = _hits_area->index_of(row);
    if (from < 0)
        return;
    const int at = from + step;
    if (at >= 0 && at < _shown_hit_count())
        _focus_hit(at, step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else if (at < 0 && !_shown_at.isEmpty())
        _focus_position(int(_shown_at.size()) - 1, Qt::BacktabFocusReason);
    else if (at < 0)
        search_edit->setFocus(Qt::BacktabFocusReason);
    else if (_more_hits->isVisible())
        _more_hits->setFocus(Qt::TabFocusReason);
}

void ProjectListWidget::_focus_hit(int position, Qt::FocusReason reason)
{
    QWidget *row = _hits_area->ensure_built(position);
    if (!row)
        return;
    row->setFocus(reason);
    // The group stands below the cards: where, the column's layout says once it has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _scroll->ensureWidgetVisible(row);
}

void ProjectListWidget::_focus_first_result(Qt::FocusReason reason)
{
    if (!_shown_at.isEmpty())
        _focus_position(0, reason);
    else if (_shown_hit_count() > 0)
        _focus_hit(0, reason);
}
