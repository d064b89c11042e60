#include "appfixture.h"

#include "autobackup.h"
#include "backgroundcheck.h"
#include "backupfrm.h"
#include "chncalendar.h"
#include "fakeservices.h"
#include "mainfrm.h"
#include "notebackup.h"
#include "notebookapp.h"
#include "notesdatabase.h"
#include "notessql.h"
#include "rtfcodec.h"
#include "walcheck.h"
#include "weeklist.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <QTimer>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{

double value(int y, int m, int d)
{
    return ValueOfDate(QDate(y, m, d));
}

// Chinese text arrives from the input method as committed strings.
void typeText(QWidget *box, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(box, QString(c));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(box, &event);
        }
    }
}

// The database with its write-ahead log, where a write would land first.
QByteArray fileHash(const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &name : {path, path + QStringLiteral("-wal")}) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly)) hash.addData(f.readAll());
        hash.addData(QByteArrayView("|"));
    }
    return hash.result();
}

QByteArray formattedNote()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(QFont::Bold);
    cursor.insertText(u"红色"_qs, red);
    cursor.insertText(u" 普通"_qs, QTextCharFormat());
    return Rtf::write(doc);
}

// Another program holding the write lock of the notes database.
class WriteLock
{
public:
    explicit WriteLock(const QString &database)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        held = db.open() && QSqlQuery(db).exec(QStringLiteral("begin immediate"));
    }
    ~WriteLock()
    {
        release();
        QSqlDatabase::removeDatabase(name);
    }
    void release()
    {
        if (!QSqlDatabase::contains(name)) return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (held) QSqlQuery(db).exec(QStringLiteral("rollback"));
            db.close();
        }
        held = false;
    }
    bool held = false;

private:
    const QString name = QUuid::createUuid().toString();
};

// Answers the question about unsaved text with the button of the given caption, after running
// `before`; records what was asked. Any other dialog fails the test.
class QuestionAnswerer
{
public:
    QuestionAnswerer(FakeServices &services, QString answer, std::function<void()> before = {})
        : m_answer(std::move(answer)), m_before(std::move(before))
    {
        services.modalRunner = [this](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            if (!box || box->objectName() != QLatin1String("unsavedQuestion")) {
                QTest::qFail("an unexpected dialog", __FILE__, __LINE__);
                return int(QDialog::Rejected);
            }
            texts << box->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (m_before) m_before();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == m_answer) {
                    button->click();
                    return box->result();
                }
            return int(QDialog::Rejected);
        };
    }
    QStringList texts;
    QString defaultButton;

private:
    QString m_answer;
    std::function<void()> m_before;
};

// Plain text of about `bytes` bytes, in lines of `lineLength` characters (0: one line).
QByteArray plainNote(qsizetype bytes, int lineLength)
{
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        text.append('a');
        if (lineLength && text.size() % (lineLength + 1) == lineLength) text.append('\n');
    }
    return text;
}

// A folder this test process cannot write, root included: a read-only bind mount in a mount
// namespace of the process's own, or the permission bits for another user.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (geteuid() != 0) {
            m_chmod = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            ok = m_chmod;
            return;
        }
        static const bool privateMounts =
            unshare(CLONE_NEWNS) == 0 &&
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        m_mounted = privateMounts && mount(m_path, m_path, nullptr, MS_BIND, nullptr) == 0;
        ok = m_mounted &&
             mount(nullptr, m_path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted) umount2(m_path, MNT_DETACH);
        if (m_chmod)
            QFile::setPermissions(QFile::decodeName(m_path), QFileDevice::ReadOwner |
                                                                 QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner);
    }
    bool ok = false;

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_chmod = false;
};

// The database file and its log as a killed program leaves them: rows committed to the log
// and never checkpointed into the file.
struct LeftFiles {
    QByteArray database, log;
    QByteArray identity; // the copy of the token the notebook keeps beside its log
};
LeftFiles killedRun(const QStringList &setup, const QStringList &logged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.db"));
    QFile::copy(QStringLiteral(KQ_PRISTINE_DB), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    LeftFiles files;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        for (const QString &sql : setup)
            q.exec(sql);
        q.exec(QStringLiteral("pragma journal_mode = wal"));
        // As the notebook's open: a token of this run, in the file before the log begins.
        q.exec(QStringLiteral("update tb_Identity set Token = lower(hex(randomblob(16)))"));
        q.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        if (q.exec(QStringLiteral("select Token from tb_Identity")) && q.next())
            files.identity = q.value(0).toString().toLatin1();
        q.finish();
        q.exec(QStringLiteral("pragma wal_autocheckpoint = 0"));
        for (const QString &sql : logged)
            q.exec(sql);
        for (auto [file, into] : {std::pair{path, &files.database},
                                  std::pair{path + QStringLiteral("-wal"), &files.log}}) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) *into = f.readAll();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return files;
}

} // namespace

class TstNotebookApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TNotebookApp::initApplication(); }
    // The test platform's own screen has no room for the designed window.
    void init() { services = AppFixture::makeServices(messages); }

    // Qt's own dialogs (file, colour, font) show Chinese buttons, whatever the session locale.
    void qtDialogTextsInChinese()
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), u"取消"_qs);
    }

    // The tests run with LC_ALL=C.UTF-8: the calendar's weekday names are still Chinese.
    void calendarNamesInChineseOutsideAChineseSession()
    {
        QCOMPARE(QLocale().dayName(7, QLocale::LongFormat), u"星期日"_qs);
        QCOMPARE(QLocale().monthName(12, QLocale::LongFormat), u"十二月"_qs);
    }

    // Six rows on the first keystroke, and none before it: not at start, not during a load,
    // not before the first show.
    void firstKeystrokeCreatesTheWeek()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        QVERIFY(frm->notesReady());
        TWeekList today;
        BuildWeek(today, ValueOfDateTime(services->now()));
        QCOMPARE(WeekList[0].DateKey, today[0].DateKey);

        typeText(frm->redt(3), u"早"_qs);
        QCOMPARE(folder.rows().size(), 0);

        QVERIFY(folder.show());
        QVERIFY(frm->shown());
        QCOMPARE(folder.rows().size(), 0);
        // The first show loads nothing again: the box shows what it held, and its text is
        // stored with the first change after the show.
        QCOMPARE(frm->redt(3)->toPlainText(), u"早"_qs);

        frm->redt(3)->setFocus();
        typeText(frm->redt(3), u"记"_qs);
        // The box typed in gets its row; the others, never typed in, none.
        QList<NoteRow> rows = folder.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].key, today[2].DateKey);
        QVERIFY(rows[0].content.startsWith("{\\rtf"));
        QCOMPARE(rows[0].plain, u"早记"_qs);
        typeText(frm->redt(3), u"事 a"_qs);
        rows = folder.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].plain, u"早记事 a"_qs);
        QCOMPARE(frm->storeNotice(), QString());
    }

    // The week at start is read and parsed beside the window's making: every note of it comes
    // from that read, shown as the load reads it, and typing saves over it.
    void weekAtStartReadBesideTheWindow()
    {
        AppFixture folder(*services);
        TWeekList today;
        BuildWeek(today, ValueOfDateTime(services->now()));
        QVERIFY(
            folder.exec({"insert into tb_NewKQ(YearMonthStr, Content) values('" + today[2].DateKey +
                             "', x'" + QString::fromLatin1(formattedNote().toHex()) + "')",
                         "insert into tb_NewKQ(YearMonthStr, Content) values('" + today[5].DateKey +
                             "', cast('周末' as blob))"}));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        QCOMPARE(frm->session().prefetchedNotes(), 6);
        QCOMPARE(frm->redt(3)->toPlainText(), u"红色 普通"_qs);
        QTextCursor red(frm->redt(3)->document());
        red.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(red.charFormat().foreground().color(), QColor(255, 0, 0));
        QCOMPARE(frm->redt(6)->toPlainText(), u"周末"_qs);
        frm->redt(6)->setFocus();
        frm->redt(6)->moveCursor(QTextCursor::End);
        typeText(frm->redt(6), u"！"_qs);
        QCOMPARE(folder.row(today[5].DateKey)->plain, u"周末！"_qs);
    }

    void sundayIsStoredUnderSaturday()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->LoadWeekNotes(value(2011, 7, 3));
        QTest::keyClicks(frm->redt(6), "weekend");
        QCOMPARE(folder.row("20110702")->plain, u"weekend"_qs);
        QVERIFY(!folder.row("20110703"));
        // Saturday shows the same note.
        frm->LoadWeekNotes(value(2011, 7, 2));
        QCOMPARE(frm->redt(6)->toPlainText(), u"weekend"_qs);
    }

    // What other programs may have left: RTF with formatting, plain text, a repeated key.
    void loadReadsWithoutWriting()
    {
        AppFixture folder(*services);
        QVERIFY(folder.exec({"insert into tb_NewKQ(YearMonthStr, Content) values('20110627', x'" +
                                 QString::fromLatin1(formattedNote().toHex()) + "')",
                             "insert into tb_NewKQ(YearMonthStr, Content) values('20110628', "
                             "cast('plain 文本' as blob))",
                             "insert into tb_NewKQ(YearMonthStr, Content) values('20110629', "
                             "'first')",
                             "insert into tb_NewKQ(YearMonthStr, Content) values('20110629', "
                             "'second')",
                             "insert into tb_NewKQ(YearMonthStr, Content) values('20110630', "
                             "null)"}));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        const QByteArray before = fileHash(folder.database());
        frm->LoadWeekNotes(value(2011, 6, 29));
        QCOMPARE(fileHash(folder.database()), before);
        QCOMPARE(folder.rows().size(), 5);

        QCOMPARE(frm->redt(1)->toPlainText(), u"红色 普通"_qs);
        QTextCursor c(frm->redt(1)->document());
        c.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(c.charFormat().foreground().color(), QColor(255, 0, 0));
        QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(frm->redt(2)->toPlainText(), u"plain 文本"_qs);
        QCOMPARE(frm->redt(3)->toPlainText(), u"first"_qs);
        QCOMPARE(frm->redt(4)->toPlainText(), QString()); // null Content
        QCOMPARE(frm->redt(5)->toPlainText(), QString()); // no row

        frm->redt(3)->moveCursor(QTextCursor::End);
        QTest::keyClicks(frm->redt(3), "!");
        const QList<NoteRow> rows = folder.rows();
        QCOMPARE(rows[2].plain, u"first!"_qs);
        QCOMPARE(rows[3].content, QByteArray("second")); // the repeated key's second row
        QCOMPARE(rows.size(), 5); // the empty Friday and Saturday get no rows
        QCOMPARE(frm->redt(1)->toPlainText(), u"红色 普通"_qs);
    }

    void databaseNotOpenable_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "missing": no file
        QTest::addColumn<bool>("damaged");     // told so, with the file and the backups folder
        QTest::newRow("missing") << QByteArray("missing") << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("not SQLite") << QByteArray("Standard Jet DB\0\0\0\0", 19) << true;
        QTest::newRow("corrupted") << QByteArray("corrupt") << true;
        QTest::newRow("table missing") << QByteArray("no table") << false;
    }
    void databaseNotOpenable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, damaged);
        AppFixture folder(*services, bytes != "missing");
        if (bytes == "corrupt") {
            QVERIFY(
                folder.exec({"insert into tb_NewKQ(YearMonthStr, ContentBak) values('1', 'a')"}));
            QFile f(folder.database());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(4096)); // page 2: the table's tree
            f.write(QByteArray(4096, '\x5a'));
            // Read whole at start after a killed run only; a clean one checks behind the window.
            QFile lock(TNotebookApp::lockFilePath());
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("2147483646\nkqnotebook\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        } else if (bytes == "no table") {
            QVERIFY(folder.exec({"drop table tb_NewKQ", "create table other(x)"}));
        } else if (bytes != "missing") {
            QFile f(folder.database());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QByteArray before = fileHash(folder.database());
        QStringList filesBefore = QDir(folder.dir.filePath("Data")).entryList(QDir::Files);
        filesBefore.removeAll(QStringLiteral("kqnotebook.lock"));
        {
            TNotebookApp &app = folder.app();
            QCOMPARE(app.start(), TNotebookApp::Outcome::DatabaseFailed);
            QVERIFY(!app.MainFrm());
            QVERIFY(!app.notes()->isOpen());
        }
        QCOMPARE(messages,
                 QStringList{damaged
                                 ? u"笔记数据库已损坏，也没有可以恢复的备份，程序没有改动它：%1\n"
                                   u"备份文件夹：%2"_qs.arg(folder.database(),
                                                            folder.dir.filePath("Data/backup"))
                                 : u"配置文件加载失败，请重试！"_qs});
        QCOMPARE(fileHash(folder.database()), before);
        QCOMPARE(QFileInfo::exists(folder.database()), bytes != "missing");
        QStringList filesAfter = QDir(folder.dir.filePath("Data")).entryList(QDir::Files);
        filesAfter.removeAll(QStringLiteral("kqnotebook.lock"));
        QCOMPARE(filesAfter, filesBefore);
    }

    // Another program holding the notes is no damage: no backup is offered and nothing is
    // moved; the user may try again once it lets go, or leave.
    void busyDatabaseAtStart_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("retry after the other program ends") << u"重试"_qs;
        QTest::newRow("quit") << u"退出"_qs;
    }
    void busyDatabaseAtStart()
    {
        QFETCH(QString, answer);
        ProgramFixture folder;
        services->clock = AppFixture::kNow;
        QVERIFY(folder.exec({"insert into tb_NewKQ(YearMonthStr, ContentBak) values('1', 'a')"}));
        const QByteArray before = fileHash(folder.database());
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(folder.database());
            QVERIFY(other.open());
        }
        QSqlQuery lock(QSqlDatabase::database("other"));
        QVERIFY(lock.exec("pragma locking_mode = exclusive"));
        QVERIFY(lock.exec("begin exclusive"));
        QStringList questions;
        services->modalRunner = [&](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            if (!box) return int(QDialog::Rejected);
            questions << box->objectName() + u':' + box->text();
            if (answer == u"重试"_qs) {
                lock.exec("rollback");
                lock.finish();
                QSqlDatabase::database("other").close();
            }
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer) button->click();
            return box->result();
        };
        TNotebookApp::Outcome outcome;
        {
            TNotebookApp app(*services);
            outcome = app.start();
        }
        lock.finish();
        QSqlDatabase::database("other").close();
        QSqlDatabase::removeDatabase("other");
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].startsWith(u"busyQuestion:记事数据库正被另一个程序使用："_qs),
                 qPrintable(questions[0]));
        QCOMPARE(outcome, answer == u"重试"_qs ? TNotebookApp::Outcome::Running
                                               : TNotebookApp::Outcome::DatabaseFailed);
        QVERIFY(messages.isEmpty());
        if (outcome != TNotebookApp::Outcome::Running)
            QCOMPARE(fileHash(folder.database()), before);
        QCOMPARE(QDir(folder.dir.filePath("Data")).entryList({"*.damaged-*"}, QDir::Files),
                 QStringList{});
        QCOMPARE(folder.rows().size(), 1);
    }

    // A slot that fails is rolled back alone; the notice stays until a save succeeds, and
    // every later trigger retries.
    void saveFailureIsVisibleAndRetried()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        frm->show();
        QVERIFY(QTest::qWaitForWindowActive(frm));
        frm->LoadWeekNotes(value(2011, 6, 29));
        QVERIFY(folder.exec({"create trigger full before update on tb_NewKQ "
                             "when new.YearMonthStr = '20110629' "
                             "begin select raise(abort, 'database or disk is full'); end"}));
        QTest::keyClicks(frm->redt(1), "mon");
        QTest::keyClicks(frm->redt(3), "wed");
        // The user's words follow the result code (a refusal by a trigger), the tooltip SQLite's.
        QCOMPARE(frm->storeNotice(), u"保存失败：数据库出错。"_qs);
        auto *notice = frm->findChild<QLabel *>("lblStoreNotice");
        QVERIFY(notice->isVisible());
        QVERIFY(notice->toolTip().startsWith(u"database or disk is full"_qs));
        QCOMPARE(frm->redt(3)->toPlainText(), u"wed"_qs);
        QCOMPARE(folder.row("20110627")->plain, u"mon"_qs);
        QVERIFY(!folder.row("20110629"));  // its insert went back with the slot
        QCOMPARE(folder.rows().size(), 1); // the boxes never typed in have no rows

        QVERIFY(folder.exec({"drop trigger full"}));
        frm->redt(3)->setFocus();
        frm->redt(2)->setFocus(); // the focus-leave trigger retries
        QCOMPARE(frm->storeNotice(), QString());
        QCOMPARE(folder.row("20110629")->plain, u"wed"_qs);
    }

    // A version that cannot be written (as on a nearly full disk) never costs the note: the
    // note is saved and the notice says the earlier text was not kept.
    void versionThatCannotBeKeptDoesNotBlockTheSave()
    {
        ProgramFixture folder;
        services->clock = AppFixture::kNow;
        QVERIFY(folder.exec({"insert into tb_NewKQ(YearMonthStr, Content, ContentBak) "
                             "values('20110629', 'old', 'old')",
                             "create trigger full before insert on tb_NoteVersion "
                             "begin select raise(abort, 'database or disk is full'); end"}));
        TNotebookApp app(*services);
        QCOMPARE(app.start(), TNotebookApp::Outcome::Running);
        TMainFrm *frm = app.MainFrm();
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm));
        frm->LoadWeekNotes(value(2011, 6, 29));
        frm->redt(3)->moveCursor(QTextCursor::End);
        QTest::keyClicks(frm->redt(3), "!");
        QCOMPARE(folder.row("20110629")->plain, u"old!"_qs);
        QCOMPARE(frm->storeNotice(), u"记事已保存，但修改前的版本未能保留：数据库出错。"_qs);
        // The next save keeps no version (within ten minutes): the notice goes.
        QTest::keyClicks(frm->redt(3), "?");
        QCOMPARE(frm->storeNotice(), QString());
    }

    // Another program holding the write lock fails the whole save, not the window.
    void saveFailsWhileAnotherProgramWrites()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(folder.database());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec("begin immediate"));
            QTest::keyClicks(frm->redt(5), "x");
            QCOMPARE(frm->storeNotice(), u"保存失败：数据库正被另一个程序占用。"_qs);
            QVERIFY(frm->findChild<QLabel *>("lblStoreNotice")
                        ->toolTip()
                        .startsWith(u"database is locked"_qs));
            QVERIFY(lock.exec("rollback"));
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        QCOMPARE(folder.rows().size(), 0);
        QTest::keyClicks(frm->redt(5), "y");
        QCOMPARE(frm->storeNotice(), QString());
        QCOMPARE(folder.rows().size(), 1);
        QCOMPARE(folder.rows()[0].plain, u"xy"_qs);
    }

    // Text typed while another program holds the write lock is retried once and then asked
    // about before the week, the window or the program is left; 取消 keeps everything.
    void unsavedTextIsNeverDroppedSilently_data()
    {
        QTest::addColumn<QString>("leaveBy");  // switch, closeButton, exit, windowClose
        QTest::addColumn<bool>("unlockFirst"); // the lock is gone before leaving: no question
        QTest::addColumn<QString>("answer");   // the button clicked; empty: no question
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("saved");
        QTest::newRow("switch, retried quietly") << "switch" << true << "" << true << true;
        QTest::newRow("switch, 取消") << "switch" << false << u"取消"_qs << false << false;
        QTest::newRow("switch, 放弃修改") << "switch" << false << u"放弃修改"_qs << true << false;
        QTest::newRow("switch, 重试 after the lock went")
            << "switch" << false << u"重试"_qs << true << true;
        QTest::newRow("close button, 取消")
            << "closeButton" << false << u"取消"_qs << false << false;
        QTest::newRow("close button, 放弃修改")
            << "closeButton" << false << u"放弃修改"_qs << true << false;
        QTest::newRow("close button, retried quietly")
            << "closeButton" << true << "" << true << true;
        QTest::newRow("exit, 取消") << "exit" << false << u"取消"_qs << false << false;
        QTest::newRow("exit, 重试 after the lock went")
            << "exit" << false << u"重试"_qs << true << true;
        QTest::newRow("window system close, 取消")
            << "windowClose" << false << u"取消"_qs << false << false;
    }
    void unsavedTextIsNeverDroppedSilently()
    {
        QFETCH(QString, leaveBy);
        QFETCH(bool, unlockFirst);
        QFETCH(QString, answer);
        QFETCH(bool, left);
        QFETCH(bool, saved);
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->chnRili()->setDateTime(value(2011, 6, 29));
        QTest::keyClicks(frm->redt(3), "kept");
        QCOMPARE(folder.row("20110629")->plain, u"kept"_qs);

        WriteLock lock(folder.database());
        QVERIFY(lock.held);
        QTest::keyClicks(frm->redt(3), "!");
        QVERIFY(frm->storeNotice().startsWith(u"保存失败："_qs));
        if (unlockFirst) lock.release();

        // Only a retry is helped by the lock going away; the other answers keep it.
        QuestionAnswerer answerer(*services, answer, [&] {
            if (answer == u"重试"_qs) lock.release();
        });
        if (leaveBy == "switch") {
            frm->chnRili()->setDateTime(value(2011, 7, 6));
            QTRY_VERIFY(WeekList[0].DateKey == "20110704" ||
                        DateKeyOf(frm->selectedDateTime()) == "20110629");
            QTest::qWait(50);
        } else if (leaveBy == "closeButton") {
            frm->closeClick();
        } else if (leaveBy == "exit") {
            frm->findChild<QAction *>("N_ExitPrj")->trigger();
        } else {
            QCOMPARE(frm->close(), left);
        }

        QCOMPARE(answerer.texts.size(), answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty()) {
            QCOMPARE(answerer.texts[0],
                     u"本周记事尚未保存：数据库正被另一个程序占用。仍要离开吗？"_qs);
            QCOMPARE(answerer.defaultButton, u"取消"_qs);
        }
        if (leaveBy == "switch") {
            QCOMPARE(WeekList[0].DateKey, left ? u"20110704"_qs : u"20110627"_qs);
            // The calendar goes back to the week in the boxes.
            QCOMPARE(DateKeyOf(frm->selectedDateTime()), left ? u"20110706"_qs : u"20110629"_qs);
        } else if (leaveBy != "windowClose") {
            QCOMPARE(services->quits, left ? 1 : 0);
        }
        if (!left) {
            QVERIFY(frm->isVisible());
            QCOMPARE(frm->redt(3)->toPlainText(), u"kept!"_qs);
        }
        lock.release();
        QCOMPARE(folder.row("20110629")->plain, saved ? u"kept!"_qs : u"kept"_qs);
    }

    // A note too long to lay out in bounded time is not loaded: its box is empty and read-only,
    // the notice names the day, and saves of the week leave its row exactly as it was.
    void longNoteIsRefusedAndKept_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<bool>("refused");
        QTest::newRow("over the size limit") << plainNote(TMainFrm::kMaxNoteBytes + 1, 60) << true;
        QTest::newRow("one paragraph too long")
            << plainNote(TMainFrm::kMaxParagraphChars, 0) << true;
        QTest::newRow("longest paragraph allowed")
            << plainNote(TMainFrm::kMaxParagraphChars - 1, 0) << false;
        QTest::newRow("long note in short paragraphs") << plainNote(400 * 1024, 60) << false;
    }
    void longNoteIsRefusedAndKept()
    {
        QFETCH(QByteArray, note);
        QFETCH(bool, refused);
        AppFixture folder(*services);
        QVERIFY(folder.exec({"insert into tb_NewKQ(YearMonthStr, Content) values('20110629', x'" +
                             QString::fromLatin1(note.toHex()) + "')"}));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->chnRili()->setDateTime(value(2011, 6, 29));
        QCOMPARE(frm->noteRefused(3), refused);
        QCOMPARE(frm->redt(3)->isReadOnly(), refused);
        QCOMPARE(frm->redt(3)->toPlainText().isEmpty(), refused);
        QCOMPARE(frm->storeNotice(),
                 refused ? u"周三的记事过长，未载入，不会被改写。"_qs : QString());

        QTest::keyClicks(frm->redt(1), "mon");
        QCOMPARE(folder.row("20110627")->plain, u"mon"_qs);
        const NoteRow row = *folder.row("20110629");
        if (refused) {
            QCOMPARE(row.content, note);
            QVERIFY(row.plain.isNull());
        } else {
            QCOMPARE(row.plain.size(), frm->redt(3)->plainTextCrLf().size());
        }

        // The next week is an ordinary one again.
        frm->chnRili()->setDateTime(value(2011, 7, 6));
        QVERIFY(!frm->redt(3)->isReadOnly());
        QCOMPARE(frm->storeNotice(), QString());
    }

    // The notice wraps between the tools and "|  选项", so that several lines stay readable.
    void noticeWrapsBesideTheOptionsLabel()
    {
        AppFixture folder(*services);
        QVERIFY(folder.exec({"insert into tb_NewKQ(YearMonthStr, Content) values('20110627', x'" +
                                 QString::fromLatin1(plainNote(30000, 0).toHex()) + "')",
                             "insert into tb_NewKQ(YearMonthStr, Content) values('20110702', x'" +
                                 QString::fromLatin1(plainNote(30000, 0).toHex()) + "')"}));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->chnRili()->setDateTime(value(2011, 6, 29));
        WriteLock lock(folder.database());
        QTest::keyClicks(frm->redt(2), "x");
        QCOMPARE(frm->storeNotice(), u"保存失败：数据库正被另一个程序占用。\n"
                                     u"周一、周六/日的记事过长，未载入，不会被改写。"_qs);
        auto *notice = frm->findChild<QLabel *>("lblStoreNotice");
        auto *options = frm->findChild<QLabel *>("lblSet");
        QVERIFY(notice->wordWrap());
        QVERIFY(notice->geometry().right() < options->x());
        QVERIFY(notice->height() >= notice->heightForWidth(notice->width()));
        QVERIFY(notice->geometry().bottom() < frm->pnlRight()->y());
        QuestionAnswerer answerer(*services, u"放弃修改"_qs);
        QVERIFY(frm->close());
    }

    // A log left beside the database is replayed only into the file it was written for; any
    // other is moved aside, kept, and reported once.
    void leftoverLogNeverReplayedIntoAnotherFile_data()
    {
        const QString mine = "insert into tb_NewKQ(YearMonthStr, ContentBak) values('20110627', "
                             "'from the log')";
        const LeftFiles run = killedRun({}, {mine});
        QVERIFY(!run.log.isEmpty());
        QStringList many;
        for (int i = 0; i < 60; ++i)
            many << QStringLiteral(
                        "insert into tb_NewKQ(YearMonthStr, ContentBak) values('2012%1', "
                        "printf('%.4000c', 'x'))")
                        .arg(1000 + i);
        const LeftFiles other = killedRun(many, {});
        // A big notebook killed with its log, and a small one copied over it: the log's
        // commits reach further than the file, which the pages alone cannot tell.
        const LeftFiles big = killedRun(many, {mine});
        const LeftFiles small = killedRun({}, {});
        const LeftFiles smallPages =
            killedRun({"pragma page_size = 1024", "vacuum",
                       "insert into tb_NewKQ(YearMonthStr, ContentBak) values('20121000', 'b')"},
                      {});
        QFile pristine(QStringLiteral(KQ_PRISTINE_DB));
        QVERIFY(pristine.open(QIODevice::ReadOnly));

        QTest::addColumn<QByteArray>("database");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("identity"); // kept beside the log
        QTest::addColumn<bool>("replayed");
        QTest::addColumn<int>("rows"); // rows of the database file itself
        QTest::newRow("its own log") << run.database << run.log << run.identity << true << 0;
        QTest::newRow("its own log, the copy of its identity lost")
            << run.database << run.log << QByteArray() << false << 0;
        QTest::newRow("another notebook copied over it")
            << other.database << run.log << run.identity << false << 60;
        QTest::newRow("a smaller notebook copied over it")
            << small.database << big.log << big.identity << false << 0;
        QTest::newRow("other page size")
            << smallPages.database << run.log << run.identity << false << 1;
        QTest::newRow("database not in WAL mode")
            << pristine.readAll() << run.log << run.identity << false << 0;
    }
    void leftoverLogNeverReplayedIntoAnotherFile()
    {
        QFETCH(QByteArray, database);
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, identity);
        QFETCH(bool, replayed);
        QFETCH(int, rows);
        AppFixture folder(*services, false);
        for (auto [path, bytes] :
             {std::pair{folder.database(), database}, std::pair{folder.database() + "-wal", log},
              std::pair{folder.database() + "-identity", identity}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QCOMPARE(WalCheck::foreignLogReason(folder.database()).isEmpty(), replayed);
        QVERIFY(folder.start());
        folder.stop();
        const QList<NoteRow> after = folder.rows();
        QCOMPARE(after.size(), rows + (replayed ? 1 : 0));
        // Never offered to replace the copied-in file.
        QVERIFY(
            QDir(folder.dir.filePath("Data")).entryList({"*.damaged-*"}, QDir::Files).isEmpty());
        QCOMPARE(bool(folder.row("20110627")), replayed);
        const QStringList orphans =
            QDir(folder.dir.filePath("Data")).entryList({"UserData.db-wal.orphan-*"}, QDir::Files);
        if (replayed) {
            QCOMPARE(messages, QStringList());
            QVERIFY(orphans.isEmpty());
            return;
        }
        QCOMPARE(orphans.size(), 1);
        QFile kept(folder.dir.filePath("Data/" + orphans[0]));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), log);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains(orphans[0]));
        // Told once: the next start finds nothing to move.
        TNotebookApp again;
        QCOMPARE(again.start(), TNotebookApp::Outcome::Running);
        QCOMPARE(messages.size(), 1);
    }

    // A data folder that cannot be written: a stale lock there is no running instance, and
    // saves say the folder, not the database, is read-only.
    void readOnlyDataFolder()
    {
        AppFixture folder(*services);
        {
            QFile lock(TNotebookApp::lockFilePath());
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // A process id no process has: the lock of a killed run.
            lock.write("2147483646\nkqnotebook\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        ReadOnlyFolder readOnly(folder.dir.filePath("Data"));
        if (!readOnly.ok) QSKIP("cannot make a read-only folder here");
        TNotebookApp &app = folder.app();
        QCOMPARE(app.start(), TNotebookApp::Outcome::Running);
        // The settings files that cannot be created are reported after it.
        QVERIFY(!messages.isEmpty());
        QVERIFY(messages[0].startsWith(u"数据文件夹不能写入，记事将无法保存："_qs));
        QVERIFY(!messages.contains(u"程序已在运行。"_qs));
        TMainFrm *frm = app.MainFrm();
        QVERIFY(folder.show());
        // The day's backup cannot be written either; it says so once it has tried.
        QTRY_VERIFY(frm->autoBackup() && !frm->autoBackup()->running());
        QTest::keyClicks(frm->redt(2), "x");
        QCOMPARE(
            frm->storeNotice(),
            u"保存失败：数据文件夹不能写入。\n自动备份失败：备份文件夹不能写入，稍后再试。"_qs);
        QuestionAnswerer answerer(*services, u"放弃修改"_qs);
        QVERIFY(frm->close());
    }

    void secondInstanceEnds()
    {
        AppFixture folder(*services);
        auto first = std::make_unique<TNotebookApp>(*services);
        QCOMPARE(first->start(), TNotebookApp::Outcome::Running);
        {
            TNotebookApp second(*services);
            QCOMPARE(second.start(), TNotebookApp::Outcome::AlreadyRunning);
            QVERIFY(!second.notes());
            QVERIFY(!second.MainFrm());
        }
        QCOMPARE(messages, QStringList{u"程序已在运行。"_qs});
        first.reset();
        TNotebookApp third(*services);
        QCOMPARE(third.start(), TNotebookApp::Outcome::Running);
    }

    // The whole file is read before the window only after a run that did not end cleanly (its
    // lock is left behind); otherwise the check follows the window and makes the same offer.
    void damageCheckedAtStartOnlyAfterAKilledRun_data()
    {
        QTest::addColumn<bool>("killedBefore");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("clean exit, sound file") << false << false;
        QTest::newRow("clean exit, damaged page") << false << true;
        QTest::newRow("killed run, sound file") << true << false;
        QTest::newRow("killed run, damaged page") << true << true;
    }
    void damageCheckedAtStartOnlyAfterAKilledRun()
    {
        QFETCH(bool, killedBefore);
        QFETCH(bool, damaged);
        AppFixture folder(*services);
        // A table the start never reads: only a check of the whole file sees its damage.
        QVERIFY(folder.exec({"create table filler(x)",
                             "with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 200) insert into filler select randomblob(1500) from n"}));
        if (damaged) {
            QFile f(folder.database());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() - 4096 * 3));
            f.write(QByteArray(4096, '\x5a'));
        }
        if (killedBefore) {
            // The lock of a process that has ended, as a killed run leaves it.
            QFile lock(TNotebookApp::lockFilePath());
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("2147483646\nkqnotebook\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        const QString noBackup =
            u"笔记数据库已损坏，也没有可以恢复的备份，程序没有改动它：%1\n"
            u"备份文件夹：%2"_qs.arg(folder.database(), folder.dir.filePath("Data/backup"));
        TNotebookApp &app = folder.app();
        const bool failsAtStart = killedBefore && damaged;
        QCOMPARE(app.start(), failsAtStart ? TNotebookApp::Outcome::DatabaseFailed
                                           : TNotebookApp::Outcome::Running);
        QCOMPARE(app.checkedAtStart(), killedBefore);
        QCOMPARE(app.backgroundCheck() != nullptr, !killedBefore);
        if (!killedBefore) {
            QVERIFY(folder.show());
            QSignalSpy done(app.backgroundCheck(), &TBackgroundCheck::finished);
            QVERIFY(done.wait(20000));
            // The offer leaves the running window as it was when there is nothing to restore.
            QCOMPARE(app.MainFrm()->isVisible(), true);
        }
        QCOMPARE(messages, damaged ? QStringList{noBackup} : QStringList{});
    }

    // Accepting the offer behind the window puts the backup in place, keeps the damaged file and
    // makes the window again on the restored notes, as the offer at start does.
    void damageFoundBehindTheWindowIsRestored()
    {
        AppFixture folder(*services);
        QVERIFY(folder.exec({"insert into tb_NewKQ(YearMonthStr, ContentBak) "
                             "values('20260613', 'from the backup')",
                             "create table filler(x)",
                             "with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 200) insert into filler select randomblob(1500) from n"}));
        QVERIFY(TNoteBackup::make(folder.database(), AppFixture::kNow.addDays(-1),
                                  TNoteBackup::Kind::Auto)
                    .ok);
        {
            QFile f(folder.database());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() - 4096 * 3));
            f.write(QByteArray(4096, '\x5a'));
        }
        QStringList windows;
        services->modalRunner = [&](QDialog &dialog) {
            auto *window = qobject_cast<TBackupFrm *>(&dialog);
            if (!window) return int(QDialog::Rejected);
            window->show();
            windows << window->findChild<QLabel *>(u"lblDamaged"_qs)->text().section(u'\n', 0, 0);
            window->findChild<QPushButton *>(u"btnRestore"_qs)->click();
            return dialog.result();
        };
        TNotebookApp &app = folder.app();
        QCOMPARE(app.start(), TNotebookApp::Outcome::Running);
        QVERIFY(folder.show());
        QSignalSpy done(app.backgroundCheck(), &TBackgroundCheck::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(windows, QStringList{u"笔记数据库已损坏：%1"_qs.arg(folder.database())});
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(u"已从 "_qs), qPrintable(messages.first()));
        QVERIFY(app.MainFrm() && app.MainFrm()->isVisible());
        QVERIFY(app.notes()->isOpen());
        QCOMPARE(NotesDatabase::probe(folder.database()).code, 0);
        QCOMPARE(folder.row(u"20260613"_qs)->plain, u"from the backup"_qs);
        QVERIFY(
            !QDir(folder.dir.filePath("Data")).entryList({"*.damaged-*"}, QDir::Files).isEmpty());
    }

    // The build makes the database only where none is: a build folder may hold real notes.
    void buildToolNeverReplacesADatabase()
    {
        AppFixture folder(*services);
        QVERIFY(
            folder.exec({"insert into tb_NewKQ(YearMonthStr, ContentBak) values('1', 'kept')"}));
        const QString made = folder.dir.filePath("made/UserData.db");
        for (const QString &target : {folder.database(), made})
            QCOMPARE(QProcess::execute(KQ_MKUSERDB, {KQ_SCHEMA, target}), 0);
        QCOMPARE(folder.rows().size(), 1);
        QVERIFY(!NotesDatabase::probe(made));
    }

    void startedFromAnotherWorkingDirectory()
    {
        AppFixture folder(*services);
        QTemporaryDir elsewhere;
        const QString old = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        TNotebookApp &app = folder.app();
        const TNotebookApp::Outcome outcome = app.start();
        QDir::setCurrent(old);
        QCOMPARE(outcome, TNotebookApp::Outcome::Running);
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    // The start renews the notebook's identity without a sync of its own; every save after it
    // still waits for the disk.
    void savesStaySyncedAfterTheStart()
    {
        AppFixture folder(*services);
        QVERIFY(folder.start());
        QCOMPARE(queryInteger(folder.app().notes()->handle(), "pragma synchronous"), 2);
    }

    // What the first frame does not need waits for it: the run's identity, whose syncs wait
    // for the disk, the day's copy, which reads the whole file, and the other windows.
    void diskWorkAndOtherWindowsAfterTheFirstFrame()
    {
        AppFixture folder(*services);
        const auto copies = [&] {
            return QDir(folder.dir.filePath("Data/backup"))
                .entryList({u"*-auto.db"_qs, u"*.partial"_qs}, QDir::Files);
        };
        const QString database = folder.dir.filePath("Data/UserData.db");
        const auto identity = [&] {
            QFile file(NotesDatabase::identityFilePath(database));
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
        };
        const std::optional<QString> token = WalCheck::tokenInFile(database);
        QVERIFY(token);
        const QString kept = identity();
        TNotebookApp &app = folder.app();
        QCOMPARE(app.start(), TNotebookApp::Outcome::Running);
        TMainFrm *frm = app.MainFrm();
        QVERIFY(!frm->autoBackup());
        QVERIFY(!frm->pwsetFrm());
        QVERIFY(copies().isEmpty());
        QCOMPARE(WalCheck::tokenInFile(database), token);
        QCOMPARE(identity(), kept);
        QVERIFY(folder.show());
        QTRY_VERIFY(frm->autoBackup() && !frm->autoBackup()->running());
        QVERIFY(frm->pwsetFrm());
        QCOMPARE(copies().size(), 1);
        const std::optional<QString> renewed = WalCheck::tokenInFile(database);
        QVERIFY(renewed && *renewed != *token);
        QCOMPARE(identity(), *renewed);
    }

private:
    QStringList messages;
    std::unique_ptr<FakeServices> services;
};

QTEST_MAIN(TstNotebookApp)
#include "tst_notebookapp.moc"
