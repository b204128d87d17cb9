// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>
#include <QSize>

class QFont;

// What a WrappingLabel's text takes, measured as the label measures it. Whatever sizes such a
// label without building it measures with these.
struct TextExtent {
    QSize one_line;      // on as few lines as its own breaks allow: given that width, it keeps to them
    int least_width = 0; // its widest character: the narrowest it can be laid out in
};
// No more than `max_lines` lines when that is above 0.
TextExtent text_extent(const QFont &font, const QString &text, int max_lines = 0);
// The text in lines no wider than `width`, broken at a word boundary where the words fit and
// anywhere inside a run that does not (a link, a long word); its own line breaks kept.
QSize wrapped_text_size(const QFont &font, const QString &text, int width, int max_lines = 0);

// A plain-text label whose lines break at word boundaries where they can and anywhere where they
// must, so no name, however long its runs without a space, makes it wider than its room. It asks
// for the width of its text on one line, can make do with that of its widest character, and is
// as tall as its text wrapped in the width it gets.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);

    // At most this many lines (0: as many as the text needs); a text cut short ends in "…" and
    // shows whole in the tooltip.
    void set_max_lines(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSize _chrome() const; // the room around the text: contents margins and margin
    QRect _text_room() const;
    void _take_measures() const;

    int _max_lines = 0;
    // Of the text and font they were taken for; taken again when either changed.
    mutable QString _measured_text;
    mutable bool _measured = false;
    mutable QSize _one_line;
    mutable int _least = 0;
    mutable int _wrapped_at = -1; // the last width asked about, and the text's height there
    mutable int _wrapped_height = 0;
};
