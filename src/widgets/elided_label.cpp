// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/elided_label.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::set_parts(const QString &before, const QString &name, const QString &after)
{
    _before = before;
    _name = name;
    _after = after;
    setText(_text_with(_name));
    _measure();
}

void ElidedLabel::set_tip(const QString &tip)
{
    _tip = tip;
    _fit();
}

QSize ElidedLabel::sizeHint() const
{
    return _size_for(_text_with(_name), QLabel::sizeHint());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return _size_for(_text_with(_name.isEmpty() ? QString() : QStringLiteral("…")), QLabel::minimumSizeHint());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    _fit();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _measure();
}

QSize ElidedLabel::_size_for(const QString &text, QSize base) const
{
    return {_chrome + fontMetrics().horizontalAdvance(text), base.height()};
}

// Taken once per font and text, not per cut: hints that followed the text shown would let a cut
// name change the very layout that cut it.
void ElidedLabel::_measure()
{
    _chrome = QLabel::sizeHint().width() - fontMetrics().horizontalAdvance(text());
    updateGeometry();
    _fit();
}

void ElidedLabel::_fit()
{
    const QFontMetrics metrics = fontMetrics();
    QString shown = _text_with(_name);
    // Until a layout has given it a size, its width is a default that says nothing about its room.
    const bool cut = testAttribute(Qt::WA_Resized) && _chrome + metrics.horizontalAdvance(shown) > width();
    if (cut) {
        const int room = width() - _chrome - metrics.horizontalAdvance(_text_with(QString()));
        shown = _text_with(metrics.elidedText(_name, Qt::ElideRight, std::max(0, room)));
    }
    if (shown != text())
        setText(shown);
    QString tip = !cut ? _tip : _tip.isEmpty() ? _name : _name + u'\n' + _tip;
    // A tooltip that looks like markup is shown as markup: such a name is escaped to show as typed.
    if (Qt::mightBeRichText(tip))
        tip = QStringLiteral("<p style='white-space:pre'>%1</p>").arg(tip.toHtmlEscaped());
    if (tip != toolTip())
        setToolTip(tip);
}
