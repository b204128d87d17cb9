// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>

class ElidedLabel;
class QCheckBox;
class QLabel;

// One open task on the page of deadlines: its box, its name, its matter's name and its deadline as
// written, on one line (every row is as high as the others). The row takes the focus; Space ticks
// it, Enter and a double-click ask to open the matter at the task, ↑ / ↓ and Home / End ask to move.
class DueTaskRow : public QFrame
{
    Q_OBJECT

public:
    explicit DueTaskRow(QWidget *parent = nullptr);

    // What the row shows; the box is clear again (a row stands for an open task).
    void show_task(const QString &task_name, const QString &matter_name, const QString &deadline, bool overdue);
    void set_matter_name(const QString &matter_name);

    QCheckBox *checkbox;

signals:
    void tick_toggled(bool checked);
    void open_requested();
    void step_requested(int step);
    void jump_requested(bool to_end);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    ElidedLabel *_name;
    ElidedLabel *_matter;
    QLabel *_deadline;
    QString _task_name; // for the name a screen reader reads
    bool _overdue = false;
};
