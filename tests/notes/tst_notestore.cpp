#include "noteindex.h"
#include "notesearch.h"
#include "notesfixture.h"
#include "notestore.h"
#include "noteversions.h"

#include <QTest>

#include <sqlite3.h>

namespace
{

// The week of Wednesday 2026-12-09; slot 2 is the note the version tests edit.
const QStringList kWeek{QStringLiteral("20261207"), QStringLiteral("20261208"),
                        QStringLiteral("20261209"), QStringLiteral("20261210"),
                        QStringLiteral("20261211"), QStringLiteral("20261212")};
const QDateTime kStart(QDate(2026, 12, 9), QTime(9, 0));

std::array<TNoteStore::Slot, 6> week(const QStringList &texts)
{
    std::array<TNoteStore::Slot, 6> notes;
    for (int i = 0; i < 6; ++i) {
        const QString text = texts.value(i);
        // The RTF stands in as a marked copy of the text: only equality matters here.
        notes[i] = {kWeek[i], text.isEmpty() ? QByteArray() : "{\\rtf " + text.toUtf8() + '}',
                    text};
    }
    return notes;
}

void loadWeek(TNoteStore &store)
{
    for (const QString &key : kWeek)
        QVERIFY(store.readNote(key).ok);
}

QStringList tableOf(NotesFixture &f)
{
    QStringList rows;
    QSqlQuery q(f.db());
    q.exec(QStringLiteral("select YearMonthStr, hex(Content), ContentBak from tb_NewKQ "
                          "order by YearMonthStr, rowid"));
    while (q.next())
        rows.append(q.value(0).toString() + u'|' + q.value(1).toString() + u'|' +
                    q.value(2).toString());
    return rows;
}

bool noErrors(const std::array<NotesError, 6> &errors)
{
    return std::all_of(errors.begin(), errors.end(), [](const NotesError &e) { return !e; });
}

} // namespace

class TstNoteStore : public QObject
{
    Q_OBJECT

private slots:
    void keepRules_data();
    void keepRules();
    void thinning_data();
    void thinning();
    void thinningInTheDatabase();
    void onlyChangedSlotsAreWritten();
    void changedSlotsStoreWhatAFullSaveStores();
    void failedSaveKeepsIndexInStep_data();
    void failedSaveKeepsIndexInStep();
    void indexFollowsWrites_data();
    void indexFollowsWrites();
    void earlierWeekIndexedAfterChange();
    void errorReasons_data();
    void errorReasons();
    void nulInANoteIsKept();
};

void TstNoteStore::keepRules_data()
{
    QTest::addColumn<QString>("stored");       // the note in the database at the start
    QTest::addColumn<QStringList>("steps");    // "load", "restore", or "MINUTE TEXT" (a save)
    QTest::addColumn<QStringList>("versions"); // "MINUTE TEXT", newest first

    const QString orig = QStringLiteral("orig");
    QTest::newRow("first save keeps the note as loaded")
        << orig << QStringList{"load", "0 a"} << QStringList{"0 orig"};
    QTest::newRow("then at most one per ten minutes")
        << orig << QStringList{"load", "0 a", "5 b", "11 c"} << QStringList{"11 b", "0 orig"};
    QTest::newRow("gap counted from the last version")
        << orig << QStringList{"load", "0 a", "9 b", "10 c", "15 d", "20 e"}
        << QStringList{"20 d", "10 b", "0 orig"};
    QTest::newRow("a reload starts a new session")
        << orig << QStringList{"load", "0 a", "load", "2 b"} << QStringList{"2 a", "0 orig"};
    QTest::newRow("never equal to the previous version")
        << orig << QStringList{"load", "0 a", "1 orig", "load", "3 x"} << QStringList{"0 orig"};
    QTest::newRow("an unchanged note keeps nothing")
        << orig << QStringList{"load", "0 orig", "20 orig"} << QStringList{};
    QTest::newRow("an empty note has nothing to keep")
        << QString() << QStringList{"load", "0 a", "1 ab", "11 abc"} << QStringList{"11 ab"};
    // An emptied box still holds formatting; without text it is not a version.
    QTest::newRow("a note of blanks has nothing to keep")
        << QStringLiteral(" \r\n") << QStringList{"load", "0 a"} << QStringList{};
    QTest::newRow("putting a version back keeps the text it replaced")
        << orig << QStringList{"load", "0 a", "1 b", "restore", "2 orig"}
        << QStringList{"2 b", "0 orig"};
    QTest::newRow("a save without a load counts as the first")
        << orig << QStringList{"0 a"} << QStringList{"0 orig"};
}

void TstNoteStore::keepRules()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, versions);
    NotesFixture f;
    if (!stored.isEmpty()) f.addNote(kWeek[2], stored, "{\\rtf " + stored.toUtf8() + '}');
    TNoteStore store(f.notes());
    QDateTime now = kStart;
    store.setClock([&] { return now; });
    for (const QString &step : steps) {
        if (step == QLatin1String("load")) {
            loadWeek(store);
        } else if (step == QLatin1String("restore")) {
            store.startSession(kWeek[2]);
        } else {
            now = kStart.addSecs(step.section(u' ', 0, 0).toInt() * 60);
            QVERIFY(noErrors(store.saveWeek(week({{}, {}, step.section(u' ', 1)}))));
        }
    }
    const auto kept = TNoteVersions::list(f.notes(), kWeek[2]);
    QVERIFY(kept);
    QStringList actual;
    for (const TNoteVersions::Version &v : *kept) {
        actual.append(QString::number(kStart.secsTo(v.savedAt) / 60) + u' ' + v.plainText);
        QCOMPARE(v.content, "{\\rtf " + v.plainText.toUtf8() + '}');
    }
    QCOMPARE(actual, versions);
    // Only the edited day has versions.
    QCOMPARE(f.value(QStringLiteral("select count(*) from tb_NoteVersion where YearMonthStr <> ?"),
                     {kWeek[2]})
                 .toInt(),
             0);
}

void TstNoteStore::thinning_data()
{
    QTest::addColumn<QStringList>("times"); // newest first
    QTest::addColumn<QList<int>>("kept");
    // Now is 2026-12-13 12:00: seven days back is 12-06 12:00, three months 09-13 12:00.
    QTest::newRow("all of the last seven days")
        << QStringList{"2026-12-13 11:00", "2026-12-13 10:00", "2026-12-06 12:30",
                       "2026-12-06 12:10"}
        << QList<int>{0, 1, 2, 3};
    QTest::newRow("newest of each day for three months")
        << QStringList{"2026-12-06 11:00", "2026-12-06 09:00", "2026-12-01 10:00",
                       "2026-12-01 08:00", "2026-09-14 10:00"}
        << QList<int>{0, 2, 4};
    QTest::newRow("a day already held by a recent version")
        << QStringList{"2026-12-06 13:00", "2026-12-06 11:00"} << QList<int>{0};
    QTest::newRow("newest of each month before")
        << QStringList{"2026-09-12 10:00", "2026-09-01 10:00", "2026-08-31 10:00",
                       "2026-08-02 10:00", "2025-12-25 10:00", "2025-12-24 10:00"}
        << QList<int>{0, 2, 4};
    QTest::newRow("a month already held by a daily version")
        << QStringList{"2026-09-14 10:00", "2026-09-10 10:00", "2026-08-20 10:00"}
        << QList<int>{0, 2};
}

void TstNoteStore::thinning()
{
    QFETCH(QStringList, times);
    QFETCH(QList<int>, kept);
    QList<QDateTime> at;
    for (const QString &t : times)
        at.append(QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm")));
    QCOMPARE(TNoteVersions::keptByThinning(at, QDateTime(QDate(2026, 12, 13), QTime(12, 0))), kept);
}

// A note edited every day for 200 days: the table holds the thinned set, not 200 versions.
void TstNoteStore::thinningInTheDatabase()
{
    NotesFixture f;
    TNoteStore store(f.notes());
    QDateTime now;
    store.setClock([&] { return now; });
    QList<QDateTime> all;
    for (int day = 0; day < 200; ++day) {
        now = QDateTime(QDate(2026, 1, 1).addDays(day), QTime(9, 0));
        loadWeek(store);
        QVERIFY(noErrors(store.saveWeek(week({{}, {}, QStringLiteral("day %1").arg(day)}))));
        if (day > 0) all.prepend(now);
    }
    const auto kept = TNoteVersions::list(f.notes(), kWeek[2]);
    QVERIFY(kept);
    QList<QDateTime> expected;
    for (const int i : TNoteVersions::keptByThinning(all, now))
        expected.append(all[i]);
    QList<QDateTime> actual;
    for (const TNoteVersions::Version &v : *kept)
        actual.append(v.savedAt);
    QCOMPARE(actual, expected);
    QVERIFY(actual.size() < 110);
}

void TstNoteStore::onlyChangedSlotsAreWritten()
{
    NotesFixture f;
    QVERIFY(f.exec(QStringLiteral("create table probe (writes integer)")));
    QVERIFY(f.exec(QStringLiteral("insert into probe values (0)")));
    QVERIFY(f.exec(QStringLiteral("create trigger count_writes after update on tb_NewKQ begin "
                                  "update probe set writes = writes + 1; end")));
    const auto writes = [&] { return f.value(QStringLiteral("select writes from probe")).toInt(); };
    TNoteStore store(f.notes());
    loadWeek(store);
    const auto keys = [&] {
        QStringList stored;
        QSqlQuery q(f.db());
        q.exec(QStringLiteral("select YearMonthStr from tb_NewKQ order by YearMonthStr"));
        while (q.next())
            stored.append(q.value(0).toString());
        return stored;
    };
    // An empty week: the box typed in gets a row, the untouched ones none.
    QVERIFY(noErrors(store.saveWeek(week({QStringLiteral("一")}))));
    QCOMPARE(keys(), QStringList{kWeek[0]});
    QCOMPARE(writes(), 1);
    QVERIFY(noErrors(store.saveWeek(week({QStringLiteral("一"), {}, {}, QStringLiteral("四")}))));
    QCOMPARE(keys(), (QStringList{kWeek[0], kWeek[3]}));
    QCOMPARE(writes(), 2);
    // Nothing changed (a box losing the focus): nothing written.
    QVERIFY(noErrors(store.saveWeek(week({QStringLiteral("一"), {}, {}, QStringLiteral("四")}))));
    QCOMPARE(writes(), 2);
    // A box emptied again keeps its row, emptied: it was typed in.
    QVERIFY(noErrors(store.saveWeek(week({QStringLiteral("一")}))));
    QCOMPARE(keys(), (QStringList{kWeek[0], kWeek[3]}));
    QCOMPARE(f.value(QStringLiteral("select ContentBak from tb_NewKQ where YearMonthStr = ?"),
                     {kWeek[3]})
                 .toString(),
             QString());
    // A row deleted behind the store's back is made again once the week is reloaded.
    QVERIFY(f.exec(QStringLiteral("delete from tb_NewKQ where YearMonthStr = ?"), {kWeek[0]}));
    loadWeek(store);
    QVERIFY(noErrors(store.saveWeek(week({QStringLiteral("一!")}))));
    QCOMPARE(keys(), (QStringList{kWeek[0], kWeek[3]}));
}

// The same edits through a store that loads (and so skips unchanged notes) and one that never
// loads (and so writes all six each time) leave the same table.
void TstNoteStore::changedSlotsStoreWhatAFullSaveStores()
{
    NotesFixture skipping, full;
    for (NotesFixture *f : {&skipping, &full}) {
        f->addNote(kWeek[1], QStringLiteral("星期二"));
        f->addNote(kWeek[4], QStringLiteral("old"));
        f->addNote(kWeek[4], QStringLiteral("second row of a key"));
    }
    TNoteStore a(skipping.notes()), b(full.notes());
    const QList<QStringList> edits{
        {{}, QStringLiteral("星期二")},
        {QStringLiteral("x"), QStringLiteral("星期二")},
        {QStringLiteral("x"), QStringLiteral("星期二!"), {}, {}, QStringLiteral("new")},
        {QStringLiteral("x"), QStringLiteral("星期二"), {}, {}, QStringLiteral("new")},
        {{}, {}, {}, {}, {}, QStringLiteral("周末")},
    };
    loadWeek(a);
    for (const QStringList &texts : edits) {
        QVERIFY(noErrors(a.saveWeek(week(texts))));
        QVERIFY(noErrors(b.saveWeek(week(texts))));
        QCOMPARE(tableOf(skipping), tableOf(full));
    }
}

// A save that fails in one slot leaves that note and its index entry as they were, writes the
// others with theirs, and is tried again by the next save. Re-indexing a note written earlier
// rides on a save; when that part fails, the save still succeeds and the note stays stale.
void TstNoteStore::failedSaveKeepsIndexInStep_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("failingSlot");  // -1: none
    QTest::addColumn<bool>("versionLost"); // the note is saved, its earlier version is not
    QTest::newRow("update refused")
        << QStringLiteral("create trigger boom before update on tb_NewKQ when "
                          "new.YearMonthStr = '20261209' begin select raise(abort, 'boom'); end")
        << 2 << false;
    // As on a nearly full disk: the version does not fit, the note does.
    QTest::newRow("version refused")
        << QStringLiteral("create trigger boom before insert on tb_NoteVersion when "
                          "new.YearMonthStr = '20261209' begin select raise(abort, 'boom'); end")
        << -1 << true;
    QTest::newRow("stale mark refused")
        << QStringLiteral("create trigger boom before insert on tb_NoteStale when "
                          "new.NoteID = (select ID from tb_NewKQ where YearMonthStr = '20261209') "
                          "begin select raise(abort, 'boom'); end")
        << 2 << false;
    QTest::newRow("re-indexing an earlier note refused")
        << QStringLiteral("create trigger boom before delete on tb_NoteStale begin "
                          "select raise(abort, 'boom'); end")
        << -1 << false;
}

void TstNoteStore::failedSaveKeepsIndexInStep()
{
    QFETCH(QString, failure);
    QFETCH(int, failingSlot);
    QFETCH(bool, versionLost);
    NotesFixture f;
    for (int i = 0; i < 6; ++i)
        f.addNote(kWeek[i], QStringLiteral("旧笔记%1 oldtext").arg(i));
    // A day of another week, rewritten by another program since it was indexed.
    f.addNote(QStringLiteral("20261201"), QStringLiteral("上周的笔记 lastweek"));
    QVERIFY(f.exec(QStringLiteral("update tb_NewKQ set ContentBak = '外部改写 elsewhere' "
                                  "where YearMonthStr = '20261201'")));
    TNoteStore store(f.notes());
    loadWeek(store);
    QVERIFY(f.exec(failure));
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        texts.append(QStringLiteral("新笔记%1 newtext").arg(i));
    const std::array<NotesError, 6> errors = store.saveWeek(week(texts));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(errors[i].detail.contains(QLatin1String("boom")), i == failingSlot);
    QCOMPARE(store.versionError().detail.contains(QLatin1String("boom")), versionLost);

    const QStringList gone{QStringLiteral("旧笔记0 oldtext"),
                           QStringLiteral("上周的笔记 lastweek")};
    QCOMPARE(f.indexMismatch(gone), QString());
    const TNoteSearch search(f.notes());
    const auto datesFound = [&](const QString &query) {
        QStringList dates;
        const TNoteSearch::Result r = search.find(query);
        if (!r.usedIndex) return QStringList{QStringLiteral("no index")};
        for (const TNoteSearch::Hit &hit : r.hits)
            dates.append(hit.date.toString(QStringLiteral("yyyyMMdd")));
        return dates;
    };
    const QStringList old2 = failingSlot == 2 ? QStringList{kWeek[2]} : QStringList{};
    QCOMPARE(datesFound(QStringLiteral("旧笔记2")), old2);
    QCOMPARE(datesFound(QStringLiteral("新笔记2")),
             failingSlot == 2 ? QStringList{} : QStringList{kWeek[2]});
    QCOMPARE(datesFound(QStringLiteral("新笔记3")), QStringList{kWeek[3]});
    QCOMPARE(datesFound(QStringLiteral("oldtext")), old2);
    QCOMPARE(datesFound(QStringLiteral("newtext")).size(), failingSlot == 2 ? 5 : 6);
    QCOMPARE(datesFound(QStringLiteral("elsewhere")), QStringList{QStringLiteral("20261201")});
    QCOMPARE(datesFound(QStringLiteral("lastweek")), QStringList{});

    QVERIFY(f.exec(QStringLiteral("drop trigger boom")));
    QVERIFY(noErrors(store.saveWeek(week(texts))));
    QCOMPARE(datesFound(QStringLiteral("新笔记2")), QStringList{kWeek[2]});
    QCOMPARE(datesFound(QStringLiteral("oldtext")), QStringList{});
    QCOMPARE(datesFound(QStringLiteral("elsewhere")), QStringList{QStringLiteral("20261201")});
    QCOMPARE(f.indexMismatch(gone), QString());
    // Once nobody types into the week, all of it is indexed.
    QVERIFY(!TNoteIndex(f.notes().handle()).catchUp(-1));
    QCOMPARE(f.staleCount(), 0);
    QCOMPARE(f.indexMismatch(gone), QString());
}

// Whoever writes a note, the index and the stale list together say what it holds: search
// through the index finds what a scan finds at once, and catching up empties the list.
void TstNoteStore::indexFollowsWrites_data()
{
    QTest::addColumn<QStringList>("writes"); // SQL run by another program, or "save TEXT"
    QTest::addColumn<QStringList>("gone");   // texts no longer in any note
    QTest::addColumn<int>("stale");          // notes marked after the writes

    // A save also adds the rows of the three empty days of the week.
    QTest::newRow("the store saves one day")
        << QStringList{QStringLiteral("save 改过的文字 edited")}
        << QStringList{QStringLiteral("原来的文字 original")} << 1;
    QTest::newRow("saved twice, marked once with the indexed text")
        << QStringList{QStringLiteral("save 第一次 first"), QStringLiteral("save 第二次 second")}
        << QStringList{QStringLiteral("原来的文字 original"), QStringLiteral("第一次 first")} << 1;
    QTest::newRow("formatting only")
        << QStringList{QStringLiteral("update tb_NewKQ set Content = x'7b7d' where "
                                      "YearMonthStr = '20261209'")}
        << QStringList{} << 0;
    QTest::newRow("another program rewrites the text")
        << QStringList{QStringLiteral("update tb_NewKQ set ContentBak = '别人写的 foreign' "
                                      "where YearMonthStr = '20261209'")}
        << QStringList{QStringLiteral("原来的文字 original")} << 1;
    QTest::newRow("another program adds a day")
        << QStringList{QStringLiteral("insert into tb_NewKQ (YearMonthStr, ContentBak) "
                                      "values ('20261215', '新的一天 added')")}
        << QStringList{} << 1;
    QTest::newRow("another program deletes a day")
        << QStringList{QStringLiteral("delete from tb_NewKQ where YearMonthStr = '20261208'")}
        << QStringList{QStringLiteral("星期一的事 monday")} << 1;
    QTest::newRow("another program moves a row")
        << QStringList{QStringLiteral("update tb_NewKQ set ID = 1000 where YearMonthStr = "
                                      "'20261208'")}
        << QStringList{} << 2;
    QTest::newRow("deleted, then its ID given to a new row")
        << QStringList{QStringLiteral("delete from tb_NewKQ where YearMonthStr = '20261209'"),
                       QStringLiteral("insert into tb_NewKQ (ID, YearMonthStr, ContentBak) "
                                      "select 3, '20261216', '接手的行 reused'")}
        << QStringList{QStringLiteral("原来的文字 original")} << 1;
}

void TstNoteStore::indexFollowsWrites()
{
    QFETCH(QStringList, writes);
    QFETCH(QStringList, gone);
    QFETCH(int, stale);
    NotesFixture f;
    f.addNote(kWeek[0], QStringLiteral("不相干 unrelated"));
    f.addNote(kWeek[1], QStringLiteral("星期一的事 monday"));
    f.addNote(kWeek[2], QStringLiteral("原来的文字 original"));
    QCOMPARE(f.value(QStringLiteral("select ID from tb_NewKQ where YearMonthStr = ?"), {kWeek[2]})
                 .toInt(),
             3);
    TNoteStore store(f.notes());
    loadWeek(store);
    for (const QString &write : writes) {
        if (write.startsWith(QLatin1String("save "))) {
            QStringList texts{QStringLiteral("不相干 unrelated"),
                              QStringLiteral("星期一的事 monday"), write.mid(5)};
            QVERIFY(noErrors(store.saveWeek(week(texts))));
        } else {
            QVERIFY(f.exec(write));
        }
    }
    QCOMPARE(f.staleCount(), stale);

    NotesFixture scanned(0);
    {
        QSqlQuery q(f.db());
        q.exec(QStringLiteral("select YearMonthStr, ContentBak from tb_NewKQ order by ID"));
        while (q.next())
            scanned.addNote(q.value(0).toString(), q.value(1).toString());
    }
    const auto agree = [&] {
        QCOMPARE(f.indexMismatch(gone), QString());
        for (const QString &query :
             {QStringLiteral("original"), QStringLiteral("edited"), QStringLiteral("first"),
              QStringLiteral("second"), QStringLiteral("foreign"), QStringLiteral("added"),
              QStringLiteral("monday"), QStringLiteral("reused"), QStringLiteral("的文字")}) {
            const TNoteSearch::Result a = TNoteSearch(f.notes()).find(query);
            const TNoteSearch::Result b = TNoteSearch(scanned.notes()).find(query);
            QVERIFY(a.ok && b.ok && a.usedIndex);
            QCOMPARE(a.hits.size(), b.hits.size());
            for (int i = 0; i < a.hits.size(); ++i)
                QCOMPARE(a.hits[i].date, b.hits[i].date);
        }
    };
    agree();
    QVERIFY(!TNoteIndex(f.notes().handle()).catchUp(-1));
    QCOMPARE(f.staleCount(), 0);
    agree();
}

// Typing into a week leaves its notes stale (each keystroke costs no index work); once the
// window saves another week, the earlier notes are re-indexed, one per save.
void TstNoteStore::earlierWeekIndexedAfterChange()
{
    NotesFixture f;
    TNoteStore store(f.notes());
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        texts.append(QStringLiteral("本周%1 thisweek").arg(i));
    QVERIFY(noErrors(store.saveWeek(week(texts))));
    texts[2] += QStringLiteral(" more");
    QVERIFY(noErrors(store.saveWeek(week(texts))));
    QCOMPARE(f.staleCount(), 6);

    std::array<TNoteStore::Slot, 6> next;
    for (int i = 0; i < 6; ++i)
        next[i] = {QDate(2026, 12, 14).addDays(i).toString(QStringLiteral("yyyyMMdd")), {}, {}};
    for (int save = 1; save <= 7; ++save) {
        next[0].plainText = QStringLiteral("下周 nextweek %1").arg(save);
        next[0].content = next[0].plainText.toUtf8();
        QVERIFY(noErrors(store.saveWeek(next)));
        // The new week's one note is stale from the first save on; its empty boxes have no rows.
        QCOMPARE(f.staleCount(), 1 + std::max(0, 6 - save));
        QCOMPARE(f.indexMismatch(), QString());
    }
    const TNoteSearch::Result found = TNoteSearch(f.notes()).find(QStringLiteral("thisweek"));
    QVERIFY(found.usedIndex);
    QCOMPARE(found.hits.size(), 6);
}

// A NUL pasted into a note hides nothing after it: the RTF keeps the note, the searchable
// text a blank, and every word after it is found.
void TstNoteStore::nulInANoteIsKept()
{
    NotesFixture f;
    TNoteStore store(f.notes());
    const QString text = QStringLiteral("前面") + QChar(0) + QStringLiteral("后面 after the nul");
    std::array<TNoteStore::Slot, 6> notes = week({});
    notes[2] = {kWeek[2], "{\\rtf x}", text};
    QVERIFY(noErrors(store.saveWeek(notes)));
    QCOMPARE(f.value(QStringLiteral("select ContentBak from tb_NewKQ")).toString(),
             QStringLiteral("前面 后面 after the nul"));
    for (const QString &query : {QStringLiteral("后面"), QStringLiteral("nul")}) {
        const TNoteSearch::Result found = TNoteSearch(f.notes()).find(query);
        QVERIFY(found.ok);
        QCOMPARE(found.hits.size(), 1);
        QVERIFY(found.hits[0].snippet.contains(QStringLiteral("after the nul")));
    }
}

// The user's words come from the result code, never from SQLite's English text.
void TstNoteStore::errorReasons_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    const auto row = [](const char *name, int code, const char16_t *reason) {
        QTest::newRow(name) << code << QString::fromUtf16(reason);
    };
    row("busy", SQLITE_BUSY, u"数据库正被另一个程序占用");
    row("busy, extended", SQLITE_BUSY_SNAPSHOT, u"数据库正被另一个程序占用");
    row("locked", SQLITE_LOCKED, u"数据库正被另一个程序占用");
    row("read-only file", SQLITE_READONLY, u"数据库文件是只读的");
    row("cannot open", SQLITE_CANTOPEN, u"无法打开数据库文件");
    row("full", SQLITE_FULL, u"磁盘空间已满");
    row("I/O, extended", SQLITE_IOERR_FSYNC, u"读写磁盘出错");
    row("corrupt", SQLITE_CORRUPT, u"数据库文件已损坏");
    row("not a database", SQLITE_NOTADB, u"数据库文件已损坏");
    row("no SQLite header", NotesError::NotSqlite, u"数据库文件已损坏");
    row("no notes table", NotesError::NotNotes, u"数据库缺少记事表");
    row("newer program", NotesError::NewerSchema, u"记事数据库来自较新版本的程序");
    row("no permission", NotesError::NoAccess, u"没有读取记事数据库的权限");
    row("missing", NotesError::Missing, u"找不到记事数据库");
    row("anything else", SQLITE_ERROR, u"数据库出错");
}

void TstNoteStore::errorReasons()
{
    QFETCH(int, code);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    // SQLite's words say otherwise: they are not read.
    const NotesError error{code, QStringLiteral("database disk image is malformed")};
    QCOMPARE(StoreErrorReason(error, folder.path()), reason);
}

QTEST_GUILESS_MAIN(TstNoteStore)
#include "tst_notestore.moc"
