// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A session bus of the test's own and a notification service written here: what the program sends
// to the desktop, and the desktop's answers, without a desktop.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

inline const QString NOTIFICATIONS = QStringLiteral("org.freedesktop.Notifications");
inline const QString NOTIFICATIONS_PATH = QStringLiteral("/org/freedesktop/Notifications");

// dbus-daemon on a socket in a temporary folder, with a configuration that knows no service of this
// machine's (one installed here would answer in place of the test's). Killed at the end of the scope.
class PrivateBus
{
public:
    // `activatable`: names the bus says it can start, each by running a program that fails at once.
    explicit PrivateBus(const QStringList &activatable = {})
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !_dir.isValid())
            return;
        QDir().mkpath(_dir.filePath(QStringLiteral("services")));
        for (const QString &name : activatable) {
            QFile service(_dir.filePath(QStringLiteral("services/%1.service").arg(name)));
            if (service.open(QIODevice::WriteOnly))
                service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(name).toUtf8());
        }
        QFile config(_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path=%1/socket</listen>\n"
                           "  <servicedir>%1/services</servicedir>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                .arg(_dir.path())
                .toUtf8());
        config.close();
        _daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        // The address comes on the first line once it listens.
        for (int waited = 0; waited < 10000 && !_daemon.canReadLine(); waited += 100)
            if (!_daemon.waitForReadyRead(100) && _daemon.state() == QProcess::NotRunning)
                return;
        address = QString::fromUtf8(_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString &name : _connections)
            QDBusConnection::disconnectFromBus(name);
        _daemon.kill();
        _daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool running() const { return !address.isEmpty(); }

    // A connection of its own under `name` (one for the program, one for each service).
    QDBusConnection connect(const QString &name)
    {
        const QString unique = name + QString::number(quintptr(this));
        _connections << unique;
        return QDBusConnection::connectToBus(address, unique);
    }

    QString address;

private:
    QTemporaryDir _dir;
    QProcess _daemon;
    QStringList _connections;
};

// org.freedesktop.Notifications as a desktop provides it: it records every Notify and answers with
// a new id, and sends ActionInvoked and NotificationClosed when told.
class FakeNotificationService : public QDBusVirtualObject
{
public:
    struct Notification {
        QString app_name;
        uint replaces_id = 0;
        QString app_icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expire_timeout = 0;
        uint id = 0;
    };

    explicit FakeNotificationService(const QDBusConnection &bus)
        : _bus(bus)
    {
    }
    ~FakeNotificationService() override { stop(); }

    // Takes the name on the bus; false when it could not.
    bool start() { return _bus.registerVirtualObject(NOTIFICATIONS_PATH, this) && _bus.registerService(NOTIFICATIONS); }
    void stop()
    {
        _bus.unregisterService(NOTIFICATIONS);
        _bus.unregisterObject(NOTIFICATIONS_PATH);
    }

    void invoke(uint id, const QString &action) { _signal(QStringLiteral("ActionInvoked"), {id, action}); }
    void close(uint id) { _signal(QStringLiteral("NotificationClosed"), {id, 2u}); }

    QList<Notification> shown;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    bool refuse = false; // Notify answers with an error

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QVariantList in = message.arguments();
        if (message.member() == u"GetCapabilities")
            return connection.send(message.createReply(QVariant(capabilities)));
        if (message.member() == u"Notify" && in.size() == 8) {
            if (refuse)
                return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                                QStringLiteral("refused")));
            Notification n{in[0].toString(),
                           in[1].toUInt(),
                           in[2].toString(),
                           in[3].toString(),
                           in[4].toString(),
                           in[5].toStringList(),
                           qdbus_cast<QVariantMap>(in[6]),
                           in[7].toInt()};
            n.id = n.replaces_id ? n.replaces_id : ++_last_id;
            shown << n;
            return connection.send(message.createReply(QVariant(n.id)));
        }
        return false;
    }

private:
    void _signal(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(NOTIFICATIONS_PATH, NOTIFICATIONS, name);
        signal.setArguments(arguments);
        _bus.send(signal);
    }

    QDBusConnection _bus;
    uint _last_id = 0;
};
