#include "pages/project_list.h"

#include "pages/save_feedback.h"
#include "store/json_store.h"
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
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

ProjectListWidget::ProjectListWidget(QWidget *parent)
    : QWidget(parent)
{
    _build_layout();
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
    _all_projects = load_projects();
    _apply_filter();
}

void ProjectListWidget::_apply_filter()
{
    if (_filter_text.isEmpty()) {
        _rebuild_cards(_all_projects);
        return;
    }
    QList<Project> matching;
    for (const Project &project : std::as_const(_all_projects)) {
        if (project.name.toLower().contains(_filter_text))
            matching.append(project);
    }
    _rebuild_cards(matching);
}

void ProjectListWidget::_on_search_text_changed(const QString &text)
{
    _filter_text = text.trimmed().toLower();
    _apply_filter();
}

void ProjectListWidget::_rebuild_cards(const QList<Project> &projects)
{
    while (card_layout->count() > 1) {
        QLayoutItem *item = card_layout->takeAt(0);
        // Deferred: the card being replaced may still be inside its own signal (a menu choice
        // that led the window to refresh this page).
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const Project &project : projects) {
        auto *card = new ProjectCard(project, card_container);
        connect(card, &ProjectCard::clicked, this, &ProjectListWidget::project_selected);
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, this, &ProjectListWidget::_on_card_context_menu);
        _deferred_show->add(card);
        card_layout->insertWidget(card_layout->count() - 1, card);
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

    QList<Project> projects = load_projects();
    projects.append(Project{.name = name});
    if (!save_and_report(this, projects))
        return;
    _load_projects();
}

void ProjectListWidget::_on_card_context_menu(const QPoint &pos)
{
    auto *card = qobject_cast<ProjectCard *>(sender());
    if (!card)
        return;

    QMenu menu(this);
    QAction *delete_action = menu.addAction(QStringLiteral("删除"));
    QAction *complete_action = menu.addAction(QStringLiteral("标记完成"));
    QAction *chosen = menu.exec(card->mapToGlobal(pos));
    if (chosen == delete_action)
        emit project_deleted(card->project_id);
    else if (chosen == complete_action)
        _on_project_mark_complete(card);
}

void ProjectListWidget::_on_project_mark_complete(ProjectCard *card)
{
    const QList<Project> projects = load_projects();
    const auto it = std::find_if(projects.cbegin(), projects.cend(),
                                 [card](const Project &project) { return project.id == card->project_id; });
    if (it == projects.cend())
        return;
    if (it->progress_percent() >= 100.0) {
        if (auto *bar = card->findChild<QProgressBar *>())
            bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #27AE60; }"));
    } else {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("你还有未完成事情"));
    }
}
