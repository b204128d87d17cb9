// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

// Shows the local date and time to the second, "yyyy-MM-dd HH:mm:ss", ticking once a second.
class ClockWidget : public QLabel
{
    Q_OBJECT

public:
    explicit ClockWidget(QWidget *parent = nullptr);

private:
    void _update();
};
