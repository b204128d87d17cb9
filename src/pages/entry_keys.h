// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <functional>

class QWidget;

// What the keyboard does to one entry of a page (a matter's card, a task card, an item's pill).
struct EntryActions {
    std::function<void()> activate;        // Enter and Space
    std::function<void()> remove;          // Delete
    std::function<void(int step)> move;    // ↑ / ↓, when the entries form a column
    std::function<void(bool to_end)> jump; // Home / End: the first or the last entry of the list
    std::function<void(int step)> shift;   // Alt+↑ / Alt+↓: the entry itself one place earlier or later
};

// Makes an entry take the focus, draws a focus ring (2 px, the accent blue) over it while it has it,
// and answers the keys with `actions`; the Menu key and Shift+F10 open its context menu. Lives as a
// child of the entry, so it goes with it.
class EntryKeys : public QObject
{
    Q_OBJECT

public:
    static void attach(QWidget *entry, EntryActions actions, int ring_radius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EntryKeys(QWidget *entry, EntryActions actions, int ring_radius);

    QWidget *_entry;
    EntryActions _actions;
    int _ring_radius;
};
