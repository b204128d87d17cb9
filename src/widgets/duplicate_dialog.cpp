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
    name_edit = new QLineEdit(QStringLiteral("「%1」副本").arg(old_name), this);
    name_edit->selectAll();
    name_label->setBuddy(name_edit);
    layout->addWidget(name_edit);

    keep_ticks_cb = new QCheckBox(QStringLiteral("保留勾选状态"), this);
    layout->addWidget(keep_ticks_cb);

    layout->addWidget(new QLabel(QStringLiteral("截止日期:"), this));
    const auto add_choice = [&](const QString &text, Deadlines deadlines) {
        auto *button = new QRadioButton(text, this);
        _deadlines->addButton(button, int(deadlines));
        return button;
    };
    auto *keep = add_choice(QStringLiteral("保持不变"), Deadlines::keep);
    keep->setChecked(true);
    layout->addWidget(keep);
    layout->addWidget(add_choice(QStringLiteral("全部清除"), Deadlines::clear));
    auto *later_row = new QHBoxLayout;
    auto *later = add_choice(QStringLiteral("整体推后"), Deadlines::later);
    later_row->addWidget(later);
    days_spin = new QSpinBox(this);
    days_spin->setRange(1, 3650);
    days_spin->setValue(7);
    days_spin->setSuffix(QStringLiteral(" 天"));
    days_spin->setEnabled(false);
    days_spin->setAccessibleName(QStringLiteral("推后天数"));
    later_row->addWidget(days_spin);
    later_row->addStretch(1);
    layout->addLayout(later_row);
    connect(later, &QRadioButton::toggled, days_spin, &QSpinBox::setEnabled);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A blank name makes no matter.
    connect(name_edit, &QLineEdit::textChanged, buttons, [buttons](const QString &text) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });
    layout->addWidget(buttons);
}

DuplicateDialog::Choice DuplicateDialog::choice() const
{
    return {.name = name_edit->text().trimmed(),
            .keep_ticks = keep_ticks_cb->isChecked(),
            .deadlines = Deadlines(_deadlines->checkedId()),
            .days = days_spin->value()};
}
