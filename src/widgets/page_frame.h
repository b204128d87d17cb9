// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// What a page that lists things names in its frame.
struct PageFrameTexts {
    QString page_name;   // the page's object name
    QString title;       // beside "← 返回"
    QString back_tip;    // the back button's tooltip
    QString count_name;  // the count label's object name
    QString scroll_name; // the scroll area's object name
    QString empty_text;  // shown while there is nothing to list
};

// The parts of that frame a page goes on to fill and update.
struct PageFrame {
    QVBoxLayout *outer; // the page's layout: the scroll area goes in last
    QPushButton *back;
    QLabel *count;
    QScrollArea *scroll;
    QWidget *content;    // the scroll area's widget
    QVBoxLayout *column; // in `content`, holding the empty hint first
    QLabel *empty;
};

// Builds the frame the archive's page and the page of deadlines share: a top row of "← 返回", the title
// and a count, and below it a scroll area whose column starts with the empty hint. The page itself
// connects the back button and adds its entries to the column.
PageFrame build_page_frame(QWidget *page, const PageFrameTexts &texts);
