#pragma once

#include "models/project.h"
#include "widgets/deferred_show.h"

#include <QList>
#include <QWidget>

#include <optional>

class ProjectCard;
class QLineEdit;
class QVBoxLayout;

class ProjectListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectListWidget(QWidget *parent = nullptr);

    // Re-reads the projects file and rebuilds the column under the current filter.
    void refresh();

    QLineEdit *search_edit = nullptr;
    QWidget *card_container = nullptr;
    QVBoxLayout *card_layout = nullptr;

signals:
    void project_selected(const QString &project_id);
    void project_deleted(const QString &project_id);

private:
    void _build_layout();
    void _load_projects();
    void _apply_filter();
    void _on_search_text_changed(const QString &text);
    void _rebuild_cards(const QList<Project> &projects);
    void _on_new_project();
    void _on_card_context_menu(const QPoint &pos);
    void _on_project_mark_complete(ProjectCard *card);

    QList<Project> _all_projects;
    QString _filter_text;
    std::optional<DeferredShow> _deferred_show; // of the cards, once the column exists
};
