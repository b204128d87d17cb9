// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

// Visible widgets of a class (matched by name, as the style sheets match them) in all windows: what
// the drivers inside the program look for, as a user would.
inline QList<QWidget *> visible(const char *class_name, const QString &object_name = QString())
{
    QList<QWidget *> found;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget *w : top->findChildren<QWidget *>(object_name))
            if (w->isVisible() && w->inherits(class_name))
                found << w;
    }
    return found;
}
