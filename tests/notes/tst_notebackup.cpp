/*
 * Exercises TNoteBackup against real SQLite notes files made by NotesFixture: making copies from a
 * path or from the open NotesDatabase (also in steps with a callback), naming, listing and
 * rotating them, restoring into a live connection, and recovering from a damaged file. Each test
 * builds its own fixture, writes notes, calls TNoteBackup, and then reads the result back through
 * a separate read-only Qt SQL connection (notesIn), so the check does not go through the code
 * under test. Every call is given kNow instead of the clock, so file names and rotation outcomes
 * can be compared exactly.
 */
#include "notebackup.h"
#include "notesfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>

namespace
{

// Stands in for the current moment in every make, restore and rotation call; its 03:00:00 shows up
// as 030000 in the expected file names.
const QDateTime kNow(QDate(2026, 12, 13), QTime(3, 0, 0));

// Returns every row of the notes table as key=text in rowid order, read through a fresh read-only
// connection; a file that does not open gives an empty list rather than a test failure.
QStringList notesIn(const QString &path)
{
    QStringList notes;
    // A new UUID per call keeps this connection name apart from the fixture's own connection and
    // the writer thread's.
    const QString name = QStringLiteral("read-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only, so inspecting a backup or the live file cannot alter the file under test.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // Rowid order lists rows as they were inserted, so a second row of one key shows up
            // too, and comparisons notice a change of order.
            q.exec(QStringLiteral("select YearMonthStr, ContentBak from tb_NewKQ order by rowid"));
            while (q.next())
                notes.append(q.value(0).toString() + u'=' + q.value(1).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return notes;
}

// QVERIFY in a void helper only returns from the helper on failure; the calling test still goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// An empty array for a file that cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Plain files only, sorted by name; a folder that does not exist gives an empty list.
QStringList backupNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QString folderOf(NotesFixture &f)
{
    return TNoteBackup::folderOf(f.path());
}

// Copies kept at a time of its own, from a backup of the fixture.
QString copyAt(NotesFixture &f, const QDateTime &at)
{
    // Made as Auto, so every copy from here counts for rotation; an empty string tells the caller
    // that make failed.
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), at, TNoteBackup::Kind::Auto);
    return made.ok ? made.path : QString();
}

} // namespace

// Each private slot is one QTest case; a _data slot fills the table for the case of the same name.
class TstNoteBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupIsAConsistentCopy();
    void backupWhileAnotherConnectionWrites();
    void backupInStepsTakesSavesAlong();
    void backupRefusesWhatIsNoNotesDatabase_data();
    void backupRefusesWhatIsNoNotesDatabase();
    void failedBackupLeavesNothing();
    void rotation_data();
    void rotation();
    void rotateDeletesOnlyOldBackups();
    void listCountsDaysWithNotes();
    void restore();
    void restoreRefusesABadBackup();
    void damagedStart_data();
    void damagedStart();
    void salvageBringsBackLaterNotes();
};

void TstNoteBackup::backupIsAConsistentCopy()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    // Still in the write-ahead log: the copy must hold it.
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), kNow, TNoteBackup::Kind::Auto);
    QVERIFY2(made.ok, qPrintable(made.error.detail));
    // Expected name: UserData-, kNow as yyyyMMdd-HHmmss, then the kind; the folder is backup
    // beside the database.
    QCOMPARE(QFileInfo(made.path).fileName(), QStringLiteral("UserData-20261213-030000-auto.db"));
    QCOMPARE(QFileInfo(made.path).absolutePath(), f.dir.filePath(QStringLiteral("backup")));
    // check returns an empty error for a sound file, hence the negation.
    QVERIFY(!TNoteBackup::check(made.path));
    QCOMPARE(notesIn(made.path), QStringList{QStringLiteral("20261209=开会")});
    // A second copy in the same second gets a name of its own.
    const TNoteBackup::Result again = TNoteBackup::make(f.notes(), kNow, TNoteBackup::Kind::Manual);
    QVERIFY(again.ok);
    QCOMPARE(QFileInfo(again.path).fileName(),
             QStringLiteral("UserData-20261213-030000-manual.db"));
    // Same second and the same kind as the first copy, so a -2 counter goes before the kind.
    const TNoteBackup::Result third = TNoteBackup::make(f.notes(), kNow, TNoteBackup::Kind::Auto);
    QCOMPARE(QFileInfo(third.path).fileName(),
             QStringLiteral("UserData-20261213-030000-2-auto.db"));
    // The expected order is the -2 copy first, then the manual one, then the first auto copy, all
    // three at the same time.
    const QList<TNoteBackup::Info> listed =
        TNoteBackup::list(QFileInfo(made.path).absolutePath(), false);
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed.first().path, third.path);
    QCOMPARE(listed[1].kind, TNoteBackup::Kind::Manual);
    QCOMPARE(listed.last().kind, TNoteBackup::Kind::Auto);
    // size is the file's byte count on disk.
    QCOMPARE(listed.last().size, QFileInfo(made.path).size());
    // Every copy is a notebook of its own: a log of the original never fits it.
    NotesDatabase copy;
    // open returns a falsy error on success.
    QVERIFY(!copy.open(made.path, NotesDatabase::Mode::ReadOnly));
    QVERIFY(!copy.identity().isEmpty());
    QVERIFY(copy.identity() != f.notes().identity());
    // No temporary file is left.
    QCOMPARE(backupNames(folderOf(f)).filter(QStringLiteral("partial")), QStringList{});
    // Made today: the next is due tomorrow.
    const QString folder = TNoteBackup::folderOf(f.path());
    // 03:00 plus 20 hours is 23:00 of the same calendar day, so no backup is due yet; one day
    // later, one is.
    QVERIFY(!TNoteBackup::dueToday(folder, kNow.addSecs(20 * 3600)));
    QVERIFY(TNoteBackup::dueToday(folder, kNow.addDays(1)));
    // A folder that does not exist holds no backups, so one is due.
    QVERIFY(TNoteBackup::dueToday(f.dir.filePath(QStringLiteral("nothing")), kNow));
}

void TstNoteBackup::backupWhileAnotherConnectionWrites()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20000101"), QStringLiteral("first"));
    // Another writer: an open transaction with an uncommitted row, and a thread committing
    // rows all the time the copy runs.
    QVERIFY(f.exec(QStringLiteral("begin immediate")));
    QVERIFY(f.exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, ContentBak) "
                                  "values ('19990101', 'uncommitted')")));
    // Atomics because the main thread reads committed and sets stop while the writer thread runs.
    std::atomic<bool> stop = false;
    std::atomic<int> committed = 0;
    QThread *writer = QThread::create([&] {
        const QString name = QStringLiteral("writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(f.path());
            // The busy timeout lets the writer wait out locks held during the copy instead of
            // failing each insert at once; failed inserts are just not counted.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            db.open();
            QSqlQuery q(db);
            // Inserts in a tight loop until stop is set, counting only inserts that succeeded.
            while (!stop) {
                if (q.exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, ContentBak) "
                                          "values ('20010101', 'during')")))
                    ++committed;
            }
            db.close();
        }
        // Called after the block ends, as in notesIn, so no QSqlDatabase or QSqlQuery still refers
        // to the connection.
        QSqlDatabase::removeDatabase(name);
    });
    QVERIFY(f.exec(QStringLiteral("commit")));
    writer->start();
    // Waiting for 20 commits makes sure the copy starts with the writer active and gives a lower
    // bound on its rows.
    while (committed < 20)
        QThread::msleep(1);
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), kNow, TNoteBackup::Kind::Auto);
    // Read as soon as make returns: every row the copy can hold was committed by then, which
    // bounds the count from above.
    const int atEnd = committed;
    stop = true;
    writer->wait();
    delete writer;
    QVERIFY2(made.ok, qPrintable(made.error.detail));
    QVERIFY(!TNoteBackup::check(made.path));
    const QStringList notes = notesIn(made.path);
    QVERIFY(notes.contains(QStringLiteral("19990101=uncommitted")));
    // The two rows from before, plus between 20 and atEnd writer rows: with atEnd at 57, for
    // example, the copy holds 22 to 59 rows, a snapshot from some moment during the copy.
    QVERIFY(notes.size() >= 2 + 20 && notes.size() <= 2 + atEnd);
}

void TstNoteBackup::failedBackupLeavesNothing()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    // The backup folder cannot be made: a file holds its name.
    writeFile(f.dir.filePath(QStringLiteral("backup")), "not a folder");
    // The database's bytes before the attempt, to show that the failed make leaves the original
    // untouched.
    const QByteArray before = readFile(f.path());
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), kNow, TNoteBackup::Kind::Auto);
    QVERIFY(!made.ok);
    // The error converts to true on failure.
    QVERIFY(made.error);
    QCOMPARE(readFile(f.path()), before);
    // No temporary .partial file is left beside the database either, since the backup folder's
    // name is taken by a file.
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.partial")}, QDir::Files),
             QStringList{});

    // A database that is not there.
    const TNoteBackup::Result missing = TNoteBackup::make(
        f.dir.filePath(QStringLiteral("sub/UserData.db")), kNow, TNoteBackup::Kind::Manual);
    QVERIFY(!missing.ok);
    // Nothing is written under sub/backup for a database that is not there.
    QCOMPARE(backupNames(f.dir.filePath(QStringLiteral("sub/backup"))), QStringList{});
}

// The window's copy runs in small steps on the connection that saves: a save between two
// steps goes into the copy instead of starting it over.
void TstNoteBackup::backupInStepsTakesSavesAlong()
{
    NotesFixture f;
    // 200 notes of 300 three-byte characters are about 180,000 bytes of text, enough that the copy
    // takes more than three steps.
    for (int i = 0; i < 200; ++i)
        f.addNote(QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")),
                  QString(300, u'记'));
    int steps = 0;
    TNoteBackup::Result made;
    // make runs on a worker thread, and its callback, called once per step, counts the steps.
    QThread *worker = QThread::create([&] {
        made = TNoteBackup::make(f.notes(), kNow, TNoteBackup::Kind::Auto, 4, [&] {
            // On the third step a row is saved through the very connection being copied; the copy
            // must take it in rather than start over.
            if (++steps == 3)
                execSql(f.notes().handle(), "insert into tb_NewKQ (YearMonthStr, ContentBak) "
                                            "values ('20261213', 'saved during the copy')");
        });
    });
    worker->start();
    // The 60 s limit makes a copy that keeps restarting fail the test instead of hanging it.
    QVERIFY(worker->wait(60000));
    delete worker;
    QVERIFY2(made.ok, qPrintable(made.error.detail));
    // More than three steps shows the save came between steps, not after the last one.
    QVERIFY(steps > 3);
    // The copy equals the live file row for row, including the row saved during the copy.
    QCOMPARE(notesIn(made.path), notesIn(f.path()));
    QVERIFY(notesIn(made.path).contains(QStringLiteral("20261213=saved during the copy")));
}

// Only a notes database is copied, and nothing of a refused one counts among the backups.
void TstNoteBackup::backupRefusesWhatIsNoNotesDatabase_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: an SQLite database without the notes
    QTest::addColumn<int>("code");
    // The empty and text files are no SQLite format; the null array of the last row asks for a
    // real SQLite database without the notes table.
    QTest::newRow("empty file") << QByteArray("") << int(NotesError::NotSqlite);
    QTest::newRow("text file") << QByteArray("hello\n") << int(NotesError::NotSqlite);
    QTest::newRow("foreign database") << QByteArray() << int(NotesError::NotNotes);
}

void TstNoteBackup::backupRefusesWhatIsNoNotesDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserData.db"));
    // isNull, not isEmpty: the empty-file row holds an empty but non-null array.
    if (content.isNull()) {
        sqlite3 *db = nullptr;
        // sqlite3_open creates the file, and the table gives it content, so it is a valid database
        // that is not a notes one.
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        execSql(db, "create table other (x)");
        sqlite3_close(db);
    } else {
        writeFile(path, content);
    }
    const TNoteBackup::Result made = TNoteBackup::make(path, kNow, TNoteBackup::Kind::Manual);
    QVERIFY(!made.ok);
    QCOMPARE(made.error.code, code);
    // A refused database leaves no file in its backup folder.
    QCOMPARE(backupNames(TNoteBackup::folderOf(path)), QStringList{});
}

void TstNoteBackup::rotation_data()
{
    QTest::addColumn<QStringList>("times"); // newest first; " manual" etc. after a time
    QTest::addColumn<QList<int>>("kept");
    // A second copy of a day (by hand, or before a restore) keeps the day's first one.
    QTest::newRow("seven daily: every copy of each day")
        << QStringList{"2026-12-13 09:00", "2026-12-13 08:00", "2026-12-12 09:00",
                       "2026-12-11 09:00"}
        << QList<int>{0, 1, 2, 3};
    // The seven newest days are kept whole (indexes 0 to 6); the two copies of the day a week
    // before the newest share one older week, so only the newer, index 7, stays.
    QTest::newRow("older days: newest of the week")
        << QStringList{"2026-12-13 09:00", "2026-12-12 09:00", "2026-12-11 09:00",
                       "2026-12-10 09:00", "2026-12-09 09:00", "2026-12-08 09:00",
                       "2026-12-07 09:00", "2026-11-30 09:00", "2026-11-30 08:00"}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    // 21 days back from Sunday 12-13, one copy a day: 7 days (to Monday 12-07), the newest of
    // the weeks of Monday 11-30 and 11-23, and the newest of November (11-30).
    QStringList fortnight;
    // Index d is d days before kNow, one copy a day at 03:00.
    for (int d = 0; d < 21; ++d)
        fortnight.append(kNow.addDays(-d).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // Indexes 8 to 12 lose to 7 in their week and 15 to 20 lose to 14; 13 stays as the newest of
    // the earlier month.
    QTest::newRow("then weekly") << fortnight << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 13, 14};
    // Thirty copies in one day (a restore tried again and again) shrink to a few.
    QStringList busyDay;
    // 30 copies one minute apart, counting down from 20:00, so index 0 is the newest and 29 the
    // first of the day.
    for (int m = 0; m < 30; ++m)
        busyDay.append(QDateTime(kNow.date(), QTime(20, 0))
                           .addSecs(-60 * m)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // Two pre-restore copies, 10 being the newer: 0 stays as the day's last, 29 as its first, and
    // 10 as the last of its kind.
    busyDay[10] += QStringLiteral(" prerestore");
    busyDay[11] += QStringLiteral(" prerestore");
    QTest::newRow("a day keeps its first, its last and the last of each kind")
        << busyDay << QList<int>{0, 10, 29};
    // Fourteen copies, and only the last and oldest, index 13, is dropped.
    QTest::newRow("then monthly, at most twelve")
        << QStringList{"2026-12-13 03:00", "2026-10-31 03:00", "2026-10-01 03:00",
                       "2026-06-15 03:00", "2025-12-30 03:00", "2025-11-30 03:00",
                       "2025-10-30 03:00", "2025-09-30 03:00", "2025-08-30 03:00",
                       "2025-07-30 03:00", "2025-06-30 03:00", "2025-05-30 03:00",
                       "2025-04-30 03:00", "2025-03-30 03:00"}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

void TstNoteBackup::rotation()
{
    QFETCH(QStringList, times);
    QFETCH(QList<int>, kept);
    QList<TNoteBackup::Info> infos;
    for (const QString &t : times) {
        TNoteBackup::Info info;
        // Only the first 16 characters are the time, so a suffix like " prerestore" does not
        // disturb parsing.
        info.time = QDateTime::fromString(t.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
        // Every copy without the prerestore suffix counts as Auto.
        info.kind = t.endsWith(QLatin1String("prerestore")) ? TNoteBackup::Kind::BeforeRestore
                                                            : TNoteBackup::Kind::Auto;
        infos.append(info);
    }
    // keptByRotation returns the indexes into infos that stay, in the ascending order the data
    // rows give.
    QCOMPARE(TNoteBackup::keptByRotation(infos), kept);
}

void TstNoteBackup::rotateDeletesOnlyOldBackups()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    const QString folder = f.dir.filePath(QStringLiteral("backup"));
    QDir().mkpath(folder);
    // Files in the folder that are not backups by name; no rotation may delete them.
    const QStringList others{QStringLiteral("UserData.db.damaged-20200101-000000"),
                             QStringLiteral("notes.txt")};
    for (const QString &name : others)
        writeFile(QDir(folder).filePath(name), "x");
    // Left by copies that were killed: a stale one goes, one being written now stays.
    const QString stale = QDir(folder).filePath(QStringLiteral("UserData-abc123.partial"));
    const QString fresh = QDir(folder).filePath(QStringLiteral("UserData-def456.partial"));
    writeFile(stale, "x");
    writeFile(fresh, "x");
    {
        QFile file(stale);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Backdating the stale partial by 50 days makes it old, while the fresh one keeps its
        // current modification time.
        QVERIFY(file.setFileTime(kNow.addDays(-50), QFileDevice::FileModificationTime));
    }
    // One copy a day for 40 days; each make rotates.
    for (int d = 39; d >= 0; --d)
        QVERIFY(!copyAt(f, kNow.addDays(-d)).isEmpty());
    const QList<TNoteBackup::Info> left = TNoteBackup::list(folder, false);
    QList<QDateTime> expectedTimes;
    QList<TNoteBackup::Info> all;
    for (int d = 0; d < 40; ++d)
        all.append({{}, kNow.addDays(-d), TNoteBackup::Kind::Auto, 0, -1});
    for (const int i : TNoteBackup::keptByRotation(all))
        expectedTimes.append(all[i].time);
    QList<QDateTime> leftTimes;
    for (const TNoteBackup::Info &info : left)
        leftTimes.append(info.time);
    // Forty makes that each rotate leave on disk exactly what keptByRotation picks from the whole
    // set at once.
    QCOMPARE(leftTimes, expectedTimes);
    for (const QString &name : others)
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));
    // Rotation deletes the stale partial but keeps the fresh one, which may be a copy still being
    // written.
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(fresh));
}

void TstNoteBackup::listCountsDaysWithNotes()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    // Only blanks and a line end: this day must not count as a day with notes.
    f.addNote(QStringLiteral("20261210"), QStringLiteral(" \r\n"));
    f.addNote(QStringLiteral("20261211"), QStringLiteral("a"));
    // A second row of a key that already has a note; the day still counts once.
    f.addNote(QStringLiteral("20261211"), QStringLiteral("second row of the key"));
    // The older copy holds the notes of the 9th, the blank 10th and the 11th: two days with notes.
    const QString older = copyAt(f, kNow.addDays(-1));
    f.addNote(QStringLiteral("20261212"), QStringLiteral("周末"));
    // The newer copy adds the 12th: three days with notes.
    const QString newer = copyAt(f, kNow);
    // A name that fits the backup pattern, one hour after kNow, holding 4096 zero bytes: it lists
    // first as the newest but cannot be opened.
    writeFile(
        QFileInfo(newer).absoluteDir().filePath(QStringLiteral("UserData-20261213-040000.db")),
        QByteArray(4096, '\0'));
    const QList<TNoteBackup::Info> infos = TNoteBackup::list(TNoteBackup::folderOf(f.path()), true);
    // Three entries: the zero-filled file counts as a backup by its name.
    QCOMPARE(infos.size(), 3);
    QCOMPARE(infos[0].daysWithNotes, -1); // does not open
    QCOMPARE(infos[1].path, newer);
    QCOMPARE(infos[1].time, kNow);
    QCOMPARE(infos[1].daysWithNotes, 3);
    QCOMPARE(infos[2].path, older);
    QCOMPARE(infos[2].time, kNow.addDays(-1));
    QCOMPARE(infos[2].daysWithNotes, 2);
}

void TstNoteBackup::restore()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("before"));
    const QString backup = copyAt(f, kNow.addDays(-1));
    f.addNote(QStringLiteral("20261210"), QStringLiteral("after the backup"));
    const QStringList current = notesIn(f.path());
    // Another program holds the database open, reading, while the restore runs.
    QVERIFY(f.value(QStringLiteral("select count(*) from tb_NewKQ")).toInt() == 2);
    // The -wal file shows the database is in write-ahead mode with connections open.
    QVERIFY(QFileInfo::exists(f.path() + QStringLiteral("-wal")));

    // restore is given the open NotesDatabase rather than a path.
    const TNoteBackup::Result restored = TNoteBackup::restore(f.notes(), backup, kNow);
    QVERIFY2(restored.ok, qPrintable(restored.error.detail));
    // Into the open connection: the log stays paired with its file, and every connection,
    // the other program's included, reads the restored notes.
    QVERIFY(QFileInfo::exists(f.path() + QStringLiteral("-wal")));
    QCOMPARE(notesIn(f.path()), QStringList{QStringLiteral("20261209=before")});
    // The fixture's other connection sees the single restored row without reopening.
    QCOMPARE(f.value(QStringLiteral("select count(*) from tb_NewKQ")).toInt(), 1);
    // The database it replaced is the newest backup, named so, and restoring it undoes the
    // restore.
    const QList<TNoteBackup::Info> infos =
        TNoteBackup::list(TNoteBackup::folderOf(f.path()), false);
    // Two entries: the restored backup and the safety copy taken just before the restore.
    QCOMPARE(infos.size(), 2);
    QCOMPARE(infos.first().time, kNow);
    QCOMPARE(infos.first().kind, TNoteBackup::Kind::BeforeRestore);
    QCOMPARE(infos.first().path, restored.safetyCopy);
    QCOMPARE(notesIn(infos.first().path), current);
    // Restoring the safety copy brings back exactly the notes from before the first restore.
    QVERIFY(TNoteBackup::restore(f.notes(), infos.first().path, kNow.addSecs(1)).ok);
    QCOMPARE(notesIn(f.path()), current);
}

void TstNoteBackup::restoreRefusesABadBackup()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("keep me"));
    const QStringList before = notesIn(f.path());
    const QString bad = f.dir.filePath(QStringLiteral("bad.db"));
    // 8192 zero bytes: a file that is no database.
    writeFile(bad, QByteArray(8192, '\0'));
    const TNoteBackup::Result restored = TNoteBackup::restore(f.notes(), bad, kNow);
    QVERIFY(!restored.ok);
    // isDamage holds for the refusal; the live notes stay as they were, and no safety copy is left
    // in the backup folder.
    QVERIFY(restored.error.isDamage());
    QCOMPARE(notesIn(f.path()), before);
    QCOMPARE(backupNames(TNoteBackup::folderOf(f.path())), QStringList{});
}

void TstNoteBackup::damagedStart_data()
{
    QTest::addColumn<QString>("damage");
    // truncate keeps the first third of the file; zeros keeps its length but makes every byte
    // zero.
    QTest::newRow("truncated file") << QStringLiteral("truncate");
    QTest::newRow("file of zeros") << QStringLiteral("zeros");
}

// The database does not open: the newest backup that opens is found (a newer broken one is
// passed over) and put in place; the damaged file stays beside it.
void TstNoteBackup::damagedStart()
{
    QFETCH(QString, damage);
    NotesFixture f;
    // 300 notes of 200 three-byte characters, about 180,000 bytes of text, so both kinds of damage
    // hit stored notes.
    for (int i = 0; i < 300; ++i)
        f.addNote(QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")),
                  QString(200, u'字'));
    // The good backup, two hours before kNow, at 01:00.
    const QString good = copyAt(f, kNow.addSecs(-7200));
    const QStringList notes = notesIn(f.path());
    const QString folder = TNoteBackup::folderOf(f.path());
    // A broken file named for 02:00, newer than the good one, which newestUsable must pass over.
    writeFile(QDir(folder).filePath(QStringLiteral("UserData-20261213-020000.db")), "garbage");
    // Both fixture connections are closed, and the Qt one removed, before the file is overwritten,
    // so no open connection holds it.
    f.db().close();
    QSqlDatabase::removeDatabase(f.connection);
    f.notes().close();

    const QByteArray whole = readFile(f.path());
    const QByteArray damaged = damage == QLatin1String("zeros") ? QByteArray(whole.size(), '\0')
                                                                : whole.left(whole.size() / 3);
    writeFile(f.path(), damaged);
    // check returns an error that converts to true for the damaged file.
    QVERIFY(TNoteBackup::check(f.path()));

    const std::optional<TNoteBackup::Info> newest = TNoteBackup::newestUsable(folder);
    QVERIFY(newest);
    QCOMPARE(newest->path, good);
    // restoreDamaged takes the path, since the damaged file cannot be opened as a NotesDatabase.
    const TNoteBackup::Result restored = TNoteBackup::restoreDamaged(f.path(), newest->path, kNow);
    QVERIFY2(restored.ok, qPrintable(restored.error.detail));
    QVERIFY(!TNoteBackup::check(f.path()));
    QCOMPARE(notesIn(f.path()), notes);
    // The damaged bytes are kept beside the database under its name plus .damaged- and kNow's date
    // and time.
    QCOMPARE(readFile(f.path() + QStringLiteral(".damaged-20261213-030000")), damaged);
}

// After a restore at a damaged start, what the damaged file still reads of the days written
// after the backup comes back; the backup's text of such a day stays as a version.
void TstNoteBackup::salvageBringsBackLaterNotes()
{
    NotesFixture f;
    for (int i = 0; i < 300; ++i)
        f.addNote(QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")),
                  QString(200, u'字'));
    const QDateTime backupTime = kNow.addSecs(-7200);
    const QString backup = copyAt(f, backupTime);
    // Changed after the backup: salvage must bring this text back.
    QVERIFY(f.exec(QStringLiteral("update tb_NewKQ set ContentBak = '备份之后改写 newer' "
                                  "where YearMonthStr = '20200101'")));
    // A day added after the backup, also expected back.
    f.addNote(QStringLiteral("20210101"), QStringLiteral("备份之后新写 added"));
    f.db().close();
    QSqlDatabase::removeDatabase(f.connection);
    f.notes().close();
    // A page in the middle of the file is overwritten: the rows on it are lost, the others read.
    {
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The start of the middle whole 4096-byte page: for a 200,000-byte file, 48 whole pages,
        // page 24 at byte 98,304 is overwritten.
        QVERIFY(file.seek((file.size() / 4096 / 2) * 4096));
        file.write(QByteArray(4096, '\x5a'));
    }
    QVERIFY(TNoteBackup::check(f.path()).isDamage());
    // safetyCopy names the kept damaged bytes, which salvage reads afterwards.
    const TNoteBackup::Result restored = TNoteBackup::restoreDamaged(f.path(), backup, kNow);
    QVERIFY2(restored.ok, qPrintable(restored.error.detail));
    NotesDatabase db;
    QVERIFY(!db.open(f.path(), NotesDatabase::Mode::ReadWrite));
    // salvage reads rows from the damaged copy into the open database, given the backup's time; at
    // least the changed and the added note come back.
    QVERIFY(TNoteBackup::salvage(restored.safetyCopy, db, backupTime) >= 2);
    const QStringList notes = notesIn(f.path());
    QVERIFY(notes.contains(QStringLiteral("20200101=备份之后改写 newer")));
    QVERIFY(notes.contains(QStringLiteral("20210101=备份之后新写 added")));
    // 300 notes from the backup plus the added day: the changed day takes its new text in place
    // rather than as another row.
    QCOMPARE(notes.size(), 301);
    // The backup's text of the changed day stays in tb_NoteVersion, with SavedAt as backupTime in
    // milliseconds since the epoch.
    SqlStatement version(db.handle(), "select SavedAt, ContentBak from tb_NoteVersion "
                                      "where YearMonthStr = '20200101'");
    QVERIFY(version.next());
    QCOMPARE(version.integer(0), backupTime.toMSecsSinceEpoch());
    QCOMPARE(version.text(1), QString(200, u'字'));
}

QTEST_GUILESS_MAIN(TstNoteBackup)
#include "tst_notebackup.moc"
