/*
 * Runs the kqnotes command-line program as a child process against a fixture notebook and checks
 * its exit status, stdout and stderr. fillNotes puts three day notes and two saved versions into
 * the fixture, and kqnotes() starts the program, optionally under another user id, and gathers the
 * result into a Run. The commands test also compares the database file's SHA-256 hash before and
 * after each row, so every command tried there must leave the file untouched. The other tests
 * cover help, a folder the user may not read, a held write lock, backups, finding the Data folder
 * beside the executable, and output that cannot be written.
 */
#include "notesfixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <optional>
#include <unistd.h>

namespace
{

// status stays -1 when the process does not finish within 30 seconds or does not exit normally, so
// a hang or crash never matches an expected status.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// uid: run as that user (the tests run as root, who may read every folder).
Run kqnotes(const QStringList &args, const QString &program = QStringLiteral(KQ_KQNOTES),
            std::optional<uid_t> uid = std::nullopt)
{
    QProcess process;
    // The modifier runs in the child before the program starts; setgid must come before setuid
    // because a process that has left root can no longer change its group, and exit code 99 marks
    // a failed switch that no test expects.
    if (uid)
        process.setChildProcessModifier([id = *uid] {
            if (::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(99);
        });
    process.start(program, args);
    Run run;
    // On timeout the Run goes back as it was made: status -1, both outputs empty.
    if (!process.waitForFinished(30000)) return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Hash of the whole database file, compared across a run to show that a command wrote nothing to
// it.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void fillNotes(NotesFixture &f)
{
    // The CRLF and the tab let the tests see how search flattens a note onto one line while show
    // keeps its lines; the 20261130 note holds only blanks, which show treats as no note.
    f.addNote(QStringLiteral("20261209"), QStringLiteral("第一行\r\n下午\t开会 Weekly report"));
    f.addNote(QStringLiteral("20261212"), QStringLiteral("周末 weekly run\r\n第二行"));
    f.addNote(QStringLiteral("20261130"), QStringLiteral("  "));
    // Two versions of 20261212, saved at 08:05:09 and 09:30:00; the older one starts with a line
    // break, so history shows its first non-empty line, the tab turned into a blank.
    QVERIFY(f.exec(QStringLiteral("insert into tb_NoteVersion (YearMonthStr, SavedAt, Content, "
                                  "ContentBak) values (?, ?, ?, ?), (?, ?, ?, ?)"),
                   {QStringLiteral("20261212"),
                    QDateTime(QDate(2026, 12, 12), QTime(8, 5, 9)).toMSecsSinceEpoch(),
                    QByteArray("{\\rtf x}"), QStringLiteral("\r\n旧的\t一行\r\nsecond"),
                    QStringLiteral("20261212"),
                    QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0)).toMSecsSinceEpoch(),
                    QByteArray("{\\rtf y}"), QStringLiteral("周末")}));
}

} // namespace

class TstKqNotes : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void helpGoesToStdout_data();
    void helpGoesToStdout();
    void folderItMayNotRead();
    void readsWhileTheNotebookWrites();
    void backup();
    void findsTheDataFolderBesideItself();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
};

void TstKqNotes::commands_data()
{
    QTest::addColumn<QStringList>("args"); // after --data DIR
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    // "*" accepts any reason, as long as it carries the "kqnotes: " prefix and fits on one line.
    QTest::addColumn<QString>("err"); // after "kqnotes: "; "*" any one-line reason

    // The match ignores case, so WEEKLY finds both notes; each hit prints the line that holds the
    // match, e.g. the second line of 20261209, with its tab shown as a blank.
    QTest::newRow("search, newest first, tabs and line ends as blanks")
        << QStringList{"search", "WEEKLY"} << 0
        << QStringLiteral("2026-12-12\t周末 weekly run\n2026-12-09\t下午 开会 Weekly report\n")
        << QString();
    // Several arguments must all match: only 20261209 holds both 开会 and report.
    QTest::newRow("search, several words in several arguments")
        << QStringList{"search", "开会", "report"} << 0
        << QStringLiteral("2026-12-09\t下午 开会 Weekly report\n") << QString();
    QTest::newRow("search, one character")
        << QStringList{"search", "末"} << 0 << QStringLiteral("2026-12-12\t周末 weekly run\n")
        << QString();
    // Nothing found exits with 1 and prints nothing; blank search text is a usage error with
    // status 2.
    QTest::newRow("search, nothing found")
        << QStringList{"search", "不存在"} << 1 << QString() << QString();
    QTest::newRow("search without text")
        << QStringList{"search", " "} << 2 << QString() << QStringLiteral("*");
    QTest::newRow("show a weekday")
        << QStringList{"show", "2026-12-09"} << 0
        << QStringLiteral("第一行\n下午\t开会 Weekly report\n") << QString();
    QTest::newRow("show a Sunday gives Saturday's note")
        << QStringList{"show", "2026-12-13"} << 0 << QStringLiteral("周末 weekly run\n第二行\n")
        << QString();
    QTest::newRow("show a day without a note")
        << QStringList{"show", "2026-12-10"} << 1 << QString()
        << QStringLiteral("2026-12-10 没有记事");
    // A note of blanks only is reported like a day with no note, status 1.
    QTest::newRow("show a blank note") << QStringList{"show", "2026-11-30"} << 1 << QString()
                                       << QStringLiteral("2026-11-30 没有记事");
    // Each impossible or badly written date is refused with status 2 and a reason that names
    // exactly what is wrong.
    QTest::newRow("show 30 February") << QStringList{"show", "2026-02-30"} << 2 << QString()
                                      << QStringLiteral("2026-02-30：2月没有30日");
    QTest::newRow("show 29 February of a common year")
        << QStringList{"show", "2025-02-29"} << 2 << QString()
        << QStringLiteral("2025-02-29：2025年不是闰年，2月没有29日");
    QTest::newRow("show month 13") << QStringList{"show", "2026-13-01"} << 2 << QString()
                                   << QStringLiteral("2026-13-01：没有13月");
    QTest::newRow("show day 0") << QStringList{"show", "2026-12-00"} << 2 << QString()
                                << QStringLiteral("2026-12-00：日应从 1 起");
    QTest::newRow("show a date without leading zeros")
        << QStringList{"show", "2026-1-5"} << 2 << QString()
        << QStringLiteral("2026-1-5：日期应写作 YYYY-MM-DD，如 2026-01-31");
    QTest::newRow("history, newest first")
        << QStringList{"history", "2026-12-13"} << 0
        << QStringLiteral("2026-12-12 09:30:00\t2\t周末\n2026-12-12 08:05:09\t11\t旧的 一行\n")
        << QString();
    QTest::newRow("history of a day without versions")
        << QStringList{"history", "2026-12-09"} << 1 << QString()
        << QStringLiteral("2026-12-09 的记事没有历史版本");
    // An unknown command and a missing command both exit with 2 and a one-line reason.
    QTest::newRow("unknown command")
        << QStringList{"delete"} << 2 << QString() << QStringLiteral("*");
    QTest::newRow("no command") << QStringList{} << 2 << QString() << QStringLiteral("*");
}

void TstKqNotes::commands()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    NotesFixture f;
    fillNotes(f);
    const QByteArray before = hashOf(f.path());
    // --data points the program at the fixture's folder instead of the Data folder beside the
    // executable.
    const Run run = kqnotes(QStringList{QStringLiteral("--data"), f.dir.path()} + args);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    // A refusal or an empty day says why on one line; a found answer leaves stderr quiet.
    if (err == u"*") {
        QVERIFY(run.err.startsWith(QLatin1String("kqnotes: ")));
        QCOMPARE(run.err.count(u'\n'), 1);
    } else {
        QCOMPARE(run.err, err.isEmpty() ? QString() : QStringLiteral("kqnotes: ") + err + u'\n');
    }
    // The same hash before and after shows that reading, refusing and reporting an empty day all
    // leave the database file as it was.
    QCOMPARE(hashOf(f.path()), before);
}

void TstKqNotes::helpGoesToStdout_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << QStringLiteral("--help");
    QTest::newRow("-h") << QStringLiteral("-h");
}

// Help asked for is the answer, not an error: on stdout, status 0, every command named.
void TstKqNotes::helpGoesToStdout()
{
    QFETCH(QString, option);
    // No --data is given, so help is expected without any database being found.
    const Run run = kqnotes({option});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    QVERIFY(run.out.startsWith(QStringLiteral("用法: kqnotes")));
    for (const char *command : {"search", "show", "history", "backup", "--data"})
        QVERIFY2(run.out.contains(QLatin1String(command)), command);
}

// A folder on the way that the user may not read is named as such, not taken for a missing
// database.
void TstKqNotes::folderItMayNotRead()
{
    NotesFixture f;
    fillNotes(f);
    // closed is opened to its owner only, and outer lets others pass through, so another user
    // reaches closed but cannot enter it; the error must name closed itself.
    QTemporaryDir outer;
    const QString closed = outer.filePath(QStringLiteral("closed"));
    QVERIFY(QDir().mkpath(closed + QStringLiteral("/Data")));
    QVERIFY(QFile::copy(f.path(), closed + QStringLiteral("/Data/UserData.db")));
    QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(outer.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ExeOther));
    // Root may read every folder, so when the tests run as root the child is switched to uid and
    // gid 65534.
    const std::optional<uid_t> nobody =
        ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
    const Run run = kqnotes({QStringLiteral("--data"), closed + QStringLiteral("/Data"),
                             QStringLiteral("show"), QStringLiteral("2026-12-12")},
                            QStringLiteral(KQ_KQNOTES), nobody);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, QStringLiteral("kqnotes: 没有权限读取文件夹 %1\n").arg(closed));
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The notebook holds the write lock in the middle of a save: kqnotes reads what was committed.
void TstKqNotes::readsWhileTheNotebookWrites()
{
    NotesFixture f;
    fillNotes(f);
    // The fixture's connection takes the write lock and changes 20261209 without committing;
    // kqnotes must still print the old committed line.
    QVERIFY(f.exec(QStringLiteral("begin immediate")));
    QVERIFY(f.exec(QStringLiteral(
        "update tb_NewKQ set ContentBak = 'changed' where YearMonthStr = '20261209'")));
    const Run run = kqnotes(
        {QStringLiteral("--data"), f.dir.path(), QStringLiteral("search"), QStringLiteral("开会")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringLiteral("2026-12-09\t下午 开会 Weekly report\n"));
    QVERIFY(f.exec(QStringLiteral("commit")));
}

void TstKqNotes::backup()
{
    NotesFixture f;
    fillNotes(f);
    const Run run = kqnotes({QStringLiteral("--data"), f.dir.path(), QStringLiteral("backup")});
    QCOMPARE(run.status, 0);
    // The backup's path comes on stdout as one line, trimmed here before it is checked.
    const QString path = run.out.trimmed();
    QVERIFY(run.out.endsWith(u'\n'));
    QVERIFY(QFileInfo(path).isFile());
    // Backups go into a backup folder inside the data folder, named with a date, a time and
    // "manual".
    QCOMPARE(QFileInfo(path).absolutePath(), f.dir.filePath(QStringLiteral("backup")));
    QVERIFY(QFileInfo(path).fileName().contains(
        QRegularExpression(QStringLiteral("^UserData-\\d{8}-\\d{6}-manual\\.db$"))));

    // Missing database, and a file that is no database: a reason, nothing on stdout.
    QTemporaryDir empty;
    // With no database in the folder, both backup and search refuse with status 2 and say the
    // database cannot be found.
    for (const QStringList &command : {QStringList{"backup"}, QStringList{"search", "x"}}) {
        const Run missing = kqnotes(QStringList{QStringLiteral("--data"), empty.path()} + command);
        QCOMPARE(missing.status, 2);
        QCOMPARE(missing.out, QString());
        QVERIFY(missing.err.contains(QStringLiteral("找不到笔记数据库")));
    }
    // 4096 bytes of one repeated letter give a file that exists but is no database, so opening it
    // must fail rather than count as missing.
    QFile junk(empty.filePath(QStringLiteral("UserData.db")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    const Run broken = kqnotes({QStringLiteral("--data"), empty.path(), QStringLiteral("show"),
                                QStringLiteral("2026-12-09")});
    QCOMPARE(broken.status, 2);
    QCOMPARE(broken.out, QString());
    QVERIFY(broken.err.contains(QStringLiteral("无法打开笔记数据库")));
    // What is not a notes database is not copied, and no copy of it counts among the backups.
    const Run refused = kqnotes({QStringLiteral("--data"), empty.path(), QStringLiteral("backup")});
    QCOMPARE(refused.status, 2);
    QCOMPARE(refused.out, QString());
    QVERIFY(refused.err.contains(QStringLiteral("数据库文件已损坏")));
    // The refused backup leaves no file in the backup folder.
    QCOMPARE(QDir(empty.filePath(QStringLiteral("backup"))).entryList(QDir::Files), QStringList{});
}

// Without --data: the Data folder beside the executable, as the notebook finds it.
void TstKqNotes::findsTheDataFolderBesideItself()
{
    QTemporaryDir program;
    const QString copy = program.filePath(QStringLiteral("kqnotes"));
    QVERIFY(QFile::copy(QStringLiteral(KQ_KQNOTES), copy));
    QVERIFY(QDir(program.path()).mkpath(QStringLiteral("Data")));
    NotesFixture f;
    fillNotes(f);
    // Both of the fixture's connections are closed before the database file is copied beside the
    // program copy.
    f.db().close();
    f.notes().close();
    QVERIFY(QFile::copy(f.path(), program.filePath(QStringLiteral("Data/UserData.db"))));
    // From another working folder.
    QProcess process;
    // From the temp folder a Data path relative to the working folder would not be found, so the
    // program has to look beside its own executable.
    process.setWorkingDirectory(QDir::tempPath());
    process.start(copy, {QStringLiteral("show"), QStringLiteral("2026-12-12")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             QStringLiteral("周末 weekly run\n第二行\n"));
}

void TstKqNotes::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("search") << QStringList{"search", "weekly"};
    QTest::newRow("show") << QStringList{"show", "2026-12-09"};
    QTest::newRow("history") << QStringList{"history", "2026-12-12"};
}

// A full disk under the answer is a failure, said on stderr, never a found answer.
void TstKqNotes::outputThatCannotBeWritten()
{
    QFETCH(QStringList, args);
    // Every write to /dev/full fails for lack of space; where that device is missing the test is
    // skipped.
    if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full");
    NotesFixture f;
    fillNotes(f);
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(KQ_KQNOTES),
                  QStringList{QStringLiteral("--data"), f.dir.path()} + args);
    QVERIFY(process.waitForFinished(30000));
    // A failed write of the answer must give status 2 with the reason on stderr, even though the
    // search found its notes.
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("kqnotes: 无法写出结果：")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TstKqNotes)
#include "tst_kqnotes.moc"
