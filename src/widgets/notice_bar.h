// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// A short message at the foot of the window, with an optional "撤销" button (or one or two buttons
// of its own): it never takes the focus and goes by itself after about eight seconds, or at the next
// change.
class NoticeBar : public QFrame
{
    Q_OBJECT

public:
    explicit NoticeBar(QWidget *parent = nullptr);

    // A notice from the document; `undo_offer`: with a button "撤销" that asks for the undo.
    void show_notice(const QString &text, bool undo_offer);
    // A notice with a button of its own, and a second one after it when `second_text` is given.
    void show_notice_with(const QString &text, const QString &action_text, const std::function<void()> &action,
                          const QString &second_text = QString(), const std::function<void()> &second_action = {});
    void dismiss();
    // A note that stays until it is cleared, without buttons (a save that takes long): a notice
    // shown meanwhile goes before it, and it comes back when that one goes.
    void set_lasting_note(const QString &text);
    void clear_lasting_note();
    bool showing_lasting_note() const { return _showing_lasting && isVisible(); }

signals:
    void undo_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    QLabel *_text_label;
    QPushButton *_undo_btn;   // the notice's button: "撤销", or the action it was given
    QPushButton *_second_btn; // the second action, hidden unless a notice has one

    QTimer *_timer;
    QString _lasting;
    bool _showing_lasting = false;
    std::function<void()> _action;
    std::function<void()> _second_action;
};
