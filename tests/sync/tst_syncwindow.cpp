// The sync seen from the window: the settings window against a real Radicale, and the
// controller's runs on a worker thread (a dead server never holds up the window).

#include "davservers.h"
#include "fakeservices.h"
#include "notesfixture.h"
#include "synccontroller.h"
#include "syncdialog.h"
#include "syncengine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

class TestSyncWindow : public QObject
{
    Q_OBJECT

private slots:
    void settingsWindow();
    void controllerRuns();
    void deadServerNeverBlocks();
};

void TestSyncWindow::settingsWindow()
{
    DavServer server(DavServer::Radicale);
    QVERIFY(server.start());
    NotesFixture notes;
    FakeServices services;
    TSyncDialog dialog(notes.path(), services);
    dialog.findChild<QLineEdit *>(QStringLiteral("edtUrl"))->setText(server.base());
    dialog.findChild<QLineEdit *>(QStringLiteral("edtUser"))->setText(DavServer::kUser);
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("edtPassword"));
    auto *result = dialog.findChild<QLabel *>(QStringLiteral("lblResult"));
    auto *collections = dialog.findChild<QComboBox *>(QStringLiteral("cmbCollection"));

    password->setText(QStringLiteral("wrong"));
    dialog.findChild<QPushButton *>(QStringLiteral("btnTest"))->click();
    QTRY_COMPARE(result->text(), QStringLiteral("服务器拒绝了用户名或密码"));

    password->setText(QString::fromUtf8(DavServer::kPassword));
    dialog.findChild<QPushButton *>(QStringLiteral("btnTest"))->click();
    // A new account has no calendar yet: one is made from the window.
    QTRY_COMPARE(result->text(), QStringLiteral("连接成功，还没有可存日志的日历：请新建一个"));
    services.modalRunner = [](QDialog &d) { return int(QDialog::Accepted); };
    dialog.findChild<QPushButton *>(QStringLiteral("btnCreate"))->click();
    QTRY_COMPARE(result->text(), QStringLiteral("已新建 周记事"));
    QCOMPARE(collections->currentText(), QStringLiteral("周记事"));
    const QUrl chosen = collections->currentData().toUrl();
    QVERIFY(chosen.path().startsWith(QStringLiteral("/ming/")));

    dialog.findChild<QCheckBox *>(QStringLiteral("chkEnabled"))->setChecked(true);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const SyncSettings saved = SyncSettings::load(notes.path());
    QCOMPARE(saved.url, chosen);
    QCOMPARE(saved.user, QString::fromUtf8(DavServer::kUser));
    QVERIFY(saved.enabled);
    QFile ini(SyncSettings::fileOf(notes.path()));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains(QByteArray(DavServer::kPassword)));
    // Without a keyring the password is kept for this start only, and the user is told so.
    if (dialog.unkeptPassword()) {
        QCOMPARE(*dialog.unkeptPassword(), QString::fromUtf8(DavServer::kPassword));
        QVERIFY(services.texts().last().endsWith(
            QStringLiteral("密码只在本次运行期间记住，下次启动时会再问。")));
    }
}

void TestSyncWindow::controllerRuns()
{
    DavServer server(DavServer::Radicale);
    QVERIFY(server.start());
    QVERIFY(server.makeCollection().ok());
    NotesFixture notes;
    notes.addNote(QStringLiteral("20261209"), QStringLiteral("窗口里写的"));
    SyncSettings settings{QUrl(server.collection()), DavServer::kUser, true, false};
    QVERIFY(settings.save(notes.path()));

    SyncController controller(notes.path());
    QStringList asked;
    controller.setPasswordPrompt([&](const QString &why) -> std::optional<QString> {
        asked.append(why);
        return QString::fromUtf8(DavServer::kPassword);
    });
    QSignalSpy finished(&controller, &SyncController::finished);
    controller.reload();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    // No keyring here, or none with the password: asked once, saying why.
    QCOMPARE(asked.size(), 1);
    const SyncReport report = finished.first().first().value<SyncReport>();
    QVERIFY2(report.ok() && report.uploaded == 1, qPrintable(report.error));
    QVERIFY(controller.status().startsWith(QStringLiteral("已同步 ")));
    controller.syncNow();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
    QCOMPARE(asked.size(), 1);
}

void TestSyncWindow::deadServerNeverBlocks()
{
    // Takes connections and never answers.
    QTcpServer dead;
    QVERIFY(dead.listen(QHostAddress::LocalHost, 0));
    NotesFixture notes;
    notes.addNote(QStringLiteral("20261209"), QStringLiteral("待上传"));
    notes.addNote(QStringLiteral("20261210"), QStringLiteral("也待上传"));
    SyncSettings settings{QUrl(QStringLiteral("http://127.0.0.1:%1/notes/").arg(dead.serverPort())),
                          DavServer::kUser, true, false};
    QVERIFY(settings.save(notes.path()));
    SyncController controller(notes.path());
    controller.setTimeoutSeconds(2);
    controller.rememberPassword(QStringLiteral("x"));
    QSignalSpy status(&controller, &SyncController::statusChanged);
    QSignalSpy finished(&controller, &SyncController::finished);
    controller.reload();
    QVERIFY(controller.running());
    // The window's thread goes on while the run waits for the server.
    bool ticked = false;
    QTimer::singleShot(0, this, [&] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, 1000);
    QVERIFY(controller.running());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(controller.status(), QStringLiteral("离线，2 天待上传"));
    // The same failure again is not told again.
    controller.syncNow();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
    QCOMPARE(status.size(), 1);
}

QTEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"
