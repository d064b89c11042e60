#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// A session bus of the test's own, started before the first use of the session bus, so that a
// test never reaches the desktop it runs on. Stopped with the object.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus() { stop(); }

    static QString program()
    {
        return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    }

    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; false when it did not start.
    bool start()
    {
        m_daemon.start(program(), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                   QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !QTest::qWaitFor([&] { return m_daemon.canReadLine(); }))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return true;
    }
    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
