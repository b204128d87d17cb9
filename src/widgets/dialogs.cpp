// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/dialogs.h"

#include "models/dates.h"
#include "models/project.h"
#include "widgets/date_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The box is only wired to the dialog's accept and reject; the caller places it in the layout.
QDialogButtonBox *ok_cancel_box(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QLineEdit *name_field(const QString &placeholder, QDialog *dialog)
{
    auto *edit = new QLineEdit(dialog);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// False both for a key that names no kind and for a kind whose row has no quantity.
bool kind_has_quantity(const QString &item_type)
{
    const std::optional<Kind> kind = kind_from_key(item_type);
    return kind && kind_row(*kind).has_quantity;
}

// Only kinds with an id_list get a label, keyed by their Latin-1 key; the map is built once, for
// TYPE_LABELS.
QMap<QString, QString> type_labels()
{
    QMap<QString, QString> labels;
    for (const ItemKind &kind : ITEM_KINDS)
        if (kind.id_list)
            labels.insert(QString::fromLatin1(kind.key), QString::fromUtf16(kind.word));
    return labels;
}

// Offered in an editable combo box, so a unit outside this list can still be typed.
const QStringList UNITS = {
    QStringLiteral("个"), QStringLiteral("台"), QStringLiteral("套"), QStringLiteral("件"),
    QStringLiteral("箱"), QStringLiteral("米"), QStringLiteral("升"), QStringLiteral("千克"),
};

// "无截止日期" above "截止日期:" and a date editor on today, from 2000-01-01 on.
DeadlineFields add_deadline_fields(QVBoxLayout *layout, QDialog *dialog)
{
    auto *deadline_row = new QHBoxLayout;
    auto *no_deadline_cb = new QCheckBox(QStringLiteral("无截止日期"), dialog);
    deadline_row->addWidget(no_deadline_cb);
    layout->addLayout(deadline_row);

    auto *deadline_label = new QLabel(QStringLiteral("截止日期:"), dialog);
    layout->addWidget(deadline_label);
    auto *deadline_edit = new DeadlineEdit(dialog);
    deadline_label->setBuddy(deadline_edit); // read with the field
    deadline_edit->setDate(QDate::currentDate());
    deadline_edit->setMinimumDate(QDate(2000, 1, 1));
    layout->addWidget(deadline_edit);
    // The date stays as it was, greyed out, for when the box is unticked again.
    QObject::connect(no_deadline_cb, &QCheckBox::toggled, deadline_edit, &QWidget::setDisabled);
    return {no_deadline_cb, deadline_edit};
}

} // namespace

// An empty string means no deadline; otherwise the editor's date in the stored yyyy-MM-dd form.
QString DeadlineFields::deadline() const
{
    return no_deadline_cb->isChecked() ? QString() : deadline_edit->date().toString(QStringLiteral("yyyy-MM-dd"));
}

NewProjectDialog::NewProjectDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("新建待办事情"));
    setFixedSize(360, 150);

    auto *layout = new QVBoxLayout;
    layout->setSpacing(12);
    auto *name_label = new QLabel(QStringLiteral("待办事情名称:"), this);
    layout->addWidget(name_label);
    name_edit = name_field(QStringLiteral("输入待办事情名称..."), this);
    name_label->setBuddy(name_edit);
    layout->addWidget(name_edit);
    layout->addWidget(ok_cancel_box(this));
    setLayout(layout);
}

QString NewProjectDialog::get_name() const
{
    // A name of spaces only comes back empty; the dialog does not reject it itself.
    return name_edit->text().trimmed();
}

AddTaskDialog::AddTaskDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("添加任务"));
    setFixedSize(380, 220);

    auto *layout = new QVBoxLayout;
    layout->setSpacing(10);
    auto *name_label = new QLabel(QStringLiteral("任务名称:"), this);
    layout->addWidget(name_label);
    name_edit = name_field(QStringLiteral("输入任务名称..."), this);
    name_label->setBuddy(name_edit);
    layout->addWidget(name_edit);

    // The struct is only a pair of pointers; they are kept as members and rebuilt into a
    // DeadlineFields when the deadline is read.
    const DeadlineFields fields = add_deadline_fields(layout, this);
    no_deadline_cb = fields.no_deadline_cb;
    deadline_edit = fields.deadline_edit;

    layout->addWidget(ok_cancel_box(this));
    setLayout(layout);
}

std::pair<QString, QString> AddTaskDialog::get_data() const
{
    return {name_edit->text().trimmed(), DeadlineFields{no_deadline_cb, deadline_edit}.deadline()};
}

// Returns the deadline it was given, unchanged, unless the user changed one of the fields.
DeadlineDialog::DeadlineDialog(const QString &deadline, QWidget *parent)
    : QDialog(parent)
    , _deadline(deadline)
{
    setWindowTitle(QStringLiteral("修改截止日期"));
    setFixedSize(380, 160);

    auto *layout = new QVBoxLayout;
    layout->setSpacing(10);
    const DeadlineFields fields = add_deadline_fields(layout, this);
    no_deadline_cb = fields.no_deadline_cb;
    deadline_edit = fields.deadline_edit;
    // Both initial settings come before the _touched connections, so filling the fields from the
    // stored deadline does not count as a change; ticking the box also greys the editor through
    // the connection made in add_deadline_fields.
    if (deadline.isEmpty()) {
        no_deadline_cb->setChecked(true);
    } else if (const std::optional<QDate> date = parse_iso_date(deadline)) {
        // A stored date before 2000-01-01 lowers the minimum to itself, for example 1999-12-31, so
        // setDate does not move it up to the old minimum.
        deadline_edit->setMinimumDate(std::min(*date, deadline_edit->minimumDate()));
        deadline_edit->setDate(*date);
    }
    // Any change counts, even one undone afterwards; from then on get_deadline reads the fields.
    connect(no_deadline_cb, &QCheckBox::toggled, this, [this] { _touched = true; });
    connect(deadline_edit, &QDateEdit::dateChanged, this, [this] { _touched = true; });

    layout->addWidget(ok_cancel_box(this));
    setLayout(layout);
    deadline_edit->setFocus();
}

QString DeadlineDialog::get_deadline() const
{
    return _touched ? DeadlineFields{no_deadline_cb, deadline_edit}.deadline() : _deadline;
}

const QMap<QString, QString> AddItemDialog::TYPE_LABELS = type_labels();

AddItemDialog::AddItemDialog(const QString &item_type, QWidget *parent)
    : QDialog(parent)
    , item_type(item_type)
{
    // A type without a label falls back to the generic word 条目.
    setWindowTitle(QStringLiteral("添加") + TYPE_LABELS.value(item_type, QStringLiteral("条目")));
    // The taller size makes room for the amount row, which is added only for kinds with a
    // quantity.
    setFixedSize(360, kind_has_quantity(item_type) ? 180 : 140);

    auto *layout = new QVBoxLayout;
    layout->setSpacing(10);
    auto *name_label = new QLabel(QStringLiteral("名称:"), this);
    layout->addWidget(name_label);
    name_edit = name_field(QStringLiteral("输入名称..."), this);
    name_label->setBuddy(name_edit);
    layout->addWidget(name_edit);

    if (kind_has_quantity(item_type)) {
        auto *amount_row = new QHBoxLayout;
        auto *qty_label = new QLabel(QStringLiteral("数量:"), this);
        amount_row->addWidget(qty_label);
        qty_spin = new QSpinBox(this);
        qty_label->setBuddy(qty_spin);
        qty_spin->setRange(1, 9999);
        qty_spin->setValue(1);
        amount_row->addWidget(qty_spin);
        auto *unit_label = new QLabel(QStringLiteral("单位:"), this);
        amount_row->addWidget(unit_label);
        unit_combo = new QComboBox(this);
        unit_label->setBuddy(unit_combo);
        unit_combo->setEditable(true);
        unit_combo->addItems(UNITS);
        amount_row->addWidget(unit_combo);
        layout->addLayout(amount_row);
    }

    layout->addWidget(ok_cancel_box(this));
    setLayout(layout);
}

// Turns the add dialog into an edit dialog and fills it from the item; the name is selected so
// typing replaces it.
void AddItemDialog::set_editing(const ItemData &item)
{
    setWindowTitle(QStringLiteral("编辑") + TYPE_LABELS.value(item_type, QStringLiteral("条目")));
    name_edit->setText(item.name);
    name_edit->selectAll();
    if (qty_spin && item.quantity) {
        // Widens the range to hold the stored value, for example 0 gives 0 to 9999 and 12000 gives
        // 1 to 12000, so setValue does not clamp it.
        qty_spin->setRange(std::min(1, *item.quantity), std::max(9999, *item.quantity));
        qty_spin->setValue(*item.quantity);
    }
    if (unit_combo && item.unit)
        unit_combo->setCurrentText(*item.unit);
}

// Quantity and unit are filled only when the amount row exists and otherwise stay unset; the unit
// is whatever text the combo box holds, possibly empty.
ItemData AddItemDialog::get_data() const
{
    ItemData data{.name = name_edit->text().trimmed()};
    if (qty_spin && unit_combo) {
        data.quantity = qty_spin->value();
        data.unit = unit_combo->currentText();
    }
    return data;
}
