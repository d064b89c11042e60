#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusPendingCallWatcher;
class QTimer;

// Sets the desktop background through the desktop portal (org.freedesktop.portal.Wallpaper),
// the one way a sandboxed program can, and one that works on desktops we have no installer
// for. The portal answers twice: the call returns a request object at once, and the outcome
// comes later as that request's Response signal (the user may be asked first). Both are waited
// for on the event loop; finished is emitted exactly once per start.
class PortalWallpaper : public QObject
{
    Q_OBJECT
public:
    explicit PortalWallpaper(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);
    ~PortalWallpaper() override;

    // Whether the bus offers the portal's wallpaper interface. Blocks for at most timeoutMs
    // (the portal may be started on demand by the bus).
    static bool available(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                          int timeoutMs = 3000);

    // How long to wait for the portal's answer; the user may be looking at a dialog.
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // Hands the picture (opened here, passed as a file descriptor) to the portal, for the
    // background only and without a preview. finished follows, never from within start().
    void start(const QString &picturePath);
    bool isRunning() const { return m_running; }

    // start() on the session bus, then waits for finished on a local event loop (the windows
    // keep drawing). false with *error in the program's Chinese, also when the session has no
    // portal.
    static bool setAndWait(const QString &picturePath, QString *error);

signals:
    void finished(bool ok, const QString &error);

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void onCallFinished(QDBusPendingCallWatcher *watcher);
    void listen(const QString &requestPath);
    void stopListening();
    void finish(bool ok, const QString &error);

    QDBusConnection m_bus;
    QString m_requestPath;
    QTimer *m_timer = nullptr;
    int m_timeoutMs = 5 * 60 * 1000;
    bool m_running = false;
};
