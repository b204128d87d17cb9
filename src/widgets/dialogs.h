// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// Asks for the name of a new project.
class NewProjectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewProjectDialog(QWidget *parent = nullptr);

    // The typed name without surrounding white space (ideographic spaces included).
    QString get_name() const;

    QLineEdit *name_edit = nullptr;
};

struct ItemData {
    QString name;
    std::optional<int> quantity; // materials and tools only
    std::optional<QString> unit; // materials and tools only
};

// The deadline rows that the add-task and the deadline dialog share: "无截止日期" and a date
// editor that it switches off.
struct DeadlineFields {
    QCheckBox *no_deadline_cb;
    QDateEdit *deadline_edit;

    // "" or the date as "yyyy-MM-dd"
    QString deadline() const;
};

// Asks for a task's name and, unless switched off, its deadline.
class AddTaskDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddTaskDialog(QWidget *parent = nullptr);

    // (trimmed name, "" or the deadline as "yyyy-MM-dd")
    std::pair<QString, QString> get_data() const;

    QLineEdit *name_edit = nullptr;
    QCheckBox *no_deadline_cb = nullptr;
    QDateEdit *deadline_edit = nullptr;
};

// Asks for a new deadline of a task, starting from the one it has.
class DeadlineDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeadlineDialog(const QString &deadline, QWidget *parent = nullptr);

    // "" or "yyyy-MM-dd"; the deadline it started from while the user has changed nothing, so a
    // stored form the editor cannot show stays as it was.
    QString get_deadline() const;

    QCheckBox *no_deadline_cb = nullptr;
    QDateEdit *deadline_edit = nullptr;

private:
    QString _deadline;
    bool _touched = false;
};

// Asks for a new item of one kind; materials and tools also get quantity and unit. The same
// dialog edits an item that exists.
class AddItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddItemDialog(const QString &item_type, QWidget *parent = nullptr);

    // Turns the dialog into the editor of an item with these fields: "编辑…" in the title, the
    // fields filled in (a quantity outside 1 to 9999 stays as it is).
    void set_editing(const ItemData &item);

    ItemData get_data() const;

    // Kind key → the word in the window title; any other key shows "条目".
    static const QMap<QString, QString> TYPE_LABELS;

    QString item_type;
    QLineEdit *name_edit = nullptr;
    QSpinBox *qty_spin = nullptr;    // materials and tools only
    QComboBox *unit_combo = nullptr; // materials and tools only
};
