// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/found_flash.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

FoundFlash *FoundFlash::show_on(QWidget *entry, int radius)
{
    // Only direct children are replaced; deleteLater keeps them until the event loop turns, and
    // the new mark is raised above them meanwhile.
    for (FoundFlash *earlier : entry->findChildren<FoundFlash *>(QString(), Qt::FindDirectChildrenOnly))
        earlier->deleteLater();
    return new FoundFlash(entry, radius);
}

FoundFlash::FoundFlash(QWidget *entry, int radius)
    : QWidget(entry)
    , _radius(radius)
{
    setObjectName(QStringLiteral("foundFlash"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(entry->rect());
    // Watches the entry for resizes, which eventFilter turns into a matching geometry.
    entry->installEventFilter(this);
    raise();
    show();
    // The timer is tied to this widget, so a mark deleted sooner by a later show_on is not deleted
    // again.
    QTimer::singleShot(FOUND_FLASH_MS, this, &QObject::deleteLater);
}

bool FoundFlash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FoundFlash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xF1, 0xC4, 0x0F), 2));
    // An alpha of 110 out of 255 leaves the entry visible beneath.
    painter.setBrush(QColor(0xF9, 0xE7, 0x9F, 110));
    // Inset by 1 so that the 2-pixel pen, centred on the outline, is not clipped at the widget's
    // edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), _radius, _radius);
}
