#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;

// A short message at the foot of the window, with an optional "撤销" button: it never takes the
// focus and goes by itself after about eight seconds, or at the next change.
class NoticeBar : public QFrame
{
    Q_OBJECT

public:
    explicit NoticeBar(QWidget *parent = nullptr);

    void show_notice(const QString &text, bool undo_offer);
    void dismiss();

    QLabel *text_label;
    QPushButton *undo_btn;

signals:
    void undo_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();

    QTimer *_timer;
};
