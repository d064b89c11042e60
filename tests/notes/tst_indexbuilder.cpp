#include "indexbuilder.h"
#include "notesearch.h"
#include "notesfixture.h"
#include "notestore.h"

#include <QTest>
#include <QThread>

#include <thread>

// The search index built in the background after an upgrade: stopped and resumed at any point,
// alongside saves, and exact for search at every moment.
class TstIndexBuilder : public QObject
{
    Q_OBJECT

private slots:
    void resumesWhereStopped_data();
    void resumesWhereStopped();
    void savesDuringBuild();
    void killedBuildRestoresMerging_data();
    void killedBuildRestoresMerging();
    void restoreDuringBuildKeepsCopysSettings();
    void progressAndNothingToDo();
    void waitsForSteppedCopy();
    void startsAgainAfterFinishing();
};

namespace
{

const QStringList kLines{QStringLiteral("上午开会 weekly report"), QStringLiteral("买牛奶和面包"),
                         QStringLiteral("给客户打电话"), QStringLiteral("Deploy v2.3 服务器")};

QString keyOf(int day)
{
    return QDate(2020, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd"));
}

// A notebook of `days` notes as the previous program left it, brought up to date as the
// notebook's start does: nothing indexed yet.
void makeUpgraded(NotesFixture &f, int days)
{
    QVERIFY(f.exec(QStringLiteral("begin")));
    for (int d = 0; d < days; ++d)
        f.addNote(keyOf(d), kLines[d % kLines.size()] + QStringLiteral(" 第%1天").arg(d));
    QVERIFY(f.exec(QStringLiteral("commit")));
    f.notes().close();
    NotesDatabase db;
    QVERIFY(!db.open(f.path(), NotesDatabase::Mode::ReadWrite));
    QCOMPARE(db.schemaVersion(), TNotesSchema::currentVersion());
}

// The days found, newest first, and whether the index served.
QPair<QStringList, bool> search(NotesDatabase &db, const QString &query)
{
    const TNoteSearch::Result found = TNoteSearch(db).find(query);
    QStringList days;
    for (const TNoteSearch::Hit &hit : found.hits)
        days.append(hit.date.toString(QStringLiteral("yyyyMMdd")));
    return {days, found.usedIndex};
}

// The days whose note holds `word`, newest first, read without the index.
QStringList expectedDays(NotesFixture &f, const QString &word)
{
    QStringList days;
    QSqlQuery q(f.db());
    q.prepare(QStringLiteral("select YearMonthStr from tb_NewKQ where instr(lower(ContentBak), "
                             "lower(?)) > 0 order by YearMonthStr desc"));
    q.addBindValue(word);
    q.exec();
    while (q.next())
        days.append(q.value(0).toString());
    return days;
}

// The full-text index's settings as its config table holds them (fts5's defaults are absent).
QStringList indexSettings(NotesFixture &f)
{
    QStringList settings;
    QSqlQuery q(f.db());
    q.exec(QStringLiteral("select k, v from tb_NewKQ_fts_config where k <> 'version' order by k"));
    while (q.next())
        settings.append(q.value(0).toString() + u'=' + q.value(1).toString());
    return settings;
}

// One chunk of notes per transaction and no rest between them: a build as fast as it goes.
constexpr TIndexBuilder::Pace kUnpaced{0, 0};

int indexSegments(NotesFixture &f)
{
    return f.value(QStringLiteral("select count(distinct segid) from tb_NewKQ_fts_idx")).toInt();
}

} // namespace

// Stopped after some transactions, or killed inside one (its connection closed without a
// commit): the next builder goes on from what was committed, and search is exact in between.
void TstIndexBuilder::resumesWhereStopped_data()
{
    QTest::addColumn<int>("transactions");  // committed before the stop
    QTest::addColumn<bool>("killedInside"); // then one more left uncommitted
    QTest::newRow("stopped after the first") << 1 << false;
    QTest::newRow("stopped after three") << 3 << false;
    QTest::newRow("killed inside the first") << 0 << true;
    QTest::newRow("killed inside the third") << 2 << true;
}

void TstIndexBuilder::resumesWhereStopped()
{
    QFETCH(int, transactions);
    QFETCH(bool, killedInside);
    NotesFixture f(0);
    makeUpgraded(f, 300);
    QCOMPARE(f.staleCount(), 300);
    qint64 staleAtStop = 300;
    if (transactions > 0) {
        TIndexBuilder first;
        first.setPace(kUnpaced);
        int seen = 0;
        QVERIFY(!first.build(f.notes(), [&](const TIndexBuilder::Progress &p) {
            staleAtStop = p.stale;
            if (++seen == transactions) first.cancel();
        }));
        QCOMPARE(seen, transactions);
        QVERIFY(staleAtStop < 300);
        QCOMPARE(qint64(f.staleCount()), staleAtStop);
    }
    if (killedInside) {
        NotesDatabase killed;
        QVERIFY(!killed.open(f.path(), NotesDatabase::Mode::ReadWrite, NotesDatabase::KeepSchema));
        QVERIFY(!execSql(killed.handle(), "begin immediate"));
        int done = 0;
        QVERIFY(!TNoteIndex(killed.handle()).catchUp(50, {}, &done));
        QCOMPARE(done, 50);
        killed.close(); // the open transaction goes with the connection
        QCOMPARE(qint64(f.staleCount()), staleAtStop);
    }
    QCOMPARE(f.indexMismatch(), QString());
    for (const QString &word :
         {QStringLiteral("weekly"), QStringLiteral("第12"), QStringLiteral("牛奶和")}) {
        const auto [days, usedIndex] = search(f.notes(), word);
        QVERIFY(usedIndex);
        QCOMPARE(days, expectedDays(f, word));
    }

    TIndexBuilder rest;
    QVERIFY(!rest.build(f.notes()));
    QCOMPARE(f.staleCount(), 0);
    QCOMPARE(f.indexMismatch(), QString());
    QVERIFY(f.exec(
        QStringLiteral("insert into tb_NewKQ_fts (tb_NewKQ_fts) values ('integrity-check')")));
    const auto [days, usedIndex] = search(f.notes(), QStringLiteral("第12"));
    QVERIFY(usedIndex);
    QCOMPARE(days, expectedDays(f, QStringLiteral("第12")));
}

// Saves on the notebook's connection while the builder works on its own: none is lost or
// waits past its busy timeout, the days being typed into are left to the saves, and the index
// holds for every note the text it was made from.
void TstIndexBuilder::savesDuringBuild()
{
    NotesFixture f(0);
    makeUpgraded(f, 600);
    NotesDatabase notebook;
    QVERIFY(!notebook.open(f.path(), NotesDatabase::Mode::ReadWrite));
    TNoteStore store(notebook);
    TIndexBuilder builder;
    TIndexBuilder::Pace pace;
    // Slow enough for a hundred keystrokes or more to fall in the build.
    pace.workMs = 0;
    pace.restMs = 4;
    builder.setPace(pace);
    store.setNewWeekListener([&](const QStringList &keys) { builder.setBusyKeys(keys); });
    // The week being typed into lies in the middle of the notes: the builder reaches it.
    std::array<TNoteStore::Slot, 6> week;
    for (int i = 0; i < 6; ++i) {
        week[i].key = keyOf(300 + i);
        week[i].keep = i >= 2;
    }
    for (const TNoteStore::Slot &slot : week)
        QVERIFY(store.readNote(slot.key).ok);
    week[0].plainText = QStringLiteral("开始");
    week[0].content = "{\\rtf1 开始}";
    for (const NotesError &e : store.saveWeek(week))
        QVERIFY2(!e, qPrintable(e.detail));

    std::atomic<bool> finished{false};
    builder.start(f.path(), [&](const TIndexBuilder::Progress &p) {
        if (p.done) finished = true;
    });
    QString typed;
    for (int keystroke = 0; !finished && keystroke < 5000; ++keystroke) {
        typed += QStringLiteral("字");
        week[keystroke % 2].plainText = QStringLiteral("打字 keystroke ") + typed;
        week[keystroke % 2].content = typed.toUtf8();
        for (const NotesError &e : store.saveWeek(week))
            QVERIFY2(!e, qPrintable(e.detail));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    builder.stop();
    QVERIFY(finished);
    QVERIFY(typed.size() > 50);
    // Only notes of the shown week stay stale, for the saves to index.
    QStringList weekKeys;
    for (const TNoteStore::Slot &slot : week)
        weekKeys.append(slot.key);
    QSqlQuery q(f.db());
    q.exec(QStringLiteral("select k.YearMonthStr from tb_NoteStale s left join tb_NewKQ k on "
                          "k.ID = s.NoteID"));
    while (q.next())
        QVERIFY2(weekKeys.contains(q.value(0).toString()), qPrintable(q.value(0).toString()));
    QCOMPARE(f.indexMismatch(), QString());
    for (int i : {0, 1})
        QCOMPARE(f.value(QStringLiteral("select ContentBak from tb_NewKQ where YearMonthStr = ?"),
                         {week[i].key})
                     .toString(),
                 week[i].plainText);
    for (const QString &word : {QStringLiteral("keystroke"), QStringLiteral("第31")}) {
        const auto [days, usedIndex] = search(notebook, word);
        QVERIFY(usedIndex);
        QCOMPARE(days, expectedDays(f, word));
    }
}

// A large build merges the index itself, fts5's own merging off: killed at any point, it leaves
// that in the database, and the next build finishes the index and gives the notebook its own
// settings back, exactly as they stood. Search is exact throughout.
void TstIndexBuilder::killedBuildRestoresMerging_data()
{
    QTest::addColumn<QStringList>("settings"); // the notebook's own, before the build
    QTest::addColumn<int>("transactions");     // committed by the killed build
    QTest::addColumn<bool>("indexedBySaves");  // the rest before the next build: only merging left
    const QStringList own{QStringLiteral("automerge=2"), QStringLiteral("crisismerge=8"),
                          QStringLiteral("usermerge=3")};
    QTest::newRow("defaults, killed after the first") << QStringList() << 1 << false;
    QTest::newRow("defaults, killed halfway") << QStringList() << 70 << false;
    QTest::newRow("own settings, killed halfway") << own << 70 << false;
    QTest::newRow("defaults, the rest indexed by saves") << QStringList() << 1 << true;
    QTest::newRow("own settings, the rest indexed by saves") << own << 30 << true;
}

void TstIndexBuilder::killedBuildRestoresMerging()
{
    QFETCH(QStringList, settings);
    QFETCH(int, transactions);
    QFETCH(bool, indexedBySaves);
    NotesFixture f(0);
    makeUpgraded(f, 300);
    for (const QString &setting : settings)
        QVERIFY(
            f.exec(QStringLiteral("insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) values (?, ?)"),
                   {setting.section(u'=', 0, 0), setting.section(u'=', 1).toInt()}));
    QCOMPARE(indexSettings(f), settings);
    {
        TIndexBuilder killed;
        killed.setPace(kUnpaced);
        int seen = 0;
        QVERIFY(!killed.build(f.notes(), [&](const TIndexBuilder::Progress &p) {
            QVERIFY(!p.done);
            if (++seen == transactions) killed.cancel();
        }));
        QCOMPARE(seen, transactions);
    }
    QCOMPARE(f.value(QStringLiteral("select v from tb_NewKQ_fts_config where k = 'automerge'")),
             QVariant(0));
    if (indexedBySaves) {
        int done = 0;
        QVERIFY(!TNoteIndex(f.notes().handle()).catchUp(-1, {}, &done));
        QVERIFY(done > 0);
    }
    QCOMPARE(f.indexMismatch(), QString());
    const QString word = QStringLiteral("第12");
    QCOMPARE(search(f.notes(), word).first, expectedDays(f, word));

    TIndexBuilder next;
    next.setPace(kUnpaced);
    bool finished = false;
    QVERIFY(!next.build(f.notes(), [&](const TIndexBuilder::Progress &p) { finished = p.done; }));
    QVERIFY(finished);
    QCOMPARE(indexSettings(f), settings);
    QCOMPARE(f.staleCount(), 0);
    QCOMPARE(f.indexMismatch(), QString());
    QVERIFY(f.exec(
        QStringLiteral("insert into tb_NewKQ_fts (tb_NewKQ_fts) values ('integrity-check')")));
    // Merged into one, as a single build makes it.
    QCOMPARE(indexSegments(f), 1);
    const auto [days, usedIndex] = search(f.notes(), word);
    QVERIFY(usedIndex);
    QCOMPARE(days, expectedDays(f, word));
}

// A backup restored in the running notebook replaces the file under the builder, the index's
// settings with it: the builder, which had taken the merging over, leaves the copy's alone.
void TstIndexBuilder::restoreDuringBuildKeepsCopysSettings()
{
    NotesFixture f(0);
    makeUpgraded(f, 300);
    TIndexBuilder builder;
    builder.setPace(kUnpaced);
    int seen = 0;
    QVERIFY(!builder.build(f.notes(), [&](const TIndexBuilder::Progress &) {
        if (++seen != 5) return;
        QVERIFY(f.exec(QStringLiteral("delete from tb_NewKQ_fts_config where k <> 'version'")));
        QVERIFY(f.exec(QStringLiteral(
            "insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) values ('automerge', 2)")));
    }));
    QVERIFY(seen > 5);
    QCOMPARE(indexSettings(f), QStringList{QStringLiteral("automerge=2")});
    QCOMPARE(f.staleCount(), 0);
    QCOMPARE(f.indexMismatch(), QString());
}

// The listener hears rising shares and one end; a notebook with nothing to index ends at once.
void TstIndexBuilder::progressAndNothingToDo()
{
    NotesFixture f(0);
    makeUpgraded(f, 100);
    QList<int> shares;
    int ends = 0;
    TIndexBuilder builder;
    builder.setPace(kUnpaced);
    QVERIFY(!builder.build(f.notes(), [&](const TIndexBuilder::Progress &p) {
        QCOMPARE(p.notes, qint64(100));
        if (p.done)
            ++ends;
        else
            shares.append(p.percent());
    }));
    QCOMPARE(ends, 1);
    QVERIFY(shares.size() > 1);
    QVERIFY(std::is_sorted(shares.begin(), shares.end()));
    QVERIFY(shares.first() > 0 && shares.last() < 100);

    shares.clear();
    ends = 0;
    TIndexBuilder again;
    QVERIFY(!again.build(f.notes(), [&](const TIndexBuilder::Progress &p) {
        QVERIFY(p.done);
        QCOMPARE(p.percent(), 100);
        ++ends;
    }));
    QCOMPARE(ends, 1);
}

// A copy in steps of the notebook's connection (the daily backup) starts over at every commit of
// another connection: the builder waits until it is done, then builds.
void TstIndexBuilder::waitsForSteppedCopy()
{
    NotesFixture f(0);
    makeUpgraded(f, 300);
    NotesDatabase notebook;
    QVERIFY(!notebook.open(f.path(), NotesDatabase::Mode::ReadWrite));
    TIndexBuilder builder;
    TIndexBuilder::Pace pace;
    pace.workMs = 0;
    pace.restMs = 1;
    builder.setPace(pace);
    int steps = 0;
    QList<int> staleDuringCopy;
    const NotesError error = notebook.backupTo(f.dir.filePath(QStringLiteral("copy.db")), 2, [&] {
        if (steps++ == 0)
            builder.start(f.path());
        else
            staleDuringCopy.append(f.staleCount());
        QThread::msleep(2);
    });
    QVERIFY2(!error, qPrintable(error.detail));
    QVERIFY(steps > 3);
    QCOMPARE(staleDuringCopy, QList<int>(steps - 1, 300));
    QTRY_VERIFY_WITH_TIMEOUT(!builder.running(), 20000);
    QCOMPARE(f.staleCount(), 0);
}

// A builder that finished takes up the notes made stale since (the notebook restores a backup
// while running) when started again.
void TstIndexBuilder::startsAgainAfterFinishing()
{
    NotesFixture f(0);
    makeUpgraded(f, 50);
    TIndexBuilder builder;
    builder.start(f.path());
    QTRY_VERIFY_WITH_TIMEOUT(!builder.running(), 20000);
    QCOMPARE(f.staleCount(), 0);

    QVERIFY(f.exec(QStringLiteral("update tb_NewKQ set ContentBak = ContentBak || ' 恢复后'")));
    QCOMPARE(f.staleCount(), 50);
    builder.start(f.path());
    QTRY_VERIFY_WITH_TIMEOUT(!builder.running(), 20000);
    QCOMPARE(f.staleCount(), 0);
    QCOMPARE(f.indexMismatch(), QString());
    const auto [days, usedIndex] = search(f.notes(), QStringLiteral("恢复后"));
    QVERIFY(usedIndex);
    QCOMPARE(days.size(), 50);
}

QTEST_GUILESS_MAIN(TstIndexBuilder)
#include "tst_indexbuilder.moc"
