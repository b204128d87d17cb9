// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/page_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Lays out a listing page and hands back the widgets it made, so the page can fill and update
// them. The page gets a 24/16 margin; the top row packs the back button, title and count to the
// left. The scroll area is parented to the page but not yet added to `outer`, and `content` is not
// yet set as its widget.
PageFrame build_page_frame(QWidget *page, const PageFrameTexts &texts)
{
    page->setObjectName(texts.page_name);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(12);

    PageFrame frame{};
    frame.outer = outer;
    auto *nav = new QHBoxLayout;
    nav->setSpacing(12);
    frame.back = new QPushButton(QStringLiteral("← 返回"), page);
    frame.back->setObjectName(QStringLiteral("backBtn"));
    frame.back->setToolTip(texts.back_tip);
    nav->addWidget(frame.back);
    auto *title = new QLabel(texts.title, page);
    title->setObjectName(QStringLiteral("pageTitle"));
    nav->addWidget(title);
    frame.count = new QLabel(page);
    frame.count->setObjectName(texts.count_name);
    nav->addWidget(frame.count);
    nav->addStretch();
    outer->addLayout(nav);

    frame.scroll = new QScrollArea(page);
    frame.scroll->setObjectName(texts.scroll_name);
    frame.scroll->setAccessibleName(texts.title);
    // Resizable, so `content` follows the viewport's width and the word-wrapped hint and entries
    // fit it.
    frame.scroll->setWidgetResizable(true);
    frame.content = new QWidget(frame.scroll);
    frame.column = new QVBoxLayout(frame.content);
    // The column adds no inset of its own; the page's outer margins already give one.
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.empty = new QLabel(texts.empty_text, frame.content);
    frame.empty->setObjectName(QStringLiteral("emptyHint"));
    frame.empty->setTextFormat(Qt::PlainText);
    frame.empty->setWordWrap(true);
    frame.empty->setAlignment(Qt::AlignCenter);
    frame.empty->setStyleSheet(QStringLiteral("color: #95A5A6; font-size: 14px;"));
    frame.column->addWidget(frame.empty);
    return frame;
}
