// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/name_search.h"
#include "models/project.h"
#include "widgets/project_card.h"
#include "widgets/search_hit_row.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <memory>

class HoverFollower;
class LazyEntryArea;
class OverviewButton;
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
    ~ProjectListWidget() override;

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
    // "即将到期" in the top bar: the page of deadlines.
    OverviewButton *overview_button = nullptr;
    QWidget *card_container = nullptr;
    // The column: one area that holds the cards in and near the view, every other matter taking
    // its exact room in it; then a stretch.
    QVBoxLayout *card_layout = nullptr;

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
    void overview_requested();
    // A row of "在事情中找到" was chosen: the matter should open at that entry (`place`: its index in
    // its list, for twins).
    void entry_selected(const QString &project_id, Kind kind, const QString &entry_id, int place);
    // "设置…" or Ctrl+,.
    void settings_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;

private:
    void _build_layout();
    void _make_column();
    void _update_empty_hint();
    void _place_empty_hint();
    void _load_projects();
    void _apply_filter();
    void _shape_all(); // the sizes of every matter's card, measured afresh
    bool _matches(int index) const;
    void _on_search_text_changed(const QString &text);
    // The document's changes, each at its one index.
    void _on_project_added(int index);
    void _on_project_removed(int index, const QString &project_id);
    void _on_project_changed(const QString &project_id);
    void _on_project_moved(int from, int to);
    void _after_change();
    void _take_back_marks();
    int _position_of_index(int index) const;      // where a matter stands or would stand in the column
    int _shown_position(int index) const;         // where it stands, or -1
    int _place_of(const ProjectCard *card) const; // the card's matter's index in the document, or -1
    ProjectCard *_build_card(int position, QWidget *parent);
    void _update_tab_order();
    void _move_focus(ProjectCard *from, int step);
    void _focus_position(int position, Qt::FocusReason reason);
    ProjectCard *_reveal(int position); // built and scrolled into view
    void _on_new_project();
    void _on_card_context_menu(const QPoint &pos);
    void _shift_card(ProjectCard *card, int step); // Alt+↑ / Alt+↓: the matter one place up or down
    bool _moving_allowed() const;
    void _say_searching_blocks_moves(ProjectCard *card);
    void _on_project_mark_complete(ProjectCard *card);

    // "在事情中找到": the tasks and items of every matter whose names match the search.
    void _make_hits_group();
    void _gather_names();          // _names made from the document's list, unless it holds it already
    void _find_hits();             // every matter afresh
    void _find_hits_of(int index); // that matter's again
    void _show_hits();
    int _shown_hit_count() const;
    SearchHitRow *_build_hit_row(int position, QWidget *parent);
    SearchHitRow::Content _hit_content(int position) const;
    void _open_hit(const SearchHitRow *row);
    void _move_hit_focus(const SearchHitRow *row, int step);
    void _focus_hit(int position, Qt::FocusReason reason);
    void _focus_first_result(Qt::FocusReason reason); // ↓ from the search field: the first card, or row
    void _show_all_hits();

    ProjectDocument *_document;
    QScrollArea *_scroll = nullptr;
    HoverFollower *_hover = nullptr;
    LazyEntryArea *_area = nullptr;
    std::unique_ptr<ProjectCardSizes> _sizes;
    QList<ProjectCardSizes::Shape> _shapes; // per matter of the document, in its order
    QLabel *_empty_hint = nullptr;          // how to begin, or that the search found nothing
    QList<int> _shown_at;                   // the document's index of each matter in the column, in column order
    QSet<int> _marked_complete;             // places in the column whose bar "标记完成" turned green
    QPushButton *_archive_link = nullptr;
    QLabel *_reading_line = nullptr; // while the start reads a large file on
    QString _filter_text;
    QString _opened_id;  // the matter opened last
    int _opened_at = -1; // its place in the column then

    QWidget *_hits_group = nullptr;
    LazyEntryArea *_hits_area = nullptr;
    QPushButton *_more_hits = nullptr; // "还有 N 项…"
    NamesIndex _names;                 // the names of every matter's entries: what the search looks through
    bool _names_ready = false;         // _names holds the document's list
    QList<EntryHit> _hits;             // in the order of the matters, then of their lists
    bool _all_hits_shown = false;      // "还有 N 项…" was pressed for this search
    int _hit_height = 0;
};
