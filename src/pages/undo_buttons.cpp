// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/undo_buttons.h"

#include "document/project_document.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QUndoStack>

// Both buttons are parented to page, which owns them. The object names set below are what
// is_undo_button matches.
void add_undo_buttons(QBoxLayout *row, ProjectDocument *document, QWidget *page)
{
    auto *undo = new QPushButton(QStringLiteral("撤销"), page);
    undo->setObjectName(QStringLiteral("undoBtn"));
    auto *redo = new QPushButton(QStringLiteral("重做"), page);
    redo->setObjectName(QStringLiteral("redoBtn"));
    for (QPushButton *button : {undo, redo}) {
        // A click leaves the keyboard focus where the user was working.
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button);
    }
    // Clicks go through the document's undo and redo rather than straight to the stack.
    QObject::connect(undo, &QPushButton::clicked, document, &ProjectDocument::undo);
    QObject::connect(redo, &QPushButton::clicked, document, &ProjectDocument::redo);

    QUndoStack *stack = document->undo_stack();
    // Recomputes enabled state and tooltips from the stack. For example, once the last step is
    // undone, canUndo is false, so the undo button greys out and its tooltip reads "没有可撤销的修改".
    const auto update = [undo, redo, stack] {
        undo->setEnabled(stack->canUndo());
        redo->setEnabled(stack->canRedo());
        undo->setToolTip(stack->canUndo() ? QStringLiteral("撤销：%1 (Ctrl+Z)").arg(stack->undoText())
                                          : QStringLiteral("没有可撤销的修改 (Ctrl+Z)"));
        redo->setToolTip(stack->canRedo() ? QStringLiteral("重做：%1 (Ctrl+Shift+Z)").arg(stack->redoText())
                                          : QStringLiteral("没有可重做的修改 (Ctrl+Shift+Z)"));
    };
    // The undo button is the context, so these connections end when it is destroyed.
    QObject::connect(stack, &QUndoStack::indexChanged, undo, update);
    QObject::connect(stack, &QUndoStack::canUndoChanged, undo, update);
    QObject::connect(stack, &QUndoStack::canRedoChanged, undo, update);
    QObject::connect(stack, &QUndoStack::undoTextChanged, undo, update);
    // Called once so the buttons match the stack before any signal fires.
    update();
}

bool is_undo_button(const QWidget *widget)
{
    // A null widget gives false.
    return widget && (widget->objectName() == u"undoBtn" || widget->objectName() == u"redoBtn");
}
