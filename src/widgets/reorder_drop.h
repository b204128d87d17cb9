// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class LazyEntryArea;
class QDropEvent;
class QFrame;
class QMimeData;

// The payload of a task card dragged to another place in its list: the task's id.
inline constexpr char TASK_MOVE_MIME[] = "application/x-tarnwick-task";
// The same for a matter's card on the list: the matter's id.
inline constexpr char PROJECT_MOVE_MIME[] = "application/x-tarnwick-project";

// Makes a press and a move on `entry` (on the entry itself, not on a button in it) drag it away, with
// the payload `payload` gives and a picture of the entry. No payload: no drag this time.
class EntryDragStart : public QObject
{
    Q_OBJECT

public:
    static void attach(QWidget *entry, std::function<QMimeData *()> payload);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EntryDragStart(QWidget *entry, std::function<QMimeData *()> payload);

    QWidget *_entry;
    std::function<QMimeData *()> _payload;
    QPoint _pressed_at;
    bool _pressed = false;
};

// Lets the entries of one area be put in another order by dragging one of them: while it is over
// the area, a line shows where it would land; dropped there, `moved` hears from where to where (in
// the list's places after the move). A drag that began outside the area is left to others: a pill
// dragged onto a task card still ties it there.
class ReorderDrop : public QObject
{
    Q_OBJECT

public:
    // `enabled`: whether moving is possible now (it is not while the list is shown in another order).
    ReorderDrop(LazyEntryArea *area, std::function<bool()> enabled, std::function<void(int from, int to)> moved);

    // The place before which an entry dropped at `pos` (in the area) would stand: 0 to count.
    int insertion_at(const QPoint &pos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int _source_place(const QDropEvent *event) const;
    void _show_line(int before);

    LazyEntryArea *_area;
    std::function<bool()> _enabled;
    std::function<void(int, int)> _moved;
    QFrame *_line;
};
