/*
 * Runs one local DAV server process per object, either Radicale through python3 or rclone's WebDAV
 * server, serving a temporary storage folder for one fixed user. start picks a free port once,
 * writes the server's files, launches the process and polls the port until it answers; stop
 * terminates, then kills. base and collection depend on the port from the first start, and
 * makeCollection needs the server running. A later start after stop reuses the same port and
 * folder, so stored data outlives a restart.
 */
#pragma once

// Real servers for the sync tests, on 127.0.0.1 at a free port, each with a temporary folder:
// Radicale (CalDAV, with sync-collection) and rclone's WebDAV server. Started and stopped by
// pid; a start waits, with a bounded number of tries, until the port answers.

#include "davclient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

class DavServer
{
public:
    enum Kind { Radicale, Rclone };
    static constexpr const char *kUser = "ming";
    static constexpr const char *kPassword = "mi;ma:密码";

    explicit DavServer(Kind kind) : m_kind(kind) {}
    ~DavServer() { stop(); }
    DavServer(const DavServer &) = delete;
    DavServer &operator=(const DavServer &) = delete;

    bool start()
    {
        // The probe listens on port 0 so the system picks a free port; it closes when the block
        // ends, freeing the port for the server.
        if (m_port == 0) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
            m_port = probe.serverPort();
        }
        const QString root = m_dir.filePath(QStringLiteral("storage"));
        QDir().mkpath(root);
        QStringList args;
        QString program;
        if (m_kind == Radicale) {
            QFile users(m_dir.filePath(QStringLiteral("users")));
            if (!users.open(QIODevice::WriteOnly)) return false;
            // With plain encryption the htpasswd file holds one line of user, colon and password.
            users.write(QByteArray(kUser) + ':' + QByteArray(kPassword) + '\n');
            users.close();
            QFile config(m_dir.filePath(QStringLiteral("config")));
            if (!config.open(QIODevice::WriteOnly)) return false;
            // delay = 0 drops Radicale's pause after a failed login, and owner_only limits the
            // user to their own collections, which is why collection() lies under the user's name
            // there.
            config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                        "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\n"
                                        "htpasswd_encryption = plain\ndelay = 0\n"
                                        "[storage]\nfilesystem_folder = %3\n"
                                        "[rights]\ntype = owner_only\n"
                                        "[logging]\nlevel = error\n")
                             .arg(m_port)
                             .arg(users.fileName(), root)
                             .toUtf8());
            config.close();
            program = QStringLiteral("/usr/bin/python3");
            args = {QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"),
                    config.fileName()};
        } else {
            program = QStringLiteral("rclone");
            // --config /dev/null keeps rclone from reading any configuration of the machine's
            // user.
            args = {QStringLiteral("serve"),
                    QStringLiteral("webdav"),
                    root,
                    QStringLiteral("--addr"),
                    QStringLiteral("127.0.0.1:%1").arg(m_port),
                    QStringLiteral("--user"),
                    QLatin1String(kUser),
                    QStringLiteral("--pass"),
                    QString::fromUtf8(kPassword),
                    QStringLiteral("--config"),
                    QStringLiteral("/dev/null"),
                    QStringLiteral("--log-level"),
                    QStringLiteral("ERROR")};
        }
        m_process.setProgram(program);
        m_process.setArguments(args);
        // Server errors reach the test's stderr while its standard output is discarded.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        // Up to 100 tries of a 200 ms connect and a 100 ms wait, about 30 s at most; a process
        // that has exited ends the wait at once with false.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200)) return true;
            if (m_process.state() != QProcess::Running) return false;
            QTest::qWait(100);
        }
        return false;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        // terminate asks the process to exit; kill follows only if it is still running after 5 s.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // The collection the notebooks share: a journal calendar on Radicale, a folder on rclone.
    QString collection() const
    {
        return m_kind == Radicale ? base() + QLatin1String(kUser) + QStringLiteral("/notes/")
                                  : base() + QStringLiteral("notes/");
    }
    // Makes the collection: a journal calendar on Radicale, a folder on the WebDAV server.
    DavClient::Reply makeCollection() const
    {
        DavClient client(kUser, kPassword);
        const QUrl url(collection());
        // The body limits the new calendar's components to VJOURNAL.
        if (m_kind == Rclone) return client.send({"MKCOL", url, {}, {}});
        return client.send({"MKCALENDAR",
                            url,
                            "<?xml version='1.0'?><C:mkcalendar xmlns:D='DAV:' "
                            "xmlns:C='urn:ietf:params:xml:ns:caldav'><D:set><D:prop>"
                            "<C:supported-calendar-component-set><C:comp name='VJOURNAL'/>"
                            "</C:supported-calendar-component-set></D:prop></D:set>"
                            "</C:mkcalendar>",
                            {}});
    }
    QString storage() const { return m_dir.filePath(QStringLiteral("storage")); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
