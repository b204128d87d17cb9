// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray_icon.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QWidget *window)
    : QObject(window)
{
    // The menu exists even without a tray and is owned by the window; set_overdue(0) gives the
    // tooltip its text before any icon is made.
    menu = new QMenu(window);
    show_action = menu->addAction(QStringLiteral("显示 Tarnwick"), this, &TrayIcon::show_requested);
    due_action = menu->addAction(QStringLiteral("即将到期"), this, &TrayIcon::due_requested);
    menu->addSeparator();
    quit_action = menu->addAction(QStringLiteral("退出"), this, &TrayIcon::quit_requested);
    set_overdue(0);
    // Without a system tray no icon is made: shown() is false and set_overdue only updates the
    // text.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    _icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    _icon->setContextMenu(menu);
    _icon->setToolTip(_tooltip);
    connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click or a double click both ask to show the window; the context menu covers
        // the rest.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit show_requested();
    });
    _icon->show();
}

bool TrayIcon::shown() const
{
    return _icon && _icon->isVisible();
}

void TrayIcon::set_overdue(int count)
{
    _tooltip
        = count > 0 ? QStringLiteral("Tarnwick：已过期 %1 项").arg(count) : QStringLiteral("Tarnwick：没有过期的任务");
    if (_icon)
        _icon->setToolTip(_tooltip);
}

QString TrayIcon::tooltip() const
{
    return _tooltip;
}
