#include "indexbuilder.h"
#include "notesearch.h"
#include "notesfixture.h"
#include "notesschema.h"

#include <QFile>
#include <QTest>

namespace
{

// Every row with all columns, in rowid order: what a migration must never change.
QStringList rowsOf(NotesFixture &f)
{
    QStringList rows;
    QSqlQuery q(f.db());
    q.exec(QStringLiteral("select rowid, YearMonthStr, hex(Content), ContentBak from tb_NewKQ "
                          "order by rowid"));
    while (q.next())
        rows.append(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join(u'|'));
    return rows;
}

QStringList objectsOf(const QSqlDatabase &db)
{
    QStringList objects;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select type, name, sql from sqlite_master order by type, name"));
    while (q.next())
        objects.append(q.value(0).toString() + u' ' + q.value(1).toString() + u' ' +
                       q.value(2).toString());
    return objects;
}

void addSampleNotes(NotesFixture &f)
{
    f.addNote(QStringLiteral("20261209"), QStringLiteral("下午开会 Weekly report"));
    f.addNote(QStringLiteral("20261210"), QStringLiteral("买牛奶"));
    f.addNote(QStringLiteral("20261210"), QStringLiteral("a second row of one key"));
    QVERIFY(f.exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr) values ('20261211')")));
}

} // namespace

class TstNotesSchema : public QObject
{
    Q_OBJECT

private slots:
    void scriptSteps();
    void migrate_data();
    void migrate();
    void migratedEqualsFresh();
    void readOnlyDatabase();
    void failedStepLeavesDatabase_data();
    void failedStepLeavesDatabase();
    void startCatchesUp_data();
    void startCatchesUp();
    void upgradeStoppedAfterIndexStep();
};

void TstNotesSchema::scriptSteps()
{
    const QList<TNotesSchema::Step> steps = TNotesSchema::parse(TNotesSchema::builtInScript());
    QVERIFY(steps.size() >= 5);
    for (int i = 0; i < steps.size(); ++i) {
        QCOMPARE(steps[i].version, i);
        QVERIFY(steps[i].sql.contains(QLatin1String("create ")));
    }
    QCOMPARE(TNotesSchema::currentVersion(), steps.last().version);
    // A step ends at the next version line: step 1 holds its triggers, none of step 2.
    QVERIFY(steps[1].sql.contains(QLatin1String("create trigger tr_NewKQ_fts_update")));
    QVERIFY(!steps[1].sql.contains(QLatin1String("tb_NoteVersion")));
}

void TstNotesSchema::migrate_data()
{
    QTest::addColumn<int>("from");
    // Notes left for the index after the open: every row after an upgrade from the original
    // table; none where the index was made earlier (it is kept as it is); the row written
    // without the program since the stale list exists.
    QTest::addColumn<int>("staleAtOpen");
    for (int v = 0; v < TNotesSchema::currentVersion(); ++v)
        QTest::addRow("from version %d", v) << v << (v == 0 ? 4 : v < 3 ? 0 : 1);
}

void TstNotesSchema::migrate()
{
    QFETCH(int, from);
    QFETCH(int, staleAtOpen);
    NotesFixture f(from);
    addSampleNotes(f);
    const QStringList before = rowsOf(f);
    f.notes().close();
    // The notebook's open migrates; the index is built afterwards, search exact meanwhile.
    NotesDatabase notes;
    QVERIFY(!notes.open(f.path(), NotesDatabase::Mode::ReadWrite));
    sqlite3 *db = notes.handle();
    QVERIFY2(!notes.migrationError(), qPrintable(notes.migrationError().detail));
    QCOMPARE(notes.openedAtVersion(), from);
    QCOMPARE(TNotesSchema::version(db), TNotesSchema::currentVersion());
    QCOMPARE(rowsOf(f), before);
    QVERIFY(TNotesSchema::hasSearchIndex(db));
    QVERIFY(TNotesSchema::hasVersionTable(db));
    QVERIFY(TNotesSchema::hasIdentity(db));
    QCOMPARE(f.staleCount(), staleAtOpen);
    QCOMPARE(f.indexMismatch(), QString());
    const TNoteSearch::Result meanwhile = TNoteSearch(notes).find(QStringLiteral("weekly"));
    QVERIFY(meanwhile.usedIndex);
    QCOMPARE(meanwhile.hits.size(), 1);
    QVERIFY(!TIndexBuilder().build(notes));
    // The rows that were there before are in the index.
    QVERIFY(f.exec(
        QStringLiteral("insert into tb_NewKQ_fts (tb_NewKQ_fts) values ('integrity-check')")));
    QCOMPARE(f.indexMismatch(), QString());
    QCOMPARE(f.staleCount(), 0);
    const TNoteSearch::Result found = TNoteSearch(notes).find(QStringLiteral("weekly"));
    QVERIFY(found.usedIndex);
    QCOMPARE(found.hits.size(), 1);
    QVERIFY(!notes.identity().isEmpty());
    // Running it again changes nothing.
    const TNotesSchema::MigrationResult again = TNotesSchema::migrate(db);
    QCOMPARE(again.from, again.reached);
    QVERIFY(!again.error);
}

// A database brought up step by step has the same objects as one made by the current script.
void TstNotesSchema::migratedEqualsFresh()
{
    NotesFixture old(0);
    QVERIFY(!TNotesSchema::migrate(old.notes().handle()).error);

    QTemporaryDir dir;
    const QString freshPath = dir.filePath(QStringLiteral("fresh.db"));
    {
        sqlite3 *fresh = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(freshPath).constData(), &fresh), SQLITE_OK);
        const NotesError error = TNotesSchema::create(fresh, TNotesSchema::builtInScript());
        QVERIFY2(!error, qPrintable(error.detail));
        QCOMPARE(TNotesSchema::version(fresh), TNotesSchema::currentVersion());
        sqlite3_close(fresh);
    }
    {
        QSqlDatabase fresh = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fresh");
        fresh.setDatabaseName(freshPath);
        QVERIFY(fresh.open());
        QCOMPARE(objectsOf(old.db()), objectsOf(fresh));
        fresh.close();
    }
    QSqlDatabase::removeDatabase("fresh");
}

// A database that cannot be written keeps working: the migration fails as a whole and search
// reads the notes instead of the index.
void TstNotesSchema::readOnlyDatabase()
{
    NotesFixture f(0);
    addSampleNotes(f);
    f.db().close();
    const QByteArray bytes = [&] {
        QFile file(f.path());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    {
        NotesDatabase ro;
        QVERIFY(!ro.open(f.path(), NotesDatabase::Mode::ReadOnly));
        const TNotesSchema::MigrationResult result = TNotesSchema::migrate(ro.handle());
        QCOMPARE(result.reached, 0);
        QCOMPARE(result.error.primary(), SQLITE_READONLY);
        QVERIFY(!TNotesSchema::hasSearchIndex(ro.handle()));
        const TNoteSearch::Result found = TNoteSearch(ro).find(QStringLiteral("weekly 开会"));
        QVERIFY2(found.ok, qPrintable(found.error.detail));
        QVERIFY(!found.usedIndex);
        QCOMPARE(found.hits.size(), 1);
        QCOMPARE(found.hits.first().date, QDate(2026, 12, 9));
    }
    QFile file(f.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// A step that fails part-way (here: an object of the same name made by another tool) is rolled
// back whole; the notes and the version stay as they were.
void TstNotesSchema::failedStepLeavesDatabase_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("clash");
    QTest::addColumn<QString>("absent"); // an object the failed step made before the clash
    QTest::newRow("index step fails at its last trigger")
        << 0
        << QStringLiteral("create trigger tr_NewKQ_fts_update after update on tb_NewKQ begin "
                          "select 1; end")
        << QStringLiteral("tb_NewKQ_fts");
    QTest::newRow("version step fails at its index")
        << 1 << QStringLiteral("create index ix_NoteVersion_Key on tb_NewKQ (ContentBak)")
        << QStringLiteral("tb_NoteVersion");
    // The triggers of the index that the step drops first are back.
    QTest::newRow("stale list step fails at its last trigger")
        << 2
        << QStringLiteral("create trigger tr_NewKQ_stale_delete after delete on tb_NewKQ begin "
                          "select 1; end")
        << QStringLiteral("tb_NoteStale");
}

// The notes written since the last start (here by another program) stay listed at the open,
// and search finds them; the builder then indexes them where the file can be written.
void TstNotesSchema::startCatchesUp_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("writable") << false;
    QTest::newRow("read-only") << true;
}

void TstNotesSchema::startCatchesUp()
{
    QFETCH(bool, readOnly);
    NotesFixture f;
    addSampleNotes(f);
    QVERIFY(f.exec(QStringLiteral("update tb_NewKQ set ContentBak = '改写过 rewritten' where "
                                  "YearMonthStr = '20261209'")));
    // With the row that addSampleNotes() adds without a note.
    QCOMPARE(f.staleCount(), 2);
    f.notes().close();
    {
        // The notebook's start, or a reader.
        NotesDatabase db;
        const NotesError e = db.open(f.path(), readOnly ? NotesDatabase::Mode::ReadOnly
                                                        : NotesDatabase::Mode::ReadWrite);
        QVERIFY2(!e, qPrintable(e.detail));
        for (const bool built : {false, true}) {
            if (built && !readOnly) QVERIFY(!TIndexBuilder().build(db));
            QCOMPARE(queryInteger(db.handle(), "select count(*) from tb_NoteStale"),
                     built && !readOnly ? 0 : 2);
            for (const QString &query : {QStringLiteral("rewritten"), QStringLiteral("weekly")}) {
                const TNoteSearch::Result found = TNoteSearch(db).find(query);
                QVERIFY(found.usedIndex);
                QCOMPARE(found.hits.size(), query == QLatin1String("rewritten") ? 1 : 0);
            }
        }
    }
    if (!readOnly) QCOMPARE(f.indexMismatch({QStringLiteral("下午开会 Weekly report")}), QString());
}

void TstNotesSchema::failedStepLeavesDatabase()
{
    QFETCH(int, from);
    QFETCH(QString, clash);
    QFETCH(QString, absent);
    NotesFixture f(from);
    addSampleNotes(f);
    QVERIFY(f.exec(clash));
    const QStringList rows = rowsOf(f);
    const QStringList objects = objectsOf(f.db());
    sqlite3 *db = f.notes().handle();
    const TNotesSchema::MigrationResult result = TNotesSchema::migrate(db);
    QCOMPARE(result.reached, from);
    QCOMPARE(result.error.primary(), SQLITE_ERROR);
    QCOMPARE(TNotesSchema::version(db), from);
    QCOMPARE(objectsOf(f.db()), objects);
    QVERIFY(!objects.join(u'\n').contains(u' ' + absent + u' '));
    QCOMPARE(rowsOf(f), rows);
    QVERIFY(TNoteSearch(f.notes()).find(QStringLiteral("牛奶")).ok);
}

// An upgrade that stopped after the index step (here at a clash in the next one) leaves an index
// that lacks the notes and nothing that lists them: search reads the notes instead, writes keep
// the index sound, and the next upgrade lists what it lacks.
void TstNotesSchema::upgradeStoppedAfterIndexStep()
{
    NotesFixture f(0);
    addSampleNotes(f);
    QVERIFY(f.exec(QStringLiteral("create index ix_NoteVersion_Key on tb_NewKQ (ContentBak)")));
    sqlite3 *db = f.notes().handle();
    QCOMPARE(TNotesSchema::migrate(db).reached, 1);
    QVERIFY(!TNotesSchema::hasSearchIndex(db));
    for (const QString &sql :
         {QStringLiteral("update tb_NewKQ set ContentBak = '改写 weekly' where YearMonthStr = "
                         "'20261210'"),
          QStringLiteral("delete from tb_NewKQ where YearMonthStr = '20261211'"),
          QStringLiteral("insert into tb_NewKQ (YearMonthStr, ContentBak) values ('20261212', "
                         "'new weekly')"),
          QStringLiteral("update tb_NewKQ set ContentBak = 'newer' where YearMonthStr = "
                         "'20261212'")})
        QVERIFY(f.exec(sql));
    QVERIFY(f.exec(
        QStringLiteral("insert into tb_NewKQ_fts (tb_NewKQ_fts) values ('integrity-check')")));
    TNoteSearch::Result found = TNoteSearch(f.notes()).find(QStringLiteral("weekly"));
    QVERIFY(!found.usedIndex);
    QCOMPARE(found.hits.size(), 2);

    QVERIFY(f.exec(QStringLiteral("drop index ix_NoteVersion_Key")));
    QVERIFY(!TNotesSchema::migrate(db).error);
    QCOMPARE(f.staleCount(), 1); // 20261209, not written since the index step
    QVERIFY(!TIndexBuilder().build(f.notes()));
    QCOMPARE(f.staleCount(), 0);
    QCOMPARE(f.indexMismatch(), QString());
    found = TNoteSearch(f.notes()).find(QStringLiteral("weekly"));
    QVERIFY(found.usedIndex);
    QCOMPARE(found.hits.size(), 2);
}

QTEST_GUILESS_MAIN(TstNotesSchema)
#include "tst_notesschema.moc"
