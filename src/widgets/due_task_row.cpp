// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/due_task_row.h"

#include "widgets/accessible.h"
#include "widgets/elided_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>

DueTaskRow::DueTaskRow(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("dueTaskRow"));
    // Strong focus lets both Tab and a click give the row the focus, so keyPressEvent below sees
    // Space, Enter and the arrows while the box itself takes none.
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    checkbox = new QCheckBox(this);
    checkbox->setObjectName(QStringLiteral("dueTaskCheck"));
    checkbox->setFocusPolicy(Qt::NoFocus); // the row holds the focus; Space ticks it
    checkbox->setToolTip(QStringLiteral("标记完成 (空格)"));
    connect(checkbox, &QCheckBox::toggled, this, &DueTaskRow::tick_toggled);
    // Every toggle, by Space or by a click on the box, is also passed to tell_checked_changed with
    // the row itself, besides the tick_toggled signal.
    connect(checkbox, &QCheckBox::toggled, this, [this] { tell_checked_changed(this); });
    row->addWidget(checkbox);

    // The two names share the room in fixed parts, whatever their lengths, so the matters' names
    // stand in one column down the page.
    _name = new ElidedLabel(this);
    _name->setObjectName(QStringLiteral("dueTaskName"));
    _matter = new ElidedLabel(this);
    _matter->setObjectName(QStringLiteral("dueTaskMatter"));
    // With the width hint ignored, only the stretches 3 and 2 share the room: of 500 pixels, the
    // task name gets 300 and the matter 200, down to 48 each.
    for (ElidedLabel *label : {_name, _matter}) {
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(48);
    }
    row->addWidget(_name, 3);
    row->addWidget(_matter, 2);
    _deadline = new QLabel(this);
    _deadline->setObjectName(QStringLiteral("dueTaskDeadline"));
    _deadline->setTextFormat(Qt::PlainText);
    _deadline->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(_deadline);
}

void DueTaskRow::show_task(const QString &task_name, const QString &matter_name, const QString &deadline, bool overdue)
{
    {
        // A row reused for the next task may still be ticked; clearing it quietly emits neither
        // tick_toggled(false) nor the checked change for a task the user never touched.
        const QSignalBlocker quiet(checkbox);
        checkbox->setChecked(false);
    }
    _name->set_parts(QString(), task_name, QString());
    _deadline->setText(deadline);
    // Set before set_matter_name, which builds the accessible name from these two and from the
    // deadline text set just above.
    _task_name = task_name;
    _overdue = overdue;
    set_matter_name(matter_name);
    // The style sheet reads the "overdue" property only when the label is polished, so a change
    // needs unpolish and polish; an unchanged value skips the restyle.
    if (_deadline->property("overdue").toBool() != overdue) {
        _deadline->setProperty("overdue", overdue);
        _deadline->style()->unpolish(_deadline);
        _deadline->style()->polish(_deadline);
    }
}

void DueTaskRow::set_matter_name(const QString &matter_name)
{
    _matter->set_parts(QString(), matter_name, QString());
    // Read as one: "搭帐篷，露营，截止 2027-01-01，已过期".
    setAccessibleName(_task_name + QStringLiteral("，") + matter_name + QStringLiteral("，截止 ") + _deadline->text()
                      + (_overdue ? QStringLiteral("，已过期") : QString()));
}

void DueTaskRow::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is dropped so Enter and the arrows of the number pad count as plain
    // keys; any other modifier, such as Ctrl+Up, goes on to QFrame.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space: checkbox->toggle(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit open_requested(); break;
    case Qt::Key_Up: emit step_requested(-1); break;
    case Qt::Key_Down: emit step_requested(1); break;
    case Qt::Key_Home: emit jump_requested(false); break;
    case Qt::Key_End: emit jump_requested(true); break;
    // Keys the row does not use return here unaccepted by the row, so QFrame and then the parent
    // may handle them.
    default: QFrame::keyPressEvent(event); return;
    }
    event->accept();
}

void DueTaskRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Accepted so the double-click stops at the row and does not also reach its parent.
    event->accept();
    emit open_requested();
}
