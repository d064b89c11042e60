#include "pagesfixture.h"
#include "pdfexport.h"
#include "pdftools.h"

#include "fontsubstitutions.h"

#include <QFile>
#include <QTest>

namespace
{

QString dayText(const QDate &day)
{
    return QStringLiteral("十二月%1日的记事").arg(day.day());
}

} // namespace

class TestPdfExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }
    void month_data();
    void month();
    void cancelKeepsTheOldFile();
};

void TestPdfExport::month_data()
{
    QTest::addColumn<bool>("everyDay");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("longNoteLines"); // on 2026-12-16, 0 for none
    QTest::addColumn<int>("pages");         // -1: more than the weeks with notes

    // December 2026 touches five weeks, 2026-11-30 ... 2027-01-03; notes fall in four.
    QTest::newRow("every day") << true << false << 0 << 5;
    QTest::newRow("every day, landscape") << true << true << 0 << 5;
    QTest::newRow("days with notes") << false << false << 0 << 4;
    QTest::newRow("a long note continues") << false << false << 400 << -1;
}

// The month as PDF: fonts embedded, every day's text and caption there as text, the pages
// as many as the weeks shown.
void TestPdfExport::month()
{
    QFETCH(bool, everyDay);
    QFETCH(bool, landscape);
    QFETCH(int, longNoteLines);
    QFETCH(int, pages);

    Notebook book;
    const QList<int> days{1, 2, 5, 9, 12, 16, 31};
    for (int d : days)
        book.add(QDate(2026, 12, d), {dayText(QDate(2026, 12, d))});
    if (longNoteLines) {
        QStringList lines;
        for (int i = 1; i <= longNoteLines; ++i)
            lines.append(QStringLiteral("长记事第%1行").arg(i));
        book.exec(QStringLiteral("delete from tb_NewKQ where YearMonthStr = '20261216'"));
        book.add(QDate(2026, 12, 16), lines);
    }
    // Outside the month: not in the file.
    book.add(QDate(2026, 11, 30), {QStringLiteral("十一月的记事")});

    const PdfExport::Range range{QDate(2026, 12, 1), QDate(2026, 12, 31), everyDay,
                                 landscape ? QPageLayout::Landscape : QPageLayout::Portrait};
    const PageNotes::Read read = PageNotes::read(book.handle(), range.from, range.to);
    QVERIFY(read.ok());
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("month.pdf"));
    QList<int> steps;
    const PdfExport::Result result =
        PdfExport::writeFile(path, read.notes, range, [&](int done, int total) {
            steps.append(done);
            return total == 5;
        });
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QVERIFY(!result.cancelled);
    QCOMPARE(steps, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(result.days, days.size());

    const int counted = pdfPages(path);
    QCOMPARE(counted, result.pages);
    if (pages > 0)
        QCOMPARE(counted, pages);
    else
        QVERIFY(counted > 4);
    QCOMPARE(fontsNotEmbedded(path), QStringList());

    const QString text = pdfText(path);
    for (int d : days)
        if (!(longNoteLines && d == 16))
            QVERIFY2(text.contains(dayText(QDate(2026, 12, d))),
                     qPrintable(dayText(QDate(2026, 12, d))));
    QVERIFY(!text.contains(QStringLiteral("十一月的记事")));
    QVERIFY(text.contains(QStringLiteral("周三 12月9日 冬月")));
    QCOMPARE(text.contains(QStringLiteral("周二 12月8日")), everyDay);
    for (int i = 1; i <= longNoteLines; ++i)
        QVERIFY2(text.count(QStringLiteral("长记事第%1行\n").arg(i)) == 1,
                 qPrintable(QString::number(i)));
    QCOMPARE(text.contains(QStringLiteral("（续）")), longNoteLines > 0);
}

// A stopped export and one without any page leave the file there as it was.
void TestPdfExport::cancelKeepsTheOldFile()
{
    Notebook book;
    book.add(QDate(2026, 12, 1), {QStringLiteral("一")});
    book.add(QDate(2026, 12, 30), {QStringLiteral("二")});
    const PageNotes::Read read =
        PageNotes::read(book.handle(), QDate(2026, 1, 1), QDate(2026, 12, 31));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("old.pdf"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    PdfExport::Result result =
        PdfExport::writeFile(path, read.notes, {QDate(2026, 12, 1), QDate(2026, 12, 31)},
                             [](int, int) { return false; });
    QVERIFY(result.cancelled);
    result = PdfExport::writeFile(path, read.notes, {QDate(2026, 12, 2), QDate(2026, 12, 20)});
    QCOMPARE(result.pages, 0);
    QVERIFY(result.error.isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

QTEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
