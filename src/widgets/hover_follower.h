// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>

class QScrollArea;

// Widgets that move under a pointer at rest (a turn of the wheel, a scroll by the keys, a list
// that closes up after a deletion) get no Enter or Leave until the pointer moves again: a hover
// look (the ✕ of a card or a pill, a card's border) would stay on the widget that went and not
// show on the one that came. Once the event loop turns, the window is told again where the pointer
// is, so the hover goes with it. Lives as a child of the scroll area whose content it follows.
class HoverFollower : public QObject
{
public:
    // Follows every scroll of the area.
    explicit HoverFollower(QScrollArea *scroll);

    // The content moved without a scroll: its entries were placed again.
    void content_moved();

private:
    void _tell_pointer();

    QScrollArea *_scroll;
    QTimer _pending;
};
