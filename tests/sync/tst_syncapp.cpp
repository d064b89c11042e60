// The sync in the running notebook: a journal entry written elsewhere shows up in the week it
// belongs to, and the notice line says how the run went; without the network module the user
// is told and the notebook works on.

#include "davservers.h"
#include "fakeservices.h"
#include "journalcodec.h"
#include "mainfrm.h"
#include "modules.h"
#include "notebookapp.h"
#include "notebox.h"
#include "programfixture.h"
#include "syncsettings.h"
#include "weeklist.h"

#include <QInputDialog>
#include <QTemporaryDir>
#include <QTest>

class TestSyncApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TNotebookApp::initApplication(); }
    void init() { Modules::setFolder(QStringLiteral(KQ_MODULE_DIR)); }
    void cleanup() { Modules::setFolder(QString()); }
    void remoteEntriesShowInTheWeek();
    void withoutTheModule_data();
    void withoutTheModule();
};

void TestSyncApp::remoteEntriesShowInTheWeek()
{
    DavServer server(DavServer::Radicale);
    QVERIFY(server.start());
    QVERIFY(server.makeCollection().ok());
    // Another notebook's Thursday, and the phone's entry on Sunday (the weekend box).
    DavClient client(DavServer::kUser, DavServer::kPassword);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(client
                .send({"PUT",
                       QUrl(server.collection() +
                            JournalCodec::resourceNameOfKey(QStringLiteral("20261210"))),
                       JournalCodec::encode(
                           {QStringLiteral("20261210"), QStringLiteral("另一台电脑写的"), {}, now},
                           now),
                       {{"Content-Type", "text/calendar"}}})
                .ok());
    QVERIFY(client
                .send({"PUT",
                       QUrl(server.collection() + QStringLiteral("phone.ics")),
                       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:phone\r\nBEGIN:VJOURNAL\r\n"
                       "UID:phone-1\r\nDTSTAMP:20261213T080000Z\r\nDTSTART;VALUE=DATE:20261213\r\n"
                       "DESCRIPTION:手机上的日记\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n",
                       {{"Content-Type", "text/calendar"}}})
                .ok());

    ProgramFixture folder;
    QVERIFY(folder.exec({QStringLiteral("insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                                        "values ('20261209', '本机的周三', '本机的周三')")}));
    const SyncSettings settings{QUrl(server.collection()), DavServer::kUser, true, false};
    QVERIFY(settings.save(folder.database()));

    FakeServices services;
    services.clock = QDateTime(QDate(2026, 12, 9), QTime(9, 0));
    // No keyring here: the password is asked for once.
    QStringList prompts;
    services.modalRunner = [&](QDialog &dialog) {
        auto *ask = qobject_cast<QInputDialog *>(&dialog);
        if (!ask) return int(QDialog::Rejected);
        prompts << ask->labelText();
        ask->setTextValue(QString::fromUtf8(DavServer::kPassword));
        return int(QDialog::Accepted);
    };
    TNotebookApp app(services);
    QCOMPARE(app.start(), TNotebookApp::Outcome::Running);
    TMainFrm *frm = app.MainFrm();
    frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm));
    const auto box = [&](const QString &key) -> TNoteBox * {
        for (int n = 1; n <= 6; ++n)
            if (WeekList[n - 1].DateKey == key) return frm->redt(n);
        return nullptr;
    };
    QVERIFY(box(QStringLiteral("20261210")));
    QTRY_COMPARE_WITH_TIMEOUT(box(QStringLiteral("20261210"))->toPlainText(),
                              QStringLiteral("另一台电脑写的"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(box(QStringLiteral("20261212"))->toPlainText(),
                              QStringLiteral("手机上的日记"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(frm->storeNotice().startsWith(QStringLiteral("已同步 ")), 30000);
    QCOMPARE(prompts.size(), 1);
    // This notebook's own day went up.
    QTRY_COMPARE_WITH_TIMEOUT(
        client
            .send({"GET",
                   QUrl(server.collection() +
                        JournalCodec::resourceNameOfKey(QStringLiteral("20261209"))),
                   {},
                   {}})
            .status,
        200, 30000);
    QVERIFY(frm->close());
}

// A module folder without the module, or with a file that is no module of this program: a
// notebook set up to sync starts, says why it does not sync, and keeps what is typed.
void TestSyncApp::withoutTheModule_data()
{
    QTest::addColumn<QByteArray>("file"); // the content of libkqnetwork.so; empty: none there
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("找不到模块文件 libkqnetwork.so");
    QTest::newRow("not a library")
        << QByteArray("not a shared object") << QStringLiteral("无法加载");
}

void TestSyncApp::withoutTheModule()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QTemporaryDir modules;
    Modules::setFolder(modules.path());
    if (!file.isEmpty()) {
        QFile f(modules.filePath(QStringLiteral("libkqnetwork.so")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }

    ProgramFixture folder;
    const SyncSettings settings{QUrl(QStringLiteral("http://127.0.0.1:9/notes/")),
                                QStringLiteral("user"), true, true};
    QVERIFY(settings.save(folder.database()));
    FakeServices services;
    services.clock = QDateTime(QDate(2026, 12, 9), QTime(9, 0));
    TNotebookApp app(services);
    QCOMPARE(app.start(), TNotebookApp::Outcome::Running);
    // Told once the window is up, not before it.
    QVERIFY(services.messages.isEmpty());
    TMainFrm *frm = app.MainFrm();
    frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm));
    QTRY_COMPARE(services.messages.size(), 1);
    const QString told = services.messages[0].text;
    QVERIFY2(told.startsWith(QStringLiteral("网络与同步模块不可用：")), qPrintable(told));
    QVERIFY2(told.endsWith(QStringLiteral("记事本的其他功能不受影响。")), qPrintable(told));
    if (!reason.isEmpty()) QVERIFY2(told.contains(reason), qPrintable(told));

    frm->redt(1)->setFocus();
    QTest::keyClicks(frm->redt(1), QStringLiteral("abc"));
    QVERIFY(frm->close());
    QVERIFY(folder.rows().size() >= 1);
    bool kept = false;
    for (const NoteRow &row : folder.rows())
        kept = kept || row.plain.contains(QStringLiteral("abc"));
    QVERIFY(kept);
}

QTEST_MAIN(TestSyncApp)
#include "tst_syncapp.moc"
