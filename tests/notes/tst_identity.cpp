#include "notesfixture.h"
#include "walcheck.h"

#include <QFile>

namespace
{

QString identityFile(const QString &path)
{
    QFile file(NotesDatabase::identityFilePath(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

class TstIdentity : public QObject
{
    Q_OBJECT
private slots:
    void everyOpenRenewsTheIdentity_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("closeUnused");
        QTest::newRow("at open") << int(NotesDatabase::NoOptions) << false;
        QTest::newRow("later, at the first write") << int(NotesDatabase::IdentityLater) << false;
        QTest::newRow("later, closed before any use") << int(NotesDatabase::IdentityLater) << true;
    }
    // Each run has a token of its own, in the file itself and beside it, before anything this
    // run writes; the connection saves with FULL syncs afterwards.
    void everyOpenRenewsTheIdentity()
    {
        QFETCH(int, options);
        QFETCH(bool, closeUnused);
        NotesFixture f;
        f.notes().close();
        QStringList tokens;
        for (int run = 0; run < 2; ++run) {
            NotesDatabase notes;
            QVERIFY(!notes.open(f.path(), NotesDatabase::Mode::ReadWrite, options));
            if (closeUnused) {
                notes.close();
                QVERIFY(!notes.isOpen());
                tokens << WalCheck::tokenInFile(f.path()).value_or(QString());
                QCOMPARE(identityFile(f.path()), tokens.last());
                continue;
            }
            // A write through the handle comes after the identity, never before it.
            QVERIFY(!execSql(notes.handle(), "insert into tb_NewKQ (YearMonthStr, ContentBak) "
                                             "values ('20260101', 'x')"));
            tokens << notes.identity();
            QVERIFY(!tokens.last().isEmpty());
            QCOMPARE(WalCheck::tokenInFile(f.path()).value_or(QString()), tokens.last());
            QCOMPARE(identityFile(f.path()), tokens.last());
            QCOMPARE(queryInteger(notes.handle(), "pragma synchronous"), 2);
        }
        QVERIFY(!tokens[0].isEmpty());
        QVERIFY(tokens[0] != tokens[1]);
    }

    // A later identity leaves the start's reads alone; asked for, it is written beside the
    // caller, and a read meanwhile waits for it.
    void laterIdentityWrittenWhenAsked()
    {
        NotesFixture f;
        f.notes().close();
        const QString before = WalCheck::tokenInFile(f.path()).value_or(QString());
        const QString kept = identityFile(f.path());
        NotesDatabase notes;
        QVERIFY(
            !notes.open(f.path(), NotesDatabase::Mode::ReadWrite, NotesDatabase::IdentityLater));
        QCOMPARE(queryInteger(notes.reader(), "select count(*) from tb_NewKQ"), 0);
        QCOMPARE(WalCheck::tokenInFile(f.path()).value_or(QString()), before);
        QCOMPARE(identityFile(f.path()), kept);
        notes.writeIdentityBeside();
        QCOMPARE(queryInteger(notes.reader(), "select count(*) from tb_NewKQ"), 0);
        const QString token = WalCheck::tokenInFile(f.path()).value_or(QString());
        QVERIFY(!token.isEmpty() && token != before);
        QCOMPARE(identityFile(f.path()), token);
        QCOMPARE(notes.identity(), token);
    }
};

QTEST_MAIN(TstIdentity)
#include "tst_identity.moc"
