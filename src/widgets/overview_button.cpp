// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/overview_button.h"

#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

OverviewButton::OverviewButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("overviewBtn"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // its text may be cut short
    // The texts are labels in the button's own layout, so the badge can look unlike the text; the
    // presses go to the button.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 10, 4);
    row->setSpacing(6);
    // Cut short, rather than widen the top bar, on a page narrower than the window ever is.
    auto *text = new ElidedLabel(this);
    text->set_parts(QString(), QStringLiteral("即将到期"), QString());
    _text = text;
    _text->setObjectName(QStringLiteral("overviewBtnText"));
    _text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_text);
    _badge = new QLabel(this);
    _badge->setObjectName(QStringLiteral("overdueBadge"));
    _badge->setTextFormat(Qt::PlainText);
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _badge->hide();
    row->addWidget(_badge);
    set_overdue(0);
}

void OverviewButton::set_overdue(int count)
{
    _badge->setText(QString::number(count));
    _badge->setVisible(count > 0);
    setToolTip(count > 0 ? QStringLiteral("查看所有有截止日期的未完成任务，其中 %1 项已过期 (Ctrl+D)").arg(count)
                         : QStringLiteral("查看所有有截止日期的未完成任务 (Ctrl+D)"));
    setAccessibleName(count > 0 ? QStringLiteral("即将到期，%1 项已过期").arg(count) : QStringLiteral("即将到期"));
    updateGeometry();
}

// As wide as the labels need, without the least width the style gives a button of text; as high as
// the other buttons of the bar.
QSize OverviewButton::sizeHint() const
{
    return {layout()->sizeHint().width(), std::max(layout()->sizeHint().height(), QPushButton::sizeHint().height())};
}

QSize OverviewButton::minimumSizeHint() const
{
    return {layout()->minimumSize().width(),
            std::max(layout()->minimumSize().height(), QPushButton::minimumSizeHint().height())};
}
