// Stands in for the desktop's notification server on a private session bus: each Notify is
// appended to the file KQ_LOG as "summary|body".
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

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Server server;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    return app.exec();
}

#include "fake_notifications.moc"
