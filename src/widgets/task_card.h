// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/dates.h"
#include "models/project.h"

#include <QDate>
#include <QFrame>
#include <QString>

#include <optional>

class QCheckBox;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDropEvent;
class FlowLayout;
class QEnterEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The looks of a task card by state (a pill dragged over it outshines the others), of its name and
// of its deadline, passed or not.
extern const QString TASK_CARD_NORMAL_STYLE;
extern const QString TASK_CARD_COMPLETED_STYLE;
extern const QString TASK_CARD_DRAG_HOVER_STYLE;
extern const QString TASK_NAME_NORMAL_STYLE;
extern const QString TASK_NAME_COMPLETED_STYLE;
extern const QString TASK_DEADLINE_STYLE;
extern const QString TASK_OVERDUE_STYLE;
// A tied item's pill on the card, in its kind's colours, outlined on a completed card; and its look
// while the pointer is over it, when a press removes it.
QString tie_style(Kind kind, bool on_completed_card);
extern const QString TIE_HOVER_STYLE;
// How a card lays out its ties; the sizes of cards not built (EntrySizes) are reckoned from the same.
struct TaskCardTies {
    static constexpr int spacing = 4; // between ties, across and down
    // A tie shows the item's name between these: room around it, and the ✕ that a press means.
    static QString before() { return QStringLiteral("  "); }
    static QString after() { return QStringLiteral("  ✕  "); }
};
// The spacing of a card's first row (box, name, dates, ✕); EntrySizes reckons with the same.
struct TaskCardRow {
    static constexpr int spacing = 8;
};

// One task on the detail page: checkbox, name, deadline, completion time, hover ✕, and a row of
// tie pills; the drop target for item pills.
class TaskCard : public QFrame
{
    Q_OBJECT

public:
    TaskCard(const QString &task_id, const QString &name, const QString &deadline = QString(), bool completed = false,
             const std::optional<QString> &completed_at = std::nullopt,
             const std::optional<AssociationMap> &associations = std::nullopt, QWidget *parent = nullptr);

    // Makes the card show another state of its task, as a card built from it would; parts that
    // stay the same are left alone, so the focus and the mouse's hover stay where they are.
    void update_task(const QString &name, const QString &deadline, bool completed,
                     const std::optional<QString> &completed_at, const AssociationMap &ties);
    // Opens the editor on the name (a double-click on it does the same).
    void start_rename();
    bool completed() const { return _completed; }
    // What a screen reader reads for the card: the name with the deadline, whether it has passed,
    // and the ties ("搭帐篷，截止 2027-01-01，已过期，关联：小王、帐篷"); then when it was done.
    // Made when asked, never while the card changes.
    QString spoken_name() const;
    QString spoken_description() const;

    QString task_id;
    QCheckBox *checkbox;
    QLabel *name_label;
    QLabel *deadline_label = nullptr;
    QLabel *completed_label = nullptr;
    QPushButton *del_btn;
    FlowLayout *pill_area;

signals:
    void toggled(const QString &task_id, bool completed);
    void item_dropped(const QString &task_id, const QString &item_id, const QString &item_type);
    void association_removed(const QString &task_id, const QString &item_id, const QString &item_type);
    void deleted(const QString &task_id);
    void rename_requested(const QString &task_id, const QString &name);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setup_ui();
    void _update_deadline_style();
    void _drop_label(QLabel *&label);
    void _rebuild_pill_area();
    void _apply_style();
    void _on_toggle(bool checked);

    QString _name;
    QString _deadline;
    bool _completed;
    std::optional<QString> _completed_at;
    QHBoxLayout *_first_row = nullptr;
    bool _drag_hovering = false;
    bool _ties_outlined = false; // the ties have the look of a completed card
    AssociationMap _associations;
};
