// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;

// Asks how to make a new matter from an old one: its name ("「name」副本" at first), whether the ticks
// stay, and what becomes of the deadlines.
class DuplicateDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Deadlines { keep, clear, later };
    struct Choice {
        QString name; // trimmed; empty when only blanks were typed
        bool keep_ticks = false;
        Deadlines deadlines = Deadlines::keep;
        int days = 0;
    };

    explicit DuplicateDialog(const QString &old_name, QWidget *parent = nullptr);
    Choice choice() const;

private:
    QLineEdit *_name_edit;
    QCheckBox *_keep_ticks_cb;
    QSpinBox *_days_spin;
    QButtonGroup *_deadlines;
};
