// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QElapsedTimer;
class QScrollArea;

// The entries of one list, in a column or in wrapping lines, of which only those in and near the
// scroll area's view exist as widgets; every other entry takes its exact room. The owner gives each
// entry's size without a widget, so the places, the area's height and the scroll bar are those that
// a widget for every entry would give, from the first paint on.
class LazyEntryArea : public QWidget
{
    Q_OBJECT

public:
    enum class Arrangement { column, flow };

    struct Entries {
        // The size the entry takes in a column, or in a line, this wide.
        std::function<QSize(int index, int width)> size;
        // The narrowest the entry can be.
        std::function<int(int index)> min_width;
        // What a widget stays attached to across changes of the list: the entry's id.
        std::function<QString(int index)> key;
        // A new widget for the entry, a child of `parent`.
        std::function<QWidget *(int index, QWidget *parent)> build;
        // A kept widget now stands for the entry at `index`: it shows that entry's state.
        std::function<void(QWidget *widget, int index)> update;
        // How many widgets that left the list or the band around the view are kept hidden, to stand
        // again for an entry with their key (the next keystroke of a search, a scroll back): a widget
        // costs more to build than to update.
        int spares = 0;
    };

    LazyEntryArea(Arrangement arrangement, int h_spacing, int v_spacing, Entries entries, QScrollArea *scroll,
                  QWidget *parent);

    // The list is now `count` entries long, all of them new (another list, a re-read, a new style):
    // places again, keeps the widgets whose key is still there (updated), releases the others. A
    // released widget that had the focus hands it to the entry that takes its place, or to the one
    // before it.
    void reset(int count);
    // One entry came, went or changed, at `index`; the owner's sizes already say so. The entries
    // after it keep their widgets and move by what it takes; only the lines from its own on are
    // placed again, and only as far as they differ. A changed entry's widget is updated; a removed
    // one that had the focus hands it on as in reset().
    void insert(int index);
    void remove(int index);
    void changed(int index);
    // The entry at `from` now stands at `to`; the others between shift by one. Every widget is kept
    // (the focus stays on a moved one) and only the lines between the two places are placed again.
    void move(int from, int to);
    int count() const { return _count; }
    Arrangement arrangement() const { return _arrangement; }
    // The entries with this key left for good: their spare widgets go.
    void drop_spares(const QString &key);

    QWidget *widget_at(int index) const;
    // The entry's widget, built and placed now if it was not.
    QWidget *ensure_built(int index);
    // The index of the entry whose widget is or holds `widget`, or -1.
    int index_of(const QWidget *widget) const;
    QRect entry_rect(int index) const;
    // The widgets that exist, in the order of their entries.
    QList<QWidget *> built() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Widgets were built or released (the page's tab order follows them).
    void built_changed();
    // The widget that had the focus went with the last entry.
    void focus_left_empty();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placement {
        int width = -1;
        std::vector<QRect> rects;
        std::vector<bool> starts_line; // the entry begins a line (in a column, each does)
        int height = 0;
    };
    // What an entry's coming, going or change does to the places, from the first line it can touch.
    enum class Edit { inserted, removed, changed };
    struct Built {
        QWidget *widget;
        QString key;
    };

    void _place(Placement &placement, int width) const;
    void _place_again(Placement &placement, Edit edit, int index) const;
    void _flow(Placement &placement, int from, int same_from) const;
    // The widgets after an edit go to their new places; the area's size follows.
    void _after_edit(int index, int old_height, int old_min_width);
    void _shift_built(int from, int by);
    const Placement &_placement_for(int width) const;
    const Placement &_current() const;
    bool _may_update() const;
    void _update_built();
    // Builds entries near the view that are not built yet, until `spent` reaches the budget;
    // true when none is left.
    bool _build_ahead(const QElapsedTimer &spent, qint64 budget_ns);
    bool _release_far(int keep_first, int keep_last); // those outside [keep_first, keep_last) not pinned
    void _release_far_from_view();
    bool _pinned(int index, const Built &built) const;
    QWidget *_build(int index);
    void _release(QWidget *widget);
    void _set_aside(const Built &built); // kept as a spare, or released
    QRect _view() const;
    std::pair<int, int> _range(const QRect &band) const; // entries that meet the band: [first, last)

    Arrangement _arrangement;
    int _h_spacing;
    int _v_spacing;
    Entries _entries;
    QScrollArea *_scroll;
    int _count = 0;
    int _min_width = 0;
    std::vector<int> _least; // each entry's narrowest
    mutable Placement _placement;
    mutable Placement _probe; // another width that a layout asked about
    QMap<int, Built> _built;
    QList<Built> _spares;           // hidden, the one set aside last at the end
    QPointer<QWidget> _focus_entry; // the entry that holds the focus, if one of ours does
    bool _updating = false;

    class AheadQueue;
};
