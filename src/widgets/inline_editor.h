// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLineEdit>
#include <QPointer>

class QLabel;

// Enter, Esc and Tab typed into the field are the field's: answered at ShortcutOverride, so no
// shortcut of the page or the window (Esc goes back to the list) takes them first.
void keep_field_keys(QLineEdit *field);

// Edits a name where it is shown: a line edit takes the label's place in its layout, focused with
// the text selected. Enter, or moving the focus elsewhere, keeps the text; Esc drops it. Then the
// label comes back and the focus returns to where it was.
class InlineNameEditor : public QLineEdit
{
    Q_OBJECT

public:
    InlineNameEditor(QLabel *label, const QString &name);

signals:
    // The new name, trimmed; only when it is not blank and differs from the old one.
    void accepted(const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void _finish(bool keep);

    QPointer<QLabel> _label;
    QPointer<QWidget> _focus_before;
    QString _old_name;
    bool _finished = false;
};
