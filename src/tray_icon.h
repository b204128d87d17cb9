// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The program's place in the system tray: its menu ("显示 Tarnwick", "即将到期", "退出") and a tooltip
// that counts the overdue tasks. The menu exists on every desktop; the icon only where there is a tray.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // `window` parents the menu.
    explicit TrayIcon(QWidget *window);

    // Whether the icon is in a tray (the desktop has one).
    bool shown() const;
    void set_overdue(int count);
    QString tooltip() const;

    QMenu *menu = nullptr;
    QAction *show_action = nullptr;
    QAction *due_action = nullptr;
    QAction *quit_action = nullptr;

signals:
    void show_requested();
    void due_requested();
    void quit_requested();

private:
    QSystemTrayIcon *_icon = nullptr;
    QString _tooltip;
};
