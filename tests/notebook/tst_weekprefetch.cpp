// The week read and parsed on a worker: what the load takes from it must be exactly what the
// load would have read itself, and whatever the worker could not read or read too early is
// read again.

#include "datevalue.h"
#include "notestore.h"
#include "rtfcodec.h"
#include "weeklist.h"
#include "weeksession.h"

#include "fakeservices.h"
#include "notesfixture.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <chrono>
#include <future>

namespace
{

// Wednesday 2011-06-29: its week's keys are 20110627 ... 20110702.
const double kDate = ValueOfDate(QDate(2011, 6, 29));
const QStringList kKeys{"20110627", "20110628", "20110629", "20110630", "20110701", "20110702"};

QByteArray rtf(const QString &text, bool bold = false)
{
    QTextDocument doc;
    doc.setDefaultFont(WeekSession::defaultFont());
    QTextCharFormat format;
    if (bold) format.setFontWeight(QFont::Bold);
    QTextCursor(&doc).insertText(text, format);
    return Rtf::write(doc);
}

struct Loaded {
    std::unique_ptr<TNoteStore> store;
    std::unique_ptr<WeekSession> session;
};

} // namespace

class TstWeekPrefetch : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        services = std::make_unique<FakeServices>();
        notes = std::make_unique<NotesFixture>();
    }
    void cleanup()
    {
        notes.reset();
        services.reset();
    }

    // Every kind of stored note gives the worker's document the text, formats, refusal and
    // thread of the load's own read.
    void documentsEqualTheLoadsOwnRead_data()
    {
        QTest::addColumn<QList<QByteArray>>("contents"); // by slot; null: no row
        const QByteArray none;
        QTest::newRow("empty week") << QList<QByteArray>{none, none, none, none, none, none};
        QList<QByteArray> full;
        for (int n = 0; n < 6; ++n)
            full << rtf(QStringLiteral("第%1天\n记事 %1").arg(n).repeated(40), n % 2);
        QTest::newRow("full week") << full;
        QTest::newRow("damaged and plain notes")
            << QList<QByteArray>{QByteArray("{\\rtf1\\ansi {\\b 断"),
                                 QByteArray("plain 文本"),
                                 QByteArray("\0\xff\xfe{", 4),
                                 none,
                                 QByteArray(""),
                                 none};
        QTest::newRow("note refused for a long paragraph")
            << QList<QByteArray>{none,
                                 none,
                                 QByteArray(WeekSession::kMaxParagraphChars + 1, 'x'),
                                 none,
                                 rtf(QStringLiteral("五")),
                                 none};
    }
    void documentsEqualTheLoadsOwnRead()
    {
        QFETCH(QList<QByteArray>, contents);
        for (int n = 0; n < 6; ++n)
            if (!contents[n].isNull())
                QVERIFY(notes->exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, Content) "
                                                   "values (?, ?)"),
                                    {kKeys[n], contents[n]}));
        const Loaded own = load(nullptr);
        const Loaded ahead = load(prefetch(kDate));
        QCOMPARE(own.session->prefetchedNotes(), 0);
        QCOMPARE(ahead.session->prefetchedNotes(), 6);
        for (int n = 0; n < 6; ++n) {
            QTextDocument *mine = own.session->document(n), *theirs = ahead.session->document(n);
            QCOMPARE(theirs->toPlainText(), mine->toPlainText());
            QCOMPARE(Rtf::write(*theirs), Rtf::write(*mine));
            QCOMPARE(theirs->defaultFont(), mine->defaultFont());
            QCOMPARE(ahead.session->refused(n), own.session->refused(n));
            QCOMPARE(theirs->thread(), QThread::currentThread());
            QVERIFY(!theirs->isUndoAvailable());
        }
    }

    // A note written by another program after the worker read it, a week the clock left
    // before the load, and a worker that could not read at all: the load reads for itself,
    // and typing then saves over the newest note, never over the worker's older read.
    void staleOrMissingReadsAreReadAgain_data()
    {
        QTest::addColumn<double>("prefetchedDate");
        QTest::addColumn<bool>("databaseFound");
        QTest::addColumn<bool>("changedAfterTheRead");
        QTest::addColumn<int>("prefetched");
        QTest::newRow("note saved after the read") << kDate << true << true << 5;
        QTest::newRow("clock moved to another week") << kDate + 7 << true << false << 0;
        QTest::newRow("worker could not open the file") << kDate << false << false << 0;
    }
    void staleOrMissingReadsAreReadAgain()
    {
        QFETCH(double, prefetchedDate);
        QFETCH(bool, databaseFound);
        QFETCH(bool, changedAfterTheRead);
        QFETCH(int, prefetched);
        for (int n = 0; n < 6; ++n)
            notes->addNote(kKeys[n], QStringLiteral("旧%1").arg(n),
                           rtf(QStringLiteral("旧%1").arg(n)));
        auto ahead = std::make_unique<WeekPrefetch>(
            databaseFound ? notes->path() : notes->path() + QStringLiteral(".missing"),
            prefetchedDate, WeekSession::defaultFont());
        ahead->wait();
        if (changedAfterTheRead)
            QVERIFY(notes->exec(QStringLiteral("update tb_NewKQ set Content = ?, ContentBak = ? "
                                               "where YearMonthStr = ?"),
                                {rtf(u"新"_qs), u"新"_qs, kKeys[2]}));
        const Loaded loaded = load(std::move(ahead));
        QCOMPARE(loaded.session->prefetchedNotes(), prefetched);
        for (int n = 0; n < 6; ++n)
            QCOMPARE(loaded.session->document(n)->toPlainText(),
                     changedAfterTheRead && n == 2 ? u"新"_qs : QStringLiteral("旧%1").arg(n));

        QTextCursor end(loaded.session->document(2));
        end.movePosition(QTextCursor::End);
        end.insertText(u"！"_qs);
        QCOMPARE(
            notes
                ->value(QStringLiteral("select ContentBak from tb_NewKQ where YearMonthStr = ?"),
                        {kKeys[2]})
                .toString(),
            changedAfterTheRead ? u"新！"_qs : u"旧2！"_qs);
    }

    // Only the first load takes from the worker; a later load of the same week reads again.
    void onlyTheFirstLoadTakesTheRead()
    {
        notes->addNote(kKeys[0], u"一"_qs, rtf(u"一"_qs));
        const Loaded loaded = load(prefetch(kDate));
        QCOMPARE(loaded.session->prefetchedNotes(), 6);
        QVERIFY(notes->exec(QStringLiteral("update tb_NewKQ set Content = ?, ContentBak = ?"),
                            {rtf(u"二"_qs), u"二"_qs}));
        loaded.session->load(kDate);
        QCOMPARE(loaded.session->prefetchedNotes(), 0);
        QCOMPARE(loaded.session->document(0)->toPlainText(), u"二"_qs);
    }

    // The calendar's marks the worker reads for the date's month are those the store reads
    // itself; days beyond them the session reads itself.
    void calendarMarksEqualTheStoresOwn_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<bool>("ahead");
        // June 2011 begins on a Wednesday: its page runs from Sunday 29 May to 9 July.
        QTest::newRow("the month's page") << QDate(2011, 5, 29) << QDate(2011, 7, 9) << true;
        QTest::newRow("a page starting on the first")
            << QDate(2011, 6, 1) << QDate(2011, 7, 12) << true;
        QTest::newRow("the next month's page") << QDate(2011, 6, 26) << QDate(2011, 8, 6) << false;
    }
    void calendarMarksEqualTheStoresOwn()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(bool, ahead);
        // 2011-05-28 is the Saturday whose note Sunday 29 May shows; a blank note marks nothing.
        const QList<QPair<QString, QString>> written{
            {"20110528", u"周六"_qs}, {"20110601", u"六月"_qs}, {"20110610", u" \t　"_qs},
            {"20110629", u"记事"_qs}, {"20110709", u"周六"_qs}, {"20110801", u"八月"_qs}};
        for (const auto &[key, text] : written)
            notes->addNote(key, text, rtf(text));
        QList<QDate> days;
        for (QDate day = first; day <= last; day = day.addDays(1))
            days << day;
        TNoteStore store(notes->notes());
        WeekSession own(store, *services);
        const QSet<QDate> expected = own.noteDays(days);
        QVERIFY(expected.contains(QDate(2011, 6, 29)));

        auto read = prefetch(kDate);
        const std::optional<QList<QDate>> marks = read->marksBetween(first, last);
        QCOMPARE(marks.has_value(), ahead);
        if (ahead) QCOMPARE(QSet<QDate>(marks->begin(), marks->end()), expected);
        WeekSession session(store, *services);
        session.setPrefetch(std::move(read));
        QCOMPARE(session.noteDays(days), expected);
    }

private:
    std::unique_ptr<WeekPrefetch> prefetch(double date)
    {
        return std::make_unique<WeekPrefetch>(notes->path(), date, WeekSession::defaultFont());
    }
    // A session of its own store on the fixture's connection, active after loading the week.
    Loaded load(std::unique_ptr<WeekPrefetch> ahead)
    {
        Loaded loaded;
        loaded.store = std::make_unique<TNoteStore>(notes->notes());
        loaded.session = std::make_unique<WeekSession>(*loaded.store, *services);
        loaded.session->setPrefetch(std::move(ahead));
        loaded.session->load(kDate);
        loaded.session->setActive(true);
        return loaded;
    }

    std::unique_ptr<FakeServices> services;
    std::unique_ptr<NotesFixture> notes;
};

QTEST_MAIN(TstWeekPrefetch)
#include "tst_weekprefetch.moc"
