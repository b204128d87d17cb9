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
#include "widgets/hover_follower.h"
#include "widgets/inline_editor.h"
#include "widgets/project_card.h"
#include "widgets/wrapping_label.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Cards a page builds before it shows, when it cannot know yet which are in view.
constexpr int HIDDEN_PAGE_CARDS = 20;
// Cards kept built, hidden, beyond those in the column: the next keystroke or scroll back
// finds them ready.
constexpr int KEPT_CARDS = 200;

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
    _cards.resize(_document->projects().size(), nullptr);
    _name_heights.resize(_document->projects().size());
    _build_layout();

    connect(_document, &ProjectDocument::projects_reset, this, [this] {
        {
            // Hiding a card can lay the column out again; not from half a list.
            const QScopedValueRollback hold(_holding, true);
            for (int i = 0; i < _cards.size(); ++i)
                _forget_card(i);
        }
        _cards = QList<ProjectCard *>(_document->projects().size(), nullptr);
        _name_heights = QList<NameHeight>(_document->projects().size());
        _shown_at.clear();
        _apply_filter();
    });
    connect(_document, &ProjectDocument::project_added, this, [this](int index) {
        _cards.insert(index, nullptr);
        _name_heights.insert(index, NameHeight{});
        for (int &shown : _shown_at)
            shown += shown >= index ? 1 : 0;
        _apply_filter();
    });
    connect(_document, &ProjectDocument::project_removed, this, [this](int index) {
        {
            const QScopedValueRollback hold(_holding, true);
            _forget_card(index);
            _cards.removeAt(index);
            _name_heights.removeAt(index);
            const int at = int(_shown_at.indexOf(index));
            if (at >= 0)
                _shown_at.removeAt(at);
            for (int &shown : _shown_at)
                shown -= shown > index ? 1 : 0;
        }
        _apply_filter();
    });
    connect(_document, &ProjectDocument::project_changed, this, [this](const QString &project_id) {
        // In place: a card renamed from the keyboard keeps the focus.
        const int index = _document->index_of(project_id);
        if (index < 0)
            return;
        if (_cards[index])
            _cards[index]->update_project(_document->projects()[index]);
        _name_heights[index] = NameHeight{};
        _apply_filter();
    });
    // An undo or redo brings the matter it concerns into view, wherever the column stood, and the
    // keyboard goes on with it (a deleted one that the notice's "撤销" brought back), unless it is on
    // the undo or redo button, to press it again.
    connect(_document, &ProjectDocument::step_applied, this, [this](const QString &project_id) {
        const int at = int(_shown_at.indexOf(_document->index_of(project_id)));
        if (at < 0 || !isVisible())
            return;
        if (is_undo_button(QApplication::focusWidget()))
            _reveal(at);
        else
            _focus_position(at, Qt::OtherFocusReason);
    });
    connect(this, &ProjectListWidget::project_selected, this, &ProjectListWidget::note_opened);
    _load_projects();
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
    _opened_at = int(_shown_at.indexOf(_document->index_of(project_id)));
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
    const int at = index >= 0 ? int(_shown_at.indexOf(index)) : std::min(_opened_at, int(_shown_at.size()) - 1);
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
    search_edit->setToolTip(QStringLiteral("按名称搜索 (Ctrl+F)；Esc 清除"));
    connect(search_edit, &QLineEdit::textChanged, this, &ProjectListWidget::_on_search_text_changed);
    keep_field_keys(search_edit);
    search_edit->installEventFilter(this); // Esc clears it
    action_row->addWidget(search_edit, 1);
    page_layout->addLayout(action_row);

    auto *scroll = new QScrollArea(this);
    _scroll = scroll;
    scroll->setObjectName(QStringLiteral("projectScroll"));
    scroll->setWidgetResizable(true);
    card_container = new QWidget(scroll);
    card_layout = new QVBoxLayout(card_container);
    card_layout->setSpacing(12);
    card_layout->addStretch();
    // Over the column, not in it: the column holds cards only.
    empty_hint = new QLabel(card_container);
    empty_hint->setObjectName(QStringLiteral("emptyHint"));
    empty_hint->setTextFormat(Qt::PlainText);
    empty_hint->setWordWrap(true);
    empty_hint->setAlignment(Qt::AlignCenter);
    empty_hint->setStyleSheet(QStringLiteral("color: #95A5A6; font-size: 14px;"));
    empty_hint->hide();
    card_container->installEventFilter(this);
    scroll->setWidget(card_container);
    scroll->viewport()->installEventFilter(this);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _compose_column(); });
    _hover = new HoverFollower(scroll);
    page_layout->addWidget(scroll, 1);

    // The way into the archive, shown while it holds anything.
    auto *foot = new QHBoxLayout;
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
    page_key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        search_edit->setFocus(Qt::ShortcutFocusReason);
        search_edit->selectAll();
    });
}

void ProjectListWidget::_load_projects()
{
    _document->reload();
    _apply_filter();
}

void ProjectListWidget::_apply_filter()
{
    const QList<Project> &projects = _document->projects();
    QList<int> matching;
    matching.reserve(projects.size());
    for (int i = 0; i < projects.size(); ++i)
        if (_filter_text.isEmpty() || projects[i].name.toLower().contains(_filter_text))
            matching.append(i);
    _rebuild_cards(matching);
}

void ProjectListWidget::_on_search_text_changed(const QString &text)
{
    _filter_text = text.trimmed().toLower();
    _apply_filter();
}

ProjectCard *ProjectListWidget::_card_at(int index)
{
    if (!_cards[index]) {
        auto *card = new ProjectCard(_document->projects()[index], card_container);
        card->hide(); // shown once the column has placed it
        connect(card, &ProjectCard::clicked, this, &ProjectListWidget::project_selected);
        connect(card, &ProjectCard::rename_requested, this,
                [this, card](const QString &project_id, const QString &name) {
                    _document->rename_project(project_id, name, int(_cards.indexOf(card)));
                });
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, this, &ProjectListWidget::_on_card_context_menu);
        EntryKeys::attach(
            card,
            {.activate = [this, card] { emit project_selected(card->project_id); },
             .remove = [this, card] { emit project_deleted(card->project_id, int(_cards.indexOf(card))); },
             .move = [this, card](int step) { _move_focus(card, step); },
             .jump =
                 [this](bool to_end) {
                     if (!_shown_at.isEmpty())
                         _focus_position(to_end ? int(_shown_at.size()) - 1 : 0, Qt::OtherFocusReason);
                 }},
            10);
        _cards[index] = card;
    }
    return _cards[index];
}

void ProjectListWidget::_forget_card(int index)
{
    if (ProjectCard *card = std::exchange(_cards[index], nullptr)) {
        // The focus goes to the card that takes this one's place, not wherever Qt would send it.
        if (card->isAncestorOf(QApplication::focusWidget()) || card->hasFocus())
            _focus_at = int(_shown_at.indexOf(index));
        // Deferred: the card may still be inside its own signal (a menu choice that led the
        // window to delete its matter).
        card_layout->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
}

void ProjectListWidget::_rebuild_cards(const QList<int> &indexes)
{
    // Every change of the column takes back the green of "标记完成", as a fresh card would.
    for (const QPointer<ProjectCard> &card : std::as_const(_marked_complete))
        if (card)
            if (auto *bar = card->findChild<QProgressBar *>())
                bar->setStyleSheet(QString());
    _marked_complete.clear();

    _update_empty_hint(indexes.isEmpty());
    _shown_at = indexes;
    _tops_stale = true; // a matter in it may also have been renamed
    _compose_column();
    _hover->content_moved();

    if (_focus_at >= 0) {
        const int at = std::exchange(_focus_at, -1);
        if (!_shown_at.isEmpty())
            _focus_position(qMin(at, int(_shown_at.size()) - 1), Qt::OtherFocusReason);
        else
            search_edit->setFocus(Qt::OtherFocusReason);
    }
}

bool ProjectListWidget::_measure()
{
    // Until the page shows, the column has no width to measure at.
    if (!card_container->isVisible())
        return false;
    if (_label_inset < 0) {
        ProjectCard *probe = nullptr;
        for (ProjectCard *card : std::as_const(_cards))
            if (card && (probe = card))
                break;
        if (!probe) {
            if (_shown_at.isEmpty())
                return true; // nothing to measure yet
            probe = _card_at(_shown_at.first());
        }
        probe->ensurePolished();
        auto *label = probe->findChild<QLabel *>(QStringLiteral("projectCardName"));
        const QMargins frame = probe->contentsMargins();
        const QMargins inner = probe->layout()->contentsMargins();
        _label_inset = frame.left() + frame.right() + inner.left() + inner.right();
        // Styled by the same rules as every card's name, so it wraps a name as they do.
        _measure_label = new WrappingLabel(QString(), this);
        _measure_label->setObjectName(label->objectName());
        _measure_label->hide();
        _measure_label->ensurePolished();
        const int probe_width = 600;
        _card_rest = probe->heightForWidth(probe_width) - label->heightForWidth(probe_width - _label_inset);
    }
    const QMargins margins = card_layout->contentsMargins();
    const int label_width = card_container->width() - margins.left() - margins.right() - _label_inset;
    _tops_stale |= label_width != _label_width;
    _label_width = label_width;
    return true;
}

int ProjectListWidget::_card_height(int index)
{
    NameHeight &name = _name_heights[index];
    if (name.width != _label_width) {
        _measure_label->setText(_document->projects()[index].name);
        name.height = _measure_label->heightForWidth(_label_width);
        name.width = _label_width;
    }
    return _card_rest + name.height;
}

void ProjectListWidget::_compose_column(int must_build)
{
    if (_holding)
        return;
    const QScopedValueRollback hold(_holding, true);
    const int count = int(_shown_at.size());
    const int spacing = card_layout->spacing();
    const bool measured = _measure() && _measure_label;

    // The places to build: those in the view and a screen either side of it.
    QList<int> wanted;
    if (measured) {
        // A scroll moves the view only: the places stand until the column or its width changes.
        if (_tops_stale || _tops.size() != count + 1) {
            _tops.resize(count + 1);
            _tops[0] = card_layout->contentsMargins().top();
            for (int p = 0; p < count; ++p)
                _tops[p + 1] = _tops[p] + _card_height(_shown_at[p]) + spacing;
            _tops_stale = false;
        }
        const int view_top = _scroll->verticalScrollBar()->value();
        const int view_height = _scroll->viewport()->height();
        const int from = view_top - view_height;
        const int to = view_top + 2 * view_height;
        int p = int(std::upper_bound(_tops.cbegin(), _tops.cend() - 1, from) - _tops.cbegin()) - 1;
        for (p = qMax(p, 0); p < count && _tops[p] < to; ++p)
            wanted.append(p);
    } else {
        _tops.clear();
        for (int p = 0; p < qMin(count, HIDDEN_PAGE_CARDS); ++p)
            wanted.append(p);
    }

    // Kept wherever they are: the card with the focus, green bars, the one asked for.
    const auto keep = [&](const ProjectCard *card) {
        if (const int at = card ? _position_of(card) : -1; at >= 0)
            wanted.append(at);
    };
    if (QWidget *focus = QApplication::focusWidget(); focus && card_container->isAncestorOf(focus)) {
        while (focus && !qobject_cast<ProjectCard *>(focus))
            focus = focus->parentWidget();
        keep(qobject_cast<ProjectCard *>(focus));
    }
    for (const QPointer<ProjectCard> &card : std::as_const(_marked_complete))
        keep(card);
    if (must_build >= 0 && must_build < count)
        wanted.append(must_build);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    // The column as it should stand: cards and spacers for the runs between them.
    QList<std::pair<ProjectCard *, int>> plan;
    plan.reserve(2 * wanted.size() + 1);
    int next = 0;
    for (int p : std::as_const(wanted)) {
        if (p > next && measured)
            plan.append({nullptr, _tops[p] - _tops[next]});
        plan.append({_card_at(_shown_at[p]), 0});
        next = p + 1;
    }
    if (next < count && measured)
        plan.append({nullptr, _tops[count] - _tops[next] - (wanted.isEmpty() ? spacing : 0)});

    // Cards no longer wanted are hidden; a few are kept for the next keystroke or scroll back.
    QSet<ProjectCard *> in_plan;
    for (const auto &[card, height] : std::as_const(plan))
        if (card)
            in_plan.insert(card);
    int kept = 0;
    for (int i = 0; i < _cards.size(); ++i) {
        ProjectCard *card = _cards[i];
        if (!card || in_plan.contains(card))
            continue;
        if (++kept > KEPT_CARDS)
            _forget_card(i);
        else if (!card->isHidden())
            card->hide();
    }

    bool same = card_layout->count() == plan.size() + 1;
    for (int i = 0; same && i < plan.size(); ++i) {
        QLayoutItem *item = card_layout->itemAt(i);
        same = plan[i].first ? item->widget() == plan[i].first
                             : item->spacerItem() && item->sizeHint().height() == plan[i].second;
    }
    if (!same) {
        while (QLayoutItem *item = card_layout->takeAt(0))
            delete item;
        QWidget *previous = search_edit;
        for (const auto &[card, height] : std::as_const(plan)) {
            if (card) {
                card_layout->addWidget(card);
                // Tab goes down the column in the order it shows.
                QWidget::setTabOrder(previous, card);
                previous = card;
            } else {
                card_layout->addSpacerItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed));
            }
        }
        card_layout->addStretch();
    }
    // Placed before they show, so nothing is painted where it does not belong.
    if (card_container->isVisible())
        card_layout->activate();
    for (const auto &[card, height] : std::as_const(plan))
        if (card && card->isHidden())
            card->show();
}

int ProjectListWidget::_position_of(const ProjectCard *card) const
{
    for (int p = 0; p < _shown_at.size(); ++p)
        if (_cards[_shown_at[p]] == card)
            return p;
    return -1;
}

ProjectCard *ProjectListWidget::_reveal(int position)
{
    _compose_column(position);
    ProjectCard *card = _cards[_shown_at[position]];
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
    // Focused first: the column keeps the focused card when the scroll moves the view.
    _compose_column(position);
    if (ProjectCard *card = _cards[_shown_at[position]]) {
        card->setFocus(reason);
        _reveal(position);
    }
}

void ProjectListWidget::_move_focus(ProjectCard *from, int step)
{
    const int from_at = _position_of(from);
    const int at = from_at + step;
    if (from_at < 0 || at < 0 || at >= _shown_at.size())
        return;
    _focus_position(at, step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool ProjectListWidget::focusNextPrevChild(bool next)
{
    // Tab walks the whole column, built or not, as it walks the cards that show.
    QWidget *focus = focusWidget();
    if (focus == search_edit && next && !_shown_at.isEmpty()) {
        _focus_position(0, Qt::TabFocusReason);
        return true;
    }
    if (auto *card = qobject_cast<ProjectCard *>(focus)) {
        const int at = _position_of(card) + (next ? 1 : -1);
        if (at >= 0 && at < _shown_at.size()) {
            _focus_position(at, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        if (at < 0) {
            search_edit->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}
void ProjectListWidget::_update_empty_hint(bool nothing_shown)
{
    if (!nothing_shown) {
        empty_hint->hide();
        return;
    }
    empty_hint->setText(_document->projects().isEmpty()
                            ? QStringLiteral("还没有待办事情，点击「+ 新建待办事情」开始")
                            : QStringLiteral("没有名称包含「%1」的待办事情").arg(search_edit->text().trimmed()));
    _place_empty_hint();
    empty_hint->show();
}

void ProjectListWidget::_place_empty_hint()
{
    const int width = qMax(0, card_container->width() - 48);
    empty_hint->setGeometry(24, 32, width, qMax(empty_hint->heightForWidth(width), empty_hint->sizeHint().height()));
}

bool ProjectListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == search_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        search_edit->clear();
        return true;
    }
    if (watched == card_container && event->type() == QEvent::Resize) {
        if (!empty_hint->isHidden())
            _place_empty_hint();
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->size().width() != resize->oldSize().width())
            _compose_column();
    } else if (watched == card_container && event->type() == QEvent::Show) {
        _compose_column();
    } else if (watched == _scroll->viewport() && event->type() == QEvent::Resize) {
        _compose_column();
    }
    return QWidget::eventFilter(watched, event);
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
    const int at = int(_shown_at.indexOf(index));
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
    const int place = guard ? int(_cards.indexOf(card)) : -1;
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
        emit project_deleted(card->project_id, int(_cards.indexOf(card)));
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
            _marked_complete.append(card);
        }
        emit all_tasks_done(project->id, int(_cards.indexOf(card)));
    } else {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("你还有未完成事情"));
    }
}
