// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/merge_notes_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// Each note becomes its own label, a child of an inner widget shown by the scroll area, so a long
// list scrolls while the intro and the Close button stay in view.
MergeNotesDialog::MergeNotesDialog(const QList<MergeNote> &notes, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("合并时的冲突"));
    auto *layout = new QVBoxLayout(this);
    auto *intro
        = new QLabel(QStringLiteral("两台电脑都修改了下列内容，已保留较新文件中的值（箭头后为保留的值）："), this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    auto *lines = new QVBoxLayout(list);
    for (const MergeNote &note : notes) {
        auto *line = new QLabel(note_text(note), list);
        line->setObjectName(QStringLiteral("merge_note"));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(line);
    }
    // The stretch keeps a short list at the top of the view rather than spreading the lines over
    // its height.
    lines->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close only emits rejected, which ends the dialog through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 320);
}
