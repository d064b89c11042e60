/*
 * Tests the anniversary store, the kqnotes command-line tool, its calendar export, the name search
 * and the reminders. init gives each test function, and each data row, a fresh copy of the
 * pristine database. Entries go in through AnniversaryStore on the test's own "test" connection,
 * which is closed again before kqnotes runs. kqnotes then runs as a child process with --data
 * pointing at the temporary folder and with the private session bus. The reminder tests start the
 * fake notification server or portal as a process that appends each notice to the "notices" file,
 * and logged() reads it back. notebookWithoutServer and remind check that no server is registered,
 * so both must run before remind starts m_server, which stays up until cleanupTestCase.
 */
#include "anniversarybook.h"
#include "anniversaryschedule.h"
#include "anniversarystore.h"
#include "privatesessionbus.h"
#include "sqlitehandle.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace
{

// Outcome of one kqnotes run; out and err are decoded as UTF-8.
struct Run {
    // -1 when the process did not finish within 60 seconds or did not exit normally; otherwise its
    // exit code.
    int status = -1;
    QString out;
    QString err;
};

// Reads a calendar file with Debian's python3-icalendar and prints its events as JSON.
const char *const kReadCalendar = R"(
import json, sys, datetime, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = []
for e in cal.walk('VEVENT'):
    start, end = e.decoded('DTSTART'), e.decoded('DTEND')
    alarms = [str(a.get('TRIGGER').to_ical(), 'ascii') for a in e.walk('VALARM')]
    out.append({'uid': str(e['UID']), 'start': start.isoformat(), 'end': end.isoformat(),
                'allDay': not isinstance(start, datetime.datetime),
                'summary': str(e['SUMMARY']), 'description': str(e.get('DESCRIPTION', '')),
                'special': str(e.get('X-APPLE-SPECIAL-DAY', '')), 'alarms': alarms})
print(json.dumps(out, ensure_ascii=False))
)";

// Id 0 leaves the id to the store; remindDays defaults to one day ahead.
AnniversaryEntry entry(const QString &name, AnniversaryKind kind, AnniversaryDate date,
                       int remindDays = 1)
{
    return AnniversaryEntry{0, name, kind, date, remindDays};
}

// A since of 0 adds no year count to the hits, as the 小明生日 row of findByName shows.
AnniversaryDate lunar(int month, int day, int since = 0, bool leap = false,
                      LeapRule rule = LeapRule::Ordinary)
{
    return AnniversaryDate{true, month, day, leap, rule, since};
}

// Only d's month and day are kept; its year matters only when passed again as since, as in
// civil(QDate(2013, 10, 1), 2013).
AnniversaryDate civil(const QDate &d, int since = 0)
{
    return AnniversaryDate{false, d.month(), d.day(), false, LeapRule::Ordinary, since};
}

} // namespace

class TstAnniversaries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started in initTestCase; kqnotes gets its address unless a different bus is passed.
    PrivateSessionBus m_bus;
    // The fake notification server; started in remind and killed only in cleanupTestCase.
    QProcess m_server;

    // kqnotes receives this folder through --data and works on the same file.
    QString database() const { return m_dir.filePath(QStringLiteral("UserData.db")); }
    // The file the fake server appends to, named to it through KQ_LOG.
    QString log() const { return m_dir.filePath(QStringLiteral("notices")); }

    bool freshDatabase()
    {
        // QFile::copy does not overwrite, so any earlier copy is removed first; the copy then gets
        // owner read/write in case the source file is read-only.
        QFile::remove(database());
        return QFile::copy(QStringLiteral(KQ_PRISTINE_DB), database()) &&
               QFile::setPermissions(database(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // A connection of the test's own; the entries are added through the store under test.
    sqlite3 *open()
    {
        // One named connection is reused across calls; false means it is not opened here.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("test"), false);
        if (!db.isValid()) db = QSqlDatabase::addDatabase("QSQLITE", QStringLiteral("test"));
        // Closed before the name is set, so the handle returned below always belongs to the
        // current file.
        db.close();
        db.setDatabaseName(database());
        // The raw handle belongs to the open connection, so it must not be used after close().
        return db.open() ? SqliteHandleOf(QStringLiteral("test")) : nullptr;
    }
    void close() { QSqlDatabase::database(QStringLiteral("test"), false).close(); }

    // Returns 0 when the add fails, which QVERIFY(add(...)) catches. The connection is closed
    // afterwards so that kqnotes finds the database free.
    qint64 add(const AnniversaryEntry &e)
    {
        sqlite3 *db = open();
        QString error;
        const auto id = db ? AnniversaryStore::add(db, e, &error) : std::nullopt;
        close();
        if (!id) qWarning() << error;
        return id.value_or(0);
    }

    Run kqnotes(const QStringList &args, const QString &bus = QString(), bool sandboxed = false)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With SNAP set, kqnotes sends its reminders through the desktop portal, as
        // remindInSandbox relies on.
        if (sandboxed) env.insert(QStringLiteral("SNAP"), QStringLiteral("/snap/kqnotebook/1"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   bus.isEmpty() ? m_bus.address() : bus);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KQ_KQNOTES),
                      QStringList{QStringLiteral("--data"), m_dir.path()} + args);
        Run run;
        // On a timeout the run keeps status -1 and empty output, so any status comparison fails.
        if (!process.waitForFinished(60000)) return run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Empty when nothing has been logged yet.
    QString logged() const
    {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool serverUp()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications"));
    }

    // Writes the bytes to days.ics and parses the file with kReadCalendar. Returns an empty array
    // when the write, the script or its 60-second wait fails, and prints the script's stderr in
    // that case.
    QJsonArray readCalendar(const QByteArray &file)
    {
        const QString path = m_dir.filePath(QStringLiteral("days.ics"));
        QFile f(path);
        // Comparing the written size catches a short write.
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) return {};
        f.close();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(kReadCalendar), path});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            qWarning() << python.readAllStandardError();
            return {};
        }
        return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Without dbus-daemon the whole test case is skipped rather than failed.
        if (PrivateSessionBus::program().isEmpty()) QSKIP("dbus-daemon not installed");
        QVERIFY(m_bus.start());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void cleanupTestCase()
    {
        m_server.kill();
        m_server.waitForFinished();
        m_bus.stop();
    }
    // Every test function and every data row starts from the pristine database.
    void init() { QVERIFY(freshDatabase()); }

    // The add/list/update round trip; list returns the entries in the order they were added, both
    // before and after the update.
    void store()
    {
        sqlite3 *db = open();
        QVERIFY(db);
        QString error;
        AnniversaryEntry grandma =
            entry(QStringLiteral("外婆生日"), AnniversaryKind::Birthday, lunar(4, 11, 1946));
        AnniversaryEntry leapDay = entry(QStringLiteral("闰日"), AnniversaryKind::Other,
                                         lunar(6, 1, 0, true, LeapRule::Both), 0);
        grandma.id = AnniversaryStore::add(db, grandma, &error).value_or(0);
        leapDay.id = AnniversaryStore::add(db, leapDay, &error).value_or(0);
        QVERIFY2(grandma.id > 0 && leapDay.id > 0, qPrintable(error));
        QCOMPARE(AnniversaryStore::list(db, &error), (QList<AnniversaryEntry>{grandma, leapDay}));

        grandma.date = civil(QDate(1946, 5, 11), 1946);
        grandma.kind = AnniversaryKind::Memorial;
        grandma.remindDays = 3;
        QVERIFY(AnniversaryStore::update(db, grandma, &error));
        QCOMPARE(AnniversaryStore::list(db, &error), (QList<AnniversaryEntry>{grandma, leapDay}));

        // A reminder is recorded once per entry and day; a take-back lets it be sent again.
        const QDate day(2026, 5, 11);
        // The first claim of a day succeeds and a second claim for the same day fails. The same
        // date a year later is a separate day. After a release, the day can be claimed again.
        QCOMPARE(AnniversaryStore::claimReminder(db, grandma.id, day, 1, &error), true);
        QCOMPARE(AnniversaryStore::claimReminder(db, grandma.id, day, 2, &error), false);
        QCOMPARE(AnniversaryStore::claimReminder(db, grandma.id, day.addYears(1), 3, &error), true);
        QVERIFY(AnniversaryStore::releaseReminder(db, grandma.id, day, &error));
        QCOMPARE(AnniversaryStore::claimReminder(db, grandma.id, day, 4, &error), true);

        // Removing an entry forgets its reminders: an entry given its id later starts afresh.
        QVERIFY(AnniversaryStore::remove(db, grandma.id, &error));
        QCOMPARE(AnniversaryStore::list(db, &error), QList<AnniversaryEntry>{leapDay});
        QSqlQuery left(QSqlDatabase::database(QStringLiteral("test")));
        QVERIFY(left.exec("select count(*) from tb_AnniversaryReminder") && left.next());
        QCOMPARE(left.value(0).toInt(), 0);

        // The schema refuses what the engine could not place.
        AnniversaryEntry bad = leapDay;
        // The CHECK constraint refuses month 13, and the store passes the database's text on in
        // error.
        bad.date.month = 13;
        QVERIFY(!AnniversaryStore::add(db, bad, &error));
        QVERIFY(error.contains(QStringLiteral("CHECK")));
        close();
    }

    // commands adds the same two entries before each row. listed is what `anniversaries 2025`
    // prints after the command, so every refused command must leave kept as it was.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args"); // after --data DIR
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");    // the start of stderr
        QTest::addColumn<QString>("listed"); // `anniversaries 2025` afterwards

        const QString kept = QStringLiteral("2025-05-08\t外婆生日\t农历四月十一\t生日\n"
                                            "2025-10-01\t结婚纪念日\t10月1日\t纪念日\n");
        QTest::newRow("the year's days")
            << QStringList{"anniversaries", "2025"} << 0 << QString() << kept;
        // 1900 comes before both first years (1946 and 2013), so nothing is listed and the exit
        // status is 1.
        QTest::newRow("a year before the first years")
            << QStringList{"anniversaries", "1900"} << 1 << QString() << kept;
        QTest::newRow("bad year") << QStringList{"anniversaries", "2025x"} << 2
                                  << "kqnotes: 年份无效" << kept;
        // 2025 has a leap sixth month, so the rule both lists the day twice: 2025-06-25 in the
        // ordinary month and 2025-07-25 in the leap month.
        QTest::newRow("add a lunar date in a leap month, both months")
            << QStringList{"anniversaries", "add",  "爷爷忌日",    "--lunar", "闰6-1",
                           "--kind",        "忌日", "--leap-rule", "both"}
            << 0 << QString()
            << QStringLiteral("2025-05-08\t外婆生日\t农历四月十一\t生日\n"
                              "2025-06-25\t爷爷忌日\t农历六月初一\t忌日\n"
                              "2025-07-25\t爷爷忌日\t农历闰六月初一\t忌日\n"
                              "2025-10-01\t结婚纪念日\t10月1日\t纪念日\n");
        // Without --since the date's own year is taken as the first year. In 2025, which has no 29
        // February, the day is listed on 2025-02-28.
        QTest::newRow("add a Gregorian date, its year the first")
            << QStringList{"anniversaries", "add", "闰日", "--date", "2024-02-29", "--kind", "其他"}
            << 0 << QString() << QStringLiteral("2025-02-28\t闰日\t2月29日\t其他\n") + kept;
        // The entry is added (status 0), but 2025 comes before its first year of 2026, so the
        // listing stays kept.
        QTest::newRow("the first year given after the date")
            << QStringList{"anniversaries", "add",     "闰日", "--date",
                           "2024-02-29",    "--since", "2026"}
            << 0 << QString() << kept;
        QTest::newRow("add without a date")
            << QStringList{"anniversaries", "add", "外公生日"} << 2 << "kqnotes: 用法" << kept;
        QTest::newRow("add with two dates")
            << QStringList{"anniversaries", "add", "x", "--lunar", "1-1", "--date", "2025-01-01"}
            << 2 << "kqnotes: 用法" << kept;
        QTest::newRow("add a lunar 31st")
            << QStringList{"anniversaries", "add", "x", "--lunar", "4-31"} << 2
            << "kqnotes: 农历日期无效" << kept;
        QTest::newRow("add 30 February")
            << QStringList{"anniversaries", "add", "x", "--date", "2025-02-30"} << 2
            << "kqnotes: 日期无效" << kept;
        QTest::newRow("add an unknown kind")
            << QStringList{"anniversaries", "add", "x", "--lunar", "1-1", "--kind", "寿辰"} << 2
            << "kqnotes: 类别无效" << kept;
        QTest::newRow("add an unknown leap rule")
            << QStringList{"anniversaries", "add", "x", "--lunar", "1-1", "--leap-rule", "twice"}
            << 2 << "kqnotes: 闰月规则无效" << kept;
        // Zero years is refused as a usage error.
        QTest::newRow("ics, bad years")
            << QStringList{"ics", "--years", "0"} << 2 << "kqnotes: 用法" << kept;
        // --holidays needs a year after it.
        QTest::newRow("ics, holidays without a year")
            << QStringList{"ics", "--holidays"} << 2 << "kqnotes: 用法" << kept;
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QString, listed);
        QVERIFY(
            add(entry(QStringLiteral("外婆生日"), AnniversaryKind::Birthday, lunar(4, 11, 1946))));
        QVERIFY(add(entry(QStringLiteral("结婚纪念日"), AnniversaryKind::Anniversary,
                          civil(QDate(2013, 10, 1), 2013))));
        const Run run = kqnotes(args);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
        // Status 2 is an input error, and in that case nothing may be printed to stdout.
        if (status == 2) QVERIFY(run.out.isEmpty());
        // A second run shows what the first command left in the database.
        QCOMPARE(kqnotes({QStringLiteral("anniversaries"), QStringLiteral("2025")}).out, listed);
    }

    // A notes database the notebook has not opened since the kept days came: listing finds
    // nothing and changes nothing, adding brings the database up to date first.
    void olderDatabase()
    {
        // Dropping both anniversary tables and setting user_version to 5 makes the file look like
        // a database from before the anniversaries existed.
        sqlite3 *db = open();
        QVERIFY(db);
        QVERIFY(sqlite3_exec(db,
                             "drop table tb_Anniversary; drop table tb_AnniversaryReminder; "
                             "pragma user_version = 5",
                             nullptr, nullptr, nullptr) == SQLITE_OK);
        close();
        // Listing and reminding both exit 1 and, as the listing after the add shows, bring nothing
        // in.
        QCOMPARE(kqnotes({QStringLiteral("anniversaries"), QStringLiteral("2025")}).status, 1);
        QCOMPARE(kqnotes({QStringLiteral("remind")}).status, 1);
        const Run added = kqnotes({QStringLiteral("anniversaries"), QStringLiteral("add"),
                                   QStringLiteral("外婆生日"), QStringLiteral("--lunar"),
                                   QStringLiteral("4-11")});
        QCOMPARE(added.status, 0);
        QCOMPARE(kqnotes({QStringLiteral("anniversaries"), QStringLiteral("2025")}).out,
                 QStringLiteral("2025-05-08\t外婆生日\t农历四月十一\t生日\n"));
    }

    // The name contains a comma, a semicolon, a backslash and enough text to force folding, so the
    // ics escaping and line folding are exercised. The lunar 30th of the twelfth month shows up in
    // the description below.
    void calendarFile()
    {
        const QString longName =
            QStringLiteral("外婆生日, 全家; 在老家\\聚会——一个足够长、必须折行的名称，好检查折行");
        const qint64 grandma = add(entry(longName, AnniversaryKind::Birthday, lunar(12, 30, 1946)));
        // remindDays 0, so its events must carry no alarm.
        add(entry(QStringLiteral("结婚纪念日"), AnniversaryKind::Anniversary,
                  civil(QDate(2013, 10, 1), 2013), 0));
        const Run first =
            kqnotes({QStringLiteral("ics"), QStringLiteral("--years"), QStringLiteral("3"),
                     QStringLiteral("--holidays"), QStringLiteral("2025")});
        QCOMPARE(first.status, 0);
        const QJsonArray events = readCalendar(first.out.toUtf8());
        QVERIFY(!events.isEmpty());
        QStringList uids;
        QStringList holidays;
        bool birthdays = false;
        for (const QJsonValue &value : events) {
            const QJsonObject e = value.toObject();
            const QDate start = QDate::fromString(e["start"].toString(), Qt::ISODate);
            QVERIFY(e["allDay"].toBool());
            // All-day events end on the following day.
            QCOMPARE(QDate::fromString(e["end"].toString(), Qt::ISODate), start.addDays(1));
            uids << e["uid"].toString();
            const QString summary = e["summary"].toString();
            // Holiday events are the only ones marked with X-APPLE-SPECIAL-DAY.
            if (!e["special"].toString().isEmpty()) {
                holidays << start.toString(Qt::ISODate) + u' ' + summary + u' ' +
                                e["special"].toString();
            } else if (summary.startsWith(longName)) {
                // Escaped and folded on the way out, read back whole.
                birthdays = true;
                // Depending on the year, a birthday summary takes one of two wordings.
                QVERIFY2(summary.contains(QStringLiteral("大寿")) ||
                             summary.contains(QStringLiteral("虚岁")),
                         qPrintable(summary));
                QCOMPARE(e["description"].toString(), QStringLiteral("农历腊月三十"));
                // With one day's notice the alarm is -PT15H, which for an all-day event is 09:00
                // on the day before.
                QCOMPARE(e["alarms"].toArray(), QJsonArray{QStringLiteral("-PT15H")});
            } else {
                QVERIFY2(summary.startsWith(QStringLiteral("结婚纪念日（第")), qPrintable(summary));
                QVERIFY(e["alarms"].toArray().isEmpty());
            }
        }
        QVERIFY(birthdays);
        // No UID repeats across all the exported years and holidays.
        QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), uids.size());
        // The first holiday event is New Year's Day.
        QCOMPARE(holidays.first(), QStringLiteral("2025-01-01 元旦（休） WORK-HOLIDAY"));
        // A make-up working day is marked ALTERNATE-WORKDAY, and a day off is marked WORK-HOLIDAY.
        QVERIFY(holidays.contains(QStringLiteral("2025-09-28 国庆节（班） ALTERNATE-WORKDAY")));
        QVERIFY(holidays.contains(QStringLiteral("2025-10-08 国庆节（休） WORK-HOLIDAY")));

        // Correcting the date keeps the events' UIDs: a new import replaces the old events.
        sqlite3 *db = open();
        QString error;
        auto entries = AnniversaryStore::list(db, &error);
        QVERIFY(entries);
        // The first entry listed is the one added first, which the id check confirms.
        AnniversaryEntry corrected = entries->first();
        QCOMPARE(corrected.id, grandma);
        // The day moves from 30 to 29. The UIDs compared below stay the same, in the same order,
        // so they do not depend on the day.
        corrected.date.day = 29;
        QVERIFY(AnniversaryStore::update(db, corrected, &error));
        close();
        const Run second =
            kqnotes({QStringLiteral("ics"), QStringLiteral("--years"), QStringLiteral("3"),
                     QStringLiteral("--holidays"), QStringLiteral("2025")});
        QStringList again;
        for (const QJsonValue &value : readCalendar(second.out.toUtf8()))
            again << value.toObject()["uid"].toString();
        QCOMPARE(again, uids);
    }

    // The find panel's hits: the next day of each entry whose name holds every word.
    void findByName_data()
    {
        // Hits are listed relative to 2026-12-13, the date given to FindAnniversaries below.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("hits"); // date|snippet|match start
        // 外婆Birthday does not contain 生日. The Other entry counts 第81 years (2027 − 1946), while
        // the birthday entry shows 虚岁82, one more.
        QTest::newRow("one word, soonest first")
            << QStringList{"生日"}
            << QStringList{"2026-12-14|小明生日|2", "2027-05-16|外婆生日（第81年）|2"};
        // The words must all match, and match start 0 is where 外婆 begins.
        QTest::newRow("every word, Latin case ignored")
            << QStringList{"外婆", "BIRTH"} << QStringList{"2027-05-16|外婆Birthday（虚岁82）|0"};
        QTest::newRow("no match") << QStringList{"外公"} << QStringList{};
        // No words gives no hits rather than every entry.
        QTest::newRow("no words") << QStringList{} << QStringList{};
    }
    void findByName()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, hits);
        const QList<AnniversaryEntry> entries{
            entry(QStringLiteral("外婆Birthday"), AnniversaryKind::Birthday, lunar(4, 11, 1946)),
            entry(QStringLiteral("小明生日"), AnniversaryKind::Birthday,
                  civil(QDate(2016, 12, 14))),
            entry(QStringLiteral("外婆生日"), AnniversaryKind::Other, lunar(4, 11, 1946))};
        QStringList found;
        for (const TNoteSearch::Hit &hit : FindAnniversaries(entries, words, QDate(2026, 12, 13)))
            found << QStringLiteral("%1|%2|%3")
                         .arg(hit.date.toString(Qt::ISODate), hit.snippet)
                         .arg(hit.matchStart);
        QCOMPARE(found, hits);
    }

    // The running notebook without a notification server: the notice line gets the reminders,
    // once, and they count as shown for kqnotes remind too.
    void notebookWithoutServer()
    {
        const QDate today = QDate::currentDate();
        add(entry(QStringLiteral("小明生日"), AnniversaryKind::Birthday, civil(today.addDays(1))));
        add(entry(QStringLiteral("今天的"), AnniversaryKind::Other, civil(today), 3));
        // Kept open while the clock runs, because its handle function returns this connection's
        // handle.
        QVERIFY(open());
        QVERIFY(!serverUp());
        AnniversaryReminderClock clock([] { return SqliteHandleOf(QStringLiteral("test")); });
        QSignalSpy notices(&clock, &AnniversaryReminderClock::notice);
        // The entry for today has three days' notice and the entry for tomorrow has one, so both
        // are due. Today's line comes first.
        clock.check();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toStringList(),
                 (QStringList{
                     QStringLiteral("今天是今天的（%1月%2日）").arg(today.month()).arg(today.day()),
                     QStringLiteral("明天是小明生日（%1月%2日）")
                         .arg(today.addDays(1).month())
                         .arg(today.addDays(1).day())}));
        // The second check on the same day still emits notice, but with an empty list.
        clock.check();
        QCOMPARE(notices.size(), 2);
        QVERIFY(notices[1][0].toStringList().isEmpty());
        close();
        // The day is already claimed, so kqnotes remind finds nothing and exits 1.
        QCOMPARE(kqnotes({QStringLiteral("remind")}).status, 1);
    }

    void remind()
    {
        const QDate today = QDate::currentDate();
        const QDate tomorrow = today.addDays(1);
        // Taking tomorrow's lunar date makes the lunar entry fall due tomorrow whatever day the
        // test runs.
        const auto lunarTomorrow = LunarDateOf(daycount::DayOfJulianDay(tomorrow.toJulianDay()));
        QVERIFY(lunarTomorrow);
        add(entry(QStringLiteral("外婆生日"), AnniversaryKind::Birthday,
                  lunar(lunarTomorrow->month, lunarTomorrow->day, 0, lunarTomorrow->leap)));
        // The first year is nine years back, so the notice gives the 虚岁 as ten, which is checked
        // below.
        add(entry(QStringLiteral("小明生日"), AnniversaryKind::Birthday,
                  civil(tomorrow, tomorrow.year() - 9)));
        // Not due: too far ahead, or no reminder wanted.
        add(entry(QStringLiteral("远的"), AnniversaryKind::Other, civil(today.addDays(3))));
        // remindDays 0 is never reminded, even on the day itself.
        add(entry(QStringLiteral("不提醒"), AnniversaryKind::Other, civil(today), 0));
        const QString lunarText = QString::fromStdString(AnniversaryDateText(
            lunar(lunarTomorrow->month, lunarTomorrow->day, 0, lunarTomorrow->leap)));
        const QString expected =
            QStringLiteral("明天是外婆生日（农历%1）\n明天是小明生日（%2月%3日）\n")
                .arg(lunarText)
                .arg(tomorrow.month())
                .arg(tomorrow.day());

        // No notification server on the bus: an error, and nothing is marked as sent.
        QVERIFY(!serverUp());
        Run run = kqnotes({QStringLiteral("remind")});
        // Status 2, and nothing is claimed: the run with a server below still sends both
        // reminders.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("kqnotes: 无法显示桌面通知（")),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        // No session bus at all.
        run = kqnotes({QStringLiteral("remind")},
                      QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("kqnotes: 无法显示桌面通知（")),
                 qPrintable(run.err));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KQ_LOG"), log());
        m_server.setProcessEnvironment(env);
        m_server.start(QStringLiteral(KQ_FAKE_NOTIFICATIONS), {});
        QVERIFY(m_server.waitForStarted());
        // The server registers after it starts, so the check is retried until it is up.
        QTRY_VERIFY(serverUp());

        run = kqnotes({QStringLiteral("remind")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected);
        const QString shown = logged();
        QVERIFY2(shown.startsWith(QStringLiteral("明天是外婆生日（农历%1）|").arg(lunarText)),
                 qPrintable(shown));
        // Each log line is "summary|body", and the body ends with the age.
        QVERIFY2(shown.contains(QStringLiteral("，十岁\n")), qPrintable(shown)); // 虚岁 ten

        // Twice on one day sends nothing.
        run = kqnotes({QStringLiteral("remind")});
        // Status 1 with nothing sent, and the log is unchanged.
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(logged(), shown);
    }

    // In a sandbox the reminders go through the desktop portal.
    void remindInSandbox()
    {
        const QDate tomorrow = QDate::currentDate().addDays(1);
        add(entry(QStringLiteral("小明生日"), AnniversaryKind::Birthday, civil(tomorrow)));
        const QString text =
            QStringLiteral("明天是小明生日（%1月%2日）").arg(tomorrow.month()).arg(tomorrow.day());
        // No portal yet: nothing shown, nothing marked as shown.
        Run run = kqnotes({QStringLiteral("remind")}, QString(), true);
        // A sandboxed run does not use org.freedesktop.Notifications, which remind's server may
        // still provide, so it fails until the portal is registered.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("kqnotes: 无法显示桌面通知（")),
                 qPrintable(run.err));

        // Removing the log first means only the portal's lines are read.
        QFile::remove(log());
        QProcess portal;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KQ_LOG"), log());
        portal.setProcessEnvironment(env);
        portal.start(QStringLiteral(KQ_FAKE_NOTIFICATIONS), {QStringLiteral("portal")});
        QVERIFY(portal.waitForStarted());
        QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.portal.Desktop")));
        run = kqnotes({QStringLiteral("remind")}, QString(), true);
        portal.kill();
        portal.waitForFinished();
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, text + u'\n');
        QVERIFY2(logged().startsWith(QStringLiteral("portal:") + text + u'|'),
                 qPrintable(logged()));
    }
};

// A core application is enough, because no widget is created.
QTEST_GUILESS_MAIN(TstAnniversaries)
#include "tst_anniversaries.moc"
