// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLayout>
#include <QList>

// Places its items left to right at their size hints and starts a new line when the next item
// would pass the right edge; its height follows from the width it gets.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int margin = 4, int h_spacing = 6, int v_spacing = 6);
    ~FlowLayout() override; // deletes items still held (Qt's convention for layouts)

    // An item wider than a line is narrowed to the line, down to its minimum width, instead of
    // sticking out to the right. Off by default.
    void set_narrow_to_line(bool narrow);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int _do_layout(const QRect &rect, bool test_only = false) const;

    QList<QLayoutItem *> _items;
    int _h_spacing;
    int _v_spacing;
    bool _narrow_to_line = false;
};
