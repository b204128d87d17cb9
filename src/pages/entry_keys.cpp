// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/entry_keys.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

void EntryKeys::attach(QWidget *entry, EntryActions actions, int ring_radius)
{
    // The object is parented to the entry, so the caller keeps no pointer to it and it is deleted
    // with the entry.
    new EntryKeys(entry, std::move(actions), ring_radius);
}

EntryKeys::EntryKeys(QWidget *entry, EntryActions actions, int ring_radius)
    : QObject(entry)
    , _entry(entry)
    , _actions(std::move(actions))
    , _ring_radius(ring_radius)
{
    // StrongFocus lets the entry take focus by Tab and by click; without focus no key events would
    // reach the filter.
    entry->setFocusPolicy(Qt::StrongFocus);
    entry->installEventFilter(this);
}

bool EntryKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Only the entry's own events are handled; the events of anything else pass through untouched.
    if (watched != _entry)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is dropped, so keypad Enter and the keypad arrows act like the plain
        // keys.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // A key is consumed only when its action is set; otherwise the break leads to
                // return false and the entry handles the key itself.
                if (_actions.activate) {
                    _actions.activate();
                    return true;
                }
                break;
            case Qt::Key_Delete:
                if (_actions.remove) {
                    _actions.remove();
                    return true;
                }
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (_actions.move) {
                    _actions.move(key->key() == Qt::Key_Up ? -1 : 1);
                    return true;
                }
                break;
            case Qt::Key_Home:
            case Qt::Key_End:
                if (_actions.jump) {
                    _actions.jump(key->key() == Qt::Key_End);
                    return true;
                }
                break;
            default: break;
            }
        }
        // Alt with Up or Down reorders the entry rather than moving the focus; Up gives -1, Down
        // gives +1.
        if (modifiers == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            && _actions.shift) {
            _actions.shift(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        // A keyboard-reason context menu event at the entry's centre is sent straight to the
        // entry, so its own menu handling opens the menu there.
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
            const QPoint at = _entry->rect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, _entry->mapToGlobal(at));
            QCoreApplication::sendEvent(_entry, &menu);
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
    // A repaint on focus change makes the ring appear or disappear; the event itself still goes on
    // to the entry.
    case QEvent::FocusOut: _entry->update(); return false;
    case QEvent::Paint: {
        if (!_entry->hasFocus())
            return false;
        // The entry paints itself first; the ring goes over it, inside its edge, so nothing moves.
        static_cast<QObject *>(_entry)->event(event);
        // The painter is opened only after the entry has finished its own paint for this event.
        QPainter painter(_entry);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x34, 0x98, 0xDB), 2));
        painter.setBrush(Qt::NoBrush);
        // The rectangle is inset by 1 px, half the 2 px pen, so the whole stroke stays inside the
        // widget.
        painter.drawRoundedRect(QRectF(_entry->rect()).adjusted(1, 1, -1, -1), _ring_radius, _ring_radius);
        // True stops the event here, since the entry has already painted and would otherwise paint
        // a second time over the ring.
        return true;
    }
    default: return false;
    }
}
