// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class HoverFollower;
class ProjectCard;
class ProjectDocument;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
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
    // Gives the focus to the card of the matter opened last, built and scrolled into view; when
    // that matter has gone, to the card that took its place in the column.
    void focus_opened_project();
    // Back from the archive: the keyboard goes on from "已归档（N）".
    void focus_archive_link();
    // The matter now open, when it was opened from elsewhere than this page.
    void note_opened(const QString &project_id);

    ProjectDocument *document() const { return _document; }

    QLineEdit *search_edit = nullptr;
    QWidget *card_container = nullptr;
    // The column: the cards in and near the view, each run of cards not built in between stood
    // for by a spacer of exactly their height, and a stretch at the end.
    QVBoxLayout *card_layout = nullptr;
    QLabel *empty_hint = nullptr; // how to begin, or that the search found nothing

signals:
    void project_selected(const QString &project_id);
    // `place`: the matter's index in the document's list, when the card knows it (twins share an id).
    void project_deleted(const QString &project_id, int place = -1);
    // A new matter that the search hides: saved, and the user should hear of it.
    void new_project_hidden(const QString &name);
    // A matter was exported as a PDF into this file.
    void pdf_exported(const QString &file);
    // "标记完成" found every task of the matter done (`place`: its index in the list).
    void all_tasks_done(const QString &project_id, int place);
    // "已归档（N）" was pressed.
    void archive_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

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
    void _focus_position(int position, Qt::FocusReason reason);
    ProjectCard *_reveal(int position); // built and scrolled into view
    void _on_new_project();
    void _on_card_context_menu(const QPoint &pos);
    void _on_project_mark_complete(ProjectCard *card);

    // Lazily built column.
    bool _measure();
    int _card_height(int index);
    void _compose_column(int must_build = -1);
    int _position_of(const ProjectCard *card) const;

    ProjectDocument *_document;
    QScrollArea *_scroll = nullptr;
    HoverFollower *_hover = nullptr;
    // One entry per matter of the document, in its order: the card, while one is built. A card
    // that scrolled far away or that the filter hides may be kept hidden for a while.
    QList<ProjectCard *> _cards;
    QList<int> _shown_at; // the document's index of each matter in the column, in column order
    QPushButton *_archive_link = nullptr;
    QList<QPointer<ProjectCard>> _marked_complete; // cards whose bar "标记完成" turned green
    QString _filter_text;
    int _focus_at = -1;  // the place in the column of a focused card that went
    QString _opened_id;  // the matter opened last
    int _opened_at = -1; // its place in the column then

    // Sizes of cards not built: a card is as tall as its name label plus a fixed rest.
    struct NameHeight {
        int width = -1; // of the label, when `height` was measured
        int height = 0;
    };
    QList<NameHeight> _name_heights;  // per matter of the document
    QLabel *_measure_label = nullptr; // styled as a card's name, never shown
    int _label_inset = -1;            // card width minus its name label's width
    int _card_rest = 0;               // card height minus its name label's height
    int _label_width = -1;            // the name labels' width in the column as it stands
    QList<int> _tops;                 // y of each place in the column, one more for the end
    bool _tops_stale = true;          // the column, a name or the width changed since `_tops` was reckoned
    bool _holding = false;            // the column is being changed: no layout from the half-changed lists
};
