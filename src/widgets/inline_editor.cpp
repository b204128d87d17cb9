// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/inline_editor.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>

namespace {

bool is_field_key(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab: return modifiers == Qt::NoModifier;
    case Qt::Key_Backtab: return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    default: return false;
    }
}

class FieldKeys : public QObject
{
public:
    explicit FieldKeys(QLineEdit *field)
        : QObject(field)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !is_field_key(static_cast<QKeyEvent *>(event)))
            return false;
        event->accept(); // the key comes to the field as a key press
        return true;
    }
};

// The box layout, at any depth under `layout`, that holds `widget` itself.
QBoxLayout *box_holding(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (auto *box = qobject_cast<QBoxLayout *>(layout); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout *found = box_holding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

} // namespace

InlineNameEditor::InlineNameEditor(QLabel *label, const QString &name)
    : QLineEdit(name, label->parentWidget())
    , _label(label)
    , _focus_before(QApplication::focusWidget())
    , _old_name(name)
{
    setObjectName(QStringLiteral("nameEditor"));
    keep_field_keys(this);
    // The label's size and weight, so the name does not jump when the editing starts.
    const QFont font = label->font();
    const bool in_pixels = font.pixelSize() > 0;
    setStyleSheet(QStringLiteral("font-size: %1%2; font-weight: %3;")
                      .arg(in_pixels ? font.pixelSize() : font.pointSize())
                      .arg(in_pixels ? QStringLiteral("px") : QStringLiteral("pt"),
                           font.bold() ? QStringLiteral("bold") : QStringLiteral("normal")));
    setMinimumWidth(160); // room to type even where the label was short
    if (QBoxLayout *row = box_holding(label->parentWidget()->layout(), label)) {
        const int index = row->indexOf(label);
        row->insertWidget(index, this, row->stretch(index));
    } else {
        setGeometry(label->geometry());
    }
    label->hide();
    show();
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

void keep_field_keys(QLineEdit *field)
{
    new FieldKeys(field);
}

void InlineNameEditor::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        _finish(true);
        return;
    case Qt::Key_Escape:
        event->accept();
        _finish(false);
        return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void InlineNameEditor::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own menu, or another window in front, does not end the editing.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        _finish(true);
}

void InlineNameEditor::_finish(bool keep)
{
    if (_finished)
        return;
    _finished = true;
    // Untouched text stays as it was, even a stored name with spaces around it.
    const bool changed = text() != _old_name;
    const QString name = text().trimmed();

    if (hasFocus()) {
        // Back where the user was; when that is gone, nowhere rather than to a neighbour by chance.
        if (_focus_before && _focus_before != this && _focus_before->isVisible())
            _focus_before->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    if (QBoxLayout *row = box_holding(parentWidget()->layout(), this))
        row->removeWidget(this);
    if (_label)
        _label->show();
    hide();
    deleteLater();

    if (keep && changed && !name.isEmpty() && name != _old_name)
        emit accepted(name); // last: the change it sets off updates the label
}
