// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <QDateEdit>

// The deadline editor of the task dialogs: shows the date as it is stored (yyyy-MM-dd), takes it
// typed with any of the separators people use, and its calendar's weeks start on Monday.
class DeadlineEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit DeadlineEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void _monday_first();

    bool _moved_on_by_itself = false;
};
