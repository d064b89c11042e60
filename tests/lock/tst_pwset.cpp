/*
 * Exercises the password-setting window TpwsetFrm: validation of the two entries, what apply
 * writes with the box ticked or unticked, and how FormShow reads an existing file. It also covers
 * failures that must leave the window open and the old file in place. openModal runs one ShowModal
 * with a script acting from a zero-delay timer inside its loop, and Widgets fetches the controls
 * by object name. Each test writes its starting file through its own LockFixture and reads the
 * outcome back as raw bytes or through LoginFile.
 */
#include "fulldisk.h"
#include "lockfixture.h"
#include "loginlock.h"
#include "untpwset.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace
{
// One opening of the setting window through ShowModal, with script acting inside its loop.
int openModal(TpwsetFrm &frm, const std::function<void()> &script)
{
    // As in runCheck, the zero-delay timer fires inside ShowModal's loop. The window's result is
    // returned, and a window the script leaves visible is rejected.
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget() != &frm) return;
        script();
        if (frm.isVisible()) frm.reject();
    });
    return frm.ShowModal();
}

// Looks up the window's controls by object name; a pointer is null when no child has that name.
struct Widgets {
    QCheckBox *check;
    QLineEdit *edit1;
    QLineEdit *edit2;
    QPushButton *apply;
    QToolButton *close;

    explicit Widgets(TpwsetFrm &frm)
        : check(frm.findChild<QCheckBox *>(u"JCheckbox1"_qs)),
          edit1(frm.findChild<QLineEdit *>(u"edit1"_qs)),
          edit2(frm.findChild<QLineEdit *>(u"edit2"_qs)),
          apply(frm.findChild<QPushButton *>(u"JvXPButton1"_qs)),
          close(frm.findChild<QToolButton *>(u"JvXPToolButton1"_qs))
    {
    }
};
} // namespace

class TestPwset : public QObject
{
    Q_OBJECT
private slots:
    void validation_data();
    void validation();
    void untickedApplyWritesMarker();
    void tickedApplyLocksNextStart();
    void stateKeptBetweenOpenings();
    void formShow_data();
    void formShow();
    void unwritableFileKeepsWindowOpen();
    void withoutThePasswordModule();
    void fullDiskKeepsOldPassword_data();
    void fullDiskKeepsOldPassword();
};

void TestPwset::validation_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("both empty") << QString() << QString() << u"请输入登录密码!"_qs << u"edit1"_qs;
    QTest::newRow("first empty") << QString() << u"abc"_qs << u"请输入登录密码!"_qs << u"edit1"_qs;
    QTest::newRow("second empty") << u"abc"_qs << QString() << u"请再次输入登录密码!"_qs
                                  << u"edit2"_qs;
    QTest::newRow("different") << u"abc"_qs << u"abC"_qs << u"两次输入的密码不一致!"_qs
                               << u"JvXPButton1"_qs;
    // The comparison is exact, so a trailing space makes the two entries differ.
    QTest::newRow("differ by a space")
        << u"abc "_qs << u"abc"_qs << u"两次输入的密码不一致!"_qs << u"JvXPButton1"_qs;
}

void TestPwset::validation()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    LockFixture fx;
    LockFixture::writeRaw(MarkerFile);
    TpwsetFrm frm(fx.services);
    Widgets w(frm);
    frm.show();
    // The box is ticked, so the entries are checked; an unticked apply writes the marker without
    // looking at them.
    w.check->setChecked(true);
    w.edit1->setText(first);
    w.edit2->setText(second);
    w.apply->setFocus();
    w.apply->click();

    QCOMPARE(fx.messages.size(), 1);
    QCOMPARE(fx.messages[0].text, message);
    QCOMPARE(fx.messages[0].caption, u"KQ周记事本"_qs);
    QCOMPARE(frm.focusWidget()->objectName(), focus);
    QVERIFY(frm.isVisible());
    QCOMPARE(w.edit1->text(), first);
    QCOMPARE(w.edit2->text(), second);
    QCOMPARE(LockFixture::readRaw(), MarkerFile);
}

void TestPwset::untickedApplyWritesMarker()
{
    LockFixture fx;
    LockFixture::writeRaw("abc\r\nabc\r\n-1\r\n");
    TpwsetFrm frm(fx.services);
    Widgets w(frm);
    const int result = openModal(frm, [&] {
        w.check->setChecked(false);
        w.edit1->setText(u"one"_qs);
        // The two entries differ, yet no message about them appears, because with the box unticked
        // they are ignored.
        w.edit2->setText(u"two"_qs);
        w.apply->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(LockFixture::readRaw(), MarkerFile);
    QCOMPARE(fx.messages.size(), 1);
    QCOMPARE(fx.messages[0].text, u"取消密码成功!"_qs);
    QCOMPARE(fx.messages[0].caption, u"提示"_qs);
    QCOMPARE(fx.messages[0].owner, &frm);
}

void TestPwset::tickedApplyLocksNextStart()
{
    // A plain-text password of an earlier version is replaced by a hash.
    LockFixture fx;
    LockFixture::writeRaw("old\r\nold\r\n-1\r\n");
    const QString password = u" new 密码 "_qs;
    TpwsetFrm frm(fx.services);
    Widgets w(frm);
    const int result = openModal(frm, [&] {
        QVERIFY(w.check->isChecked());
        w.edit1->setText(password);
        w.edit2->setText(password);
        w.apply->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(fx.messages.size(), 1);
    QCOMPARE(fx.messages[0].text, u"设置登录密码成功!"_qs);
    QCOMPARE(fx.messages[0].caption, u"提示"_qs);

    const QByteArray raw = LockFixture::readRaw();
    // The raw bytes may contain neither the password, with or without its spaces, nor the old one.
    QVERIFY(!raw.contains(password.toUtf8()));
    QVERIFY(!raw.contains(password.trimmed().toUtf8()));
    QVERIFY(!raw.contains("old"));
    const QStringList lines = *LoginFile::read();
    QCOMPARE(lines.size(), 3);
    QVERIFY(LoginFile::isHash(lines[0]));
    QCOMPARE(lines[2], u"-1"_qs);

    // The next start asks for exactly that password.
    bool promptSeen = false;
    QTimer::singleShot(0, [&] {
        auto *prompt = qobject_cast<TLockLogin *>(QApplication::activeModalWidget());
        if (!prompt) return;
        promptSeen = true;
        auto *edt = prompt->findChild<QLineEdit *>(u"edtPW"_qs);
        edt->setText(password); // keyClicks types Latin-1 only
        QTest::keyClick(edt, Qt::Key_Return);
        if (prompt->isVisible()) prompt->reject();
    });
    QVERIFY(CheckLoginPassword(nullptr, fx.services));
    QVERIFY(promptSeen);
    // The count is still 1, so the prompt refused nothing before accepting.
    QCOMPARE(fx.messages.size(), 1);
}

void TestPwset::stateKeptBetweenOpenings()
{
    LockFixture fx;
    LockFixture::writeRaw(MarkerFile);
    QWidget owner;
    // Within the test screen, so that keeping the window on it moves nothing.
    owner.setGeometry(50, 40, 600, 400);
    owner.show();
    // The window is constructed with owner, so it opens centred on it, as the first opening
    // checks.
    TpwsetFrm frm(fx.services, &owner);
    Widgets w(frm);

    QPoint centre;
    int first = openModal(frm, [&] {
        centre = frm.frameGeometry().center();
        QVERIFY(!w.check->isChecked());
        w.check->setChecked(true);
        w.edit1->setText(u"abc"_qs);
        // Closing through the tool button rejects and writes nothing, yet the tick and the typed
        // text stay for the next ShowModal.
        w.close->click();
    });
    QCOMPARE(first, int(QDialog::Rejected));
    QCOMPARE(centre, owner.frameGeometry().center());
    QCOMPARE(LockFixture::readRaw(), MarkerFile);

    bool ticked = false;
    QString kept;
    openModal(frm, [&] {
        ticked = w.check->isChecked();
        kept = w.edit1->text();
        w.close->click();
    });
    QVERIFY(ticked);
    QCOMPARE(kept, u"abc"_qs);
    QCOMPARE(LockFixture::readRaw(), MarkerFile);
    QVERIFY(fx.messages.isEmpty());
    QCOMPARE(w.close->toolTip(), u"关闭"_qs);
}

void TestPwset::formShow_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("reported");
    // ticked is the box state FormShow sets, and reported says whether a message naming the file's
    // path appears. A missing file is not reported; a two-line or empty file is.
    QTest::newRow("line 3 says on") << true << QByteArray("x\r\nx\r\n-1\r\n") << true << false;
    QTest::newRow("line 3 says off") << true << MarkerFile << false << false;
    QTest::newRow("no file yet") << false << QByteArray() << false << false;
    QTest::newRow("two lines") << true << QByteArray("x\r\nx\r\n") << false << true;
    QTest::newRow("empty file") << true << QByteArray() << false << true;
}

void TestPwset::formShow()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ticked);
    QFETCH(bool, reported);
    LockFixture fx;
    if (exists) LockFixture::writeRaw(bytes);
    TpwsetFrm frm(fx.services);
    // FormShow is called directly, without showing the window, so only the reading of the file is
    // exercised.
    frm.FormShow();
    QCOMPARE(Widgets(frm).check->isChecked(), ticked);
    QCOMPARE(fx.messages.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(fx.messages[0].caption, u"KQ周记事本"_qs);
        QVERIFY(fx.messages[0].text.contains(LoginFile::path()));
    }
}

void TestPwset::unwritableFileKeepsWindowOpen()
{
    LockFixture fx;
    // Without the Data folder the login file cannot be created, so apply must fail.
    QVERIFY(QDir(fx.dir.path()).rmdir(u"Data"_qs));
    TpwsetFrm frm(fx.services);
    Widgets w(frm);
    frm.show();
    w.apply->click();
    QVERIFY(frm.isVisible());
    QCOMPARE(fx.messages.size(), 1);
    QCOMPARE(fx.messages[0].caption, u"KQ周记事本"_qs);
    QVERIFY(fx.messages[0].text.contains(LoginFile::path()));
    // The failure leaves no file behind, and the window stays open with one message naming the
    // path.
    QVERIFY(!QFile::exists(LoginFile::path()));
}

// Without the password module no password can be set: the window stays open, says why, and the
// notebook stays as open as it was.
void TestPwset::withoutThePasswordModule()
{
    LockFixture fx;
    LockFixture::writeRaw(MarkerFile);
    QTemporaryDir noModules;
    // From here on, modules are looked up in an empty folder; the fixture clears the setting at
    // the end.
    Modules::setFolder(noModules.path());
    TpwsetFrm frm(fx.services);
    Widgets w(frm);
    frm.show();
    w.check->setChecked(true);
    w.edit1->setText(u"secret"_qs);
    w.edit2->setText(u"secret"_qs);
    w.apply->click();
    QVERIFY(frm.isVisible());
    QCOMPARE(fx.messages.size(), 1);
    QVERIFY2(fx.messages[0].text.startsWith(u"登录密码模块不可用："_qs),
             qPrintable(fx.messages[0].text));
    // The marker is left as it was, so the notebook stays unlocked.
    QCOMPARE(LockFixture::readRaw(), MarkerFile);
}

void TestPwset::fullDiskKeepsOldPassword_data()
{
    // says is the phrase the single message must contain for that failed write.
    QTest::addColumn<FullDisk::Kind>("kind");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("says");
    QTest::newRow("file-size limit, new password")
        << FullDisk::Kind::FileSizeLimit << true << u"登录密码没有设置"_qs;
    QTest::newRow("file-size limit, password off")
        << FullDisk::Kind::FileSizeLimit << false << u"登录密码没有取消"_qs;
    QTest::newRow("full tmpfs, new password")
        << FullDisk::Kind::FullTmpfs << true << u"登录密码没有设置"_qs;
}

void TestPwset::fullDiskKeepsOldPassword()
{
    QFETCH(FullDisk::Kind, kind);
    QFETCH(bool, enable);
    QFETCH(QString, says);
    LockFixture fx;
    FullDisk disk(kind);
    // FullDisk needs the right to mount a tmpfs; without it the test is skipped.
    if (!disk.ready()) QSKIP("no right to mount a tmpfs here");
    QVERIFY(QDir(disk.path()).mkdir(u"Data"_qs));
    // Moves the program folder onto the limited space, and the old password is stored there before
    // the disk is armed.
    ProgramFolder::setRoot(disk.path());
    QVERIFY(LoginFile::write(true, u"old"_qs));
    const QByteArray before = LockFixture::readRaw();

    TpwsetFrm frm(fx.services);
    Widgets w(frm);
    // Only the apply inside the modal loop runs while the disk is armed.
    disk.arm();
    const int result = openModal(frm, [&] {
        w.check->setChecked(enable);
        w.edit1->setText(u"new"_qs);
        w.edit2->setText(u"new"_qs);
        w.apply->click();
        QVERIFY(frm.isVisible());
    });
    disk.disarm();
    // The result is Rejected because the failed apply keeps the window open and openModal's timer
    // rejects it.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(fx.messages.size(), 1);
    QVERIFY2(fx.messages[0].text.contains(says), qPrintable(fx.messages[0].text));
    QCOMPARE(LockFixture::readRaw(), before);
    // The stored hash still accepts "old", so the failed write did not replace the password.
    QVERIFY(LoginFile::matches(LoginFile::read().value().first(), u"old"_qs));
}

QTEST_MAIN(TestPwset)
#include "tst_pwset.moc"
