// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QDropEvent;
class QMimeData;
class QScrollArea;
class QTimer;

// Scrolls a scroll area while an item pill is dragged over the page that holds it: near the top
// or bottom edge of the view, faster the nearer and at full speed past the edge, and by the wheel.
// The page takes the drag only to follow it; drops still land on the task cards alone.
class DragAutoScroll : public QObject
{
    Q_OBJECT

public:
    DragAutoScroll(QScrollArea *area, QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _on_drag_event(QWidget *receiver, QEvent *event);
    void _step();
    void _scroll_by(int pixels);
    void _stop();

    QScrollArea *_area;
    QWidget *_page;
    QTimer *_timer;
    QPoint _pointer; // global, where the drag was last seen
    QPointer<const QMimeData> _payload;
    bool _over_page = false;
};
