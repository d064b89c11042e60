/*
 * Runs PortalWallpaper and DesktopWallpaper against the fake_portal program on a private session
 * bus started by PrivateSessionBus. startPortal passes the answer the program should give through
 * KQ_PORTAL_ANSWER, then waits until the portal's bus name is registered. stopPortal kills the
 * program and waits until the name is gone, so each test sees either a working portal or none. The
 * program writes what it received to the file named by KQ_LOG. init removes that file before each
 * test, so logged() shows only that test's request.
 */
#include "desktopwallpaper.h"
#include "portalwallpaper.h"
#include "privatesessionbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using DesktopWallpaper::Desktop;

// The portal unit against a stand-in portal on a private session bus.
class TstPortalWallpaper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;
    QProcess m_portal;
    QString m_picture;

    QString log() const { return m_dir.filePath(QStringLiteral("log")); }
    QByteArray logged() const
    {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    // Stops any running portal first, so a program started with an earlier answer never replies.
    bool startPortal(const QString &answer)
    {
        stopPortal();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KQ_PORTAL_ANSWER"), answer);
        m_portal.setProcessEnvironment(env);
        // The program is expected beside the test binary.
        m_portal.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_portal"), {});
        if (!m_portal.waitForStarted()) return false;
        // Returns false if the name is not registered within qWaitFor's default timeout.
        return QTest::qWaitFor([&] {
            return bus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.portal.Desktop"));
        });
    }
    void stopPortal()
    {
        // Does nothing when no portal runs, so it can be called freely before a start and in
        // cleanup.
        if (m_portal.state() == QProcess::NotRunning) return;
        m_portal.kill();
        m_portal.waitForFinished();
        QVERIFY(QTest::qWaitFor([&] {
            return !bus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.portal.Desktop"));
        }));
    }

private slots:
    void initTestCase()
    {
        if (PrivateSessionBus::program().isEmpty()) QSKIP("dbus-daemon not installed");
        QVERIFY(m_bus.start());
        // Set before any portal starts. startPortal copies the system environment, so the program
        // inherits the log path.
        qputenv("KQ_LOG", log().toLocal8Bit());
        QVERIFY(bus().isConnected());
        // The folder name contains a space and non-Latin characters, to check that the picture is
        // reached even with such a path.
        m_picture = m_dir.filePath(QStringLiteral("周 记/Mix.bmp"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("周 记"))));
        QFile picture(m_picture);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("BM the final picture");
    }
    void cleanupTestCase()
    {
        stopPortal();
        m_bus.stop();
    }
    void init() { QFile::remove(log()); }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        // The numeric answers follow the portal's response codes: 0 success, 1 cancelled by the
        // user, 2 other failure.
        QTest::newRow("set") << "0" << true << QString();
        QTest::newRow("refused by the user") << "1" << false << "设置壁纸已取消";
        QTest::newRow("failed") << "2" << false << "桌面门户未能设置壁纸";
        // A response sent before the method reply, or on a request path other than the expected
        // one, must still count as success.
        QTest::newRow("response before the reply") << "early" << true << QString();
        QTest::newRow("request path of its own") << "elsewhere" << true << QString();
        QTest::newRow("error reply") << "error" << false << "桌面门户拒绝了设置：not allowed";
        QTest::newRow("no response") << "silent" << false << "桌面门户没有回应";
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QVERIFY(startPortal(answer));
        PortalWallpaper portal(bus());
        // Only the silent portal is meant to reach the time limit; a busy machine must not.
        const bool silent = answer == u"silent"_qs;
        portal.setTimeout(silent ? 1000 : 60000);
        QSignalSpy spy(&portal, &PortalWallpaper::finished);
        portal.start(m_picture);
        QVERIFY(portal.isRunning());
        // start returns before the outcome, which arrives only through finished.
        QCOMPARE(spy.count(), 0); // the window goes on while the portal works
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, silent ? 5000 : 60000);
        QCOMPARE(spy[0][0].toBool(), ok);
        QCOMPARE(spy[0][1].toString(), error);
        QVERIFY(!portal.isRunning());
        // The file itself went through the descriptor, for the background, without a preview.
        QCOMPARE(logged(), QByteArray("parent=\nset-on=background\nshow-preview=false\n"
                                      "token=yes\nbytes=BM the final picture\n"));
        // Exactly one outcome, even when the timeout would fire later.
        QTest::qWait(1200);
        // A second emission would mean both the response and the timer reported.
        QCOMPARE(spy.count(), 1);
    }

    void missingPictureFailsLater()
    {
        QVERIFY(startPortal(QStringLiteral("0")));
        PortalWallpaper portal(bus());
        QSignalSpy spy(&portal, &PortalWallpaper::finished);
        // A missing file does not fail inside start. The failure arrives through finished, and the
        // portal is never called.
        portal.start(m_dir.filePath(QStringLiteral("gone.bmp")));
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!spy[0][0].toBool());
        QVERIFY(spy[0][1].toString().startsWith(QStringLiteral("无法打开壁纸图片")));
        QCOMPARE(logged(), QByteArray()); // the portal was never asked
    }

    void availability()
    {
        QVERIFY(startPortal(QStringLiteral("0")));
        // available is true only while the portal name is registered, and false on a bus that
        // cannot be reached.
        QVERIFY(PortalWallpaper::available(bus()));
        stopPortal();
        QVERIFY(!PortalWallpaper::available(bus()));
        QVERIFY(!PortalWallpaper::available(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("kq-no-bus"))));
    }

    void sandboxChoosesPortal_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::newRow("flatpak") << QStringList{"container=flatpak", "XDG_CURRENT_DESKTOP=GNOME"};
        QTest::newRow("flatpak id")
            << QStringList{"FLATPAK_ID=org.example.App", "XDG_CURRENT_DESKTOP=KDE"};
        QTest::newRow("other container") << QStringList{"container=podman", "DISPLAY=:0"};
    }
    void sandboxChoosesPortal()
    {
        QFETCH(QStringList, environment);
        QProcessEnvironment env;
        for (const QString &kv : environment)
            env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        // Each of these container markers makes detect choose the portal, whatever desktop is
        // named.
        QCOMPARE(DesktopWallpaper::detect(env), Desktop::Portal);
    }

    // The installer selection: the sandbox and a desktop without an installer of ours both
    // reach the portal, and fail plainly when the session has none.
    void installerUsesPortal_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::newRow("sandboxed") << Desktop::Portal;
        QTest::newRow("no installer of ours") << Desktop::Unsupported;
    }
    void installerUsesPortal()
    {
        QFETCH(Desktop, desktop);
        QVERIFY(startPortal(QStringLiteral("0")));
        // The first call succeeds and the log shows that the picture bytes reached the portal.
        DesktopWallpaper::Result r = DesktopWallpaper::install(m_picture, desktop);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(logged().contains("bytes=BM the final picture\n"));

        // A portal answer of 1 surfaces as the cancelled message.
        QVERIFY(startPortal(QStringLiteral("1")));
        r = DesktopWallpaper::install(m_picture, desktop);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("设置壁纸已取消"));

        // With no portal on the bus, install fails with the unsupported-desktop message instead of
        // waiting.
        stopPortal();
        r = DesktopWallpaper::install(m_picture, desktop);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("不支持当前桌面环境"));
    }
};

QTEST_GUILESS_MAIN(TstPortalWallpaper)
#include "tst_portalwallpaper.moc"
