#include "weekpages.h"

#include "fontsubstitutions.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace
{

// A4 at 96 dots per inch without 15 mm margins, in pixels.
constexpr double kDpi = 96;
const QSizeF kPortrait(210 * kDpi / 25.4 - 2 * 15 * kDpi / 25.4,
                       297 * kDpi / 25.4 - 2 * 15 * kDpi / 25.4);

QImage blankPage(const QSizeF &area)
{
    QImage image(area.toSize() + QSize(40, 40), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

// Lines "第n行 ……" with a paragraph every few lines.
QString noteText(int lines)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out.append(QStringLiteral("第%1行 今天完成了计划中的工作，记下要点以备周报。").arg(i));
    return out.join(u'\n');
}

bool inkIn(const QImage &image, const QRect &rect)
{
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

} // namespace

class TestWeekPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }
    void heading_data();
    void heading();
    void nothingCutOff_data();
    void nothingCutOff();
    void boxesLeftOff();
    void sameSizeAtAnyResolution();
};

void TestWeekPages::heading_data()
{
    QTest::addColumn<QDate>("monday");
    QTest::addColumn<QString>("heading");
    QTest::newRow("one year") << QDate(2026, 12, 7)
                              << QStringLiteral("2026年 第50周　12月7日—12月13日");
    QTest::newRow("two years, week of the old year")
        << QDate(2026, 12, 28) << QStringLiteral("2026年 第53周　2026年12月28日—2027年1月3日");
    QTest::newRow("two years, week of the new year")
        << QDate(2024, 12, 30) << QStringLiteral("2025年 第1周　2024年12月30日—2025年1月5日");
}

void TestWeekPages::heading()
{
    QFETCH(QDate, monday);
    QFETCH(QString, heading);
    QCOMPARE(WeekPages::weekHeading(monday), heading);
}

void TestWeekPages::nothingCutOff_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QList<int>>("lines"); // of each box's note
    QTest::addColumn<bool>("shrinks");     // some box at less than full size
    QTest::addColumn<int>("pages");        // at least

    QTest::newRow("short week") << false << QList<int>{3, 1, 0, 5, 2, 4} << false << 1;
    QTest::newRow("short week, landscape") << true << QList<int>{3, 1, 0, 5, 2, 4} << false << 1;
    QTest::newRow("one note shrinks") << false << QList<int>{3, 8, 0, 0, 0, 1} << true << 1;
    QTest::newRow("one long note continues")
        << false << QList<int>{2, 200, 0, 0, 0, 1} << true << 2;
    QTest::newRow("very long week")
        << false << QList<int>{300, 300, 300, 300, 300, 300} << true << 6;
    QTest::newRow("very long week, landscape")
        << true << QList<int>{300, 300, 300, 300, 300, 300} << true << 6;
}

// Every character of every note is on some page exactly once, in order; no part is taller
// than its box; continuation pages say so; the painted pages have text in every box that has
// some and nothing outside the printable area.
void TestWeekPages::nothingCutOff()
{
    QFETCH(bool, landscape);
    QFETCH(QList<int>, lines);
    QFETCH(bool, shrinks);
    QFETCH(int, pages);

    const QSizeF area = landscape ? kPortrait.transposed() : kPortrait;
    QImage device = blankPage(area);
    const WeekPages::Layout layout(&device, area);
    std::array<std::unique_ptr<QTextDocument>, 6> notes;
    WeekPages::Week week{QDate(2026, 12, 7), {}};
    for (int slot = 0; slot < 6; ++slot) {
        notes[slot] = WeekPages::noteDocument(noteText(lines[slot]).toUtf8(), {});
        week.notes[slot] = notes[slot].get();
    }
    const QList<WeekPages::Page> laid = layout.pages(week);
    QVERIFY2(laid.size() >= pages, qPrintable(QString::number(laid.size())));
    if (pages == 1) QCOMPARE(laid.size(), 1);

    std::array<int, 6> reached{};
    bool shrunk = false;
    for (qsizetype p = 0; p < laid.size(); ++p) {
        const WeekPages::Page &page = laid[p];
        QCOMPARE(page.continued, p > 0);
        QCOMPARE(page.header.endsWith(QStringLiteral("（续）")), p > 0);
        QImage image = blankPage(area);
        {
            QPainter painter(&image);
            painter.translate(20, 20);
            layout.paint(painter, page);
        }
        QVERIFY(inkIn(image, QRect(20, 20, int(area.width()), 20))); // the header
        for (const WeekPages::Box &box : page.boxes) {
            QVERIFY(QRectF(QPointF(0, 0), area).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box.frame));
            QVERIFY2(box.textHeight <= box.textRect.height() + 0.5,
                     qPrintable(QStringLiteral("page %1 box %2").arg(p).arg(box.slot)));
            QVERIFY(box.scale >= WeekPages::kMinScale && box.scale <= 1);
            QCOMPARE(box.caption.endsWith(QStringLiteral("（续）")), p > 0);
            QCOMPARE(box.from, reached[box.slot]);
            QVERIFY(box.to > box.from || lines[box.slot] == 0);
            reached[box.slot] = box.to;
            if (box.to > box.from) {
                // Qt's own layout puts the first and last character shown inside the part.
                box.doc->documentLayout()->documentSize();
                for (int at : {box.from, box.to - 1}) {
                    const int position = at - box.docOffset;
                    const QTextBlock block = box.doc->findBlock(position);
                    const QTextLine line =
                        block.layout()->lineForTextPosition(position - block.position());
                    QVERIFY(line.isValid());
                    const double top = block.layout()->position().y() + line.y();
                    QVERIFY(top >= box.top - 0.5);
                    QVERIFY(top + line.height() <= box.bottom + 0.5);
                }
            }
            shrunk = shrunk || box.scale < 1;
            if (box.to > box.from)
                QVERIFY(inkIn(image, box.textRect.translated(20, 20).toAlignedRect()));
        }
        // Nothing in the margins.
        const QRect inside(19, 19, int(area.width()) + 2, int(area.height()) + 2);
        QVERIFY(!inkIn(image, QRect(0, 0, image.width(), inside.top())));
        QVERIFY(!inkIn(image, QRect(0, inside.bottom() + 1, image.width(), image.height())));
    }
    for (int slot = 0; slot < 6; ++slot)
        QCOMPARE(reached[slot], lines[slot] ? notes[slot]->characterCount() - 1 : 0);
    QCOMPARE(shrunk, shrinks);
}

// Boxes outside a range or without notes can be left off; Saturday's box names Sunday too.
void TestWeekPages::boxesLeftOff()
{
    QImage device = blankPage(kPortrait);
    const WeekPages::Layout layout(&device, kPortrait);
    WeekPages::Week week{QDate(2026, 12, 7), {}};
    week.notes[2] = nullptr;
    week.notes[5] = nullptr;
    const QList<WeekPages::Page> laid = layout.pages(week);
    QCOMPARE(laid.size(), 1);
    QCOMPARE(laid[0].boxes.size(), 2);
    QCOMPARE(laid[0].boxes[0].slot, 2);
    QCOMPARE(laid[0].boxes[0].caption, QStringLiteral("周三 12月9日 冬月"));
    QCOMPARE(laid[0].boxes[1].caption, QStringLiteral("周六 12月12日 初四 / 周日 12月13日 初五"));
}

// A box's document (its font in screen pixels) and a stored note take the same room on paper
// whatever the device's resolution.
void TestWeekPages::sameSizeAtAnyResolution()
{
    QTextDocument box;
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    box.setDefaultFont(font);
    const QString text = QStringLiteral("第一行\n第二行\n第三行");
    box.setPlainText(text);
    const std::unique_ptr<QTextDocument> stored = WeekPages::noteDocument(text.toUtf8(), {});
    for (const QTextDocument *note : std::array<const QTextDocument *, 2>{&box, stored.get()}) {
        QList<double> heights; // in inches
        for (double dpi : {96.0, 600.0}) {
            QImage device(10, 10, QImage::Format_RGB32);
            device.setDotsPerMeterX(qRound(dpi / 0.0254));
            device.setDotsPerMeterY(qRound(dpi / 0.0254));
            const WeekPages::Layout layout(&device, kPortrait * (dpi / kDpi));
            WeekPages::Week week{QDate(2026, 12, 7), {}};
            week.notes[0] = note;
            heights.append(layout.pages(week).front().boxes.front().textHeight / dpi);
        }
        QVERIFY2(qAbs(heights[0] - heights[1]) < 0.1 * heights[0],
                 qPrintable(QStringLiteral("%1 / %2 in").arg(heights[0]).arg(heights[1])));
        // Three lines of text at about 11 points: about half an inch.
        QVERIFY2(heights[0] > 0.4 && heights[0] < 0.8, qPrintable(QString::number(heights[0])));
    }
}

QTEST_MAIN(TestWeekPages)
#include "tst_weekpages.moc"
