// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

// Applies the one margin to all four sides; h_spacing is the gap between items on a line,
// v_spacing the gap between lines.
FlowLayout::FlowLayout(QWidget *parent, int margin, int h_spacing, int v_spacing)
    : QLayout(parent)
    , _h_spacing(h_spacing)
    , _v_spacing(v_spacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // The items belong to the layout; their widgets belong to the parent widget and stay.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::set_narrow_to_line(bool narrow)
{
    _narrow_to_line = narrow;
    // Drops the cached geometry so the next layout pass uses the new rule.
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    // The layout owns the item from here on, and the destructor deletes it.
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // The null answer past the end is what ends Qt's own scans over the items.
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Asks for no room beyond the hints; the height comes from heightForWidth.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A dry run in a rectangle of zero height: nothing is moved, and only the width decides the
    // result.
    return _do_layout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _do_layout(rect);
}

QSize FlowLayout::sizeHint() const
{
    // The widest single item plus the margins, not one line of everything, so a parent may give
    // any width down to that.
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    // With no items the size stays -1 x -1; with margins of 4 the result is 7 x 7.
    QSize size; // null size, -1 x -1
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int FlowLayout::_do_layout(const QRect &rect, bool test_only) const
{
    const QMargins margins = contentsMargins();
    const QRect effective = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = effective.x();
    int y = effective.y();
    int line_height = 0;

    for (QLayoutItem *item : _items) {
        // Hidden widgets take no place and add no spacing.
        if (const QWidget *widget = item->widget(); widget && widget->isHidden())
            continue;
        QSize hint = item->sizeHint();
        if (_narrow_to_line && hint.width() > effective.width())
            hint.setWidth(std::max(item->minimumSize().width(), effective.width()));
        int next_x = x + hint.width() + _h_spacing;
        // right() is the last pixel column inside; the first item of a line never wraps.
        if (next_x - _h_spacing > effective.right() && line_height > 0) {
            x = effective.x();
            y = y + line_height + _v_spacing;
            next_x = x + hint.width() + _h_spacing;
            line_height = 0;
        }
        if (!test_only)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = next_x;
        line_height = std::max(line_height, hint.height());
    }
    // The height is measured from the rectangle's top; with no visible item it is just the top and
    // bottom margins.
    return y + line_height - rect.y() + margins.bottom();
}
