#pragma once

#include "models/project.h"
#include "widgets/deferred_show.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class ProjectCard;
class ProjectDocument;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class ProjectListWidget : public QWidget
{
    Q_OBJECT

public:
    // Alone it keeps a document of its own; in the window it shows the window's.
    explicit ProjectListWidget(QWidget *parent = nullptr);
    explicit ProjectListWidget(ProjectDocument *document, QWidget *parent = nullptr);

    // Shows every matter again.
    void clear_search();

    // Re-reads the projects file (unless it is the one last read or written) and shows the column
    // under the current filter.
    void refresh();

    ProjectDocument *document() const { return _document; }

    QLineEdit *search_edit = nullptr;
    QWidget *card_container = nullptr;
    QVBoxLayout *card_layout = nullptr;
    QLabel *empty_hint = nullptr; // how to begin, or that the search found nothing

signals:
    void project_selected(const QString &project_id);
    void project_deleted(const QString &project_id);
    // A new matter that the search hides: saved, and the user should hear of it.
    void new_project_hidden(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build_layout();
    void _update_empty_hint(bool nothing_shown);
    void _place_empty_hint();
    void _load_projects();
    void _apply_filter();
    void _on_search_text_changed(const QString &text);
    void _rebuild_cards(const QList<int> &indexes);
    ProjectCard *_card_at(int index);
    void _forget_card(int index);
    void _move_focus(ProjectCard *from, int step);
    void _on_new_project();
    void _on_card_context_menu(const QPoint &pos);
    void _on_project_mark_complete(ProjectCard *card);

    ProjectDocument *_document;
    // One entry per matter of the document, in its order: the card, once one was needed. Cards of
    // matters that the filter hides are kept, hidden and out of the column, for the next keystroke.
    QList<ProjectCard *> _cards;
    QList<ProjectCard *> _shown;
    QList<QPointer<ProjectCard>> _marked_complete; // cards whose bar "标记完成" turned green
    QString _filter_text;
    int _focus_at = -1; // the place in the column of a focused card that went
    std::optional<DeferredShow> _deferred_show; // of the cards, once the column exists
};
