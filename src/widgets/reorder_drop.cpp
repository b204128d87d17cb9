// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/reorder_drop.h"

#include "widgets/lazy_entry_area.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QMouseEvent>

namespace {

constexpr int LINE = 2; // the insertion line's thickness
constexpr int GAP = 4;  // how far it stands from the entry it precedes or follows

} // namespace

ReorderDrop::ReorderDrop(LazyEntryArea *area, std::function<bool()> enabled, std::function<void(int, int)> moved)
    : QObject(area)
    , _area(area)
    , _enabled(std::move(enabled))
    , _moved(std::move(moved))
    , _line(new QFrame(area))
{
    _line->setObjectName(QStringLiteral("insertionLine"));
    _line->setStyleSheet(
        QStringLiteral("QFrame#insertionLine { background: #3498DB; border: none; border-radius: 1px; }"));
    _line->setAttribute(Qt::WA_TransparentForMouseEvents);
    _line->hide();
    area->setAcceptDrops(true);
    area->installEventFilter(this);
}

int ReorderDrop::insertion_at(const QPoint &pos) const
{
    // Entries stand in their order, line after line, so "the point goes before entry i" holds from
    // some i on: the first entry that the point is above, or beside and before the middle of. Found by
    // halving, as a drag asks at every move of the pointer over thousands of entries.
    const bool column = _area->arrangement() == LazyEntryArea::Arrangement::column;
    const auto goes_before = [&](int i) {
        const QRect rect = _area->entry_rect(i);
        return column ? pos.y() < rect.center().y()
                      : pos.y() < rect.top() || (pos.y() <= rect.bottom() && pos.x() < rect.center().x());
    };
    int low = 0;
    int high = _area->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (goes_before(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int ReorderDrop::_source_place(const QDropEvent *event) const
{
    const auto *source = qobject_cast<const QWidget *>(event->source());
    return source ? _area->index_of(source) : -1;
}

bool ReorderDrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _area)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drop = static_cast<QDropEvent *>(event);
        const int from = _source_place(drop);
        if (from < 0 || !_enabled()) {
            _line->hide();
            return false; // not ours: a tie, or moving is off
        }
        const int before = insertion_at(drop->position().toPoint());
        if (before == from || before == from + 1)
            _line->hide(); // it would stay where it is
        else
            _show_line(before);
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return true;
    }
    case QEvent::DragLeave: _line->hide(); return false;
    case QEvent::Drop: {
        _line->hide();
        auto *drop = static_cast<QDropEvent *>(event);
        const int from = _source_place(drop);
        if (from < 0 || !_enabled())
            return false;
        const int before = insertion_at(drop->position().toPoint());
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        const int to = before > from ? before - 1 : before;
        if (to != from)
            _moved(from, to);
        return true;
    }
    default: return false;
    }
}

void ReorderDrop::_show_line(int before)
{
    const int count = _area->count();
    if (count == 0)
        return;
    const QRect next = before < count ? _area->entry_rect(before) : QRect();
    const QRect previous = before > 0 ? _area->entry_rect(before - 1) : QRect();
    QRect line;
    if (_area->arrangement() == LazyEntryArea::Arrangement::column) {
        // A column: across, in the gap between the two.
        const int y = next.isValid() ? next.top() - GAP : previous.bottom() + GAP;
        line = QRect(0, y - LINE / 2, _area->width(), LINE);
    } else if (next.isValid() && (!previous.isValid() || next.top() > previous.top())) {
        line = QRect(next.left() - GAP - LINE / 2, next.top(), LINE, next.height()); // a line begins with it
    } else {
        line = QRect(previous.right() + GAP - LINE / 2, previous.top(), LINE, previous.height());
    }
    _line->setGeometry(line);
    _line->raise();
    _line->show();
}

void EntryDragStart::attach(QWidget *entry, std::function<QMimeData *()> payload)
{
    new EntryDragStart(entry, std::move(payload));
}

EntryDragStart::EntryDragStart(QWidget *entry, std::function<QMimeData *()> payload)
    : QObject(entry)
    , _entry(entry)
    , _payload(std::move(payload))
{
    entry->installEventFilter(this);
}

bool EntryDragStart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _entry)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        _pressed = mouse->button() == Qt::LeftButton;
        _pressed_at = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonRelease: _pressed = false; return false;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!_pressed || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - _pressed_at).manhattanLength() < QApplication::startDragDistance())
            return false;
        _pressed = false;
        QMimeData *payload = _payload();
        if (!payload)
            return false;
        auto *drag = new QDrag(_entry);
        drag->setMimeData(payload);
        // Below and right of the pointer, as a pill's: the line that shows where it lands stays in sight.
        drag->setPixmap(_entry->grab());
        drag->setHotSpot(QPoint(-12, -12));
        drag->exec(Qt::MoveAction);
        return true;
    }
    default: return false;
    }
}
