// The password in a real keyring (Secret Service of gnome-keyring on a private session bus,
// see with-keyring.sh): kept and read back per account, and found by the controller's run.

#include "davservers.h"
#include "notesfixture.h"
#include "synccontroller.h"
#include "syncsettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

class TestSyncKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() ||
            !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            QSKIP("no Secret Service on the session bus (run through with-keyring.sh)");
    }

    void keptPerAccount_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << "https://dav.example.org/cal/"
                               << "ming"
                               << "s3cret";
        QTest::newRow("cjk and symbols") << "http://127.0.0.1:5232/ming/notes/"
                                         << "小明"
                                         << "密码 ;:\\\"'";
    }
    void keptPerAccount()
    {
        QFETCH(QString, url);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QCOMPARE(SyncPassword::write(QUrl(url), user, password), QString());
        const SyncPassword::Answer answer = SyncPassword::read(QUrl(url), user);
        QVERIFY2(!answer.noKeyring, qPrintable(answer.error));
        QCOMPARE(answer.password.value_or(QString()), password);
        // Another account of the same server has none.
        const SyncPassword::Answer other = SyncPassword::read(QUrl(url), user + u'2');
        QVERIFY(!other.noKeyring);
        QVERIFY(!other.password);
    }

    void controllerTakesItFromTheKeyring()
    {
        DavServer server(DavServer::Radicale);
        QVERIFY(server.start());
        QVERIFY(server.makeCollection().ok());
        NotesFixture notes;
        notes.addNote(QStringLiteral("20261209"), QStringLiteral("钥匙环"));
        const SyncSettings settings{QUrl(server.collection()), DavServer::kUser, true, false};
        QVERIFY(settings.save(notes.path()));
        QCOMPARE(SyncPassword::write(settings.url, settings.user,
                                     QString::fromUtf8(DavServer::kPassword)),
                 QString());
        SyncController controller(notes.path());
        bool prompted = false;
        controller.setPasswordPrompt([&](const QString &) -> std::optional<QString> {
            prompted = true;
            return std::nullopt;
        });
        QSignalSpy finished(&controller, &SyncController::finished);
        controller.reload();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QVERIFY(!prompted);
        const SyncReport report = finished.first().first().value<SyncReport>();
        QVERIFY2(report.ok() && report.uploaded == 1, qPrintable(report.error));
    }
};

QTEST_GUILESS_MAIN(TestSyncKeyring)
#include "tst_synckeyring.moc"
