// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

// How long an entry that a search led to stays marked.
inline constexpr int FOUND_FLASH_MS = 1500;

// A pale yellow mark over an entry that a search led to, for FOUND_FLASH_MS: it lies over the entry,
// whatever its own look, lets every press through, follows its size, and then goes. A second mark
// on the same entry takes the place of the first.
class FoundFlash : public QWidget
{
    Q_OBJECT

public:
    static FoundFlash *show_on(QWidget *entry, int radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FoundFlash(QWidget *entry, int radius);

    int _radius;
};
