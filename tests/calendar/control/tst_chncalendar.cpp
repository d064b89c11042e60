// Month model, geometry, selection and navigation of the month control.

#include "calendargeometry.h"
#include "chncalendar.h"
#include "dategrid.h"
#include "datevalue.h"
#include "fontsubstitutions.h"
#include "updown.h"

#include <chncalendaruse.h>

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

// Converts a calendar date to the control's numeric date value through ValueOfDate. Tests add
// fractions such as 0.25 or 0.5 to it to give a time of day on that date.
double Day(int y, int m, int d)
{
    return ValueOfDate(QDate(y, m, d));
}

// Reads the control's value back as a QDate so tests can compare days while DateTime() carries a
// time of day. In todayLink a value at 00:00:01 on 1 January 2032 yields QDate(2032, 1, 1).
QDate DateOf(const TChnCalendar &cal)
{
    return *DateOfValue(cal.DateTime());
}

// Pure red, the colour expected for weekend days, days off and the first lunar day's month text.
const QColor kRed(0xFF, 0x00, 0x00);

} // namespace

// Each test gets a fresh control from init, sized like the main window's and already shown, and
// cleanup destroys it. Tests therefore start from the date the first show set, with the menus
// filled.
class TestChnCalendar : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any control is built; the Chinese default locale applies to every control
    // the tests create.
    void initTestCase();
    void init();
    void cleanup();

    // Month model: the date value, what each of the 42 entries shows, their colours and the
    // signals a change sends.
    void firstShowStartsAtNow();
    void setDate_data();
    void setDate();
    void julianMonth();
    void monthBuildJune2011();
    void monthStartingOnSaturday();
    void changeNotification_data();
    void changeNotification();
    void dayColoursApplyAtOnce();
    void changeSeesBuiltMonth();
    void noteDays();

    // Geometry: the layout functions on their own, then the grid as a child of a shown control.
    void layoutGrid_data();
    void layoutGrid();
    void cellGeometry();
    void headerText_data();
    void headerText();
    void controlGeometry();

    // Selection by mouse and keys, and when a press counts as a date click or a select.
    void clickCell_data();
    void clickCell();
    void clickSelectedDayDropsTimeOfDay();
    void dateClickAfterLeaving();
    void dragAndKeys();
    void dateSelectUnderPointer();

    // Navigation by the spinners, the year and month menus, the today link and the title labels.
    void spinners_data();
    void spinners();
    void menuStructure();
    void menuOpenedBeforeFirstFrame();
    void menuItems_data();
    void menuItems();
    void todayLink();
    void titleLabelsOpenMenus();

private:
    // Looks the grid up by object name on each call, so it always finds the grid of the current
    // FCal after init replaces it.
    TDateGrid *Grid() const { return FCal->findChild<TDateGrid *>(u"FGrid"_qs); }
    // Column 0 is the week-number column and row 0 the header; days sit in columns 1 to 7 from row
    // 1.
    void ClickCell(int col, int row, Qt::MouseButton button = Qt::LeftButton);
    // Returns the leaf action with this object name and data tag, or nullptr when none matches.
    QAction *Item(const QString &name, int tag) const;

    // Created in init and released in cleanup, so no state carries from one test to the next.
    std::unique_ptr<TChnCalendar> FCal;
};

void TestChnCalendar::initTestCase()
{
    installFontSubstitutions();
    // Set before the first control exists, so every control the tests build uses the Chinese
    // locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void TestChnCalendar::init()
{
    // A new control per test; 311 x 253 is the size the main window gives it.
    FCal = std::make_unique<TChnCalendar>();
    FCal->resize(311, 253);
    FCal->show();
    // Waiting for exposure matters: the first show replaces the date with now and turns the title
    // bar on, and the layout tests expect that state.
    QVERIFY(QTest::qWaitForWindowExposed(FCal.get()));
    // The menus are filled just after the first frame.
    QTRY_VERIFY(!FCal->findChild<QMenu *>(u"FYearMenu"_qs)->actions().isEmpty());
}

void TestChnCalendar::cleanup()
{
    // Destroying the control here means a failed test cannot leave a visible window or connected
    // handlers behind for the next one.
    FCal.reset();
}

void TestChnCalendar::ClickCell(int col, int row, Qt::MouseButton button)
{
    // Clicks at the centre of the rectangle the grid itself reports for the cell, so the test
    // follows any layout change instead of fixed pixels.
    QTest::mouseClick(Grid(), button, {}, Grid()->CellRect(col, row).center());
}

QAction *TestChnCalendar::Item(const QString &name, int tag) const
{
    // Names repeat (a group and its first item); the tag and the missing sub-menu tell them apart.
    const auto actions = FCal->findChildren<QAction *>(name);
    for (QAction *action : actions)
        if (!action->menu() && action->data().toInt() == tag) return action;
    // menuItems checks for nullptr; other callers trigger the result at once and so need the name
    // and tag to exist.
    return nullptr;
}

void TestChnCalendar::firstShowStartsAtNow()
{
    // Before its first show the control holds what was set; the first show replaces the date
    // with now, turns the title bar on and fills the menus.
    TChnCalendar cal;
    // A control that was never shown holds 0.0, has its title bar off and has empty menus.
    QCOMPARE(cal.DateTime(), 0.0);
    QVERIFY(!cal.ShowTitle());
    QVERIFY(cal.findChild<QMenu *>(u"FYearMenu"_qs)->actions().isEmpty());
    QSignalSpy changes(&cal, &TChnCalendar::OnChange);
    // Setting a date before the first show still signals once. Turning the title off again signals
    // nothing, so the count stays 1.
    cal.setDateTime(Day(2011, 6, 30));
    cal.setShowTitle(false);
    QCOMPARE(changes.count(), 1);
    // The lunar text is built at once for the set date, without waiting for a show.
    QCOMPARE(cal.CnDate(), u"五月廿九"_qs);

    // "Now" is the injected clock's.
    const QDateTime now(QDate(2031, 5, 4), QTime(9, 30));
    // An injected clock fixes "now", so the result does not depend on when the test runs.
    cal.setClock([now] { return now; });
    cal.show();
    // The first show counts as a second change because it swaps in the clock's now.
    QCOMPARE(changes.count(), 2);
    // The whole moment is kept, 9:30 included, not just the day.
    QCOMPARE(cal.DateTime(), ValueOfDateTime(now));
    QCOMPARE(cal.date(), now.date());
    QVERIFY(cal.ShowTitle());
    // With the title bar on, the grid starts 40 px down. This control keeps its default size, so
    // the grid is wider here than in the 311 px fixture.
    QCOMPARE(cal.findChild<TDateGrid *>(u"FGrid"_qs)->geometry(), QRect(8, 40, 298, 186));
    // The month menu fills after the first frame: today, a separator and twelve months make 14.
    QTRY_COMPARE(cal.findChild<QMenu *>(u"FMonthMenu"_qs)->actions().size(), 14);
    cal.hide();
    cal.show();
    // A second show does not replace the date again, so the count stays 2.
    QCOMPARE(changes.count(), 2);
    // Showing again neither refills nor duplicates the menu items.
    QCOMPARE(cal.findChild<QMenu *>(u"FMonthMenu"_qs)->actions().size(), 14);
}

void TestChnCalendar::setDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("accepted");
    // Dates from 1 January of year 1 to 31 December 2100 are accepted; an invalid date and any
    // date outside that range are refused.
    QTest::newRow("leap day") << QDate(2024, 2, 29) << true;
    QTest::newRow("first day") << QDate(1, 1, 1) << true;
    QTest::newRow("last day") << QDate(2100, 12, 31) << true;
    QTest::newRow("the day shown") << QDate(2011, 6, 30) << true;
    QTest::newRow("invalid") << QDate() << false;
    QTest::newRow("before year 1") << QDate(-1, 12, 31) << false;
    QTest::newRow("after 2100") << QDate(2101, 1, 1) << false;
}

void TestChnCalendar::setDate()
{
    QFETCH(QDate, date);
    QFETCH(bool, accepted);
    // Starting on 30 June 2011 makes the "the day shown" row a set to the same day, which must
    // signal nothing.
    QVERIFY(FCal->setDate(QDate(2011, 6, 30)));
    // Captured so a refused or unchanged date can be shown to leave the info line as it was.
    const QString info = FCal->findChild<QLabel *>(u"FInfoLabel"_qs)->text();
    QSignalSpy days(FCal.get(), &TChnCalendar::dateChanged);
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    QCOMPARE(FCal->setDate(date), accepted);
    // Another day signals once each way; the day shown and a refused date signal nothing.
    const bool moved = accepted && date != QDate(2011, 6, 30);
    QCOMPARE(days.count(), moved ? 1 : 0);
    QCOMPARE(changes.count(), moved ? 1 : 0);
    QCOMPARE(FCal->date(), moved ? date : QDate(2011, 6, 30));
    // setDate gives a whole day: the value equals ValueOfDate of the date, with no time of day.
    QCOMPARE(FCal->DateTime(), ValueOfDate(FCal->date()));
    // dateChanged carries the new day as its first argument.
    if (moved) QCOMPARE(days.first().first().toDate(), date);
    if (!moved) QCOMPARE(FCal->findChild<QLabel *>(u"FInfoLabel"_qs)->text(), info);
}

// Before the reform the grid, the title and the steps go by the Julian date: October 1582 runs
// 1-4, then 15-31, and its 4th and 15th are neighbours.
void TestChnCalendar::julianMonth()
{
    // 1582-09-20 as written then is the 30th by a proleptic reckoning.
    QVERIFY(FCal->setDate(QDate(1582, 9, 30)));
    // QDate 1582-09-30 is shown as month 9 because the grid reckons this date by the Julian
    // calendar.
    QCOMPARE(FCal->findChild<QLabel *>(u"FMonthLabel"_qs)->text(), u"9"_qs);
    // The selected entry reads 20, the Julian day of the month.
    QCOMPARE(FCal->Cell(FCal->Month().SelectedEntry).DayText, u"20"_qs);

    // The next month keeps the day's number: the Gregorian 20 October.
    Item(u"MenuMonth_9"_qs, 10)->trigger();
    // Item 9 carries tag 10, so it selects October. The day number 20 is kept, and after the
    // reform that is the Gregorian 20th.
    QCOMPARE(FCal->date(), QDate(1582, 10, 20));
    QCOMPARE(FCal->findChild<QLabel *>(u"FMonthLabel"_qs)->text(), u"10"_qs);
    // The 1st was a Monday: entries 2 ... 5 hold 1 ... 4, entry 6 the 15th.
    QCOMPARE(FCal->Cell(5).DayText, u"4"_qs);
    QCOMPARE(FCal->Cell(6).DayText, u"15"_qs);
    // After the 15th at entry 6, the 31st is 16 entries later at entry 22.
    QCOMPARE(FCal->Cell(22).DayText, u"31"_qs);
    // October 1582 has only 21 days, so entry 23 is empty.
    QVERIFY(!FCal->Cell(23).Used);

    // Cell (5, 1) is entry 5, the 4th. In QDate's proleptic reckoning that day is 14 October.
    ClickCell(5, 1);
    QCOMPARE(FCal->date(), QDate(1582, 10, 14));
    // The Julian 4th and the Gregorian 15th are consecutive days: the 15th is one QDate day later.
    QCOMPARE(FCal->date().addDays(1), FCal->Cell(6).Date);

    // A step into the reform's dropped days lands on the last day before them.
    QVERIFY(FCal->setDate(QDate(1582, 9, 20))); // the Julian 10 September
    Item(u"MenuMonth_9"_qs, 10)->trigger();
    // The 10th would fall among the dropped days 5 to 14, so the 4th is selected instead.
    QCOMPARE(FCal->Cell(FCal->Month().SelectedEntry).DayText, u"4"_qs);
}

void TestChnCalendar::monthBuildJune2011()
{
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    // Exactly one OnChange per accepted new value.
    FCal->setDateTime(Day(2011, 6, 30));
    QCOMPARE(changes.count(), 1);

    QCOMPARE(FCal->CnDate(), u"五月廿九"_qs);
    QCOMPARE(FCal->CnMonth(), u"五月"_qs);
    QCOMPARE(FCal->CnDay(), u"廿九"_qs);
    // The info line is the ISO date, then 农历 and the lunar date.
    QCOMPARE(FCal->findChild<QLabel *>(u"FInfoLabel"_qs)->text(), u"2011-06-30 农历五月廿九"_qs);
    QCOMPARE(FCal->findChild<QLabel *>(u"FYearLabel"_qs)->text(), u"2011"_qs);
    QCOMPARE(FCal->findChild<QLabel *>(u"FMonthLabel"_qs)->text(), u"6"_qs);
    // The spinners follow the shown date: year 2011, month 6.
    QCOMPARE(FCal->findChild<TUpDown *>(u"FYearUpDown"_qs)->Position(), 2011);
    QCOMPARE(FCal->findChild<TUpDown *>(u"FMonthUpDown"_qs)->Position(), 6);

    // Entries 40 to 42, which are cells (5, 6) to (7, 6), hold the constellation, the year's
    // stem-branch name and the animal. They count as used although they are not days.
    QCOMPARE(FCal->Cell(40).DayText, u"巨蟹"_qs);
    QCOMPARE(FCal->Cell(41).DayText, u"辛卯"_qs);
    QCOMPARE(FCal->Cell(42).DayText, u"兔年"_qs);
    for (int t : {40, 41, 42})
        QVERIFY(FCal->Cell(t).Used);

    // June 2011 starts on a Wednesday: day 1 is entry 4, day 30 entry 33.
    QVERIFY(!FCal->Cell(3).Used);
    QCOMPARE(FCal->Cell(4).DayText, u"1"_qs);
    QCOMPARE(FCal->Cell(33).DayOfMonth, 30);
    QVERIFY(FCal->Cell(33).Used);
    QVERIFY(!FCal->Cell(34).Used);
    // Entry 33 is row (33 - 1) / 7 + 1 = 5 and column 33 - 28 = 5.
    QCOMPARE(Grid()->Col(), 5);
    QCOMPARE(Grid()->Row(), 5);

    // Weekends are red, and so is Monday the 6th, a day off of the Dragon Boat holiday.
    for (int day = 1; day <= 30; ++day) {
        const TcnDateInf &cell = FCal->Cell(day + 3);
        // Entry mod 7 gives the column: 1 is Sunday and 0 is column 7, Saturday. For example, the
        // 4th is entry 7, 7 mod 7 = 0, a Saturday.
        const bool weekend = (day + 3) % 7 == 0 || (day + 3) % 7 == 1;
        // Weekdays use ColorDate, weekends and the 6th use red.
        QCOMPARE(cell.DayColor, weekend || day == 6 ? kRed : FCal->ColorDate());
    }
    QCOMPARE(FCal->Cell(4 + 4).DayColor, kRed); // the 5th, a Sunday
    QCOMPARE(FCal->Cell(4 + 3).DayColor, kRed); // the 4th, a Saturday

    struct Lower {
        int day;
        QString text;
        QColor color;
    };
    // Lunar festival over solar term over civil festival over the lunar day or month.
    const Lower lower[] = {
        {1, u"儿童节"_qs, FCal->ColorHoliday()},  {2, u"五月"_qs, kRed}, // 初一 of the 5th month
        {3, u"初二"_qs, FCal->ColorCnDate()},     {6, u"端午节"_qs, FCal->ColorCnHolDay()},
        {19, u"父亲节"_qs, FCal->ColorHoliday()}, {22, u"夏至"_qs, FCal->ColorLunarHolDay()},
        {30, u"廿九"_qs, FCal->ColorCnDate()},
    };
    // Each listed day's lower line must show the winning text in its colour; the table covers each
    // level of the order.
    for (const Lower &row : lower) {
        const TcnDateInf &cell = FCal->Cell(row.day + 3);
        QCOMPARE(cell.CnText, row.text);
        QCOMPARE(cell.CnColor, row.color);
    }
    // On 初一 the lower line shows the month name, but LunarDay and LunarMonth still hold the day
    // and month apart.
    QCOMPARE(FCal->Cell(2 + 3).LunarDay, u"初一"_qs);
    QCOMPARE(FCal->Cell(2 + 3).LunarMonth, u"五月"_qs);

    // The r-th distinct ISO week met in day order, not the week of row r's own days.
    const QStringList weeks{u"22"_qs, u"23"_qs, u"24"_qs, u"25"_qs, u"26"_qs, QString()};
    // June 2011 fills five rows, so the sixth row's week number is empty.
    for (int row = 1; row <= 6; ++row)
        QCOMPARE(FCal->WeekNum(row), weeks[row - 1]);
}

void TestChnCalendar::monthStartingOnSaturday()
{
    // January 2022: 31 days from a Saturday, six rows, ISO weeks 52 then 1 ... 5.
    FCal->setDateTime(Day(2022, 1, 31));
    // 1 January 2022 is a Saturday: entry 6 is empty and the 1st lands on entry 7.
    QVERIFY(!FCal->Cell(6).Used);
    QCOMPARE(FCal->Cell(7).DayText, u"1"_qs);
    QCOMPARE(FCal->Cell(36).DayText, u"30"_qs);
    // The 31st is entry 37, cell (2, 6), in the same sixth row as the title entries 40 to 42.
    QCOMPARE(FCal->Cell(37).DayText, u"31"_qs);
    QVERIFY(FCal->Cell(37).Used);
    QVERIFY(FCal->Cell(40).Used);
    // The selected 31st is cell (2, 6).
    QCOMPARE(Grid()->Col(), 2);
    QCOMPARE(Grid()->Row(), 6);
    // 1 January 2022 belongs to ISO week 52 of 2021; the rows after it are weeks 1 to 5.
    const QStringList weeks{u"52"_qs, u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs};
    for (int row = 1; row <= 6; ++row)
        QCOMPARE(FCal->WeekNum(row), weeks[row - 1]);

    // A shorter month afterwards (February 2022: entries 3 ... 30) leaves no day in use after.
    FCal->setDateTime(Day(2022, 2, 1));
    // February 2022 starts on a Tuesday, entry 3, and its 28 days reach entry 30.
    QVERIFY(FCal->Cell(30).Used);
    // Entries 31 to 37 held January days and must be marked unused again after the rebuild.
    for (int t = 31; t <= 37; ++t)
        QVERIFY(!FCal->Cell(t).Used);
}

void TestChnCalendar::changeNotification_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");

    const double june30 = Day(2011, 6, 30);
    // An equal value is not a change: no signal.
    QTest::newRow("equal value") << june30 + 0.25 << june30 + 0.25 << false;
    // Only the time of day differs, yet it is a change and signals.
    QTest::newRow("same day, other time of day") << june30 << june30 + 0.75 << true;
    // One day before 1 January of year 1 falls outside the range.
    QTest::newRow("year 0") << june30 << Day(1, 1, 1) - 1 << false;
    QTest::newRow("year 1") << june30 << Day(1, 1, 1) << true;
    QTest::newRow("2100-12-31") << june30 << Day(2100, 12, 31) << true;
    QTest::newRow("year 2101") << june30 << Day(2101, 1, 1) << false;
    // Values that are not finite are refused, as dates out of range are.
    QTest::newRow("not a number") << june30 << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinity") << june30 << std::numeric_limits<double>::infinity() << false;
}

void TestChnCalendar::changeNotification()
{
    QFETCH(double, start);
    QFETCH(double, value);
    QFETCH(bool, accepted);

    // Setting the start first makes the "equal value" row a repeat of the same value.
    FCal->setDateTime(start);
    const QString cnDate = FCal->CnDate();
    const QString info = FCal->findChild<QLabel *>(u"FInfoLabel"_qs)->text();
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    FCal->setDateTime(value);
    QCOMPARE(changes.count(), accepted ? 1 : 0);
    // A refused value leaves the old one in place.
    QCOMPARE(FCal->DateTime(), accepted ? value : start);
    if (!accepted) {
        // After a refusal the lunar text and the info line stay unchanged.
        QCOMPARE(FCal->CnDate(), cnDate);
        QCOMPARE(FCal->findChild<QLabel *>(u"FInfoLabel"_qs)->text(), info);
    }
}

void TestChnCalendar::dayColoursApplyAtOnce()
{
    FCal->setDateTime(Day(2011, 6, 30));
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    // Colour setters rebuild the cells' colours without a date change, so OnChange stays silent.
    FCal->setColorDate(Qt::blue);
    FCal->setColorCnDate(Qt::magenta);
    // Entry 10 is Tuesday 7 June, an ordinary weekday, now blue.
    QCOMPARE(FCal->Cell(7 + 3).DayColor, QColor(Qt::blue));
    // Entry 8 is Sunday 5 June: the weekend red wins over the new ColorDate.
    QCOMPARE(FCal->Cell(5 + 3).DayColor, kRed); // weekends stay red
    // Entry 6 is 3 June, whose lower line 初二 is a lunar day and takes ColorCnDate.
    QCOMPARE(FCal->Cell(3 + 3).CnColor, QColor(Qt::magenta));
    QCOMPARE(changes.count(), 0);
}

void TestChnCalendar::changeSeesBuiltMonth()
{
    // OnChange comes after the whole month is built, so a handler reads the new month and may
    // set another date from inside it.
    FCal->setDateTime(Day(2011, 6, 30));
    QStringList seen;
    // Records entry 6 and the info line on each OnChange, to show what a handler sees while the
    // signal runs.
    connect(FCal.get(), &TChnCalendar::OnChange, this, [&] {
        seen << FCal->Cell(6).DayText + u"/"_qs +
                    FCal->findChild<QLabel *>(u"FInfoLabel"_qs)->text();
        // A date set from inside the handler starts a second, nested change.
        if (DateOf(*FCal) == QDate(2011, 7, 15)) FCal->setDateTime(Day(2011, 8, 1));
    });
    FCal->setDateTime(Day(2011, 7, 15));
    // July 2011 starts on a Friday (entry 6); August on a Monday (entry 2, so 6 is the 5th).
    QCOMPARE(seen, QStringList({u"1/2011-07-15 农历六月十五"_qs, u"5/2011-08-01 农历七月初二"_qs}));
    // The nested date is the one left in place.
    QCOMPARE(DateOf(*FCal), QDate(2011, 8, 1));
    // 1 August 2011 is entry 2, cell (2, 1).
    QCOMPARE(Grid()->Col(), 2);
    QCOMPARE(Grid()->Row(), 1);
}

void TestChnCalendar::noteDays()
{
    // Days of the shown month or of any, taken without a signal; later months read the same.
    FCal->setDateTime(Day(2011, 6, 30));
    QVERIFY(!FCal->Cell(4).HasNote);
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    // Note days may lie in any month; the days of the shown month take effect at once.
    FCal->setNoteDays(QSet<QDate>{QDate(2011, 6, 1), QDate(2011, 7, 3), QDate(2011, 8, 3)});
    FCal->setAnniversaryDays({{QDate(2011, 6, 30), {u"外婆生日"_qs}}});
    QCOMPARE(changes.count(), 0);
    // Entry 4 is 1 June.
    QVERIFY(FCal->Cell(4).HasNote);
    QVERIFY(!FCal->Cell(5).HasNote);
    // Entry 33 is 30 June.
    QCOMPARE(FCal->Cell(33).Anniversaries, QStringList{u"外婆生日"_qs});
    // The 30th is selected, so its anniversary appears in the month's info text.
    QVERIFY(FCal->Month().InfoText.contains(u"外婆生日"_qs));
    // July 2011 starts on a Friday, entry 6, so 3 July is entry 8.
    FCal->setDateTime(Day(2011, 7, 2));
    QVERIFY(FCal->Cell(8).HasNote);
    QVERIFY(!FCal->Cell(6).HasNote);
    FCal->setDateTime(Day(2011, 8, 2));
    // August 2011 starts on a Monday, entry 2, so 3 August is entry 4 and its note shows.
    QVERIFY(FCal->Cell(4).HasNote);
    // An empty set clears the mark.
    FCal->setNoteDays({});
    QVERIFY(!FCal->Cell(4).HasNote);
}

void TestChnCalendar::layoutGrid_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("col0");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("cols");

    // The main window's 311 x 253 control has a 296 x 186 grid.
    QTest::newRow("311x253") << QSize(296, 186) << 6 << QList<int>{18, 27, 27, 27, 27, 27, 33}
                             << QList<int>{6, 40, 40, 40, 40, 40, 40, 40, 10};
    // With an 18 px week column the days shrink to 38 px: 18 + 7 × 38 + 12 = 296.
    QTest::newRow("311x253 week numbers")
        << QSize(296, 186) << 18 << QList<int>{18, 27, 27, 27, 27, 27, 33}
        << QList<int>{18, 38, 38, 38, 38, 38, 38, 38, 12};
    // (233 - 18) div 6 = 35, (385 - 6) div 7 = 54.
    QTest::newRow("400x300") << QSize(385, 233) << 6 << QList<int>{18, 34, 34, 34, 34, 34, 45}
                             << QList<int>{6, 53, 53, 53, 53, 53, 53, 53, 8};
}

void TestChnCalendar::layoutGrid()
{
    QFETCH(QSize, client);
    QFETCH(int, col0);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, cols);

    // The layout is a pure function of the client size and column 0's width, so it is tested
    // without a widget.
    const TGridLayout layout = LayoutGrid(client.width(), client.height(), col0);
    int width = 0;
    int height = 0;
    // Column 0 is the week-number column, 1 to 7 the days and the last the spare column.
    for (int col = 0; col < kGridCols; ++col) {
        QCOMPARE(layout.colWidths[col], cols[col]);
        width += layout.colWidths[col];
    }
    for (int row = 0; row < kGridRows; ++row) {
        QCOMPARE(layout.rowHeights[row], rows[row]);
        height += layout.rowHeights[row];
    }
    // Widths and heights must fill the client exactly, with no gap or overlap.
    QCOMPARE(QSize(width, height), client);
}

void TestChnCalendar::cellGeometry()
{
    // Each entry maps to a day cell and back to the same entry.
    for (int t = 1; t <= kCellEntries; ++t) {
        const QPoint cell = CellOfEntry(t);
        QVERIFY(cell.x() >= 1 && cell.x() <= 7 && cell.y() >= 1 && cell.y() <= 8);
        QCOMPARE(EntryOfCell(cell.x(), cell.y()), t);
    }
    // Entry = 7 × (row − 1) + column. For example, 40 = 35 + 5 gives (5, 6), and 37 gives (2, 6).
    QCOMPARE(CellOfEntry(40), QPoint(5, 6));
    QCOMPARE(CellOfEntry(37), QPoint(2, 6));

    const TGridLayout layout = LayoutGrid(296, 186, 6);
    // Hit-tests a point in grid coordinates; a point outside the grid gives nullopt.
    auto at = [&](int x, int y) {
        return CellAtPoint(layout.colWidths, layout.rowHeights, {x, y});
    };
    QCOMPARE(at(0, 0), std::optional<QPoint>(QPoint(0, 0)));
    // (5, 17) is the last pixel of the 6 px column 0 and the 18 px header row.
    QCOMPARE(at(5, 17), std::optional<QPoint>(QPoint(0, 0)));
    // (6, 18) is the first pixel of cell (1, 1).
    QCOMPARE(at(6, 18), std::optional<QPoint>(QPoint(1, 1)));
    // 6 + 7 × 40 = 286 starts the spare column and 18 + 5 × 27 = 153 starts row 6.
    QCOMPARE(at(286, 153), std::optional<QPoint>(QPoint(8, 6)));
    QCOMPARE(at(295, 185), std::optional<QPoint>(QPoint(8, 6)));
    // x = 296 equals the width, so it is already outside, as are y = 186 and negative x.
    QCOMPARE(at(296, 10), std::nullopt);
    QCOMPARE(at(10, 186), std::nullopt);
    QCOMPARE(at(-1, 10), std::nullopt);
    // Cell (5, 5) starts at 6 + 4 × 40 = 166 and 18 + 4 × 27 = 126, and it is 40 by 27.
    QCOMPARE(CellRectOf(layout.colWidths, layout.rowHeights, 5, 5), QRect(166, 126, 40, 27));
}

void TestChnCalendar::headerText_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("weekNum");
    QTest::addColumn<QString>("text");

    // Columns of 39 px or more show the full weekday name; 38 px gets the single character.
    QTest::newRow("Sunday, 40 px") << 1 << 40 << false << u"星期日"_qs;
    QTest::newRow("Saturday, 40 px") << 7 << 40 << false << u"星期六"_qs;
    QTest::newRow("Wednesday, 39 px") << 4 << 39 << false << u"星期三"_qs;
    QTest::newRow("Sunday, 38 px") << 1 << 38 << false << u"日"_qs;
    QTest::newRow("Monday, 38 px") << 2 << 38 << false << u"一"_qs;
    // Column 0 is headed W only while week numbers show; the spare column has no header.
    QTest::newRow("week numbers shown") << 0 << 18 << true << u"W"_qs;
    QTest::newRow("week numbers hidden") << 0 << 6 << false << QString();
    QTest::newRow("spare column") << 8 << 10 << true << QString();
}

void TestChnCalendar::headerText()
{
    QFETCH(int, col);
    QFETCH(int, width);
    QFETCH(bool, weekNum);
    QFETCH(QString, text);
    QCOMPARE(TChnCalendar::HeaderText(col, width, weekNum), text);
}

void TestChnCalendar::controlGeometry()
{
    TDateGrid *grid = Grid();
    // In the 311 x 253 control the grid starts at (8, 40) and spans 296 by 186, as in the first
    // layoutGrid row.
    QCOMPARE(grid->geometry(), QRect(8, 40, 296, 186));
    QCOMPARE(grid->ColWidths(1), 40);
    QCOMPARE(grid->RowHeights(6), 33);
    // The background picture matches the control's size.
    QCOMPARE(FCal->BackBitmap().size(), QSize(311, 253));

    // Week numbers widen column 0 at once; the day columns follow at the next resize.
    FCal->setShowWeekNum(true);
    QCOMPARE(grid->ColWidths(0), 18);
    QCOMPARE(grid->ColWidths(1), 40);
    // A one-pixel resize triggers the relayout that narrows the day columns.
    FCal->resize(311, 254);
    QCOMPARE(grid->ColWidths(0), 18);
    // The day columns now match the layoutGrid row with week numbers: 38 px.
    QCOMPARE(grid->ColWidths(1), 38);

    FCal->setShowTitle(false);
    // Without the title bar the grid nearly fills the control, and the spinners hide.
    QCOMPARE(grid->geometry(), QRect(2, 2, 307, 250));
    QVERIFY(!FCal->findChild<TUpDown *>(u"FMonthUpDown"_qs)->isVisible());
    QVERIFY(!FCal->findChild<TUpDown *>(u"FYearUpDown"_qs)->isVisible());
    // With the title hidden, the grid's popup is the year menu.
    QCOMPARE(grid->PopupMenu(), FCal->findChild<QMenu *>(u"FYearMenu"_qs));

    // A right click on the grid now opens the year menu; the current cell stays.
    FCal->setDateTime(Day(2011, 6, 30));
    auto *yearMenu = FCal->findChild<QMenu *>(u"FYearMenu"_qs);
    // A context-menu event at cell (2, 2) opens the year menu without selecting that cell.
    QContextMenuEvent context(QContextMenuEvent::Mouse, grid->CellRect(2, 2).center(),
                              grid->mapToGlobal(grid->CellRect(2, 2).center()));
    QApplication::sendEvent(grid, &context);
    QTRY_VERIFY(yearMenu->isVisible());
    yearMenu->close();
    // The right click leaves the 30th selected.
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 30));

    FCal->setShowTitle(true);
    // The control is 254 px high since the resize, so the grid is one pixel taller than at the
    // start.
    QCOMPARE(grid->geometry(), QRect(8, 40, 296, 187));
    // With the title back, the grid has no popup of its own.
    QCOMPARE(grid->PopupMenu(), nullptr);
}

void TestChnCalendar::clickCell_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("day"); // 0: nothing changes

    // June 2011 with the 30th selected: day 1 is in row 1, column 4.
    QTest::newRow("day 6") << 2 << 2 << 6;
    QTest::newRow("day 1") << 4 << 1 << 1;
    QTest::newRow("empty before the first") << 1 << 1 << 0;
    // Cell (6, 5) is entry 34, past the 30th at entry 33.
    QTest::newRow("empty after the last") << 6 << 5 << 0;
    // Cells (5, 6) and (7, 6) are title entries 40 and 42, not days.
    QTest::newRow("constellation title cell") << 5 << 6 << 0;
    QTest::newRow("animal title cell") << 7 << 6 << 0;
    QTest::newRow("header") << 3 << 0 << 0;
    QTest::newRow("week-number column") << 0 << 2 << 0;
    QTest::newRow("spare column") << 8 << 2 << 0;
}

void TestChnCalendar::clickCell()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(int, day);

    FCal->setDateTime(Day(2011, 6, 30));
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    ClickCell(col, row);
    // A refused click sends nothing, and the current cell stays on the 30th at (5, 5).
    if (day == 0) {
        QCOMPARE(changes.count(), 0);
        QCOMPARE(FCal->DateTime(), Day(2011, 6, 30));
        QCOMPARE(QPoint(Grid()->Col(), Grid()->Row()), QPoint(5, 5));
    } else {
        QCOMPARE(changes.count(), 1);
        QCOMPARE(FCal->DateTime(), Day(2011, 6, day));
        QCOMPARE(QPoint(Grid()->Col(), Grid()->Row()), QPoint(col, row));
    }
}

void TestChnCalendar::clickSelectedDayDropsTimeOfDay()
{
    // Noon of the 30th, so the value has half a day in it.
    FCal->setDateTime(Day(2011, 6, 30) + 0.5);
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    // Clicking the selected day sets its whole-day value, which is a change. The second click sets
    // an equal value and signals nothing.
    ClickCell(5, 5);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 30));
    ClickCell(5, 5);
    QCOMPARE(changes.count(), 1);
}

void TestChnCalendar::dateClickAfterLeaving()
{
    FCal->setDateTime(Day(2011, 6, 30));
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    QSignalSpy clicks(FCal.get(), &TChnCalendar::OnDateClick);
    auto leave = [](QWidget *widget) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    };

    // The press is noted only after it moved the selection, so the first click after the
    // pointer came back is no date click; the next one is.
    leave(FCal.get());
    // Cell (2, 2) is 6 June.
    ClickCell(2, 2);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(clicks.count(), 0);
    // Cell (3, 2) is 7 June and counts as a date click.
    ClickCell(3, 2);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(clicks.count(), 1);

    // Leaving a child counts as leaving the control.
    leave(Grid());
    // Cell (4, 2) is 8 June; after leaving the grid it is not a date click.
    ClickCell(4, 2);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(clicks.count(), 1);

    // A right press moves nothing but notes the press.
    leave(FCal.get());
    // The right press on 9 June moves nothing, but the following left click on 10 June counts.
    QTest::mousePress(Grid(), Qt::RightButton, {}, Grid()->CellRect(5, 2).center());
    QTest::mouseRelease(Grid(), Qt::RightButton, {}, Grid()->CellRect(5, 2).center());
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 8));
    ClickCell(6, 2);
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 10));
    QCOMPARE(clicks.count(), 2);
}

void TestChnCalendar::dragAndKeys()
{
    FCal->setDateTime(Day(2011, 6, 30));
    TDateGrid *grid = Grid();
    // The press itself selects: cell (2, 2) is the 6th.
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->CellRect(2, 2).center());
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 6));
    QMouseEvent move(QEvent::MouseMove, grid->CellRect(4, 2).center(),
                     grid->mapToGlobal(grid->CellRect(4, 2).center()), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Moving with the left button held selects the 8th under the pointer.
    QApplication::sendEvent(grid, &move);
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 8));
    // Dragging over an empty cell keeps the last day.
    QMouseEvent empty(QEvent::MouseMove, grid->CellRect(6, 5).center(),
                      grid->mapToGlobal(grid->CellRect(6, 5).center()), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &empty);
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 8));
    // Releasing over an empty cell leaves the 8th selected.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->CellRect(6, 5).center());

    grid->setFocus();
    // Down moves a week: 8 → 15. Left moves a day: 15 → 14.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 15));
    QTest::keyClick(grid, Qt::Key_Left);
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 14));
    // Up from row 1 reaches the header, which refuses.
    FCal->setDateTime(Day(2011, 6, 2));
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(FCal->DateTime(), Day(2011, 6, 2));
    QCOMPARE(grid->Row(), 1);
}

void TestChnCalendar::dateSelectUnderPointer()
{
    FCal->setDateTime(Day(2011, 6, 30));
    QSignalSpy selects(FCal.get(), &TChnCalendar::OnDateSelect);
    const QPoint day6 = Grid()->CellRect(2, 2).center();
    // The real pointer is moved because the select is decided by where the pointer is at the
    // release.
    QCursor::setPos(Grid()->mapToGlobal(day6));
    if (Grid()->mapFromGlobal(QCursor::pos()) != day6)
        QSKIP("this platform does not move the pointer");
    ClickCell(2, 2);
    // The pointer is over the current cell, so at least one select is sent.
    QVERIFY(selects.count() >= 1);
    // Over another cell than the current one the release selects nothing.
    selects.clear();
    // Cell (1, 1) is empty, so the selection stays on the 6th and the pointer is not over it.
    QCursor::setPos(Grid()->mapToGlobal(Grid()->CellRect(1, 1).center()));
    ClickCell(1, 1);
    QCOMPARE(selects.count(), 0);
}

void TestChnCalendar::spinners_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("spinner");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QDate>("expected"); // invalid: today

    // A day that the next month lacks is cut to that month's last day: 31 January → 28 February.
    QTest::newRow("31 Jan, next month")
        << QDate(2011, 1, 31) << u"FMonthUpDown"_qs << true << QDate(2011, 2, 28);
    QTest::newRow("15 Dec, next month")
        << QDate(2011, 12, 15) << u"FMonthUpDown"_qs << true << QDate(2012, 1, 15);
    QTest::newRow("15 Jan, previous month")
        << QDate(2011, 1, 15) << u"FMonthUpDown"_qs << false << QDate(2010, 12, 15);
    QTest::newRow("31 Mar, next month")
        << QDate(2011, 3, 31) << u"FMonthUpDown"_qs << true << QDate(2011, 4, 30);
    QTest::newRow("29 Feb 2012, next year")
        << QDate(2012, 2, 29) << u"FYearUpDown"_qs << true << QDate(2013, 2, 28);
    // A step below January of year 1 goes to today, marked by the invalid expected date.
    QTest::newRow("year 1 January, previous month")
        << QDate(1, 1, 15) << u"FMonthUpDown"_qs << false << QDate();
    // Steps past 2100 or before year 1 are refused and the date stays.
    QTest::newRow("December 2100, next month")
        << QDate(2100, 12, 15) << u"FMonthUpDown"_qs << true << QDate(2100, 12, 15);
    QTest::newRow("2100, next year")
        << QDate(2100, 6, 15) << u"FYearUpDown"_qs << true << QDate(2100, 6, 15);
    QTest::newRow("year 1, previous year")
        << QDate(1, 6, 15) << u"FYearUpDown"_qs << false << QDate(1, 6, 15);
}

void TestChnCalendar::spinners()
{
    QFETCH(QDate, start);
    QFETCH(QString, spinner);
    QFETCH(bool, up);
    QFETCH(QDate, expected);

    FCal->setDateTime(ValueOfDate(start));
    auto *updown = FCal->findChild<TUpDown *>(spinner);
    // Clicks the centre of the up or down arrow of the chosen spinner.
    const QPoint arrow =
        updown->ButtonRect(up ? TUpDown::Button::Up : TUpDown::Button::Down).center();
    // Taken before the click, so a today that crosses midnight still falls between before and now.
    const QDate before = QDate::currentDate();
    QTest::mouseClick(updown, Qt::LeftButton, {}, arrow);
    if (expected.isValid()) {
        QCOMPARE(FCal->DateTime(), ValueOfDate(expected));
    } else {
        QVERIFY(DateOf(*FCal) >= before && DateOf(*FCal) <= QDate::currentDate());
        // Today carries the time of day, so the value is not a whole number unless the click came
        // in the first second after midnight.
        QVERIFY(FCal->DateTime() != std::floor(FCal->DateTime()) ||
                QTime::currentTime() < QTime(0, 0, 1));
    }
    // The spinners always show the date that is shown, also after a refused step.
    QCOMPARE(FCal->findChild<TUpDown *>(u"FYearUpDown"_qs)->Position(), DateOf(*FCal).year());
    QCOMPARE(FCal->findChild<TUpDown *>(u"FMonthUpDown"_qs)->Position(), DateOf(*FCal).month());
    // A second step from a refused one does not jump ahead.
    if (expected == start && spinner == u"FMonthUpDown"_qs) {
        QTest::mouseClick(updown, Qt::LeftButton, {}, arrow);
        QCOMPARE(FCal->DateTime(), ValueOfDate(expected));
    }
}

void TestChnCalendar::menuOpenedBeforeFirstFrame()
{
    // A menu that opens before the control has painted (a click that beats the first frame, or
    // a control never shown) has its items all the same.
    for (const QString &name : {u"FMonthMenu"_qs, u"FYearMenu"_qs}) {
        // A control that is never shown.
        TChnCalendar cal;
        auto *menu = cal.findChild<QMenu *>(name);
        QVERIFY(menu->actions().isEmpty());
        // Opening either menu fills both, as the following checks show.
        menu->popup(QPoint(0, 0));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        QCOMPARE(cal.findChild<QMenu *>(u"FMonthMenu"_qs)->actions().size(), 14);
        // 24 year items: today, a separator, the history group, a separator and 20 decades.
        QCOMPARE(cal.findChild<QMenu *>(u"FYearMenu"_qs)->actions().size(), 24);
    }
}

void TestChnCalendar::menuStructure()
{
    auto *monthMenu = FCal->findChild<QMenu *>(u"FMonthMenu"_qs);
    const QList<QAction *> months = monthMenu->actions();
    QCOMPARE(months.size(), 14);
    QCOMPARE(months[0]->text(), u"今日"_qs);
    QCOMPARE(months[0]->objectName(), u"MenuMonth_ToDay"_qs);
    QCOMPARE(monthMenu->defaultAction(), months[0]);
    QVERIFY(months[1]->isSeparator());
    QCOMPARE(months[1]->objectName(), u"MenuMonth_ToDay_"_qs);
    QCOMPARE(months[2]->text(), u"一月"_qs);
    QCOMPARE(months[2]->objectName(), u"MenuMonth_0"_qs);
    // Month items carry the month number 1 to 12 as data, while their names count from 0.
    QCOMPARE(months[2]->data().toInt(), 1);
    QCOMPARE(months[13]->text(), u"十二月"_qs);
    QCOMPARE(months[13]->objectName(), u"MenuMonth_11"_qs);
    QCOMPARE(months[13]->data().toInt(), 12);

    auto *yearMenu = FCal->findChild<QMenu *>(u"FYearMenu"_qs);
    const QList<QAction *> years = yearMenu->actions();
    QCOMPARE(years.size(), 24);
    QCOMPARE(years[0]->objectName(), u"MenuYear_ToDay"_qs);
    QCOMPARE(yearMenu->defaultAction(), years[0]);
    QCOMPARE(years[1]->objectName(), u"MenuYear_ToDay_1"_qs);
    QCOMPARE(years[2]->text(), u"历史日期"_qs);
    QCOMPARE(years[2]->objectName(), u"MenuYear_History"_qs);
    QCOMPARE(years[3]->objectName(), u"MenuYear_ToDay_2"_qs);
    QVERIFY(years[1]->isSeparator() && years[3]->isSeparator());

    const QList<QAction *> centuries = years[2]->menu()->actions();
    // 19 century groups, titled 0 to 1800; each group shares its object name with its first item.
    QCOMPARE(centuries.size(), 19);
    QCOMPARE(centuries[0]->text(), u"0"_qs);
    QCOMPARE(centuries[0]->objectName(), u"MenuYear_History_10"_qs);
    QCOMPARE(centuries[18]->text(), u"1800"_qs);
    QCOMPARE(centuries[18]->objectName(), u"MenuYear_History_1810"_qs);
    const QList<QAction *> first = centuries[0]->menu()->actions();
    QCOMPARE(first.size(), 10);
    // The first group runs from 10 to 100 in steps of ten.
    QCOMPARE(first[0]->data().toInt(), 10);
    QCOMPARE(first[9]->data().toInt(), 100);
    QCOMPARE(first[9]->objectName(), u"MenuYear_History_100"_qs);
    QCOMPARE(centuries[18]->menu()->actions().last()->text(), u"1900"_qs);

    // Decades 1900 to 2090 sit at positions 4 to 23, with ten years each.
    for (int i = 0; i < 20; ++i) {
        QAction *decade = years[4 + i];
        const int year = 1900 + 10 * i;
        QCOMPARE(decade->text(), QString::number(year));
        QCOMPARE(decade->objectName(), u"MenuYear_"_qs + QString::number(year));
        const QList<QAction *> items = decade->menu()->actions();
        QCOMPARE(items.size(), 10);
        QCOMPARE(items[0]->data().toInt(), year);
        QCOMPARE(items[9]->objectName(), u"MenuYear_"_qs + QString::number(year + 9));
    }
}

void TestChnCalendar::menuItems_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QDate>("expected");

    // 30 June of the year 10 as it was written, Julian: two days before its proleptic namesake.
    QTest::newRow("year 10") << QDate(2011, 6, 30) << u"MenuYear_History_10"_qs << 10
                             << QDate(10, 6, 28);
    // 29 February of a leap year becomes 28 February in 1850.
    QTest::newRow("year 1850 from 29 Feb")
        << QDate(2012, 2, 29) << u"MenuYear_History_1850"_qs << 1850 << QDate(1850, 2, 28);
    QTest::newRow("year 2099") << QDate(2011, 6, 30) << u"MenuYear_2099"_qs << 2099
                               << QDate(2099, 6, 30);
    // The day is kept when the month has it (31 March) and cut when it does not (28 February).
    QTest::newRow("March from 31 Jan")
        << QDate(2011, 1, 31) << u"MenuMonth_2"_qs << 3 << QDate(2011, 3, 31);
    QTest::newRow("February from 31 Jan")
        << QDate(2011, 1, 31) << u"MenuMonth_1"_qs << 2 << QDate(2011, 2, 28);
}

void TestChnCalendar::menuItems()
{
    QFETCH(QDate, start);
    QFETCH(QString, item);
    QFETCH(int, tag);
    QFETCH(QDate, expected);

    FCal->setDateTime(ValueOfDate(start));
    QAction *action = Item(item, tag);
    QVERIFY(action);
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    // A menu choice is a single change.
    action->trigger();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(FCal->DateTime(), ValueOfDate(expected));

    // Before 1949 the info line leads with the era text.
    const QString info = FCal->findChild<QLabel *>(u"FInfoLabel"_qs)->text();
    // Dates before 1949 use the era text returned by EraTextOf in place of the ISO date.
    if (expected.year() < 1949) {
        const QString era = QString::fromStdString(EraTextOf(expected.year()));
        QVERIFY(!era.isEmpty());
        QCOMPARE(info, era + u" 农历"_qs + FCal->CnDate());
    } else {
        QCOMPARE(info, expected.toString(u"yyyy-MM-dd"_qs) + u" 农历"_qs + FCal->CnDate());
    }
}

void TestChnCalendar::todayLink()
{
    // Two seconds before midnight at the end of 2031.
    QDateTime now(QDate(2031, 12, 31), QTime(23, 59, 58));
    FCal->setClock([&now] { return now; });
    FCal->setDateTime(Day(2011, 6, 30));
    QSignalSpy changes(FCal.get(), &TChnCalendar::OnChange);
    QSignalSpy days(FCal.get(), &TChnCalendar::dateChanged);
    auto *today = FCal->findChild<QLabel *>(u"FTodayLabel"_qs);
    QCOMPARE(today->text(), u"今天"_qs);
    // The today link sets now, time of day included.
    QTest::mouseClick(today, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(FCal->DateTime(), ValueOfDateTime(now));

    // The time of day moves on, so today again is another change, though not of the day.
    now = now.addSecs(1);
    QTest::mouseClick(today, Qt::LeftButton);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(days.count(), 1);

    // Past midnight, 今日 is the next day.
    now = now.addSecs(2);
    Item(u"MenuYear_ToDay"_qs, 0)->trigger();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(DateOf(*FCal), QDate(2032, 1, 1));
    QCOMPARE(days.count(), 2);
    QCOMPARE(days.last().first().toDate(), QDate(2032, 1, 1));
}

void TestChnCalendar::titleLabelsOpenMenus()
{
    auto *monthMenu = FCal->findChild<QMenu *>(u"FMonthMenu"_qs);
    auto *yearMenu = FCal->findChild<QMenu *>(u"FYearMenu"_qs);
    // The number labels open their menus on a left click and the unit labels on a right click.
    const struct {
        const char *label;
        Qt::MouseButton button;
        QMenu *menu;
    } rows[] = {
        {"FMonthLabel", Qt::LeftButton, monthMenu},
        {"FMonthUnitLabel", Qt::RightButton, monthMenu},
        {"FYearLabel", Qt::LeftButton, yearMenu},
        {"FYearUnitLabel", Qt::RightButton, yearMenu},
    };
    for (const auto &row : rows) {
        auto *label = FCal->findChild<QLabel *>(QString::fromLatin1(row.label));
        QVERIFY2(label, row.label);
        QTest::mouseClick(label, row.button);
        // The popup appears asynchronously, so the check retries.
        QTRY_VERIFY2(row.menu->isVisible(), row.label);
        row.menu->close();
        // Waiting until the menu has closed keeps the next row from passing on a menu still open.
        QTRY_VERIFY(!row.menu->isVisible());
    }
}

QTEST_MAIN(TestChnCalendar)
#include "tst_chncalendar.moc"
