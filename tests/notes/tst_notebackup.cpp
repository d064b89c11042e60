#include "notebackup.h"
#include "notesfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>

namespace
{

const QDateTime kNow(QDate(2026, 12, 13), QTime(3, 0, 0));

QStringList notesIn(const QString &path)
{
    QStringList notes;
    const QString name = QStringLiteral("read-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select YearMonthStr, ContentBak from tb_NewKQ order by rowid"));
            while (q.next())
                notes.append(q.value(0).toString() + u'=' + q.value(1).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return notes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList backupNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Copies kept at a time of its own, from a backup of the fixture.
QString copyAt(NotesFixture &f, const QDateTime &at)
{
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), at);
    return made.ok ? made.path : QString();
}

} // namespace

class TstNoteBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupIsAConsistentCopy();
    void backupWhileAnotherConnectionWrites();
    void failedBackupLeavesNothing();
    void rotation_data();
    void rotation();
    void rotateDeletesOnlyOldBackups();
    void listCountsDaysWithNotes();
    void restore();
    void restoreRefusesABadBackup();
    void damagedStart_data();
    void damagedStart();
};

void TstNoteBackup::backupIsAConsistentCopy()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    // Still in the write-ahead log: the copy must hold it.
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), kNow);
    QVERIFY2(made.ok, qPrintable(made.error));
    QCOMPARE(QFileInfo(made.path).fileName(), QStringLiteral("UserData-20261213-030000.db"));
    QCOMPARE(QFileInfo(made.path).absolutePath(), f.dir.filePath(QStringLiteral("backup")));
    QVERIFY(!TNoteBackup::check(made.path));
    QCOMPARE(notesIn(made.path), QStringList{QStringLiteral("20261209=开会")});
    // A second copy in the same second gets a name of its own.
    const TNoteBackup::Result again = TNoteBackup::make(f.path(), kNow);
    QVERIFY(again.ok);
    QCOMPARE(QFileInfo(again.path).fileName(), QStringLiteral("UserData-20261213-030000-2.db"));
    QCOMPARE(TNoteBackup::list(QFileInfo(made.path).absolutePath(), false).first().path,
             again.path);
    // Made today: the next is due tomorrow.
    const QString folder = TNoteBackup::folderOf(f.path());
    QVERIFY(!TNoteBackup::dueToday(folder, kNow.addSecs(20 * 3600)));
    QVERIFY(TNoteBackup::dueToday(folder, kNow.addDays(1)));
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
    std::atomic<bool> stop = false;
    std::atomic<int> committed = 0;
    QThread *writer = QThread::create([&] {
        const QString name = QStringLiteral("writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(f.path());
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            db.open();
            QSqlQuery q(db);
            while (!stop) {
                if (q.exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, ContentBak) "
                                          "values ('20010101', 'during')")))
                    ++committed;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    QVERIFY(f.exec(QStringLiteral("commit")));
    writer->start();
    while (committed < 20)
        QThread::msleep(1);
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), kNow);
    const int atEnd = committed;
    stop = true;
    writer->wait();
    delete writer;
    QVERIFY2(made.ok, qPrintable(made.error));
    QVERIFY(!TNoteBackup::check(made.path));
    const QStringList notes = notesIn(made.path);
    QVERIFY(notes.contains(QStringLiteral("19990101=uncommitted")));
    QVERIFY(notes.size() >= 2 + 20 && notes.size() <= 2 + atEnd);
}

void TstNoteBackup::failedBackupLeavesNothing()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    // The backup folder cannot be made: a file holds its name.
    writeFile(f.dir.filePath(QStringLiteral("backup")), "not a folder");
    const QByteArray before = readFile(f.path());
    const TNoteBackup::Result made = TNoteBackup::make(f.path(), kNow);
    QVERIFY(!made.ok);
    QVERIFY(!made.error.isEmpty());
    QCOMPARE(readFile(f.path()), before);
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.partial")}, QDir::Files),
             QStringList{});

    // A database that is not there.
    const TNoteBackup::Result missing =
        TNoteBackup::make(f.dir.filePath(QStringLiteral("sub/UserData.db")), kNow);
    QVERIFY(!missing.ok);
    QCOMPARE(backupNames(f.dir.filePath(QStringLiteral("sub/backup"))), QStringList{});
}

void TstNoteBackup::rotation_data()
{
    QTest::addColumn<QStringList>("times"); // newest first
    QTest::addColumn<QList<int>>("kept");
    // A second copy of a day (by hand, or before a restore) keeps the day's first one.
    QTest::newRow("seven daily: every copy of each day")
        << QStringList{"2026-12-13 09:00", "2026-12-13 08:00", "2026-12-12 09:00",
                       "2026-12-11 09:00"}
        << QList<int>{0, 1, 2, 3};
    QTest::newRow("older days: newest of the week")
        << QStringList{"2026-12-13 09:00", "2026-12-12 09:00", "2026-12-11 09:00",
                       "2026-12-10 09:00", "2026-12-09 09:00", "2026-12-08 09:00",
                       "2026-12-07 09:00", "2026-11-30 09:00", "2026-11-30 08:00"}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    // 21 days back from Sunday 12-13, one copy a day: 7 days (to Monday 12-07), the newest of
    // the weeks of Monday 11-30 and 11-23, and the newest of November (11-30).
    QStringList fortnight;
    for (int d = 0; d < 21; ++d)
        fortnight.append(kNow.addDays(-d).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QTest::newRow("then weekly") << fortnight << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 13, 14};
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
    QList<QDateTime> at;
    for (const QString &t : times)
        at.append(QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm")));
    QCOMPARE(TNoteBackup::keptByRotation(at), kept);
}

void TstNoteBackup::rotateDeletesOnlyOldBackups()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    const QString folder = f.dir.filePath(QStringLiteral("backup"));
    QDir().mkpath(folder);
    const QStringList others{QStringLiteral("UserData.db.damaged-20200101-000000"),
                             QStringLiteral("notes.txt"),
                             QStringLiteral("UserData-20200101-000000.db.partial")};
    for (const QString &name : others)
        writeFile(QDir(folder).filePath(name), "x");
    // One copy a day for 40 days; each make rotates.
    for (int d = 39; d >= 0; --d)
        QVERIFY(!copyAt(f, kNow.addDays(-d)).isEmpty());
    const QList<TNoteBackup::Info> left = TNoteBackup::list(folder, false);
    QList<QDateTime> expectedTimes;
    QList<QDateTime> all;
    for (int d = 0; d < 40; ++d)
        all.append(kNow.addDays(-d));
    for (const int i : TNoteBackup::keptByRotation(all))
        expectedTimes.append(all[i]);
    QList<QDateTime> leftTimes;
    for (const TNoteBackup::Info &info : left)
        leftTimes.append(info.time);
    QCOMPARE(leftTimes, expectedTimes);
    for (const QString &name : others)
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));
}

void TstNoteBackup::listCountsDaysWithNotes()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("开会"));
    f.addNote(QStringLiteral("20261210"), QStringLiteral(" \r\n"));
    f.addNote(QStringLiteral("20261211"), QStringLiteral("a"));
    f.addNote(QStringLiteral("20261211"), QStringLiteral("second row of the key"));
    const QString older = copyAt(f, kNow.addDays(-1));
    f.addNote(QStringLiteral("20261212"), QStringLiteral("周末"));
    const QString newer = copyAt(f, kNow);
    writeFile(
        QFileInfo(newer).absoluteDir().filePath(QStringLiteral("UserData-20261213-040000.db")),
        QByteArray(4096, '\0'));
    const QList<TNoteBackup::Info> infos = TNoteBackup::list(TNoteBackup::folderOf(f.path()), true);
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
    f.db().close();

    const TNoteBackup::Result restored = TNoteBackup::restore(f.path(), backup, kNow);
    QVERIFY2(restored.ok, qPrintable(restored.error));
    QCOMPARE(notesIn(f.path()), QStringList{QStringLiteral("20261209=before")});
    QVERIFY(!QFileInfo::exists(f.path() + QStringLiteral("-wal")));
    // The database it replaced is the newest backup, and restoring it undoes the restore.
    const QList<TNoteBackup::Info> infos =
        TNoteBackup::list(TNoteBackup::folderOf(f.path()), false);
    QCOMPARE(infos.size(), 2);
    QCOMPARE(infos.first().time, kNow);
    QCOMPARE(notesIn(infos.first().path), current);
    QVERIFY(TNoteBackup::restore(f.path(), infos.first().path, kNow.addSecs(1)).ok);
    QCOMPARE(notesIn(f.path()), current);
}

void TstNoteBackup::restoreRefusesABadBackup()
{
    NotesFixture f;
    f.addNote(QStringLiteral("20261209"), QStringLiteral("keep me"));
    f.db().close();
    const QByteArray before = readFile(f.path());
    const QString bad = f.dir.filePath(QStringLiteral("bad.db"));
    writeFile(bad, QByteArray(8192, '\0'));
    const TNoteBackup::Result restored = TNoteBackup::restore(f.path(), bad, kNow);
    QVERIFY(!restored.ok);
    QCOMPARE(readFile(f.path()), before);
    QCOMPARE(backupNames(TNoteBackup::folderOf(f.path())), QStringList{});
}

void TstNoteBackup::damagedStart_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated file") << QStringLiteral("truncate");
    QTest::newRow("file of zeros") << QStringLiteral("zeros");
}

// The database does not open: the newest backup that opens is found (a newer broken one is
// passed over) and put in place; the damaged file stays beside it.
void TstNoteBackup::damagedStart()
{
    QFETCH(QString, damage);
    NotesFixture f;
    for (int i = 0; i < 300; ++i)
        f.addNote(QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")),
                  QString(200, u'字'));
    const QString good = copyAt(f, kNow.addSecs(-7200));
    const QStringList notes = notesIn(f.path());
    const QString folder = TNoteBackup::folderOf(f.path());
    writeFile(QDir(folder).filePath(QStringLiteral("UserData-20261213-020000.db")), "garbage");
    f.db().close();
    QSqlDatabase::removeDatabase(f.connection);

    const QByteArray whole = readFile(f.path());
    const QByteArray damaged = damage == QLatin1String("zeros") ? QByteArray(whole.size(), '\0')
                                                                : whole.left(whole.size() / 3);
    writeFile(f.path(), damaged);
    QVERIFY(TNoteBackup::check(f.path()));

    const std::optional<TNoteBackup::Info> newest = TNoteBackup::newestUsable(folder);
    QVERIFY(newest);
    QCOMPARE(newest->path, good);
    const TNoteBackup::Result restored = TNoteBackup::restoreDamaged(f.path(), newest->path, kNow);
    QVERIFY2(restored.ok, qPrintable(restored.error));
    QVERIFY(!TNoteBackup::check(f.path()));
    QCOMPARE(notesIn(f.path()), notes);
    QCOMPARE(readFile(f.path() + QStringLiteral(".damaged-20261213-030000")), damaged);
}

QTEST_GUILESS_MAIN(TstNoteBackup)
#include "tst_notebackup.moc"
