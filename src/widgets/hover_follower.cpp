// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/hover_follower.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

HoverFollower::HoverFollower(QScrollArea *scroll)
    : QObject(scroll)
    , _scroll(scroll)
{
    // Many scroll steps in one turn of the event loop are told once.
    _pending.setSingleShot(true);
    _pending.setInterval(0);
    connect(&_pending, &QTimer::timeout, this, &HoverFollower::_tell_pointer);
    for (QScrollBar *bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &HoverFollower::content_moved);
}

void HoverFollower::content_moved()
{
    _pending.start();
}

void HoverFollower::_tell_pointer()
{
    // A press, a drag or an open menu has the pointer; the window has it only where it is on top.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget())
        return;
    QWindow *window = _scroll->window()->windowHandle();
    QWidget *view = _scroll->viewport();
    if (!window || !view->isVisible())
        return;
    const QPoint global = QCursor::pos();
    if (QGuiApplication::topLevelAt(global) != window || !view->rect().contains(view->mapFromGlobal(global)))
        return;
    // A move to where the pointer is: the toolkit gives the Leave and the Enter that it owes.
    const QPointF local = window->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}
