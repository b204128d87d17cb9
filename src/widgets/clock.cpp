// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/clock.h"

#include <QDateTime>
#include <QTimer>

ClockWidget::ClockWidget(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("clock"));
    setAccessibleDescription(QStringLiteral("当前时间"));
    _update(); // shows the time at once, not after the first tick
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ClockWidget::_update);
    timer->start(1000);
}

void ClockWidget::_update()
{
    setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}
