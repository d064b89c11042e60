#include "portalwallpaper.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The path the portal will give the request, known before the call: listening there first
// means a quick answer cannot be missed.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService(); // ":1.42" becomes "1_42"
    if (sender.startsWith(u':')) sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return kPath + QStringLiteral("/request/") + sender + u'/' + token;
}
// The session bus's address as the bus library finds it. The library reads it only once per
// process, so a session bus looked for before it was there would stay missing for the whole
// process; reading the address here and making a connection of its own avoids that.
QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return {};
}
} // namespace

PortalWallpaper::PortalWallpaper(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this,
            [this] { finish(false, QStringLiteral("桌面门户没有回应")); });
}

PortalWallpaper::~PortalWallpaper()
{
    stopListening();
}

bool PortalWallpaper::available(const QDBusConnection &bus, int timeoutMs)
{
    if (!bus.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool PortalWallpaper::setAndWait(const QString &picturePath, QString *error)
{
    const QString unsupported = QStringLiteral("不支持当前桌面环境");
    const QString address = sessionBusAddress();
    if (address.isEmpty()) {
        *error = unsupported;
        return false;
    }
    static std::atomic<int> calls = 0;
    const QString name = QStringLiteral("kq-wallpaper-portal-%1").arg(++calls);
    bool ok = false;
    *error = unsupported;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (available(bus)) {
            PortalWallpaper portal(bus);
            QEventLoop loop;
            connect(&portal, &PortalWallpaper::finished, &loop, [&](bool done, const QString &why) {
                ok = done;
                *error = why;
                loop.quit();
            });
            portal.start(picturePath);
            loop.exec();
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return ok;
}

void PortalWallpaper::start(const QString &picturePath)
{
    if (m_running) return;
    m_running = true;
    const auto failLater = [this](const QString &error) {
        QMetaObject::invokeMethod(
            this, [this, error] { finish(false, error); }, Qt::QueuedConnection);
    };
    if (!m_bus.isConnected()) return failLater(QStringLiteral("无法连接会话总线"));
    QFile picture(picturePath);
    if (!picture.open(QIODevice::ReadOnly))
        return failLater(QStringLiteral("无法打开壁纸图片：%1").arg(picture.errorString()));
    // The descriptor is duplicated into the message; the file may close with this scope.
    const QDBusUnixFileDescriptor fd(picture.handle());

    const QString token =
        QStringLiteral("kqnotebook%1").arg(QRandomGenerator::global()->generate());
    listen(requestPath(m_bus, token));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("SetWallpaperFile"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("show-preview"), false},
                              {QStringLiteral("set-on"), QStringLiteral("background")}};
    call << QString() << QVariant::fromValue(fd) << options;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalWallpaper::onCallFinished);
    m_timer->start(m_timeoutMs);
}

void PortalWallpaper::onCallFinished(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    if (!m_running) return;
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        finish(false, QStringLiteral("桌面门户拒绝了设置：%1").arg(reply.error().message()));
        return;
    }
    // Portals older than handle_token choose the path themselves.
    const QString path = reply.value().path();
    if (path != m_requestPath) listen(path);
}

void PortalWallpaper::onResponse(uint response, const QVariantMap &results)
{
    Q_UNUSED(results);
    if (!m_running) return;
    switch (response) {
    case 0:
        finish(true, QString());
        break;
    case 1:
        finish(false, QStringLiteral("设置壁纸已取消"));
        break;
    default:
        finish(false, QStringLiteral("桌面门户未能设置壁纸"));
        break;
    }
}

void PortalWallpaper::listen(const QString &path)
{
    stopListening();
    m_requestPath = path;
    m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalWallpaper::stopListening()
{
    if (m_requestPath.isEmpty()) return;
    m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void PortalWallpaper::finish(bool ok, const QString &error)
{
    if (!m_running) return;
    m_running = false;
    m_timer->stop();
    stopListening();
    emit finished(ok, error);
}
