// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/message_text.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The width past which a message box wraps its text rather than growing.
constexpr int LINE_WIDTH = 500;

} // namespace

MessageText::MessageText(const QString &text, QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("messageText"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selected by a click, as a label is; Tab and the box's first focus stay with its buttons.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The padding the theme gives the box's label.
    setViewportMargins(4, 6, 4, 6);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setPlainText(text);
    _measured = new QTextDocument(this);
    _measured->setDocumentMargin(0);
    _measured->setDefaultTextOption(document()->defaultTextOption());
    _measured->setDefaultFont(font());
    _measured->setPlainText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MessageText::take_place_of_label(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const int index = grid && label ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->addWidget(new MessageText(box.text(), &box), row, column, rows, columns);
    label->hide();
}

QSize MessageText::sizeHint() const
{
    // On one line while it fits the width a message box keeps to; wrapped in that width past it.
    const int width = std::min(_text_size(-1).width(), LINE_WIDTH) + _chrome().width();
    return {width, heightForWidth(width)};
}

QSize MessageText::minimumSizeHint() const
{
    return sizeHint();
}

int MessageText::heightForWidth(int width) const
{
    const QSize chrome = _chrome();
    return chrome.height() + _text_size(std::max(0, width - chrome.width())).height();
}

void MessageText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        _measured->setDefaultFont(font());
        updateGeometry();
    }
}

QSize MessageText::_chrome() const
{
    const QMargins frame = contentsMargins();
    const QMargins view = viewportMargins();
    return {frame.left() + frame.right() + view.left() + view.right(),
            frame.top() + frame.bottom() + view.top() + view.bottom()};
}

QSize MessageText::_text_size(qreal width) const
{
    // Not the document shown: the view lays that out again at its own width whenever it changes.
    _measured->setTextWidth(width);
    return {int(std::ceil(_measured->idealWidth())), int(std::ceil(_measured->size().height()))};
}
