// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/notice_bar.h"

#include "widgets/accessible.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Builds the bar hidden, with a wrapping label and two buttons that take no focus, so showing a
// notice never moves the keyboard focus.
NoticeBar::NoticeBar(QWidget *parent)
    : QFrame(parent)
    , _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("noticeBar"));
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QFrame#noticeBar { background: #2C3E50; border-radius: 8px; }"
                                 "QLabel { color: white; font-size: 13px; }"
                                 "QPushButton { color: #85C1E9; background: transparent; border: none; "
                                 "font-weight: bold; padding: 2px 6px; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 12, 8);
    layout->setSpacing(12);
    _text_label = new QLabel(this);
    _text_label->setObjectName(QStringLiteral("noticeText"));
    _text_label->setTextFormat(Qt::PlainText);
    _text_label->setWordWrap(true);
    _text_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text_label->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_text_label, 1);
    // Each button gets a pointer to the member that holds its action, so a later notice changes
    // what the same button runs without connecting again.
    const auto add_button = [this, layout](const QString &text, const std::function<void()> *action) {
        auto *button = new QPushButton(text, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        // A copy runs: the action may show the next notice, which replaces the one kept here.
        connect(button, &QPushButton::clicked, this, [action] {
            // An empty action, as after a lasting note, converts to false and nothing runs.
            if (const std::function<void()> run = *action)
                run();
        });
        layout->addWidget(button);
        return button;
    };
    _undo_btn = add_button(QStringLiteral("撤销"), &_action);
    _undo_btn->setObjectName(QStringLiteral("noticeActionBtn"));
    _second_btn = add_button(QString(), &_second_action);
    _second_btn->setObjectName(QStringLiteral("noticeSecondBtn"));
    _second_btn->hide();

    // One eight-second shot: each notice starts it again, and its timeout dismisses the bar or
    // brings back the lasting note.
    _timer->setSingleShot(true);
    _timer->setInterval(8000);
    connect(_timer, &QTimer::timeout, this, &NoticeBar::dismiss);
    if (parent)
        parent->installEventFilter(this);
    hide();
}

void NoticeBar::show_notice(const QString &text, bool undo_offer)
{
    if (undo_offer)
        show_notice_with(text, QStringLiteral("撤销"), [this] { emit undo_requested(); });
    else
        show_notice_with(text, QString(), {});
    // Set after show_notice_with, which clears the tooltip, so the shortcut hint shows only on an
    // undo offer.
    _undo_btn->setToolTip(undo_offer ? QStringLiteral("撤销 (Ctrl+Z)") : QString());
}

void NoticeBar::show_notice_with(const QString &text, const QString &action_text, const std::function<void()> &action,
                                 const QString &second_text, const std::function<void()> &second_action)
{
    // A new notice covers any lasting note, which stays in _lasting and comes back when the timer
    // dismisses this one.
    _showing_lasting = false;
    _action = action;
    _second_action = second_action;
    _text_label->setText(text);
    _undo_btn->setText(action_text);
    _undo_btn->setToolTip(QString());
    _undo_btn->setVisible(!action_text.isEmpty());
    _second_btn->setText(second_text);
    _second_btn->setVisible(!second_text.isEmpty());
    _place();
    raise();
    show();
    tell_alert(this);
    _timer->start();
}

void NoticeBar::dismiss()
{
    _timer->stop();
    // Example: with a lasting note set, a notice shown over it ends by showing the note again
    // instead of hiding the bar.
    if (!_lasting.isEmpty()) {
        _showing_lasting = true; // the notice it waited behind is over
        set_lasting_note(_lasting);
        return;
    }
    _showing_lasting = false;
    hide();
}

void NoticeBar::set_lasting_note(const QString &text)
{
    _lasting = text;
    if (isVisible() && !_showing_lasting)
        return;                                                    // after the notice on show
    const bool news = !isVisible() || _text_label->text() != text; // not again at each step
    _showing_lasting = true;
    _action = {};
    _second_action = {};
    _text_label->setText(text);
    _undo_btn->hide();
    _second_btn->hide();
    _place();
    raise();
    show();
    if (news)
        tell_alert(this);
}

void NoticeBar::clear_lasting_note()
{
    _lasting.clear();
    // Only a bar showing the lasting note hides now; a timed notice runs to its timeout, which
    // then finds no note and hides.
    if (_showing_lasting) {
        _showing_lasting = false;
        hide();
    }
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only the parent's resizes move the bar, and only while it is visible; a hidden bar is placed
    // again when next shown.
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        _place();
    return QFrame::eventFilter(watched, event);
}

void NoticeBar::_place()
{
    const QWidget *host = parentWidget();
    if (!host)
        return;
    // Example: a 400-pixel host gives 352 pixels; any host of 608 or wider gives the 560 cap.
    const int width = qMin(560, host->width() - 48);
    setFixedWidth(width);
    // As tall as the text wrapped at this width: the size hint guesses another width for a wrapping
    // label, which left an empty line above a text that takes one.
    const int wrapped = heightForWidth(width);
    // heightForWidth gives -1 when the layout has no height-for-width, and then adjustSize's guess
    // stands.
    if (wrapped > 0)
        resize(width, wrapped);
    else
        adjustSize();
    // Centred across the host and 24 pixels above its bottom edge, using the height just set.
    move((host->width() - width) / 2, host->height() - height() - 24);
}
