// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPushButton>

class QLabel;

// The way to the page of deadlines, "即将到期", with the number of overdue tasks beside its text in
// a red badge while there are any.
class OverviewButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OverviewButton(QWidget *parent = nullptr);

    void set_overdue(int count);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel *_text;
    QLabel *_badge;
};
