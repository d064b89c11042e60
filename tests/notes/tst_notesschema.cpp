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
};

void TstNotesSchema::scriptSteps()
{
    const QList<TNotesSchema::Step> steps = TNotesSchema::parse(TNotesSchema::builtInScript());
    QVERIFY(steps.size() >= 3);
    for (int i = 0; i < steps.size(); ++i) {
        QCOMPARE(steps[i].version, i);
        QVERIFY(!steps[i].statements.isEmpty());
    }
    QCOMPARE(TNotesSchema::currentVersion(), steps.last().version);
    // A trigger body holds ';' of its own and stays one statement.
    const QStringList step1 = steps[1].statements;
    const auto trigger = std::find_if(step1.cbegin(), step1.cend(), [](const QString &s) {
        return s.startsWith(QLatin1String("create trigger tr_NewKQ_fts_update"));
    });
    QVERIFY(trigger != step1.cend());
    QVERIFY(trigger->endsWith(QLatin1String("end;")));
    QCOMPARE(trigger->count(u';'), 3);
}

void TstNotesSchema::migrate_data()
{
    QTest::addColumn<int>("from");
    for (int v = 0; v < TNotesSchema::currentVersion(); ++v)
        QTest::addRow("from version %d", v) << v;
}

void TstNotesSchema::migrate()
{
    QFETCH(int, from);
    NotesFixture f(from);
    addSampleNotes(f);
    const QStringList before = rowsOf(f);
    QSqlDatabase db = f.db();
    const TNotesSchema::MigrationResult result = TNotesSchema::migrate(db);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.from, from);
    QCOMPARE(result.reached, TNotesSchema::currentVersion());
    QCOMPARE(TNotesSchema::version(db), TNotesSchema::currentVersion());
    QCOMPARE(rowsOf(f), before);
    QVERIFY(TNotesSchema::hasSearchIndex(db));
    QVERIFY(TNotesSchema::hasVersionTable(db));
    // The rows that were there before are in the index.
    QVERIFY(f.exec(
        QStringLiteral("insert into tb_NewKQ_fts (tb_NewKQ_fts) values ('integrity-check')")));
    QCOMPARE(f.indexMismatch(), QString());
    QCOMPARE(f.staleCount(), 0);
    const TNoteSearch::Result found = TNoteSearch(f.connection).find(QStringLiteral("weekly"));
    QVERIFY(found.usedIndex);
    QCOMPARE(found.hits.size(), 1);
    // Running it again changes nothing.
    const TNotesSchema::MigrationResult again = TNotesSchema::migrate(db);
    QCOMPARE(again.from, again.reached);
    QVERIFY(again.error.isEmpty());
}

// A database brought up step by step has the same objects as one made by the current script.
void TstNotesSchema::migratedEqualsFresh()
{
    NotesFixture old(0);
    QSqlDatabase db = old.db();
    QVERIFY(TNotesSchema::migrate(db).error.isEmpty());

    QTemporaryDir dir;
    {
        QSqlDatabase fresh = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fresh");
        fresh.setDatabaseName(dir.filePath(QStringLiteral("fresh.db")));
        QVERIFY(fresh.open());
        const std::optional<QString> error =
            TNotesSchema::create(fresh, TNotesSchema::builtInScript());
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QCOMPARE(objectsOf(db), objectsOf(fresh));
        QCOMPARE(TNotesSchema::version(fresh), TNotesSchema::currentVersion());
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
        QSqlDatabase ro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "ro");
        ro.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ro.setDatabaseName(f.path());
        QVERIFY(ro.open());
        const TNotesSchema::MigrationResult result = TNotesSchema::migrate(ro);
        QCOMPARE(result.reached, 0);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!TNotesSchema::hasSearchIndex(ro));
        const TNoteSearch::Result found =
            TNoteSearch(QStringLiteral("ro")).find(QStringLiteral("weekly 开会"));
        QVERIFY2(found.ok, qPrintable(found.error));
        QVERIFY(!found.usedIndex);
        QCOMPARE(found.hits.size(), 1);
        QCOMPARE(found.hits.first().date, QDate(2026, 12, 9));
        ro.close();
    }
    QSqlDatabase::removeDatabase("ro");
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

// At each start the notes written since the last one (here by another program) are indexed;
// a database that cannot be written keeps them listed, and search still finds them.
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
    const QString name = readOnly ? QStringLiteral("ro") : f.connection;
    if (readOnly) {
        f.db().close();
        QSqlDatabase ro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        ro.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ro.setDatabaseName(f.path());
        QVERIFY(ro.open());
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        const TNotesSchema::MigrationResult result = TNotesSchema::migrate(db);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select count(*) from tb_NoteStale")) && q.next());
        QCOMPARE(q.value(0).toInt(), readOnly ? 2 : 0);
        for (const QString &query : {QStringLiteral("rewritten"), QStringLiteral("weekly")}) {
            const TNoteSearch::Result found = TNoteSearch(name).find(query);
            QVERIFY(found.usedIndex);
            QCOMPARE(found.hits.size(), query == QLatin1String("rewritten") ? 1 : 0);
        }
    }
    if (readOnly) {
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    } else {
        QCOMPARE(f.indexMismatch({QStringLiteral("下午开会 Weekly report")}), QString());
    }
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
    QSqlDatabase db = f.db();
    const TNotesSchema::MigrationResult result = TNotesSchema::migrate(db);
    QCOMPARE(result.reached, from);
    QVERIFY(result.error.contains(QLatin1String("already exists")));
    QCOMPARE(TNotesSchema::version(db), from);
    QCOMPARE(objectsOf(db), objects);
    QVERIFY(!objects.join(u'\n').contains(u' ' + absent + u' '));
    QCOMPARE(rowsOf(f), rows);
    QVERIFY(TNoteSearch(f.connection).find(QStringLiteral("牛奶")).ok);
}

QTEST_GUILESS_MAIN(TstNotesSchema)
#include "tst_notesschema.moc"
