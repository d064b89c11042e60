/*
 * Drives CheckLoginPassword against login files written into a fixture's program folder, and
 * checks when it asks for the password, what it accepts, what it reports and what it leaves on
 * disk. runCheck arms a zero-delay timer that fires inside the prompt's modal loop and hands the
 * TLockLogin to a test's script. If the script left the window open, runCheck rejects it, then
 * returns the check's result with those two observations. The fixture's FakeServices records
 * messages instead of showing them. Each test makes its own LockFixture, which resets the program
 * root and module folder when it goes.
 */
#include "fifoguard.h"
#include "lockfixture.h"
#include "loginlock.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs CheckLoginPassword while script acts on the prompt from inside its modal loop. A prompt
// the script leaves open is closed afterwards, so a fault shows as a failure, not a hang.
struct PromptRun {
    bool result = false;
    // promptSeen is set only when a TLockLogin was the active modal widget when the timer fired.
    // leftOpen is set when the script did not end the prompt itself.
    bool promptSeen = false;
    bool leftOpen = false;
};

PromptRun runCheck(Services &services, const std::function<void(TLockLogin *)> &script)
{
    PromptRun run;
    // A zero-delay timer runs only once an event loop spins, here the prompt's own exec inside
    // CheckLoginPassword, so the script sees the open window.
    QTimer::singleShot(0, [&] {
        auto *prompt = qobject_cast<TLockLogin *>(QApplication::activeModalWidget());
        if (!prompt) return;
        run.promptSeen = true;
        script(prompt);
        if (prompt->isVisible()) {
            run.leftOpen = true;
            prompt->reject();
        }
    });
    run.result = CheckLoginPassword(nullptr, services);
    // When no prompt opened, the timer is still pending. Handling it here, while run still exists,
    // keeps it from firing into a later test through a dangling reference.
    QCoreApplication::processEvents();
    return run;
}

// Both helpers find widgets by object name and return null when no child carries that name.
QLineEdit *passwordBox(TLockLogin *p)
{
    return p->findChild<QLineEdit *>(u"edtPW"_qs);
}
QPushButton *button(TLockLogin *p, const char *name)
{
    return p->findChild<QPushButton *>(QLatin1String(name));
}
} // namespace

class TestLoginLock : public QObject
{
    Q_OBJECT
private slots:
    void noPromptWithoutPassword_data();
    void noPromptWithoutPassword();
    void refusedThenAccepted_data();
    void refusedThenAccepted();
    void endsWithoutAcceptedPassword_data();
    void endsWithoutAcceptedPassword();
    void passwordRemovedWhilePromptOpen();
    void promptWindow();
    void acceptedPasswordIsStoredHashed_data();
    void acceptedPasswordIsStoredHashed();
    void unreadableFileKeepsTheLock_data();
    void unreadableFileKeepsTheLock();
    void withoutThePasswordModule_data();
    void withoutThePasswordModule();
};

void TestLoginLock::noPromptWithoutPassword_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("empty file") << true << QByteArray();
    QTest::newRow("marker, lines 2 and 3 say on")
        << true << QByteArray("QZLMK7340216\r\nabc\r\n-1\r\n");
}

void TestLoginLock::noPromptWithoutPassword()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    LockFixture fx;
    if (exists) LockFixture::writeRaw(bytes);
    const PromptRun run = runCheck(fx.services, [](TLockLogin *) {});
    QVERIFY(run.result);
    QVERIFY(!run.promptSeen);
    QVERIFY(fx.messages.isEmpty());
    // The check must leave the file byte for byte as it was. readRaw returns empty for a missing
    // file, which matches the empty bytes of that row.
    QCOMPARE(LockFixture::readRaw(), bytes);
}

void TestLoginLock::refusedThenAccepted_data()
{
    QTest::addColumn<QString>("stored"); // empty: written hashed from "right"
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("right");
    // Plain-text passwords are compared exactly: case counts, and so do leading, trailing and
    // inner spaces.
    QTest::newRow("lower case typed in upper case") << u"abc"_qs << u"ABC"_qs << u"abc"_qs;
    QTest::newRow("spaces kept") << u" a b "_qs << u"a b"_qs << u" a b "_qs;
    QTest::newRow("hashed") << QString() << u"Secret"_qs << u"secret"_qs;
}

void TestLoginLock::refusedThenAccepted()
{
    QFETCH(QString, stored);
    QFETCH(QString, wrong);
    QFETCH(QString, right);
    LockFixture fx;
    if (stored.isEmpty())
        QVERIFY(LoginFile::write(true, right));
    else
        LockFixture::writeRaw((stored + u"\r\n"_qs + stored + u"\r\n-1\r\n"_qs).toUtf8());

    QWidget *promptSeen = nullptr;
    int messagesAfterClick = -1;
    bool clearedAfterClick = false;
    bool focusAfterClick = false;
    const PromptRun run = runCheck(fx.services, [&](TLockLogin *p) {
        promptSeen = p;
        QLineEdit *edt = passwordBox(p);
        QTest::keyClicks(edt, wrong);
        // Focus is put on 确定 first, so focusAfterClick shows that the refusal moves it back to the
        // box rather than leaving it where it was.
        button(p, "spdOK")->setFocus();
        button(p, "spdOK")->click();
        messagesAfterClick = int(fx.messages.size());
        clearedAfterClick = edt->text().isEmpty();
        focusAfterClick = p->focusWidget() == edt;
        // QVERIFY inside the script only returns from the lambda. The failure still marks the
        // test, and runCheck then rejects the prompt.
        QVERIFY(!LoginPassed);
        // Retries are unlimited; Enter in the box acts as 确定, once.
        QTest::keyClicks(edt, wrong);
        QTest::keyClick(edt, Qt::Key_Return);
        QTest::keyClicks(edt, right);
        QTest::keyClick(edt, Qt::Key_Return);
    });
    QVERIFY(run.promptSeen);
    QVERIFY(!run.leftOpen);
    QVERIFY(run.result);
    QVERIFY(LoginPassed);
    QCOMPARE(messagesAfterClick, 1);
    QVERIFY(clearedAfterClick);
    QVERIFY(focusAfterClick);
    // One message comes from the click and one from the first Enter; the right password adds none.
    QCOMPARE(fx.messages.size(), 2);
    for (const auto &m : fx.messages) {
        QCOMPARE(m.text, u"密码不正确,请重新输入登录密码!"_qs);
        QCOMPARE(m.caption, u"登陆提示"_qs);
        QCOMPARE(m.owner, promptSeen);
    }
}

void TestLoginLock::endsWithoutAcceptedPassword_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << u"cancel"_qs;
    QTest::newRow("Escape") << u"escape"_qs;
    QTest::newRow("closed by the window system") << u"close"_qs;
    // Removing the file and pressing 确定 ends the prompt as a refusal. This differs from
    // passwordRemovedWhilePromptOpen, where the file is replaced by the marker and the check
    // succeeds.
    QTest::newRow("file vanished before 确定") << u"vanish"_qs;
}

void TestLoginLock::endsWithoutAcceptedPassword()
{
    QFETCH(QString, how);
    LockFixture fx;
    LockFixture::writeRaw("abc\r\nabc\r\n-1\r\n");
    const PromptRun run = runCheck(fx.services, [&](TLockLogin *p) {
        QTest::keyClicks(passwordBox(p), u"abc"_qs);
        if (how == u"cancel") {
            button(p, "spdCancel")->click();
        } else if (how == u"escape") {
            QTest::keyClick(passwordBox(p), Qt::Key_Escape);
        } else if (how == u"close") {
            p->close();
        } else {
            QFile::remove(LoginFile::path());
            button(p, "spdOK")->click();
        }
    });
    QVERIFY(run.promptSeen);
    QVERIFY(!run.leftOpen);
    QVERIFY(!run.result);
    QVERIFY(!LoginPassed);
    QVERIFY(fx.messages.isEmpty());
}

void TestLoginLock::passwordRemovedWhilePromptOpen()
{
    LockFixture fx;
    LockFixture::writeRaw("abc\r\nabc\r\n-1\r\n");
    const PromptRun run = runCheck(fx.services, [&](TLockLogin *p) {
        // Swapping in the marker while the prompt is open makes 确定 succeed with an empty box, so
        // the file is read again at the click.
        LockFixture::writeRaw(MarkerFile);
        button(p, "spdOK")->click();
    });
    QVERIFY(run.promptSeen);
    QVERIFY(!run.leftOpen);
    QVERIFY(run.result);
    QVERIFY(fx.messages.isEmpty());
}

void TestLoginLock::promptWindow()
{
    LockFixture fx;
    LockFixture::writeRaw("abc\r\nabc\r\n-1\r\n");
    QStringList texts;
    QRect geometry;
    Qt::WindowFlags flags;
    bool modal = false;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    const PromptRun run = runCheck(fx.services, [&](TLockLogin *p) {
        for (const QLabel *l : p->findChildren<QLabel *>())
            texts << l->text();
        texts << button(p, "spdOK")->text() << button(p, "spdCancel")->text();
        geometry = p->geometry();
        flags = p->windowFlags();
        modal = p->isModal();
        echo = passwordBox(p)->echoMode();
        button(p, "spdCancel")->click();
    });
    QVERIFY(run.promptSeen);
    // Both lists are sorted, so the order in which findChildren returns the labels does not
    // matter.
    texts.sort();
    QStringList expected{u"用户名：KQ周记事本"_qs, u"密  码："_qs, u"确定"_qs, u"取消"_qs};
    expected.sort();
    QCOMPARE(texts, expected);
    QCOMPARE(geometry.size(), QSize(246, 145));
    // The window is centred on the primary screen's available area; CheckLoginPassword is given no
    // owner.
    QCOMPARE(geometry.center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(modal);
    QCOMPARE(echo, QLineEdit::Password);
}

void TestLoginLock::acceptedPasswordIsStoredHashed_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::newRow("plain text of an earlier version") << true;
    QTest::newRow("already a hash") << false;
}

void TestLoginLock::acceptedPasswordIsStoredHashed()
{
    QFETCH(bool, legacy);
    LockFixture fx;
    if (legacy) {
        LockFixture::writeRaw("abc\r\nabc\r\n-1\r\n");
        // The file is group- and world-readable (0644), so the later check shows that accepting
        // the password leaves it at 0600.
        QVERIFY(QFile::setPermissions(LoginFile::path(), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ReadGroup | QFile::ReadOther));
    } else {
        QVERIFY(LoginFile::write(true, u"abc"_qs));
    }
    const QByteArray before = LockFixture::readRaw();
    const PromptRun run = runCheck(fx.services, [&](TLockLogin *p) {
        QTest::keyClicks(passwordBox(p), u"abc"_qs);
        button(p, "spdOK")->click();
    });
    QVERIFY(run.result);
    const QStringList lines = LoginFile::read().value();
    QCOMPARE(lines.size(), 3);
    QVERIFY(LoginFile::isHash(lines[0]));
    QCOMPARE(lines[1], lines[0]);
    QCOMPARE(lines[2], u"-1"_qs);
    QVERIFY(LoginFile::matches(lines[0], u"abc"_qs));
    QVERIFY(!LoginFile::matches(lines[0], u"abd"_qs));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(LoginFile::path()).constData(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    if (!legacy) QCOMPARE(LockFixture::readRaw(), before); // a hash is not written again
}

void TestLoginLock::unreadableFileKeepsTheLock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << u"folder"_qs;
    QTest::newRow("a FIFO") << u"fifo"_qs;
    QTest::newRow("a dangling link") << u"link"_qs;
    QTest::newRow("no read permission") << u"mode"_qs;
}

void TestLoginLock::unreadableFileKeepsTheLock()
{
    QFETCH(QString, kind);
    LockFixture fx;
    const QString file = LoginFile::path();
    // Each kind leaves something at the file's path that cannot be read as a file.
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(file));
    } else if (kind == u"fifo") {
        QVERIFY(makeFifo(file));
    } else if (kind == u"link") {
        QVERIFY(QFile::link(fx.dir.filePath(u"elsewhere"_qs), file));
    } else {
        if (::geteuid() == 0) QSKIP("root reads a file without read permission");
        LockFixture::writeRaw("abc\r\nabc\r\n-1\r\n");
        QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
    }
    // Puts a readable plain-text file with password abc at the path. The mode case first restores
    // read permission, because writeRaw truncates the existing file and keeps its mode. The link
    // case removes the link itself.
    const auto makeReadable = [&] {
        if (kind == u"folder")
            QDir().rmdir(file);
        else if (kind == u"mode")
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        else
            QFile::remove(file);
        LockFixture::writeRaw("abc\r\nabc\r\n-1\r\n");
    };

    int messagesWhileUnreadable = -1;
    bool stayedOpen = false;
    FifoWatchdog guard({file});
    const PromptRun run = runCheck(fx.services, [&](TLockLogin *p) {
        // Any text, the right one included, is refused while the file cannot be read.
        QTest::keyClicks(passwordBox(p), u"abc"_qs);
        button(p, "spdOK")->click();
        messagesWhileUnreadable = int(fx.messages.size());
        // After the refused 确定 the prompt must still be open, the flag still false and the box
        // cleared.
        stayedOpen = p->isVisible() && !LoginPassed && passwordBox(p)->text().isEmpty();
        makeReadable();
        QTest::keyClicks(passwordBox(p), u"abc"_qs);
        button(p, "spdOK")->click();
    });
    QVERIFY(!guard.fired());
    QVERIFY(run.promptSeen);
    QCOMPARE(messagesWhileUnreadable, 2); // at start-up and at 确定
    QVERIFY(stayedOpen);
    for (int i = 0; i < messagesWhileUnreadable; ++i) {
        QVERIFY2(fx.messages[i].text.contains(u"无法读取登录密码文件"_qs) &&
                     fx.messages[i].text.contains(file),
                 qPrintable(fx.messages[i].text));
    }
    QVERIFY(!run.leftOpen);
    QVERIFY(run.result);
}

// Without the password module a hashed password cannot be checked: the notebook stays locked and
// the prompt says why rather than calling the right password wrong. A plain-text password of an
// earlier version needs no module and still opens it, kept as it was.
void TestLoginLock::withoutThePasswordModule_data()
{
    QTest::addColumn<bool>("hashed");
    QTest::newRow("hashed: locked, told why") << true;
    QTest::newRow("plain text: opens") << false;
}

void TestLoginLock::withoutThePasswordModule()
{
    QFETCH(bool, hashed);
    LockFixture fx;
    if (hashed)
        QVERIFY(LoginFile::write(true, u"right"_qs));
    else
        LockFixture::writeRaw("right\r\nright\r\n-1\r\n");
    const QByteArray before = LockFixture::readRaw();
    QTemporaryDir noModules;
    // Points the module folder at an empty directory. The fixture's destructor clears it again
    // after noModules is gone.
    Modules::setFolder(noModules.path());
    const PromptRun run = runCheck(fx.services, [&](TLockLogin *p) {
        QTest::keyClicks(passwordBox(p), u"right"_qs);
        button(p, "spdOK")->click();
    });
    QVERIFY(run.promptSeen);
    QCOMPARE(run.result, !hashed);
    // For a hashed file the script's 确定 is refused with one message, and the prompt stays open
    // until runCheck rejects it.
    QCOMPARE(run.leftOpen, hashed);
    // The file is unchanged either way, so without the module the plain-text password is not
    // replaced by a hash.
    QCOMPARE(LockFixture::readRaw(), before);
    if (hashed) {
        QCOMPARE(fx.messages.size(), 1);
        QVERIFY2(fx.messages[0].text.startsWith(u"登录密码模块不可用："_qs),
                 qPrintable(fx.messages[0].text));
    } else {
        QVERIFY(fx.messages.isEmpty());
    }
}

QTEST_MAIN(TestLoginLock)
#include "tst_loginlock.moc"
