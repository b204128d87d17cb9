// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QTextEdit>

class QMessageBox;

// The text of a message box, selectable as the box's own label is, that breaks inside a word where
// it must (a path whose folder or file name has no space): the box's label breaks at words only
// and cuts such a run at the box's edge. It keeps to the width a message box keeps its text to,
// and is as tall as its lines there.
class MessageText : public QTextEdit
{
    Q_OBJECT

public:
    explicit MessageText(const QString &text, QWidget *parent = nullptr);

    // Shows the box's text in a MessageText where the box's label stood; the label, hidden, keeps it.
    static void take_place_of_label(QMessageBox &box);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    QSize _chrome() const;
    QSize _text_size(qreal width) const; // the text laid out in lines of that width (-1: no limit)

    QTextDocument *_measured; // the text again, laid out at the widths asked about
};
