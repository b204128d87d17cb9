// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"
#include "store/view_options.h"
#include "widgets/entry_sizes.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class ClockWidget;
class HoverFollower;
class LazyEntryArea;
class QBoxLayout;
class PillWidget;
class ProjectDocument;
class QLabel;
class QLineEdit;
class QPushButton;
class TaskCard;
class QAction;
class QProgressBar;
class QScrollArea;
class SectionWidget;

class ProjectDetailWidget : public QWidget
{
    Q_OBJECT

public:
    // Alone it keeps a document of its own; in the window it shows the window's.
    explicit ProjectDetailWidget(QWidget *parent = nullptr);
    explicit ProjectDetailWidget(ProjectDocument *document, QWidget *parent = nullptr);
    ~ProjectDetailWidget() override;

    // Re-reads the projects file (unless it is the one last read or written) and shows the project
    // with this id.
    void load_project(const QString &project_id);
    // The task is brought into view and takes the focus (one that its section hides, or a task
    // not there, leaves everything as it is).
    void focus_task(const QString &task_id);
    // The matter shown, or empty when none is.
    QString current_project_id() const { return _project_id; }

    ProjectDocument *document() const { return _document; }

    // Whether that section hides its completed entries, sorts them by deadline, or shows only those
    // the filter finds now (a view of this machine's: the file keeps its order). Then an entry's place
    // on the page is not its place in the list, and nothing may move entries by their places on the page.
    bool section_arranged(Kind kind) const { return _view[kind_index(kind)].arranged() || !_filter_key.isEmpty(); }

    // Brings the entry of the matter shown into view, focused and marked for a moment (a row of the
    // list's search led here). `place`: its index in its list, which tells twins apart; when the entry
    // there has another id, the first with the id. A section that hides it stops hiding.
    void show_entry(Kind kind, const QString &id, int place = -1);

    QLabel *project_name_label = nullptr;
    ClockWidget *clock = nullptr;
    QProgressBar *progress_bar = nullptr;
    QScrollArea *scroll = nullptr;
    // The filter of the top bar (Ctrl+F): shown while it is open.
    QLineEdit *filter_edit = nullptr;

signals:
    void back_requested();
    // The matter was exported as a PDF into this file.
    void pdf_exported(const QString &file);
    // A copy of the matter was made ("复制为新事情…"); it should open.
    void duplicated(const QString &project_id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build_layout();
    void _add_matter_menu(QBoxLayout *row);
    void _duplicate();
    void _archive();
    int _shown_place() const;
    void _make_areas();
    const Project *_current() const;
    // After a step (or a re-read, with `everything`) of that matter.
    void _on_document_changed(const QString &project_id, bool everything = false);
    // Every list of the matter shown anew: its opening, a re-read file, a new style.
    void _show_all();
    // Whether an entry signal concerns the matter shown, whose list of `kind` the step made
    // `count_change` entries longer.
    bool _shows(const QString &project_id, Kind kind, int index, int count_change);
    void _on_entry_inserted(const QString &project_id, Kind kind, int index);
    void _on_entry_removed(const QString &project_id, Kind kind, int index);
    void _on_entry_changed(const QString &project_id, Kind kind, int index);
    void _on_entry_moved(const QString &project_id, Kind kind, int from, int to);
    // Alt+↑ / Alt+↓ on an entry: one step that moves it in its list.
    void _shift_entry(Kind kind, QWidget *entry, int step);
    void _task_changed(int index); // its ties, or the name of a tied item
    // An entry came (`before` is -1), went (`list_index` is -1) or changed, and its shape is known:
    // the area follows it from `before`, its place before, to where the section shows it now.
    void _follow_entry(Kind kind, int before, int list_index);
    void _item_name_may_differ(Kind kind, const QString &id);
    EntrySizes::TaskShape _task_shape(const Task &task);
    EntrySizes::PillShape _pill_shape(Kind kind, int index);
    struct ItemIndex; // item id -> the name its ties show, per kind
    AssociationMap _build_associations(const Task &task, const ItemIndex &index) const;
    void _update_progress();
    TaskCard *_build_task_card(SectionWidget *section, const Task &task, QWidget *parent);
    PillWidget *_build_pill(Kind kind, int index, QWidget *parent);
    void _move_focus(Kind kind, QWidget *from, int step);
    void _jump_focus(Kind kind, QWidget *from, bool to_end);
    void _focus_entry(LazyEntryArea *area, int index, Qt::FocusReason reason);
    void _note_touched(Kind kind, const QString &id, bool brought);
    int _index_of(Kind kind, const QString &id) const; // in its list, or -1
    void _reveal(Kind kind, const QString &id);        // built and scrolled into view
    void _focus_on(Kind kind, const QString &id);      // the same, and focused
    void _focus_added();
    void _update_tab_order();

    // Which entries of a list its area shows, in which order (the section's view options).
    struct ShownRows {
        bool all = true;         // the whole list in file order: an area index is a list index
        std::vector<int> rows;   // otherwise: the list index of each entry shown, in the area's order
        std::vector<int> places; // and the area index of each entry of the list, or -1 when hidden
    };
    ShownRows _arranged_rows(Kind kind) const; // for the list as the document holds it now
    void _set_rows(Kind kind, ShownRows shown);
    int _list_index(Kind kind, int area_index) const;
    int _area_index(Kind kind, int list_index) const; // -1 while hidden
    int _shown_count(Kind kind) const;
    void _update_count(Kind kind);
    // The section shown anew by its view options, keeping its widgets.
    void _arrange(Kind kind);
    void _set_view(Kind kind, SectionView view);
    void _read_view_options();
    void _write_view_options();

    // The filter: every section narrowed to the entries whose names match, and the tasks tied to one.
    void _open_filter();
    void _close_filter();
    void _on_filter_changed(const QString &text);
    void _focus_first_entry();
    struct TiedMatches; // per item kind, the ids whose names (as ties show them) match the filter
    TiedMatches _tied_matches() const;
    bool _task_matches(const Task &task, const TiedMatches &tied) const;

    // The index of the entry's widget in its list, or -1.
    int _place_of(Kind kind, const QWidget *entry) const;
    void _delete_task(const QString &task_id, const QWidget *card);
    void _delete_item(Kind kind, const QString &item_id, const QWidget *pill);
    void _on_item_dropped_on_task(const QString &task_id, const QString &item_id, const QString &key);
    void _on_association_removed(const QString &task_id, const QString &item_id, const QString &key);
    void _on_add_item(Kind kind);
    void _add_task();
    void _rename_title();
    void _edit_deadline(const QString &task_id);
    void _edit_item(Kind kind, const QString &item_id);
    void _on_task_menu(TaskCard *card, const QPoint &pos);
    void _on_pill_menu(PillWidget *pill, Kind kind, const QPoint &pos);
    void _apply_tie_choice(const QAction *chosen);

    ProjectDocument *_document;
    QString _project_id;
    const Project *_shown = nullptr;                                   // the document's record of that matter
    std::array<SectionWidget *, ITEM_KINDS.size()> _section_widgets{}; // by kind_index()
    std::array<LazyEntryArea *, ITEM_KINDS.size()> _areas{};
    std::unique_ptr<EntrySizes> _entry_sizes;
    std::unique_ptr<ItemIndex> _item_index;
    std::vector<EntrySizes::TaskShape> _task_shapes;
    std::array<std::vector<EntrySizes::PillShape>, ITEM_KINDS.size()> _pill_shapes; // by item kind, in list order
    std::array<QStringList, ITEM_KINDS.size()> _entry_ids;                          // each list's ids as shown
    std::pair<Kind, QString> _touched;      // the first entry (kind, id) that the step under way changed
    bool _touched_brought = false;          // it came with the step
    std::pair<Kind, QString> _last_touched; // the same for the last step
    bool _tab_order_dirty = true;
    ViewOptions _view{};
    std::array<ShownRows, ITEM_KINDS.size()> _shown_rows; // by kind_index()
    bool _view_write_pending = false;
    QString _view_folder;                   // the data folder whose view options _view holds
    QString _filter_key;                    // the filter's search key; empty when none
    QPointer<QWidget> _focus_before_filter; // given the focus back when the filter closes
    HoverFollower *_hover = nullptr;
};
