// SPDX-License-Identifier: GPL-3.0-or-later

#include "reminders/desktop_notifications.h"

#include "reminders/autostart.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <memory>

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
const QString BUS_SERVICE = QStringLiteral("org.freedesktop.DBus");
const QString BUS_PATH = QStringLiteral("/org/freedesktop/DBus");

// A call that nobody answers ends here, not after the bus's default of 25 s.
constexpr int CALL_TIMEOUT_MS = 5000;

// Runs `then` with the reply once it came (or failed).
void when_answered(const QDBusConnection &bus, const QDBusMessage &call, QObject *context,
                   const std::function<void(const QDBusMessage &)> &then)
{
    // The watcher is a child of `context` and the slot is bound to it, so `then` never runs after
    // `context` is gone. After CALL_TIMEOUT_MS the reply is an error message, which `then` still
    // receives.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CALL_TIMEOUT_MS), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, then] {
        then(watcher->reply());
        watcher->deleteLater();
    });
}

QDBusMessage bus_call(const QString &method, const QVariantList &arguments = {})
{
    // These calls go to the bus daemon itself, which uses one string as both its service name and
    // its interface.
    QDBusMessage call = QDBusMessage::createMethodCall(BUS_SERVICE, BUS_PATH, BUS_SERVICE, method);
    call.setArguments(arguments);
    return call;
}

} // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , _bus(bus)
{
    // Without a connection the constructor only marks the service absent and emits nothing. No
    // watcher or signal subscription is set up.
    if (!_bus.isConnected()) {
        _presence = Presence::absent;
        return;
    }
    // A service that comes later (the desktop started after the program) is used from then on.
    _watcher = new QDBusServiceWatcher(
        SERVICE, _bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { _set_presence(Presence::present); });
    // Losing the service does not mark it absent right away; check asks again, because the bus may
    // still be able to start it.
    connect(_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { check(); });
    // These subscriptions take the signals from any sender on the interface; the handlers filter
    // by the ids held in `_targets`.
    _bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("ActionInvoked"), this,
                 SLOT(_on_action_invoked(uint, QString)));
    _bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("NotificationClosed"), this, SLOT(_on_closed(uint, uint)));
}

void DesktopNotifications::check()
{
    if (!_bus.isConnected()) {
        _set_presence(Presence::absent);
        return;
    }
    when_answered(_bus, bus_call(QStringLiteral("NameHasOwner"), {SERVICE}), this, [this](const QDBusMessage &has) {
        // An error reply, a timeout included, counts as no owner and falls through to the
        // activatable check.
        if (has.type() == QDBusMessage::ReplyMessage && has.arguments().value(0).toBool()) {
            _set_presence(Presence::present);
            return;
        }
        // Many desktops start their notification service on the first call.
        when_answered(_bus, bus_call(QStringLiteral("ListActivatableNames")), this, [this](const QDBusMessage &names) {
            // An error reply and a list without SERVICE both mean absent.
            const bool activatable = names.type() == QDBusMessage::ReplyMessage
                                     && names.arguments().value(0).toStringList().contains(SERVICE);
            _set_presence(activatable ? Presence::present : Presence::absent);
        });
    });
}

void DesktopNotifications::_set_presence(Presence presence)
{
    _presence = presence;
    // presence_known is emitted on every answer, even when nothing changed. ReminderSchedule sends
    // a pending reminder only on this signal.
    emit presence_known(presence == Presence::present);
}

void DesktopNotifications::notify(const QString &summary, const QString &body, const QString &target,
                                  const std::function<void(bool shown)> &done)
{
    // Only this path calls `done` before notify returns; every other path calls it later, from the
    // reply.
    if (!_bus.isConnected()) {
        done(false);
        return;
    }
    // A service that reads markup in the body would take a task named "<b>" for it.
    const QDBusMessage capabilities
        = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("GetCapabilities"));
    when_answered(_bus, capabilities, this, [this, summary, body, target, done](const QDBusMessage &reply) {
        // A service that does not answer GetCapabilities gets no Notify call either.
        if (reply.type() != QDBusMessage::ReplyMessage) {
            done(false);
            return;
        }
        const bool markup = reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
        _send(summary, body, target, markup, done);
    });
}

void DesktopNotifications::_send(const QString &summary, const QString &body, const QString &target, bool markup,
                                 const std::function<void(bool)> &done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Notify"));
    // "default" is what a click on the notification invokes; "view" is the button that says so.
    const QStringList actions{QStringLiteral("view"), QStringLiteral("查看"), QStringLiteral("default"),
                              QStringLiteral("查看")};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(DESKTOP_ID));
    // The arguments follow the order of Notify: application name, id to replace, icon, summary,
    // body, actions, hints, timeout. `_last_id` makes this notification replace the last one still
    // shown, and 0 asks for a new one; -1 leaves the display time to the service.
    call.setArguments({QStringLiteral("Tarnwick"), _last_id, QString::fromLatin1(DESKTOP_ID), summary,
                       markup ? body.toHtmlEscaped() : body, actions, hints, -1});
    when_answered(_bus, call, this, [this, target, done](const QDBusMessage &reply) {
        const bool shown = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        if (shown) {
            // The old id is removed before `_last_id` changes. If the service hands back the same
            // id, the insert below restores the entry with the new target.
            _targets.remove(_last_id); // replaced
            _last_id = reply.arguments().constFirst().toUInt();
            _targets.insert(_last_id, target);
        }
        // On an error or an empty reply, `_last_id` and `_targets` stay as they were.
        done(shown);
    });
}

void DesktopNotifications::_on_action_invoked(uint id, const QString &action)
{
    // The service tells every program on the bus; only our own notifications count.
    if (!_targets.contains(id) || (action != u"view" && action != u"default"))
        return;
    emit opened(_targets.value(id));
}

void DesktopNotifications::_on_closed(uint id, uint)
{
    // Any closed id is dropped, ours or not. Clearing `_last_id` keeps the next Notify from naming
    // a notification the service no longer shows.
    _targets.remove(id);
    if (id == _last_id)
        _last_id = 0;
}
