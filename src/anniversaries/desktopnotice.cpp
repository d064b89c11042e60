#include "desktopnotice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QHash>
#include <QVariantMap>

namespace
{

// A notification server that is there answers at once; one that is being started by the
// bus may take a moment.
constexpr int kTimeoutMs = 10000;

bool sandboxed()
{
    return QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
}

bool failed(const QDBusError &e, QString *error)
{
    if (error)
        *error = QStringLiteral("无法显示桌面通知（%1）")
                     .arg(e.message().isEmpty() ? e.name() : e.message());
    return false;
}

} // namespace

bool ShowDesktopNotice(const QString &summary, const QString &body, QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error) *error = QStringLiteral("无法显示桌面通知（没有桌面会话总线）");
        return false;
    }
    if (sandboxed()) {
        QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                              QStringLiteral("/org/freedesktop/portal/desktop"),
                              QStringLiteral("org.freedesktop.portal.Notification"), bus);
        portal.setTimeout(kTimeoutMs);
        const QVariantMap notice{{QStringLiteral("title"), summary},
                                 {QStringLiteral("body"), body}};
        // The id replaces an earlier notice of the same text instead of adding another.
        const QString id = QStringLiteral("anniversary-%1").arg(qHash(summary));
        const QDBusMessage reply =
            portal.call(QStringLiteral("AddNotification"), id, QVariant::fromValue(notice));
        if (reply.type() == QDBusMessage::ErrorMessage) return failed(QDBusError(reply), error);
        return true;
    }
    // Without a server that is running or can be started, there is nobody to wait for.
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QDBusConnectionInterface *busInterface = bus.interface();
    if (busInterface && !busInterface->isServiceRegistered(service).value() &&
        !busInterface->activatableServiceNames().value().contains(service)) {
        if (error) *error = QStringLiteral("无法显示桌面通知（没有桌面通知服务）");
        return false;
    }
    QDBusInterface server(service, QStringLiteral("/org/freedesktop/Notifications"),
                          QStringLiteral("org.freedesktop.Notifications"), bus);
    server.setTimeout(kTimeoutMs);
    const QDBusReply<uint> reply = server.call(
        QStringLiteral("Notify"), QStringLiteral("KQ周记事本"), 0u,
        QStringLiteral("org.kqnotebook.kqnotebook"), summary, body, QStringList(),
        QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("org.kqnotebook.kqnotebook")}},
        -1);
    if (!reply.isValid()) return failed(reply.error(), error);
    return true;
}
