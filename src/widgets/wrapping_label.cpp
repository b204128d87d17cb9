// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/wrapping_label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The room of a line that has no width to keep to: wider than any name.
constexpr qreal ONE_LINE = 1 << 22;

// The text as a layout reads it: a typed line break ends a line.
void prepare(QTextLayout &layout, const QString &text, const QFont &font, QTextOption option,
             QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere)
{
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    layout.setText(lines);
    layout.setFont(font);
    option.setWrapMode(wrap);
    layout.setTextOption(option);
}

struct Laid {
    qreal widest = 0; // the widest line's natural width
    qreal height = 0;
    bool cut = false; // text is left over past the last line allowed
};

// Lays the text out in lines of `width` (one line between its own breaks when negative), no more
// than `max_lines` of them when that is above 0. Measuring and painting both go through here.
Laid lay_out(QTextLayout &layout, int width, int max_lines)
{
    Laid laid;
    int count = 0;
    int end = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width < 0 ? ONE_LINE : width);
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
        laid.widest = std::max(laid.widest, line.naturalTextWidth());
        end = line.textStart() + line.textLength();
        if (++count == max_lines)
            break;
    }
    layout.endLayout();
    laid.cut = end < layout.text().size();
    return laid;
}

// The text laid out in the room of a label as the label reckons its height: kept to its own
// lines where they fit, as its one-line measure has them (a glyph that overhangs its advance would
// otherwise wrap at exactly that width), wrapped anywhere it must where they do not.
Laid lay_out_in_room(QTextLayout &layout, const QString &text, const QFont &font, const QTextOption &option, int width,
                     const QSize &one_line, int max_lines)
{
    const bool fits = width >= one_line.width();
    prepare(layout, text, font, option, fits ? QTextOption::ManualWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    return lay_out(layout, width, max_lines);
}

QSize whole_pixels(const Laid &laid)
{
    return {int(std::ceil(laid.widest)), int(std::ceil(laid.height))};
}

} // namespace

TextExtent text_extent(const QFont &font, const QString &text, int max_lines)
{
    QTextLayout layout;
    prepare(layout, text, font, QTextOption());
    const QSize one_line = whole_pixels(lay_out(layout, -1, max_lines));
    // What the layout found it could not break, in a line that breaks anywhere: one character.
    return {one_line, int(std::ceil(layout.minimumWidth()))};
}

QSize wrapped_text_size(const QFont &font, const QString &text, int width, int max_lines)
{
    QTextLayout layout;
    prepare(layout, text, font, QTextOption());
    return whole_pixels(lay_out(layout, width, max_lines));
}

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void WrappingLabel::set_max_lines(int lines)
{
    _max_lines = lines;
    _measured = false;
    updateGeometry();
    update();
}

QSize WrappingLabel::sizeHint() const
{
    _take_measures();
    return _chrome() + _one_line;
}

QSize WrappingLabel::minimumSizeHint() const
{
    _take_measures();
    const QSize chrome = _chrome();
    return {chrome.width() + _least, chrome.height() + _one_line.height()};
}

int WrappingLabel::heightForWidth(int width) const
{
    _take_measures();
    const QSize chrome = _chrome();
    const int room = std::max(0, width - chrome.width());
    if (room >= _one_line.width())
        return chrome.height() + _one_line.height();
    if (room != _wrapped_at) {
        _wrapped_at = room;
        _wrapped_height = wrapped_text_size(font(), _measured_text, room, _max_lines).height();
    }
    return chrome.height() + _wrapped_height;
}

bool WrappingLabel::event(QEvent *event)
{
    // A text cut short shows whole in the tooltip; only the pointer resting on it asks.
    if (event->type() == QEvent::ToolTip && _max_lines > 0) {
        _take_measures();
        QTextLayout layout;
        if (lay_out_in_room(layout, _measured_text, font(), QTextOption(), _text_room().width(), _one_line, _max_lines)
                .cut) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
            return true;
        }
    }
    return QLabel::event(event);
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = _text_room();
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
    option.setTextDirection(layoutDirection());
    _take_measures();
    QTextLayout layout;
    const Laid laid = lay_out_in_room(layout, _measured_text, font(), option, room.width(), _one_line, _max_lines);
    const int height = int(std::ceil(laid.height));
    QPointF origin = room.topLeft();
    if (alignment() & Qt::AlignVCenter)
        origin.ry() += (room.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        origin.ry() += room.height() - height;
    painter.setPen(palette().color(foregroundRole()));
    const int shown = layout.lineCount() - (laid.cut ? 1 : 0);
    for (int i = 0; i < shown; ++i)
        layout.lineAt(i).draw(&painter, origin);
    if (!laid.cut)
        return;
    // The last line allowed ends in "…": what is left of the text, cut to the line.
    const QTextLine last = layout.lineAt(shown);
    QString rest = layout.text().mid(last.textStart());
    rest.replace(QChar::LineSeparator, u' ');
    QTextLayout cut_line;
    prepare(cut_line, fontMetrics().elidedText(rest, Qt::ElideRight, room.width()), font(), option,
            QTextOption::ManualWrap);
    lay_out(cut_line, room.width(), 1);
    cut_line.lineAt(0).draw(&painter, origin + QPointF(0, last.y()));
}

void WrappingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _measured = false;
}

QSize WrappingLabel::_chrome() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right() + 2 * margin(), margins.top() + margins.bottom() + 2 * margin()};
}

QRect WrappingLabel::_text_room() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

// Taken when first asked after a change of the text or the font, and kept until the next: a
// layout asks many times.
void WrappingLabel::_take_measures() const
{
    if (_measured && _measured_text == text())
        return;
    _measured = true;
    _measured_text = text();
    const TextExtent extent = text_extent(font(), _measured_text, _max_lines);
    _one_line = extent.one_line;
    _least = extent.least_width;
    _wrapped_at = -1;
}
