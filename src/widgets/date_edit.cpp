// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/date_edit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

DeadlineEdit::DeadlineEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void DeadlineEdit::mousePressEvent(QMouseEvent *event)
{
    _monday_first();
    QDateEdit::mousePressEvent(event);
}

// Only once the calendar is wanted: made earlier, it would stand in every dialog built.
void DeadlineEdit::_monday_first()
{
    if (calendarWidget()->firstDayOfWeek() != Qt::Monday)
        calendarWidget()->setFirstDayOfWeek(Qt::Monday);
}

void DeadlineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier))
        _monday_first();
    static const QString separators = QStringLiteral("-/.年月");
    const QString text = event->text();
    if (text.size() == 1 && separators.contains(text[0])) {
        // A separator moves on to the next part, unless the part just filled moved on by itself.
        if (std::exchange(_moved_on_by_itself, false)) {
            event->accept();
            return;
        }
        QKeyEvent dash(event->type(), Qt::Key_Minus, event->modifiers(), QStringLiteral("-"));
        QDateEdit::keyPressEvent(&dash);
        return;
    }
    if (text == u"日") {
        event->accept();
        return;
    }
    const bool digit = text.size() == 1 && text[0].isDigit();
    // Typing over the whole text starts a new date at its year.
    if (digit && lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text())
        setSelectedSection(QDateTimeEdit::YearSection);
    const int section = currentSectionIndex();
    QDateEdit::keyPressEvent(event);
    _moved_on_by_itself = digit && currentSectionIndex() != section;
}
