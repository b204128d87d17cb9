// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/unsaved_bar.h"

#include "widgets/accessible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// Starts hidden; set_unsaved alone shows or hides it, and a click on 重试 only re-emits
// retry_requested, leaving the bar as it is.
UnsavedBar::UnsavedBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("unsavedBar"));
    // Each rule is keyed to an object name, so it reaches only this frame, its own label and
    // button, not other widgets placed inside it.
    setStyleSheet(QStringLiteral("QFrame#unsavedBar { background: #FDEDEC; border-bottom: 2px solid #E74C3C; }"
                                 "QLabel#unsavedText { color: #922B21; font-size: 13px; }"
                                 "QPushButton#unsavedRetryBtn { color: white; background: #E74C3C; border: none; "
                                 "border-radius: 4px; padding: 4px 14px; font-weight: bold; }"
                                 "QPushButton#unsavedRetryBtn:hover { background: #CB4335; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 12, 6);
    layout->setSpacing(12);
    _text_label = new QLabel(this);
    _text_label->setObjectName(QStringLiteral("unsavedText"));
    _text_label->setTextFormat(Qt::PlainText);
    _text_label->setWordWrap(true);
    _text_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A path without spaces must wrap rather than widen the window.
    _text_label->setMinimumWidth(1);
    // With an ignored horizontal hint and stretch 1, the label takes whatever width the button
    // leaves.
    _text_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(_text_label, 1);
    _retry_btn = new QPushButton(QStringLiteral("重试"), this);
    _retry_btn->setObjectName(QStringLiteral("unsavedRetryBtn"));
    _retry_btn->setCursor(Qt::PointingHandCursor);
    connect(_retry_btn, &QPushButton::clicked, this, &UnsavedBar::retry_requested);
    layout->addWidget(_retry_btn);
    hide();
}

void UnsavedBar::set_unsaved(bool unsaved, const QString &reason)
{
    const QString text = QStringLiteral("有修改尚未保存：") + reason;
    // Worked out before setText, after which the texts always match: shown with reason "A", a
    // second failure with "A" stays silent, one with "B" alerts again.
    const bool news = unsaved && (isHidden() || text != _text_label->text());
    _text_label->setText(text);
    setToolTip(reason);
    setVisible(unsaved);
    if (news)
        tell_alert(this);
}
