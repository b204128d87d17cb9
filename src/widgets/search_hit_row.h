// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/name_search.h"
#include "models/project.h"

#include <QString>
#include <QWidget>

class QFontMetrics;

// One entry that the list's search found inside a matter: a tag in its kind's colour, its name with
// the matched part emphasised, and after a dash its matter's name. Painted from the plain texts, so a
// name that looks like markup shows as typed; too long, it is cut with "…".
class SearchHitRow : public QWidget
{
    Q_OBJECT

public:
    struct Content {
        Kind kind = Kind::task;
        QString name;
        QString matter;
        NameSpan match; // the part of `name` that matched the search
    };

    SearchHitRow(Content content, QWidget *parent);

    void set_content(Content content);
    const Content &content() const { return _content; }
    // The row as it reads: "name — matter".
    QString text() const;

    // Every row's height in a font with these metrics: one line.
    static int height_for(const QFontMetrics &metrics);

signals:
    // A click on the row.
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QSize sizeHint() const override;

private:
    Content _content;
    bool _hovered = false;
    bool _pressed = false;
};
