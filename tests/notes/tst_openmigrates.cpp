/*
 * Tests that opening a notes database written with the previous schema migrates it. The first test
 * opens a copied file through the program folder directly and checks the rows and an indexed
 * search. The second starts the whole application on 400 such notes and follows the deferred index
 * build through the find panel until the builder finishes. In both tests the old database is built
 * by a NotesFixture, closed, and copied to where the program looks for it before anything opens
 * it.
 */
#include "appfixture.h"
#include "fakeservices.h"
#include "findpanel.h"
#include "indexbuilder.h"
#include "notebookapp.h"
#include "notesdatabase.h"
#include "notesearch.h"
#include "notesfixture.h"
#include "programfolder.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The notebook's open path brings a database of the previous version up to date, notes intact.
class TstOpenMigrates : public QObject
{
    Q_OBJECT

private slots:
    void previousVersionIsMigrated();
    void upgradeIndexedAfterTheWindow();
};

void TstOpenMigrates::previousVersionIsMigrated()
{
    // The temporary folder acts as the program folder; the database must sit at Data/UserData.db
    // inside it, so the Data folder is created first.
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkpath(QStringLiteral("Data")));
    QStringList rows;
    {
        NotesFixture old(0);
        old.addNote(QStringLiteral("20261209"), QStringLiteral("下午开会 Weekly report"));
        old.addNote(QStringLiteral("20261210"), QStringLiteral("买牛奶"));
        // Both handles are closed before the copy so that the copied file holds every write.
        old.db().close();
        old.notes().close();
        QVERIFY(QFile::copy(old.path(), program.filePath(QStringLiteral("Data/UserData.db"))));
    }
    // The test relies on TNotebookApp::databasePath() resolving under this root to the file copied
    // above.
    ProgramFolder::setRoot(program.path());
    {
        // Scoped so that the database is closed before the root is cleared and the temporary
        // folder goes away.
        NotesDatabase notes;
        const NotesError e =
            notes.open(TNotebookApp::databasePath(), NotesDatabase::Mode::ReadWrite);
        QVERIFY2(!e, qPrintable(e.detail));
        QCOMPARE(notes.schemaVersion(), TNotesSchema::currentVersion());
        // Ordered by rowid, the rows come back in insertion order, so the comparison below is
        // exact.
        SqlStatement q(notes.handle(),
                       "select YearMonthStr, ContentBak from tb_NewKQ order by rowid");
        while (q.next())
            rows.append(q.text(0) + u'=' + q.text(1));
        QCOMPARE(rows, (QStringList{QStringLiteral("20261209=下午开会 Weekly report"),
                                    QStringLiteral("20261210=买牛奶")}));
        // The lower-case query must match "Weekly" through the full-text index that the migration
        // leaves behind.
        const TNoteSearch::Result found = TNoteSearch(notes).find(QStringLiteral("weekly"));
        QVERIFY(found.usedIndex);
        QCOMPARE(found.hits.size(), 1);
    }
    ProgramFolder::setRoot({});
}

// The first start after an upgrade from the original table: the window comes before any index
// work, the find panel finds every matching day meanwhile and says that the index is being
// built, and the builder then completes it.
void TstOpenMigrates::upgradeIndexedAfterTheWindow()
{
    FakeServices services;
    AppFixture program(services, false);
    // Day d gets "Weekly report" only when d % 4 is 0, so days 0, 4, …, 396 give exactly 100
    // matches among the 400.
    constexpr int kDays = 400;
    {
        NotesFixture old(0);
        // A single transaction keeps the 400 inserts quick.
        QVERIFY(old.exec(QStringLiteral("begin")));
        for (int d = 0; d < kDays; ++d)
            old.addNote(QDate(2020, 1, 1).addDays(d).toString(QStringLiteral("yyyyMMdd")),
                        d % 4 ? QStringLiteral("买牛奶 第%1天").arg(d)
                              : QStringLiteral("Weekly report 第%1天").arg(d));
        QVERIFY(old.exec(QStringLiteral("commit")));
        old.db().close();
        old.notes().close();
        QVERIFY(QFile::copy(old.path(), program.database()));
    }
    TMainFrm *frm = program.start();
    QVERIFY(frm);
    sqlite3 *db = program.app().notes()->handle();
    QCOMPARE(TNotesSchema::version(db), TNotesSchema::currentVersion());
    // Right after start every migrated note is still marked stale, which shows that no index work
    // ran before the window.
    QCOMPARE(queryInteger(db, "select count(*) from tb_NoteStale"), kDays);
    TIndexBuilder *builder = program.app().indexBuilder();
    QVERIFY(builder);
    // Slow enough for the panel to show the build.
    TIndexBuilder::Pace pace;
    // With no work time and 20 ms of rest per step, the build lasts long enough to be seen in the
    // panel.
    pace.workMs = 0;
    pace.restMs = 20;
    builder->setPace(pace);
    QVERIFY(program.show());

    frm->findPanel()->open();
    auto *field = frm->findChild<QLineEdit *>(QStringLiteral("edtFind"));
    auto *count = frm->findChild<QLabel *>(QStringLiteral("lblFindCount"));
    auto *indexing = frm->findChild<QLabel *>(QStringLiteral("lblIndexing"));
    QVERIFY(field && count && indexing);
    QTest::keyClicks(field, QStringLiteral("weekly"));
    // All 100 days are found while the index is still incomplete, so the search cannot depend on
    // the index alone.
    QTRY_COMPARE(count->text(), QStringLiteral("找到 100 天"));
    QTRY_VERIFY(indexing->isVisible());
    // The percentage has one or two digits, so the label must show while the build is below 100%.
    QVERIFY2(QRegularExpression(QStringLiteral("^正在建立索引（[0-9]{1,2}%），搜索可能较慢$"))
                 .match(indexing->text())
                 .hasMatch(),
             qPrintable(indexing->text()));

    // Up to 30 seconds are allowed for the slowed build.
    QTRY_VERIFY_WITH_TIMEOUT(!builder->running(), 30000);
    QTRY_VERIFY(!indexing->isVisible());
    QCOMPARE(queryInteger(db, "select count(*) from tb_NoteStale"), 0);
    const TNoteSearch::Result found = TNoteSearch(*program.app().notes()).find("weekly");
    QVERIFY(found.usedIndex);
    QCOMPARE(found.hits.size(), 100);
}

QTEST_MAIN(TstOpenMigrates)
#include "tst_openmigrates.moc"
