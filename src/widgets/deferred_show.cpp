// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/deferred_show.h"

#include <QLayout>
#include <QMetaObject>

#include <utility>

DeferredShow::DeferredShow(QWidget *container)
    : _container(container)
{
}

void DeferredShow::add(QWidget *widget)
{
    // Only where the layout itself will queue a show: a hidden container shows its children with itself.
    if (!_container->isVisible())
        return;
    if (!_scheduled) {
        _scheduled = true;
        // Queued ahead of the layout's own calls, which then find the widgets shown and do nothing.
        QMetaObject::invokeMethod(
            _container, [this] { _show_all(); }, Qt::QueuedConnection);
    }
    _pending.append(widget);
}

void DeferredShow::_show_all()
{
    _scheduled = false;
    const QList<QPointer<QWidget>> widgets = std::exchange(_pending, {});

    // The layouts that every show would activate; each is laid out once afterwards, on the
    // layout request that the shows leave behind.
    QList<QLayout *> paused;
    for (QWidget *w = _container; w && w->isVisible() && w->layout(); w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->layout()->isEnabled()) {
            w->layout()->setEnabled(false);
            paused.append(w->layout());
        }
    }
    for (const QPointer<QWidget> &widget : widgets) {
        // As the layout's own call does: a widget hidden on purpose meanwhile stays hidden.
        if (widget && !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            widget->setVisible(true);
    }
    for (QLayout *layout : std::as_const(paused))
        layout->setEnabled(true);
}
