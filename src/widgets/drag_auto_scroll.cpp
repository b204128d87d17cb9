// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/drag_auto_scroll.h"

#include "widgets/pill.h"
#include "widgets/reorder_drop.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int TICK_MS = 16;
constexpr int EDGE = 48;    // pixels of the view, at either end, in which the view scrolls
constexpr int FASTEST = 24; // pixels per tick at the edge and beyond it

bool is_pill_drag(const QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    return mime
           && (mime->hasFormat(QString::fromLatin1(ITEM_TYPE_MIME))
               || mime->hasFormat(QString::fromLatin1(TASK_MOVE_MIME))
               || mime->hasFormat(QString::fromLatin1(PROJECT_MOVE_MIME)));
}

} // namespace

DragAutoScroll::DragAutoScroll(QScrollArea *area, QWidget *page)
    : QObject(page)
    , _area(area)
    , _page(page)
    , _timer(new QTimer(this))
{
    _timer->setInterval(TICK_MS);
    connect(_timer, &QTimer::timeout, this, &DragAutoScroll::_step);
    // The page takes a pill's drag wherever no task card does, so the drag is seen everywhere on it.
    _page->setAcceptDrops(true);
    // Drag events go to the card under the pointer, not through the page: watched application-wide.
    qApp->installEventFilter(this);
}

bool DragAutoScroll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == _page || _page->isAncestorOf(widget))
                return _on_drag_event(widget, event);
        }
        return false;
    case QEvent::Wheel:
        // Taken where it first arrives, at a window: during a drag that may be the one that shows the
        // dragged pill, and the drag's own handling would swallow it after that.
        if (_timer->isActive() && _over_page && watched->isWindowType()) {
            const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
            _scroll_by(-delta.y() * QApplication::wheelScrollLines() * _area->verticalScrollBar()->singleStep() / 120);
            return true;
        }
        return false;
    default: return false;
    }
}

bool DragAutoScroll::_on_drag_event(QWidget *receiver, QEvent *event)
{
    if (event->type() == QEvent::DragLeave) {
        // Another widget of the page takes the drag at once, in the same call; else it has left.
        _over_page = false;
        return false;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    if (!is_pill_drag(drop))
        return false;
    if (event->type() == QEvent::Drop) {
        _stop();
        if (receiver != _page)
            return false;
        drop->ignore(); // the page itself is no place to drop
        return true;
    }
    _pointer = receiver->mapToGlobal(drop->position().toPoint());
    _payload = drop->mimeData();
    _over_page = true;
    if (!_timer->isActive()) {
        // In front of the drag's own filter, which the drag installed after this one.
        qApp->installEventFilter(this);
        _timer->start();
    }
    if (receiver != _page)
        return false;
    if (event->type() == QEvent::DragEnter)
        drop->acceptProposedAction();
    else
        drop->ignore(); // followed, but no drop here
    return true;
}

void DragAutoScroll::_step()
{
    if (!_over_page) {
        _stop();
        return;
    }
    const QWidget *view = _area->viewport();
    const int y = view->mapFromGlobal(_pointer).y();
    const int edge = std::min(EDGE, view->height() / 4);
    if (edge <= 0)
        return;
    // How far into the edge band the pointer is, from 1 at its inner border to `edge` at the edge.
    int depth = 0;
    if (y < edge)
        depth = -(edge - y);
    else if (y >= view->height() - edge)
        depth = y - (view->height() - edge) + 1;
    if (depth == 0)
        return;
    const int speed = std::max(1, std::min(std::abs(depth), edge) * FASTEST / edge);
    _scroll_by(depth < 0 ? -speed : speed);
}

void DragAutoScroll::_scroll_by(int pixels)
{
    QScrollBar *bar = _area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + pixels);
    if (bar->value() == before || !_payload)
        return;
    // The content moved under a resting pointer: let the widget now under it take the drag, as a
    // move of the pointer would, so the highlight and the drop follow what the user sees.
    QWindow *window = _page->window()->windowHandle();
    if (!window)
        return;
    QDragMoveEvent move(window->mapFromGlobal(_pointer), Qt::MoveAction, _payload.data(), Qt::LeftButton,
                        QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}

void DragAutoScroll::_stop()
{
    _timer->stop();
    _over_page = false;
    _payload.clear();
}
