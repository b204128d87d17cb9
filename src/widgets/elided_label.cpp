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
    if (_whole_width < 0) {
        const QString whole = _text_with(_name);
        // Shown whole, the text is the one the label's own hint is of.
        _whole_width
            = text() == whole ? QLabel::sizeHint().width() : _chrome_width() + fontMetrics().horizontalAdvance(whole);
    }
    return {_whole_width, QLabel::sizeHint().height()};
}

QString ElidedLabel::least_text(const QString &before, const QString &name, const QString &after)
{
    return before + (name.isEmpty() ? QString() : QStringLiteral("…")) + after;
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (_least_width < 0)
        _least_width = _chrome_width() + fontMetrics().horizontalAdvance(least_text(_before, _name, _after));
    return {_least_width, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    _fit();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Margins count in the room around the text, as padding does.
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::ContentsRectChange)
        _measure();
}

// Taken once per font and text, not per cut: hints that followed the text shown would let a cut
// name change the very layout that cut it. Taken when first needed, from the whole text, which a
// change of font, style or text puts back (nothing changes it in between but a cut, which takes it
// first): a new label goes through many style and font changes before it is laid out once. What
// the label's own hint adds to a text's advance is not the same for every text (it rounds the
// text's box up): taken from a cut text, it would give the same label another cut and other hints
// after a mere change of colour.
int ElidedLabel::_chrome_width() const
{
    if (_chrome < 0)
        _chrome = QLabel::sizeHint().width() - fontMetrics().horizontalAdvance(text());
    return _chrome;
}

void ElidedLabel::_measure()
{
    const QString whole = _text_with(_name);
    if (text() != whole)
        setText(whole);
    _chrome = -1;
    _whole_width = -1;
    _least_width = -1;
    updateGeometry();
    _fit();
}

void ElidedLabel::_fit()
{
    const QFontMetrics metrics = fontMetrics();
    QString shown = _text_with(_name);
    // Until a layout has given it a size, its width is a default that says nothing about its room.
    const bool cut = testAttribute(Qt::WA_Resized) && ElidedLabel::sizeHint().width() > width();
    if (cut) {
        const int room = width() - _chrome_width() - metrics.horizontalAdvance(_text_with(QString()));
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
