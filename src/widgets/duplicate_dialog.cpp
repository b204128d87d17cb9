// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/duplicate_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

DuplicateDialog::DuplicateDialog(const QString &old_name, QWidget *parent)
    : QDialog(parent)
    , _deadlines(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("复制为新事情"));
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto *name_label = new QLabel(QStringLiteral("新事情名称:"), this);
    layout->addWidget(name_label);
    // The suggested name is selected whole, so typing replaces it at once.
    _name_edit = new QLineEdit(QStringLiteral("「%1」副本").arg(old_name), this);
    _name_edit->selectAll();
    name_label->setBuddy(_name_edit);
    layout->addWidget(_name_edit);

    _keep_ticks_cb = new QCheckBox(QStringLiteral("保留勾选状态"), this);
    layout->addWidget(_keep_ticks_cb);

    auto *deadlines_label = new QLabel(QStringLiteral("截止日期:"), this);
    layout->addWidget(deadlines_label);
    const auto add_choice = [&](const QString &text, Deadlines deadlines) {
        auto *button = new QRadioButton(text, this);
        // Each choice's id is its Deadlines value (keep 0, clear 1, later 2), which choice() casts
        // back from checkedId.
        _deadlines->addButton(button, int(deadlines));
        return button;
    };
    auto *keep = add_choice(QStringLiteral("保持不变"), Deadlines::keep);
    // One button is checked from the start, and an exclusive group cannot be unchecked by
    // clicking, so checkedId always gives one of the three values.
    keep->setChecked(true);
    deadlines_label->setBuddy(keep); // the choices are read after it
    layout->addWidget(keep);
    layout->addWidget(add_choice(QStringLiteral("全部清除"), Deadlines::clear));
    auto *later_row = new QHBoxLayout;
    auto *later = add_choice(QStringLiteral("整体推后"), Deadlines::later);
    later_row->addWidget(later);
    _days_spin = new QSpinBox(this);
    _days_spin->setRange(1, 3650);
    _days_spin->setValue(7);
    _days_spin->setSuffix(QStringLiteral(" 天"));
    // Starts off because "保持不变" is checked; the toggled connection below turns it on only while
    // "整体推后" is the choice.
    _days_spin->setEnabled(false);
    _days_spin->setAccessibleName(QStringLiteral("推后天数"));
    later_row->addWidget(_days_spin);
    later_row->addStretch(1);
    layout->addLayout(later_row);
    connect(later, &QRadioButton::toggled, _days_spin, &QSpinBox::setEnabled);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A blank name makes no matter.
    connect(_name_edit, &QLineEdit::textChanged, buttons, [buttons](const QString &text) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });
    layout->addWidget(buttons);
}

DuplicateDialog::Choice DuplicateDialog::choice() const
{
    // The days are reported whatever the choice, so a caller reads them only for Deadlines::later.
    return {.name = _name_edit->text().trimmed(),
            .keep_ticks = _keep_ticks_cb->isChecked(),
            .deadlines = Deadlines(_deadlines->checkedId()),
            .days = _days_spin->value()};
}
