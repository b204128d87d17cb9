// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/overview_button.h"

#include <QHBoxLayout>
#include <QLabel>

OverviewButton::OverviewButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("overviewBtn"));
    // The texts are labels in the button's own layout, so the badge can look unlike the text; the
    // presses go to the button.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 10, 4);
    row->setSpacing(6);
    _text = new QLabel(QStringLiteral("即将到期"), this);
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

QSize OverviewButton::sizeHint() const
{
    return layout()->sizeHint().expandedTo(QPushButton::sizeHint());
}

QSize OverviewButton::minimumSizeHint() const
{
    return layout()->minimumSize().expandedTo(QPushButton::minimumSizeHint());
}
