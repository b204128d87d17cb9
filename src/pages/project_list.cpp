#include "pages/project_list.h"

#include "document/project_document.h"
#include "pages/save_feedback.h"
#include "pages/undo_buttons.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/project_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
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
    connect(new_button, &QPushButton::clicked, this, &ProjectListWidget::_on_new_project);
    action_row->addWidget(new_button);
    search_edit = new QLineEdit(this);
    search_edit->setPlaceholderText(QStringLiteral("搜索待办事情..."));
    search_edit->setClearButtonEnabled(true);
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
    scroll->setWidget(card_container);
    page_layout->addWidget(scroll, 1);

    setLayout(page_layout);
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
        _cards[index] = card;
    }
    return _cards[index];
}

void ProjectListWidget::_forget_card(int index)
{
    if (ProjectCard *card = std::exchange(_cards[index], nullptr)) {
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

    QList<ProjectCard *> wanted;
    wanted.reserve(indexes.size());
    for (int index : indexes)
        wanted.append(_card_at(index));
    if (wanted == _shown)
        return;

    const QSet<ProjectCard *> keep(wanted.cbegin(), wanted.cend());
    for (ProjectCard *card : std::as_const(_shown))
        if (!keep.contains(card))
            card->hide();
    while (card_layout->count() > 1)
        delete card_layout->takeAt(0);
    for (ProjectCard *card : std::as_const(wanted)) {
        if (card->isHidden()) {
            // A card that the filter hid comes back as a new one would: shown with the others.
            card->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
            _deferred_show->add(card);
        }
        card_layout->insertWidget(card_layout->count() - 1, card);
    }
    _shown = std::move(wanted);
}

void ProjectListWidget::_on_new_project()
{
    NewProjectDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.get_name();
    if (name.isEmpty())
        return;

    _document->add_project(name);
    _load_projects();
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
    QAction *chosen = menu.exec(card->mapToGlobal(pos));
    if (chosen == delete_action)
        emit project_deleted(card->project_id);
    else if (chosen == complete_action)
        _on_project_mark_complete(card);
    else if (chosen == rename_action && guard)
        card->start_rename();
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
