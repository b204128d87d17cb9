// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Shows the widgets added to a visible container's layout all in one go, in the same turn of the
// event loop in which Qt would show them one by one. Each single show lays out the container and
// its visible ancestors again, so a rebuild of n widgets used to cost n layouts of the whole page.
class DeferredShow
{
public:
    explicit DeferredShow(QWidget *container);

    // Call just before the widget goes into the container's layout.
    void add(QWidget *widget);

private:
    void _show_all();

    QWidget *_container;
    QList<QPointer<QWidget>> _pending;
    bool _scheduled = false;
};
