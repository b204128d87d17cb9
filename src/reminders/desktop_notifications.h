// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QDBusServiceWatcher;

// The desktop's notification service (org.freedesktop.Notifications) on a session bus. Every call
// waits for no answer: the service may sit in the same program (a test's) or answer slowly, and the
// window never stalls on it.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    explicit DesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);

    enum class Presence { unknown, present, absent };
    // What the bus last said: a service that runs, or that the bus starts when called.
    Presence presence() const { return _presence; }
    // Asks the bus again; `presence_known` follows.
    void check();

    // Shows a notification with the action "查看"; `done` hears whether the service took it.
    // `target` comes back through `opened` when the user invokes the action.
    void notify(const QString &summary, const QString &body, const QString &target,
                const std::function<void(bool shown)> &done);

signals:
    void presence_known(bool present);
    // The action of one of our notifications was invoked: its target (a matter's id, or empty).
    void opened(const QString &target);

private Q_SLOTS:
    void _on_action_invoked(uint id, const QString &action);
    void _on_closed(uint id, uint reason);

private:
    void _set_presence(Presence presence);
    void _send(const QString &summary, const QString &body, const QString &target, bool markup,
               const std::function<void(bool)> &done);

    QDBusConnection _bus;
    QDBusServiceWatcher *_watcher = nullptr;
    Presence _presence = Presence::unknown;
    QHash<uint, QString> _targets; // by the id of each notification still shown
    uint _last_id = 0;             // the one a new reminder replaces
};
