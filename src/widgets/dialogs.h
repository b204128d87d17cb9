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

private:
    void _on_no_deadline_toggled(bool checked);
};

struct ItemData {
    QString name;
    std::optional<int> quantity; // materials and tools only
    std::optional<QString> unit; // materials and tools only
};

// Asks for a new item of one kind; materials and tools also get quantity and unit.
class AddItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddItemDialog(const QString &item_type, QWidget *parent = nullptr);

    ItemData get_data() const;

    // Kind key → the word in the window title; any other key shows "条目".
    static const QMap<QString, QString> TYPE_LABELS;

    QString item_type;
    QLineEdit *name_edit = nullptr;
    QSpinBox *qty_spin = nullptr; // materials and tools only
    QComboBox *unit_combo = nullptr; // materials and tools only
};
