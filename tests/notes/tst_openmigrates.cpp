#include "fakeservices.h"
#include "notebookapp.h"
#include "notesdatabase.h"
#include "notesearch.h"
#include "notesfixture.h"
#include "programfolder.h"

#include <QFile>
#include <QTest>

// The notebook's open path brings a database of the previous version up to date, notes intact.
class TstOpenMigrates : public QObject
{
    Q_OBJECT

private slots:
    void previousVersionIsMigrated();
};

void TstOpenMigrates::previousVersionIsMigrated()
{
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkpath(QStringLiteral("Data")));
    QStringList rows;
    {
        NotesFixture old(0);
        old.addNote(QStringLiteral("20261209"), QStringLiteral("下午开会 Weekly report"));
        old.addNote(QStringLiteral("20261210"), QStringLiteral("买牛奶"));
        old.db().close();
        old.notes().close();
        QVERIFY(QFile::copy(old.path(), program.filePath(QStringLiteral("Data/UserData.db"))));
    }
    ProgramFolder::setRoot(program.path());
    {
        NotesDatabase notes;
        const NotesError e =
            notes.open(TNotebookApp::databasePath(), NotesDatabase::Mode::ReadWrite);
        QVERIFY2(!e, qPrintable(e.detail));
        QCOMPARE(notes.schemaVersion(), TNotesSchema::currentVersion());
        SqlStatement q(notes.handle(),
                       "select YearMonthStr, ContentBak from tb_NewKQ order by rowid");
        while (q.next())
            rows.append(q.text(0) + u'=' + q.text(1));
        QCOMPARE(rows, (QStringList{QStringLiteral("20261209=下午开会 Weekly report"),
                                    QStringLiteral("20261210=买牛奶")}));
        const TNoteSearch::Result found = TNoteSearch(notes).find(QStringLiteral("weekly"));
        QVERIFY(found.usedIndex);
        QCOMPARE(found.hits.size(), 1);
    }
    ProgramFolder::setRoot({});
}

QTEST_MAIN(TstOpenMigrates)
#include "tst_openmigrates.moc"
