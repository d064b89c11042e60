/*
 * Tests how the window's size and position are read from a file and fitted to the screens. Most
 * tests feed fixed numbers and rectangles to static FormSize functions through data rows. One test
 * writes an extreme size file, creates the whole window, and checks where it lands. initTestCase
 * points the program folder at a temporary directory with a Data subfolder before any test writes
 * the size file.
 */
#include "formsize.h"
#include "mainfrm.h"
#include "notestore.h"

#include "fakeservices.h"
#include "programfolder.h"
#include "textfile.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A store whose every read succeeds with empty text and whose week save returns a default error
// array, so the window can start without a notes database.
class EmptyStore : public TNoteStore
{
public:
    EmptyStore() = default;
    ReadResult readNote(const QString &) override { return {true, {}, {}}; }
    std::array<NotesError, 6> saveWeek(const std::array<Slot, 6> &) override { return {}; }
};

// The minimum size that fittedBounds and minimumFor get. The rows expect it back when the stored
// size is negative or there is no screen.
constexpr QSize kMinimum(906, 540);

} // namespace

class TstFormSize : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Collects the text of every message the fake services show. The start-up test expects it to
    // stay empty, so a rejected file would show up here.
    QStringList m_messages;
    FakeServices m_services;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QDir(m_folder.path()).mkpath(QStringLiteral("Data"));
        ProgramFolder::setRoot(m_folder.path());
        m_services.clock = QDateTime(QDate(2011, 6, 29), QTime(9, 0));
        m_services.onMessage = [this](const FakeServices::Message &m) { m_messages << m.text; };
    }
    void cleanupTestCase() { ProgramFolder::setRoot({}); }
    // Cleared before each test, so a test sees only its own messages.
    void init() { m_messages.clear(); }

    void fittedBounds_data()
    {
        // Left, top, width and height as in the file: four numbers, not a QRect, whose own
        // arithmetic would overflow for the extreme rows.
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<QRect>>("available");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> one{{0, 0, 1920, 1040}};
        const int max = std::numeric_limits<int>::max();
        const int min = std::numeric_limits<int>::min();
        QTest::newRow("fits: unchanged")
            << QList<int>{20, 30, 1000, 620} << one << QRect(20, 30, 1000, 620);
        // A width and height of INT_MAX are cut to the single screen, 1920 by 1040.
        QTest::newRow("huge size") << QList<int>{0, 0, max, max} << one << QRect(0, 0, 1920, 1040);
        // An INT_MAX position is pulled back to the screen's right and bottom edges (1920, 1040),
        // and the size is kept.
        QTest::newRow("huge position")
            << QList<int>{max, max, 1000, 620} << one << QRect(1920, 1040, 1000, 620);
        // INT_MIN becomes minus the size, (-1000, -620), so the window's far corner meets the
        // screen's origin.
        QTest::newRow("most negative position")
            << QList<int>{min, min, 1000, 620} << one << QRect(-1000, -620, 1000, 620);
        QTest::newRow("negative size: the minimum")
            << QList<int>{10, 10, -5, min} << one << QRect(QPoint(10, 10), kMinimum);
        // On an 800 by 600 screen the width still becomes 906. The height becomes 600, since the
        // minimum height of 540 fits.
        QTest::newRow("screen below the minimum: the minimum wins")
            << QList<int>{0, 0, max, max} << QList<QRect>{{0, 0, 800, 600}}
            << QRect(0, 0, 906, 600);
        // Two screens count as their union: 1920 + 1280 = 3200 wide, and 1040 high, the taller of
        // the two.
        QTest::newRow("two screens side by side")
            << QList<int>{0, 0, max, max} << QList<QRect>{{0, 0, 1920, 1040}, {1920, 0, 1280, 1000}}
            << QRect(0, 0, 3200, 1040);
        // With no screen, the stored 5, 5 and 2000 by 2000 give way to the origin and the minimum
        // size.
        QTest::newRow("no screen")
            << QList<int>{5, 5, 2000, 2000} << QList<QRect>() << QRect(QPoint(0, 0), kMinimum);
    }
    void fittedBounds()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QList<QRect>, available);
        QFETCH(QRect, expected);
        QCOMPARE(
            FormSize::fittedBounds(stored[0], stored[1], stored[2], stored[3], available, kMinimum),
            expected);
    }

    // The whole start-up path: the window comes up no larger than the screen and whole on it.
    void extremeFileGivesAWindowOnTheScreen()
    {
        // Four lines of INT_MAX fill the lines between "1" and "7".
        const QString max = QString::number(std::numeric_limits<int>::max());
        QVERIFY(TextFile::writeLines(FormSize::path(), {"1", max, max, max, max, "7"}));
        EmptyStore store;
        TMainFrm frm(store, m_services);
        QVERIFY(frm.FormCreate());
        QVERIFY(m_messages.isEmpty());
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = FormSize::placementArea(screen->geometry(), screen->availableGeometry());
        // The window is fitted to the screens and then placed, so its geometry must equal the
        // placement area exactly.
        QCOMPARE(frm.geometry(), area);
    }

    void placementArea_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("desktop with a panel: its own area")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << QRect(0, 0, 1920, 1040);
        // When the available area equals the whole screen, 30 is taken off the bottom: 540 becomes
        // 510, and 1024 becomes 994.
        QTest::newRow("no panel reported: the allowance")
            << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 510);
        QTest::newRow("second screen, no panel")
            << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1024)
            << QRect(1920, 0, 1280, 994);
        // At 100 high only 25 is taken off, leaving 75.
        QTest::newRow("tiny screen keeps most of itself")
            << QRect(0, 0, 400, 100) << QRect(0, 0, 400, 100) << QRect(0, 0, 400, 75);
        QTest::newRow("no screen") << QRect() << QRect() << QRect();
    }
    void placementArea()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(FormSize::placementArea(screen, available), expected);
    }

    void minimumFor_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << kMinimum;
        // The minimum is capped by the area: 906 fits within 960, and the height drops to 510.
        QTest::newRow("double density 1920 x 1080") << QRect(0, 0, 960, 510) << QSize(906, 510);
        QTest::newRow("narrow and short") << QRect(0, 0, 800, 500) << QSize(800, 500);
        QTest::newRow("no screen") << QRect() << kMinimum;
    }
    void minimumFor()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, expected);
        QCOMPARE(FormSize::minimumFor(area, kMinimum), expected);
    }

    void placedBounds_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QRect>("expected");
        const QRect primary(0, 0, 960, 510);
        const QList<QRect> two{primary, {960, 0, 1280, 1000}};
        QTest::newRow("inside: unchanged")
            << QRect(10, 20, 900, 400) << two << QRect(10, 20, 900, 400);
        // The top edge at -15 moves to 0. The height of 530 is cut to the primary area's 510.
        QTest::newRow("title row above the screen")
            << QRect(23, -15, 913, 530) << two << QRect(23, 0, 913, 510);
        // The right edge at 500 + 913 = 1413 passes 960, so x becomes 960 - 913 = 47.
        QTest::newRow("close button beyond the right edge")
            << QRect(500, 10, 913, 500) << QList<QRect>{primary} << QRect(47, 10, 913, 500);
        // A window lying mostly on the second screen is clamped to that screen: y goes to 0, and
        // 600 fits in 1000.
        QTest::newRow("mostly on the second screen stays there")
            << QRect(1500, -50, 700, 600) << two << QRect(1500, 0, 700, 600);
        // The third argument, the primary area, is used when the bounds touch no area: x becomes
        // 47 and y becomes 0, and the height is cut to 510.
        QTest::newRow("on no screen: the primary one")
            << QRect(5000, 5000, 913, 530) << two << QRect(47, 0, 913, 510);
        // Here the result is the second area, 1280 by 1000.
        QTest::newRow("larger than every screen")
            << QRect(-100, -100, 3000, 3000) << two << QRect(960, 0, 1280, 1000);
        // With no areas, the primary area is used: x -40 becomes 0, and y 600 becomes 510 - 200 =
        // 310.
        QTest::newRow("no areas given: the primary one")
            << QRect(-40, 600, 300, 200) << QList<QRect>() << QRect(0, 310, 300, 200);
    }
    void placedBounds()
    {
        QFETCH(QRect, bounds);
        QFETCH(QList<QRect>, areas);
        QFETCH(QRect, expected);
        QCOMPARE(FormSize::placedBounds(bounds, areas, QRect(0, 0, 960, 510)), expected);
    }

    void hugeLineIsQuotedShort()
    {
        const QString huge(10'000'000, u'x');
        QVERIFY(TextFile::writeLines(FormSize::path(), {"1", huge, "600", "20", "30", "7"}));
        const FormSize::Contents c = FormSize::read();
        QVERIFY(c.error.contains(QStringLiteral("第2行")));
        QVERIFY2(c.error.size() < 200, qPrintable(QString::number(c.error.size())));
        QVERIFY(c.error.contains(QString(79, u'x') + u'…'));
    }
};

QTEST_MAIN(TstFormSize)
#include "tst_formsize.moc"
