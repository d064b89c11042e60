// The sync against real servers: Radicale (CalDAV with sync-collection) and rclone's WebDAV,
// with a phone's diary app played by python3-caldav.

#include "davaccount.h"
#include "davclient.h"
#include "davservers.h"
#include "journalcodec.h"
#include "notesfixture.h"
#include "syncengine.h"
#include "syncsettings.h"

#include <QLockFile>

#include <QDirIterator>
#include <QRegularExpression>

#include <memory>

namespace
{

// A notebook: its own database, synced with the shared collection.
struct Book {
    // The fixture holding this notebook's database.
    NotesFixture notes;
    // Every prompt the engine passed to confirm, in order.
    QStringList questions;
    // The reply confirm gives to every prompt.
    bool answer = false;
    // Keys reported to the engine through busyKeys as being edited right now.
    QSet<QString> busy;
    // How many times the engine invoked the backup callback.
    int backups = 0;

    // Builds SyncOptions from the fixture and the server and runs one sync. The callbacks capture
    // this, so they are valid only while the Book lives. The backup callback counts its calls and
    // returns nullopt.
    SyncReport sync(const DavServer &server, const QString &password = DavServer::kPassword)
    {
        SyncOptions o;
        o.databasePath = notes.path();
        o.collection = QUrl(server.collection());
        o.user = DavServer::kUser;
        o.password = password;
        o.busyKeys = [this] { return busy; };
        o.confirm = [this](const QString &q) {
            questions.append(q);
            return answer;
        };
        o.backup = [this](const QString &) -> std::optional<QString> {
            ++backups;
            return std::nullopt;
        };
        o.timeoutSeconds = 5;
        return SyncEngine::run(o);
    }
    // Stores a day as the notebook's table holds it. Content gets the rich text (rtfOfText builds
    // it from text when none is given) and ContentBak gets the plain text with CRLF line ends. The
    // row is inserted when the key has none, otherwise updated.
    void write(const QString &key, const QString &text, const QByteArray &rtf = {})
    {
        QString crlf = text;
        crlf.replace(u'\n', QStringLiteral("\r\n"));
        const QByteArray content = rtf.isEmpty() ? SyncEngine::rtfOfText(text) : rtf;
        if (notes
                .value(QStringLiteral("select count(*) from tb_NewKQ where YearMonthStr = ?"),
                       {key})
                .toInt() == 0)
            QVERIFY(notes.exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, Content, "
                                              "ContentBak) values (?, ?, ?)"),
                               {key, content, crlf}));
        else
            QVERIFY(notes.exec(QStringLiteral("update tb_NewKQ set Content = ?, ContentBak = ? "
                                              "where YearMonthStr = ?"),
                               {content, crlf, key}));
    }
    // Reads the plain text back and converts CRLF to LF, so it compares directly with the LF
    // strings the tests use.
    QString text(const QString &key)
    {
        return JournalCodec::toLf(
            notes
                .value(QStringLiteral("select ContentBak from tb_NewKQ where YearMonthStr = ?"),
                       {key})
                .toString());
    }
    QByteArray rtf(const QString &key)
    {
        return notes
            .value(QStringLiteral("select Content from tb_NewKQ where YearMonthStr = ?"), {key})
            .toByteArray();
    }
    // The earlier texts kept for a day, oldest first by ID, as LF text.
    QStringList versions(const QString &key)
    {
        QStringList out;
        QSqlQuery q(notes.db());
        q.prepare(QStringLiteral(
            "select ContentBak from tb_NoteVersion where YearMonthStr = ? order by ID"));
        q.addBindValue(key);
        q.exec();
        while (q.next())
            out.append(JournalCodec::toLf(q.value(0).toString()));
        return out;
    }
};

// True when a run succeeded and moved and changed nothing. The tests use it to show that a
// notebook and the server have settled.
bool quiet(const SyncReport &r)
{
    return r.ok() && r.uploaded == 0 && r.downloaded == 0 && r.merged == 0 &&
           r.changedKeys.isEmpty();
}

// One line with the summary, error, outcome number, conflicts and changed keys, for failure
// messages.
QString describe(const SyncReport &r)
{
    return QStringLiteral("%1 [%2] %3 conflicts=%4 changed=%5")
        .arg(r.summary(), r.error)
        .arg(int(r.outcome))
        .arg(r.conflicts.join(u','), r.changedKeys.join(u','));
}

} // namespace

class TestSync : public QObject
{
    Q_OBJECT

private:
    // Replaced for every test row in init and destroyed in cleanup.
    std::unique_ptr<DavServer> m_server;
    QTemporaryDir m_tmp;

    // The phone's app; fails the test when it does.
    void phone(const QStringList &args)
    {
        QFile secret(m_tmp.filePath(QStringLiteral("phone-password")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(DavServer::kPassword);
        secret.close();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral(KQ_PHONE), m_server->collection(),
                            QLatin1String(DavServer::kUser), secret.fileName()} +
                    args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        m_phoneOutput = QString::fromUtf8(p.readAllStandardOutput());
    }
    QString m_phoneOutput;

    // The resources of our kind in the collection, as the server lists them.
    QStringList listed()
    {
        DavClient client(DavServer::kUser, DavServer::kPassword);
        const QUrl url(m_server->collection());
        const DavClient::Reply r =
            client.send({"PROPFIND",
                         url,
                         "<propfind xmlns='DAV:'><prop><getetag/></prop></propfind>",
                         {{"Depth", "1"}}});
        QStringList names;
        for (const auto &res : DavClient::parseMultistatus(r.body, url).resources)
            if (!res.url.path().endsWith(u'/')) names.append(res.url.path().section(u'/', -1));
        names.sort();
        return names;
    }

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void bothEdit_data();
    void bothEdit();
    void phoneEditsDescription();
    void foreignEntryOnSunday();
    void rewrittenBodyIsNoChange();
    void staleSyncToken();
    void serverStopsMidRun();
    void wrongPassword();
    void massDeletionAsks_data();
    void massDeletionAsks();
    void deletionKeepsVersion();
    void busyBoxLeftAlone();
    void dateInAnyZone_data();
    void dateInAnyZone();
    void twoNotebooksConverge();
    void discoverAndCreate();
    void kqnotesSync_data();
    void kqnotesSync();
    void oneRunAtATime();
};

// Global data: every test runs once against Radicale and once against the rclone WebDAV server.
void TestSync::initTestCase_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("radicale") << int(DavServer::Radicale);
    QTest::newRow("webdav") << int(DavServer::Rclone);
}

// A fresh server and an empty collection for every test row, so no state carries from one test to
// the next.
void TestSync::init()
{
    QFETCH_GLOBAL(int, kind);
    m_server = std::make_unique<DavServer>(DavServer::Kind(kind));
    QVERIFY(m_server->start());
    const DavClient::Reply made = m_server->makeCollection();
    QVERIFY2(made.ok(), qPrintable(QString::number(made.status) + made.body));
}

void TestSync::cleanup()
{
    m_server.reset();
}

void TestSync::roundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "20261209"
                           << "买菜\n开会";
    QTest::newRow("weekend box") << "20261212"
                                 << "周末爬山";
    QTest::newRow("escapes") << "20261208"
                             << "a, b; c\\n d\\\\ e,,;;\n\\";
    QTest::newRow("cjk emoji") << "20261207"
                               << "今天🎉天气好😀\n𠀀𠀁 汉字";
    // 3001 characters on one line need many folded continuation lines.
    QTest::newRow("long line") << "20261210" << QString(3000, u'长') + QStringLiteral("x");
    QString big;
    // Appends numbered lines until the text passes 25000 characters, so it is just over that size.
    for (int i = 0; big.size() <= 25000; ++i)
        big += QStringLiteral("第%1行：a, b; c\\ 记事 🎈\n").arg(i);
    QTest::newRow("over 25000") << "20261211" << big;
    QTest::newRow("blank lines kept") << "20261201"
                                      << "\n\n上\n\n\n下\n";
}

void TestSync::roundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    Book a, b;
    // The rich text embeds the key, so each row sends different bytes.
    const QByteArray rtf = "{\\rtf1\\ansi{\\b bold} " + key.toUtf8() + "}";
    a.write(key, text, rtf);
    SyncReport r = a.sync(*m_server);
    QVERIFY2(r.ok() && r.uploaded == 1, qPrintable(describe(r)));
    // The run that uploaded called the backup callback exactly once.
    QCOMPARE(a.backups, 1);
    QCOMPARE(listed(), QStringList{JournalCodec::resourceNameOfKey(key)});

    r = b.sync(*m_server);
    QVERIFY2(r.ok() && r.downloaded == 1 && r.uploaded == 0, qPrintable(describe(r)));
    QCOMPARE(b.text(key), text);
    QCOMPARE(b.rtf(key), rtf);

    // Further runs from either notebook must find nothing to do and no pending days.
    for (Book *book : {&a, &b}) {
        r = book->sync(*m_server);
        QVERIFY2(quiet(r), qPrintable(describe(r)));
        QCOMPARE(r.pending, 0);
    }
}

void TestSync::bothEdit_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    // A conflict row cannot know the separator's timestamp, so its expected text is taken from a's
    // result further down.
    QTest::addColumn<QString>("expected"); // empty: a conflict, both texts kept
    QTest::newRow("different lines merge") << "一\n二\n三"
                                           << "一改\n二\n三"
                                           << "一\n二\n三改"
                                           << "一改\n二\n三改";
    QTest::newRow("same line conflicts") << "一\n二"
                                         << "一\n二甲"
                                         << "一\n二乙"
                                         << "";
    // With no shared history both notebooks hold a note for the day, and that is a conflict.
    QTest::newRow("first sync, both had notes") << ""
                                                << "本机"
                                                << "另一台"
                                                << "";
    QTest::newRow("same change") << "旧"
                                 << "新"
                                 << "新"
                                 << "新";
}

void TestSync::bothEdit()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, expected);
    const QString key = QStringLiteral("20261209");
    Book a, b;
    // A non-empty base is synced by a and pulled by b, so both start from it. Then b uploads its
    // edit first, and a meets it when it syncs its own edit.
    if (!base.isEmpty()) {
        a.write(key, base);
        QVERIFY(a.sync(*m_server).ok());
        QVERIFY(b.sync(*m_server).ok());
        QCOMPARE(b.text(key), base);
    }
    b.write(key, theirs);
    QVERIFY(b.sync(*m_server).ok());
    a.write(key, mine);
    SyncReport r = a.sync(*m_server);
    QVERIFY2(r.ok(), qPrintable(describe(r)));
    if (expected.isEmpty()) {
        QCOMPARE(r.conflicts, QStringList{key});
        const QString merged = a.text(key);
        QVERIFY2(merged.startsWith(mine + u'\n'), qPrintable(merged));
        // The separator line carries a month, day and HH:MM time.
        QVERIFY(merged.contains(QRegularExpression(
            QStringLiteral("\n——— 另一处的修改（\\d+月\\d+日 \\d\\d:\\d\\d） ———\n"))));
        // Each of theirs' lines appears after the last separator, unless mine already has it.
        for (const QString &line : theirs.split(u'\n'))
            QVERIFY2(merged.section(QStringLiteral(" ———\n"), -1).split(u'\n').contains(line) ||
                         mine.split(u'\n').contains(line),
                     qPrintable(merged));
        // Both originals are versions of the day, before the box changed.
        QVERIFY(a.versions(key).contains(mine));
        QVERIFY(a.versions(key).contains(theirs));
        // From here on b is checked against what a produced.
        expected = merged;
    } else {
        QVERIFY(r.conflicts.isEmpty());
    }
    QCOMPARE(a.text(key), expected);
    r = b.sync(*m_server);
    QVERIFY2(r.ok(), qPrintable(describe(r)));
    QCOMPARE(b.text(key), expected);
    for (Book *book : {&a, &b}) {
        r = book->sync(*m_server);
        QVERIFY2(quiet(r), qPrintable(describe(r)));
    }
}

void TestSync::phoneEditsDescription()
{
    const QString key = QStringLiteral("20261209");
    Book a;
    const QByteArray rtf = "{\\rtf1\\ansi{\\b 粗体} 原文}";
    a.write(key, QStringLiteral("原文"), rtf);
    QVERIFY(a.sync(*m_server).ok());
    // The phone's "describe" subcommand replaces the stored DESCRIPTION with the given text.
    phone({QStringLiteral("describe"), JournalCodec::resourceNameOfKey(key),
           QStringLiteral("手机上改的\n第二行")});
    const SyncReport r = a.sync(*m_server);
    QVERIFY2(r.ok() && r.downloaded == 1, qPrintable(describe(r)));
    QCOMPARE(a.text(key), QStringLiteral("手机上改的\n第二行"));
    // The rich text sent with the old text is not applied to the new one; the rich version
    // stays as a version of the day.
    QVERIFY(a.rtf(key) != rtf);
    // The old rich text is kept as the Content of the day's version row.
    QCOMPARE(a.notes
                 .value(QStringLiteral("select Content from tb_NoteVersion where YearMonthStr = ?"),
                        {key})
                 .toByteArray(),
             rtf);
    QVERIFY(quiet(a.sync(*m_server)));
}

void TestSync::foreignEntryOnSunday()
{
    Book a;
    a.write(QStringLiteral("20261212"), QStringLiteral("周六写的"));
    QVERIFY(a.sync(*m_server).ok());
    // Sunday 2026-12-13: the weekend box is Saturday's note.
    phone({QStringLiteral("add"), QStringLiteral("phone-entry.ics"), QStringLiteral("20261213"),
           QStringLiteral("手机周日写的")});
    SyncReport r = a.sync(*m_server);
    // The Sunday entry is merged into Saturday's note by appending its line after the existing
    // text.
    QVERIFY2(r.ok() && r.merged == 1, qPrintable(describe(r)));
    QCOMPARE(a.text(QStringLiteral("20261212")), QStringLiteral("周六写的\n手机周日写的"));
    // Merged, uploaded, then removed from the server.
    QCOMPARE(listed(), QStringList{JournalCodec::resourceNameOfKey(QStringLiteral("20261212"))});
    r = a.sync(*m_server);
    QVERIFY2(quiet(r), qPrintable(describe(r)));
    Book b;
    QVERIFY(b.sync(*m_server).ok());
    QCOMPARE(b.text(QStringLiteral("20261212")), QStringLiteral("周六写的\n手机周日写的"));
}

void TestSync::rewrittenBodyIsNoChange()
{
    const QString key = QStringLiteral("20261209");
    Book a;
    a.write(key, QStringLiteral("内容, 逗号; 分号"));
    QVERIFY(a.sync(*m_server).ok());
    // "rewrite" stores the resource again with the same content. The sync must see no change and
    // keep no version.
    phone({QStringLiteral("rewrite"), JournalCodec::resourceNameOfKey(key)});
    const SyncReport r = a.sync(*m_server);
    QVERIFY2(quiet(r), qPrintable(describe(r)));
    QVERIFY(a.versions(key).isEmpty());
}

void TestSync::staleSyncToken()
{
    Book a;
    for (const char *key : {"20261207", "20261208", "20261209"})
        a.write(QLatin1String(key), QStringLiteral("记事") + QLatin1String(key));
    QVERIFY(a.sync(*m_server).ok());
    // Replaces the stored sync token with one the server never issued. The run must still upload
    // just the one changed day, without downloading or merging, and leave three resources.
    QVERIFY(a.notes.exec(QStringLiteral("insert or replace into tb_SyncMeta values "
                                        "('SyncToken', 'http://radicale.org/ns/sync/bogus')")));
    a.write(QStringLiteral("20261208"), QStringLiteral("改过"));
    const SyncReport r = a.sync(*m_server);
    QVERIFY2(r.ok() && r.uploaded == 1 && r.downloaded == 0 && r.merged == 0,
             qPrintable(describe(r)));
    QCOMPARE(listed().size(), 3);
    QVERIFY(quiet(a.sync(*m_server)));
}

void TestSync::serverStopsMidRun()
{
    Book a;
    // d runs 1–9, so the keys are 20261201 to 20261209.
    for (int d = 1; d <= 9; ++d)
        a.write(QStringLiteral("2026120%1").arg(d), QStringLiteral("第%1天").arg(d));
    QVERIFY(a.sync(*m_server).ok());
    for (int d = 1; d <= 9; ++d)
        a.write(QStringLiteral("2026120%1").arg(d), QStringLiteral("改了第%1天").arg(d));
    // The nine edits are made before the server stops, so the run below cannot send any of them.
    m_server->stop();
    SyncReport r = a.sync(*m_server);
    QCOMPARE(int(r.outcome), int(SyncReport::Outcome::Offline));
    QVERIFY(r.error.startsWith(QStringLiteral("离线")));
    // pending counts the days that are still unsent.
    QCOMPARE(r.pending, 9);
    QVERIFY(m_server->start());
    r = a.sync(*m_server);
    QVERIFY2(r.ok() && r.uploaded == 9 && r.pending == 0, qPrintable(describe(r)));
    Book b;
    QVERIFY(b.sync(*m_server).ok());
    QCOMPARE(b.text(QStringLiteral("20261205")), QStringLiteral("改了第5天"));
}

void TestSync::wrongPassword()
{
    Book a;
    a.write(QStringLiteral("20261209"), QStringLiteral("x"));
    const SyncReport r = a.sync(*m_server, QStringLiteral("wrong"));
    // The wrong password gives AuthRefused and a fixed message, and nothing is uploaded.
    QCOMPARE(int(r.outcome), int(SyncReport::Outcome::AuthRefused));
    QCOMPARE(r.error, QStringLiteral("服务器拒绝了用户名或密码"));
    QCOMPARE(r.uploaded, 0);
}

// Rows: how many of the 14 days the phone deletes, the reply to the question, and whether a
// question is expected. 12 or 14 deletions ask once; 3 do not.
void TestSync::massDeletionAsks_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::newRow("12 of 14 gone, keep") << 12 << false << true;
    QTest::newRow("12 of 14 gone, clear") << 12 << true << true;
    QTest::newRow("all gone, keep") << 14 << false << true;
    QTest::newRow("3 gone: no question") << 3 << false << false;
}

void TestSync::massDeletionAsks()
{
    QFETCH(int, days);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    Book a;
    QStringList keys;
    for (int d = 1; d <= 14; ++d) {
        keys.append(QDate(2026, 11, d).toString(QStringLiteral("yyyyMMdd")));
        a.write(keys.last(), QStringLiteral("记事%1").arg(d));
    }
    QVERIFY(a.sync(*m_server).ok());
    for (int d = 0; d < days; ++d)
        phone({QStringLiteral("delete"), JournalCodec::resourceNameOfKey(keys[d])});
    a.answer = answer;
    const SyncReport r = a.sync(*m_server);
    QVERIFY2(r.ok(), qPrintable(describe(r)));
    QCOMPARE(a.questions.size(), asked ? 1 : 0);
    // With no question, or a yes, the days are cleared. Example: 12 deleted and the answer is no,
    // so cleared is false, the texts stay, and all 14 resources are back on the server after the
    // run.
    const bool cleared = !asked || answer;
    for (int d = 0; d < days; ++d) {
        QCOMPARE(a.text(keys[d]), cleared ? QString() : QStringLiteral("记事%1").arg(d + 1));
        // A cleared day keeps its old text as its only version.
        if (cleared)
            QCOMPARE(a.versions(keys[d]), QStringList{QStringLiteral("记事%1").arg(d + 1)});
    }
    QCOMPARE(listed().size(), cleared ? 14 - days : 14);
    QVERIFY(quiet(a.sync(*m_server)));
}

void TestSync::deletionKeepsVersion()
{
    // An emptied box goes up as an empty note, never as a delete.
    const QString key = QStringLiteral("20261209");
    Book a, b;
    a.write(key, QStringLiteral("要删掉"));
    QVERIFY(a.sync(*m_server).ok());
    QVERIFY(b.sync(*m_server).ok());
    a.write(key, QString());
    QVERIFY(a.sync(*m_server).ok());
    QCOMPARE(listed(), QStringList{JournalCodec::resourceNameOfKey(key)});
    const SyncReport r = b.sync(*m_server);
    QVERIFY2(r.ok() && r.downloaded == 1, qPrintable(describe(r)));
    QCOMPARE(b.text(key), QString());
    QCOMPARE(b.versions(key), QStringList{QStringLiteral("要删掉")});
}

void TestSync::busyBoxLeftAlone()
{
    const QString key = QStringLiteral("20261209");
    Book a, b;
    a.write(key, QStringLiteral("甲"));
    QVERIFY(a.sync(*m_server).ok());
    QVERIFY(b.sync(*m_server).ok());
    a.write(key, QStringLiteral("甲改"));
    QVERIFY(a.sync(*m_server).ok());
    // While b reports the key as busy, the run leaves that day unchanged in b. Once the key is
    // released, the next run downloads a's edit.
    b.busy = {key};
    SyncReport r = b.sync(*m_server);
    QVERIFY2(r.ok() && r.changedKeys.isEmpty(), qPrintable(describe(r)));
    QCOMPARE(b.text(key), QStringLiteral("甲"));
    b.busy.clear();
    r = b.sync(*m_server);
    QVERIFY2(r.ok() && r.downloaded == 1, qPrintable(describe(r)));
    QCOMPARE(b.text(key), QStringLiteral("甲改"));
}

void TestSync::dateInAnyZone_data()
{
    QTest::addColumn<QByteArray>("writerZone");
    QTest::addColumn<QByteArray>("readerZone");
    QTest::newRow("Auckland to Los Angeles")
        << QByteArray("Pacific/Auckland") << QByteArray("America/Los_Angeles");
    QTest::newRow("Los Angeles to Auckland")
        << QByteArray("America/Los_Angeles") << QByteArray("Pacific/Auckland");
}

// a writes in the writer's zone and b reads in the other. The phone prints the DTSTART it finds on
// the server, which must be an all-day DATE with the day unchanged. TZ is restored before the
// final checks.
void TestSync::dateInAnyZone()
{
    QFETCH(QByteArray, writerZone);
    QFETCH(QByteArray, readerZone);
    const QByteArray saved = qgetenv("TZ");
    const auto zone = [](const QByteArray &z) {
        qputenv("TZ", z);
        tzset();
    };
    const QString key = QStringLiteral("20261231");
    Book a, b;
    a.write(key, QStringLiteral("年末"));
    zone(writerZone);
    QVERIFY(a.sync(*m_server).ok());
    phone({QStringLiteral("dtstart"), JournalCodec::resourceNameOfKey(key)});
    QCOMPARE(m_phoneOutput.trimmed(), QStringLiteral("DTSTART;VALUE=DATE:20261231"));
    zone(readerZone);
    const SyncReport r = b.sync(*m_server);
    zone(saved);
    QVERIFY2(r.ok() && r.downloaded == 1, qPrintable(describe(r)));
    QCOMPARE(b.text(key), QStringLiteral("年末"));
}

void TestSync::twoNotebooksConverge()
{
    // The notebooks hold two separate days and one day both edited. Two rounds of a then b, plus
    // one more run of a, bring them to the same content.
    Book a, b;
    a.write(QStringLiteral("20261207"), QStringLiteral("甲的周一"));
    b.write(QStringLiteral("20261208"), QStringLiteral("乙的周二"));
    a.write(QStringLiteral("20261209"), QStringLiteral("同一天\n甲写"));
    b.write(QStringLiteral("20261209"), QStringLiteral("同一天\n乙写"));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(a.sync(*m_server).ok());
        QVERIFY(b.sync(*m_server).ok());
    }
    QVERIFY(a.sync(*m_server).ok());
    for (const char *key : {"20261207", "20261208", "20261209"})
        QCOMPARE(a.text(QLatin1String(key)), b.text(QLatin1String(key)));
    const QString both = a.text(QStringLiteral("20261209"));
    QVERIFY2(both.contains(QStringLiteral("甲写")) && both.contains(QStringLiteral("乙写")),
             qPrintable(both));
    // A second round of typing after the merge, on the same and on different days.
    a.write(QStringLiteral("20261209"), both + QStringLiteral("\n甲再写"));
    b.write(QStringLiteral("20261210"), QStringLiteral("乙的周四"));
    QVERIFY(b.sync(*m_server).ok());
    QVERIFY(a.sync(*m_server).ok());
    QVERIFY(b.sync(*m_server).ok());
    for (const char *key : {"20261207", "20261208", "20261209", "20261210"})
        QCOMPARE(a.text(QLatin1String(key)), b.text(QLatin1String(key)));
    QVERIFY(quiet(a.sync(*m_server)));
    QVERIFY(quiet(b.sync(*m_server)));
}

void TestSync::discoverAndCreate()
{
    // For Radicale, discovery starts from the server's base address. For WebDAV it starts at the
    // collection itself. Either way it must find exactly the one test collection.
    const bool caldav = m_server->kind() == DavServer::Radicale;
    const QUrl address(caldav ? m_server->base() : m_server->collection());
    DavAccount::Found found = DavAccount::discover(address, DavServer::kUser, DavServer::kPassword);
    QVERIFY2(found.ok, qPrintable(found.error));
    QCOMPARE(found.caldav, caldav);
    QCOMPARE(found.collections.size(), 1);
    QCOMPARE(found.collections.first().url, QUrl(m_server->collection()));

    QString error;
    // Creates a collection under the discovered home. On CalDAV a second discovery then lists it
    // next to the first, by name.
    const QUrl made = DavAccount::create(found.home, QStringLiteral("日记"), found.caldav,
                                         DavServer::kUser, DavServer::kPassword, &error);
    QVERIFY2(made.isValid(), qPrintable(error));
    if (caldav) {
        found = DavAccount::discover(address, DavServer::kUser, DavServer::kPassword);
        QCOMPARE(found.collections.size(), 2);
        QVERIFY(std::any_of(found.collections.cbegin(), found.collections.cend(),
                            [](const auto &c) { return c.name == QStringLiteral("日记"); }));
    }
    // The new collection takes notes.
    Book a;
    a.write(QStringLiteral("20261209"), QStringLiteral("新日历"));
    SyncOptions o;
    o.databasePath = a.notes.path();
    o.collection = made;
    o.user = DavServer::kUser;
    o.password = DavServer::kPassword;
    QVERIFY(SyncEngine::run(o).uploaded == 1);

    // Discovery with a bad password reports authRefused and the same message as a refused sync.
    found = DavAccount::discover(address, DavServer::kUser, QStringLiteral("wrong"));
    QVERIFY(!found.ok && found.authRefused);
    QCOMPARE(found.error, QStringLiteral("服务器拒绝了用户名或密码"));
}

void TestSync::kqnotesSync_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("withUrl");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Rows: the password written to the password file, whether --url and --user are passed, and
    // the expected exit code, stdout and stderr. Failures exit with 2 and a message prefixed
    // "kqnotes: ".
    QTest::newRow("ok") << QString(DavServer::kPassword) << true << 0
                        << "上传 2 天，下载 0 天，合并 0 天\n"
                        << "";
    QTest::newRow("wrong password") << "nope" << true << 2 << ""
                                    << "kqnotes: 服务器拒绝了用户名或密码\n";
    QTest::newRow("no server set") << QString(DavServer::kPassword) << false << 2 << ""
                                   << "kqnotes: 还没有设置同步服务器：请用 --url 和 --user 给出\n";
}

void TestSync::kqnotesSync()
{
    QFETCH(QString, password);
    QFETCH(bool, withUrl);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Book a;
    a.write(QStringLiteral("20261209"), QStringLiteral("命令行"));
    a.write(QStringLiteral("20261210"), QStringLiteral("第二天"));
    QFile secret(m_tmp.filePath(QStringLiteral("cli-password")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    // The password file ends with a newline.
    secret.write(password.toUtf8() + '\n');
    secret.close();
    QStringList args{QStringLiteral("--data"), a.notes.dir.path(), QStringLiteral("sync")};
    if (withUrl)
        args << QStringLiteral("--url") << m_server->collection() << QStringLiteral("--user")
             << QLatin1String(DavServer::kUser);
    args << QStringLiteral("--password-file") << secret.fileName();
    QProcess p;
    p.start(QStringLiteral(KQ_KQNOTES), args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    QCOMPARE(p.exitCode(), status);
    // The address and the user are kept for the next time; the password never is.
    QFile ini(SyncSettings::fileOf(a.notes.path()));
    if (withUrl) {
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray stored = ini.readAll();
        QVERIFY(stored.contains("127.0.0.1"));
        QVERIFY(!stored.contains(password.toUtf8()));
    }
    // The second run gives no --url or --user, so it depends on the stored settings. It must
    // report zero days moved.
    if (status == 0) {
        // Again with the stored settings: nothing to do.
        p.start(QStringLiteral(KQ_KQNOTES),
                {QStringLiteral("--data"), a.notes.dir.path(), QStringLiteral("sync"),
                 QStringLiteral("--password-file"), secret.fileName()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QStringLiteral("上传 0 天，下载 0 天，合并 0 天\n"));
        QCOMPARE(p.exitCode(), 0);
    }
}

void TestSync::oneRunAtATime()
{
    Book a;
    a.write(QStringLiteral("20261209"), QStringLiteral("x"));
    // Takes the lock file the engine uses for this database. While it is held the run returns
    // Locked without sending any request. After unlock the run uploads.
    QLockFile other(a.notes.path() + QStringLiteral(".sync.lock"));
    QVERIFY(other.tryLock(0));
    SyncReport r = a.sync(*m_server);
    QCOMPARE(int(r.outcome), int(SyncReport::Outcome::Locked));
    QCOMPARE(r.requests, 0);
    other.unlock();
    r = a.sync(*m_server);
    QVERIFY2(r.ok() && r.uploaded == 1, qPrintable(describe(r)));
}

// Creates a QCoreApplication and no GUI before running the tests.
QTEST_GUILESS_MAIN(TestSync)
#include "tst_sync.moc"
