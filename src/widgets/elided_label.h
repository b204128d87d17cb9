// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

// A label that shows a name between two fixed parts. Given less room than the whole text, it cuts
// the name short with "…" and keeps the fixed parts whole; the tooltip then shows the whole name.
// It asks for the room of the whole text but can make do with that of the fixed parts and "…",
// so a layout short of room narrows it instead of growing past its parent.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void set_parts(const QString &before, const QString &name, const QString &after);
    // The text whose room the label can make do with: the fixed parts around "…" (nothing between
    // them when the name is empty). What measures such a label without building it reads it here.
    static QString least_text(const QString &before, const QString &name, const QString &after);
    // Shown in the tooltip, under the name when the name is cut, alone when it is not.
    void set_tip(const QString &tip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString _text_with(const QString &name) const { return _before + name + _after; }
    int _chrome_width() const;
    void _measure();
    void _fit();

    QString _before;
    QString _name;
    QString _after;
    QString _tip;
    // Taken when first needed after a change of text or font (-1 until then).
    mutable int _chrome = -1;      // the width around the text: padding, margins
    mutable int _whole_width = -1; // of the whole text
    mutable int _least_width = -1; // of the fixed parts and "…"
};
