// Stands in for the desktop portal's wallpaper interface on a private session bus. It logs what
// it was given (the options and the bytes read through the file descriptor) and answers as
// KQ_PORTAL_ANSWER says: a response code 0/1/2 after the reply; "early" (0 before the reply),
// "elsewhere" (0 on a request path of its own choosing, as portals before handle_token did),
// "error" (an error reply) or "silent" (never a response).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTimer>

class Portal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")
    Q_PROPERTY(uint version READ version)
public:
    uint version() const { return 1; }

public slots:
    Q_SCRIPTABLE QDBusObjectPath SetWallpaperFile(const QString &parent,
                                                  const QDBusUnixFileDescriptor &fd,
                                                  const QVariantMap &options)
    {
        QFile picture;
        QByteArray bytes;
        if (fd.isValid() && picture.open(fd.fileDescriptor(), QIODevice::ReadOnly))
            bytes = picture.readAll();
        QFile log(qEnvironmentVariable("KQ_LOG"));
        if (log.open(QIODevice::Append)) {
            log.write("parent=" + parent.toUtf8() + "\n");
            log.write("set-on=" + options.value("set-on").toString().toUtf8() + "\n");
            log.write("show-preview=" + options.value("show-preview").toString().toUtf8() + "\n");
            log.write("token=" + QByteArray(options.contains("handle_token") ? "yes" : "no") +
                      "\n");
            log.write("bytes=" + bytes + "\n");
            // On disk before any answer: the test reads it as soon as the response comes.
            log.close();
        }
        const QString answer = qEnvironmentVariable("KQ_PORTAL_ANSWER");
        if (answer == u"error") {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"),
                           QStringLiteral("not allowed"));
            return {};
        }
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString token = answer == u"elsewhere" ? QStringLiteral("portal7")
                                                     : options.value("handle_token").toString();
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        QDBusMessage response = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        if (answer == u"early") {
            response << 0u << QVariantMap();
            connection().send(response);
        } else if (answer != u"silent") {
            response << (answer == u"elsewhere" ? 0u : answer.toUInt()) << QVariantMap();
            QTimer::singleShot(50, this,
                               [response] { QDBusConnection::sessionBus().send(response); });
        }
        return QDBusObjectPath(path);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Portal portal;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportScriptableSlots |
                                QDBusConnection::ExportAllProperties))
        return 1;
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) return 2;
    return app.exec();
}

#include "fake_portal.moc"
