#include "pages/project_list.h"

#include "document/project_document.h"
#include "pages/entry_keys.h"
#include "pages/save_feedback.h"
#include "pages/undo_buttons.h"
#include "print/print_actions.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/project_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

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
    _build_layout();

    connect(_document, &ProjectDocument::projects_reset, this, [this] {
        for (int i = 0; i < _cards.size(); ++i)
            _forget_card(i);
        _cards = QList<ProjectCard *>(_document->projects().size(), nullptr);
        _apply_filter();
    });
    connect(_document, &ProjectDocument::project_added, this, [this](int index) {
        _cards.insert(index, nullptr);
        _apply_filter();
    });
    connect(_document, &ProjectDocument::project_removed, this, [this](int index) {
        _forget_card(index);
        _cards.removeAt(index);
        _apply_filter();
    });
    connect(_document, &ProjectDocument::project_changed, this, [this](const QString &project_id) {
        // In place: a card renamed from the keyboard keeps the focus.
        const QList<Project> &projects = _document->projects();
        for (int i = 0; i < projects.size(); ++i)
            if (projects[i].id == project_id && _cards[i])
                _cards[i]->update_project(projects[i]);
        _apply_filter();
    });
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
    action_row->addWidget(search_edit, 1);
    page_layout->addLayout(action_row);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("projectScroll"));
    scroll->setWidgetResizable(true);
    card_container = new QWidget(scroll);
    card_layout = new QVBoxLayout(card_container);
    card_layout->setSpacing(12);
    card_layout->addStretch();
    _deferred_show.emplace(card_container);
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
    page_layout->addWidget(scroll, 1);

    setLayout(page_layout);

    const auto page_key = [this](const QKeySequence &keys, QWidget *scope, Qt::ShortcutContext context,
                                 const std::function<void()> &action) {
        auto *shortcut = new QShortcut(keys, scope);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    page_key(QKeySequence(Qt::CTRL | Qt::Key_N), this, Qt::WidgetWithChildrenShortcut, [this] { _on_new_project(); });
    page_key(QKeySequence(Qt::CTRL | Qt::Key_F), this, Qt::WidgetWithChildrenShortcut, [this] {
        search_edit->setFocus(Qt::ShortcutFocusReason);
        search_edit->selectAll();
    });
    page_key(QKeySequence(Qt::Key_Escape), search_edit, Qt::WidgetShortcut, [this] { search_edit->clear(); });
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
        connect(card, &ProjectCard::clicked, this, &ProjectListWidget::project_selected);
        connect(card, &ProjectCard::rename_requested, _document, &ProjectDocument::rename_project);
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, this, &ProjectListWidget::_on_card_context_menu);
        EntryKeys::attach(card,
                          {.activate = [this, card] { emit project_selected(card->project_id); },
                           .remove = [this, card] { emit project_deleted(card->project_id); },
                           .move = [this, card](int step) { _move_focus(card, step); }},
                          10);
        _cards[index] = card;
    }
    return _cards[index];
}

void ProjectListWidget::_forget_card(int index)
{
    if (ProjectCard *card = std::exchange(_cards[index], nullptr)) {
        // The focus goes to the card that takes this one's place, not wherever Qt would send it.
        if (card->hasFocus())
            _focus_at = int(_shown.indexOf(card));
        // Deferred: the card may still be inside its own signal (a menu choice that led the
        // window to delete its matter).
        card_layout->removeWidget(card);
        card->hide();
        card->deleteLater();
        _shown.removeOne(card);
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

    QList<ProjectCard *> wanted;
    wanted.reserve(indexes.size());
    for (int index : indexes)
        wanted.append(_card_at(index));
    if (std::ranges::equal(wanted, _shown))
        return;

    const QSet<ProjectCard *> keep(wanted.cbegin(), wanted.cend());
    for (ProjectCard *card : std::as_const(_shown))
        if (!keep.contains(card))
            card->hide();
    while (card_layout->count() > 1)
        delete card_layout->takeAt(0);
    QWidget *previous = search_edit;
    for (ProjectCard *card : std::as_const(wanted)) {
        // Tab goes down the column in the order it shows.
        QWidget::setTabOrder(previous, card);
        previous = card;
        if (card->isHidden()) {
            // A card that the filter hid comes back as a new one would: shown with the others.
            card->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
            _deferred_show->add(card);
        }
        card_layout->insertWidget(card_layout->count() - 1, card);
    }
    _shown = std::move(wanted);
    if (_focus_at >= 0) {
        const int at = std::exchange(_focus_at, -1);
        if (!_shown.isEmpty())
            _move_focus(_shown[qMin(at, int(_shown.size()) - 1)], 0);
        else
            search_edit->setFocus(Qt::OtherFocusReason);
    }
}

void ProjectListWidget::_move_focus(ProjectCard *from, int step)
{
    const int at = int(_shown.indexOf(from)) + step;
    if (at < 0 || at >= _shown.size())
        return;
    ProjectCard *card = _shown[at];
    card->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    findChild<QScrollArea *>(QStringLiteral("projectScroll"))->ensureWidgetVisible(card);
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
    if (watched == card_container && event->type() == QEvent::Resize && !empty_hint->isHidden())
        _place_empty_hint();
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
    if (!_shown.contains(_cards.value(index))) {
        emit new_project_hidden(name);
        return;
    }
    // Shown: brought into view once the column has laid it out.
    QTimer::singleShot(0, this, [this, card = QPointer<ProjectCard>(_cards[index])] {
        if (card)
            findChild<QScrollArea *>(QStringLiteral("projectScroll"))->ensureWidgetVisible(card);
    });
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
    QAction *chosen = menu.exec(card->mapToGlobal(pos));
    if (chosen == delete_action)
        emit project_deleted(card->project_id);
    else if (chosen == complete_action)
        _on_project_mark_complete(card);
    else if (chosen == rename_action && guard)
        card->start_rename();
    else if (chosen == export_action) {
        if (const Project *project = _document->find_project(card->project_id))
            export_project_pdf(*project, this);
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
            bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #27AE60; }"));
            _marked_complete.append(card);
        }
    } else {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("你还有未完成事情"));
    }
}
