// Stands in for the desktop's notification server on a private session bus: each Notify is
// appended to the file KQ_LOG as "summary|body". With the argument "portal" it stands in for the
// desktop portal's notifications instead (as a sandboxed program sees them), logging
// "portal:title|body".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QVariantMap>

class Server : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public slots:
    Q_SCRIPTABLE uint Notify(const QString &, uint, const QString &, const QString &summary,
                             const QString &body, const QStringList &, const QVariantMap &, int)
    {
        QFile log(qEnvironmentVariable("KQ_LOG"));
        if (log.open(QIODevice::Append)) log.write((summary + u'|' + body + u'\n').toUtf8());
        return ++m_id;
    }

private:
    uint m_id = 0;
};

class Portal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Notification")
public slots:
    Q_SCRIPTABLE void AddNotification(const QString &, const QVariantMap &notification)
    {
        QFile log(qEnvironmentVariable("KQ_LOG"));
        if (log.open(QIODevice::Append))
            log.write((u"portal:"_qs + notification.value("title").toString() + u'|' +
                       notification.value("body").toString() + u'\n')
                          .toUtf8());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Server server;
    Portal portal;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool asPortal = app.arguments().contains(QStringLiteral("portal"));
    if (asPortal ? !bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportScriptableSlots) ||
                       !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
                 : !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                       QDBusConnection::ExportScriptableSlots) ||
                       !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    return app.exec();
}

#include "fake_notifications.moc"
