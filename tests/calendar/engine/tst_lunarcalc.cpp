/*
 * Qt Test cases for a lunar calendar engine: names for cycles, terms, days, animals, signs and
 * months; leap-month tables; civil day counts across the 1582 reform; Julian and Gregorian day
 * conversions; lunar and civil conversion; solar terms; sexagenary cycles; and constellations.
 * Most checks are table-driven: a `_data` slot fills named rows and the paired slot fetches one
 * row per run. Day counts link the parts. Civil labels go through `DayCount`/`dayOf` into the
 * engine, and `LabelOfDay`/`DateFromDayCount` turn counts back into labels. The long loops call
 * `QFAIL` at the first bad day, so a failure names that day instead of logging a check per step.
 */
#include "lunarcalc.h"

#include <QTest>

#include <limits>
#include <vector>

namespace
{

// Turns the engine's std::string results into QString so QCOMPARE can print both sides.
// fromStdString reads the bytes as UTF-8, which the Chinese names expected below depend on.
QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

// Builds a LunarDate in field order year, month, day, leap. Leap defaults to false, so only rows
// for leap months pass true.
LunarDate lunar(int y, int m, int d, bool leap = false)
{
    return LunarDate{y, m, d, leap};
}

CivilDate civil(int y, int m, int d)
{
    return CivilDate{y, m, d};
}

// Widens DayCount's int result to long long, the width used for the day numbers passed to the
// lunar, term and cycle lookups below.
long long dayOf(int y, int m, int d)
{
    return DayCount(y, m, d);
}

// The same for a CivilDate carried in a data row.
long long dayOf(const CivilDate &c)
{
    return DayCount(c.year, c.month, c.day);
}

// Steps a civil label forward by one day count, so 1582-10-04 steps to 1582-10-15. The optional is
// dereferenced without a check, so the next count must be one that DateFromDayCount accepts.
CivilDate nextDay(const CivilDate &c)
{
    return *DateFromDayCount(DayCount(c.year, c.month, c.day) + 1);
}

} // namespace

// Registers both structs with the meta-type system so they can be QTest column types and be read
// with QFETCH.
Q_DECLARE_METATYPE(LunarDate)
Q_DECLARE_METATYPE(CivilDate)

class TstLunarCalc : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each slot ending in _data first to build a table of rows, then runs its partner
    // slot once per row. Slots without a partner, such as civilCalendar, run once.
    void vocabulary_data();
    void vocabulary();
    void leapMonthEntries_data();
    void leapMonthEntries();
    void leapCounts_data();
    void leapCounts();
    void civilCalendar();
    void dayCounts_data();
    void dayCounts();
    void dayCountInverse();
    void dayConversions_data();
    void dayConversions();
    void dayConversionsRoundTrip();
    void compareDates();
    void lunarDates_data();
    void lunarDates();
    void outsideTableYears();
    void lunarToCivil_data();
    void lunarToCivil();
    void walkOf1901To2100();
    void termDayOfYear();
    void termDates_data();
    void termDates();
    void termsOfEveryYear();
    void termShifts_data();
    void termShifts();
    void cycles_data();
    void cycles();
    void dayCycleRunsOn();
    void attributesOfDay();
    void cycleIndexOf_data();
    void cycleIndexOf();
    void constellations_data();
    void constellations();
};

// For each lookup the rows cover valid indices and one just past each end, which must give an
// empty name. For example, cycle 60, cycle -1 and term 24 all give an empty string.
void TstLunarCalc::vocabulary_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<int>("arg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cycle 0") << "cycle" << 0 << u"甲子"_qs;
    QTest::newRow("cycle 10") << "cycle" << 10 << u"甲戌"_qs;
    QTest::newRow("cycle 40") << "cycle" << 40 << u"甲辰"_qs;
    QTest::newRow("cycle 54") << "cycle" << 54 << u"戊午"_qs;
    QTest::newRow("cycle 59") << "cycle" << 59 << u"癸亥"_qs;
    QTest::newRow("cycle 60") << "cycle" << 60 << QString();
    QTest::newRow("cycle -1") << "cycle" << -1 << QString();
    QTest::newRow("term 0") << "term" << 0 << u"立春"_qs;
    QTest::newRow("term 22") << "term" << 22 << u"小寒"_qs;
    QTest::newRow("term 23") << "term" << 23 << u"大寒"_qs;
    QTest::newRow("term 24") << "term" << 24 << QString();
    QTest::newRow("day 1") << "day" << 1 << u"初一"_qs;
    QTest::newRow("day 10") << "day" << 10 << u"初十"_qs;
    QTest::newRow("day 11") << "day" << 11 << u"十一"_qs;
    QTest::newRow("day 20") << "day" << 20 << u"二十"_qs;
    QTest::newRow("day 21") << "day" << 21 << u"廿一"_qs;
    QTest::newRow("day 29") << "day" << 29 << u"廿九"_qs;
    QTest::newRow("day 30") << "day" << 30 << u"三十"_qs;
    QTest::newRow("day 0") << "day" << 0 << QString();
    QTest::newRow("day 31") << "day" << 31 << QString();
    // -1 is also what LunarDayOf returns for days before FirstDay (see outsideTableYears), so its
    // text must be empty.
    QTest::newRow("day -1, missing 1582 dates") << "day" << -1 << QString();
    QTest::newRow("animal 4") << "animal" << 4 << u"龙"_qs;
    QTest::newRow("animal 12") << "animal" << 12 << QString();
    QTest::newRow("constellation 0") << "constellation" << 0 << u"白羊"_qs;
    QTest::newRow("constellation 9") << "constellation" << 9 << u"摩羯"_qs;
    QTest::newRow("constellation -1") << "constellation" << -1 << QString();
    QTest::newRow("month 1") << "month" << 1 << u"正"_qs;
    QTest::newRow("month 11") << "month" << 11 << u"冬"_qs;
    QTest::newRow("month 12") << "month" << 12 << u"腊"_qs;
    QTest::newRow("month 13") << "month" << 13 << QString();
}

// Dispatches on the lookup column. At most one branch matches a row; if none does, got stays
// empty.
void TstLunarCalc::vocabulary()
{
    QFETCH(QString, lookup);
    QFETCH(int, arg);
    QFETCH(QString, expected);
    std::string got;
    if (lookup == "cycle") got = CycleName(arg);
    if (lookup == "term") got = TermName(arg);
    if (lookup == "day") got = LunarDayText(arg);
    if (lookup == "animal") got = AnimalName(arg);
    if (lookup == "constellation") got = ConstellationName(arg);
    if (lookup == "month") got = LunarMonthName(arg);
    QCOMPARE(q(got), expected);
}

// LeapMonthEntry's table covers -849 through 2100 and gives -1 outside it. Inside, an entry names
// the month that a leap month follows, and 0 means the year has none.
void TstLunarCalc::leapMonthEntries_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("entry");
    QTest::newRow("2017") << 2017 << 6;
    QTest::newRow("2020") << 2020 << 4;
    QTest::newRow("2023") << 2023 << 2;
    QTest::newRow("2024 none") << 2024 << 0;
    QTest::newRow("2025") << 2025 << 6;
    QTest::newRow("2033 eleventh") << 2033 << 11;
    QTest::newRow("first year -849") << -849 << 0;
    QTest::newRow("-848 twelfth") << -848 << 12;
    QTest::newRow("year 0") << 0 << 0;
    QTest::newRow("last year 2100") << 2100 << 0;
    QTest::newRow("2099") << 2099 << 2;
    QTest::newRow("before table") << -850 << -1;
    QTest::newRow("after table") << 2101 << -1;
}

void TstLunarCalc::leapMonthEntries()
{
    QFETCH(int, year);
    QFETCH(int, entry);
    QCOMPARE(LeapMonthEntry(year), entry);
    // LeapMonthOf must match the entry inside the table and give 0, not -1, outside it.
    QCOMPARE(LeapMonthOf(year), entry < 0 ? 0 : entry);
}

// The counts at -1 and 1 are equal, which fits year 0 having no leap entry. From 1199 to 1200 the
// count rises by two, and from 1499 to 1500 it falls by one, as the row names mark.
void TstLunarCalc::leapCounts_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("count");
    QTest::newRow("-849") << -849 << 0;
    QTest::newRow("-848") << -848 << 1;
    QTest::newRow("-1") << -1 << 311;
    QTest::newRow("1") << 1 << 311;
    QTest::newRow("1199") << 1199 << 752;
    QTest::newRow("1200 leap year and bonus") << 1200 << 754;
    QTest::newRow("1499") << 1499 << 864;
    QTest::newRow("1500 bonus ends") << 1500 << 863;
    QTest::newRow("1900") << 1900 << 1011;
    QTest::newRow("2000") << 2000 << 1047;
    QTest::newRow("2100") << 2100 << 1084;
}

void TstLunarCalc::leapCounts()
{
    QFETCH(int, year);
    QFETCH(int, count);
    QCOMPARE(LeapCount(year), count);
}

// CivilKind sorts a label into one of three kinds. It gives 1 for Julian labels up to 1582-10-04,
// 0 for the dropped labels 5 to 14 October, and 2 from 15 October on.
void TstLunarCalc::civilCalendar()
{
    QCOMPARE(CivilKind(1582, 10, 4), 1);
    QCOMPARE(CivilKind(1582, 10, 5), 0);
    QCOMPARE(CivilKind(1582, 10, 14), 0);
    QCOMPARE(CivilKind(1582, 10, 15), 2);
    QCOMPARE(CivilKind(1581, 12, 31), 1);

    // The leap rule switches at the reform. 1500 is leap under the Julian rule even though it is
    // divisible by 100, while 1900 is not leap under the Gregorian rule and 2000 is. 1582 is not
    // leap under either rule.
    QVERIFY(IsLeapCivilYear(2000));
    QVERIFY(!IsLeapCivilYear(1900));
    QVERIFY(IsLeapCivilYear(1500)); // Julian
    QVERIFY(!IsLeapCivilYear(1582));
    QVERIFY(IsLeapCivilYear(0));
    // For negative years, -1 and -5 are expected to be leap and -4 is not. This differs from the
    // astronomical numbering of the daycount functions, where -4 is a leap year.
    QVERIFY(IsLeapCivilYear(-1));
    QVERIFY(IsLeapCivilYear(-5));
    QVERIFY(!IsLeapCivilYear(-4));

    QCOMPARE(MonthLength(1900, 2), 28);
    QCOMPARE(MonthLength(1500, 2), 29);
    // October 1582 still has 31 labels even though ten of them name no day. Months outside 1..12
    // give 0 instead of failing.
    QCOMPARE(MonthLength(1582, 10), 31);
    QCOMPARE(MonthLength(2024, 4), 30);
    QCOMPARE(MonthLength(2024, 0), 0);
    QCOMPARE(MonthLength(2024, 13), 0);

    // Day 0 of January gives 0, so the result is the days of the earlier months plus the day. For
    // example, 1 March 2024 is 31 + 29 + 1 = 61.
    QCOMPARE(DayOfYearNumber(2024, 1, 0), 0);
    QCOMPARE(DayOfYearNumber(2024, 3, 1), 61);
    QCOMPARE(DayOfYearNumber(2023, 12, 31), 365);
}

// DayCount puts 0001-01-01 at -1 and gives the last Julian day and the first Gregorian day
// consecutive counts (577735 and 577736). A dropped label gives 0. Day 0 of a month is accepted
// and equals the last day of the month before.
void TstLunarCalc::dayCounts_data()
{
    QTest::addColumn<CivilDate>("date");
    QTest::addColumn<int>("count");
    QTest::newRow("2000-01-01") << civil(2000, 1, 1) << 730120;
    QTest::newRow("0001-01-01") << civil(1, 1, 1) << -1;
    QTest::newRow("epoch -849-01-21") << civil(-849, 1, 21) << -310443;
    QTest::newRow("last Julian day") << civil(1582, 10, 4) << 577735;
    QTest::newRow("first Gregorian day") << civil(1582, 10, 15) << 577736;
    QTest::newRow("missing 1582-10-10") << civil(1582, 10, 10) << 0;
    QTest::newRow("day 0 of 2024") << civil(2024, 1, 0) << DayCount(2023, 12, 31);
}

void TstLunarCalc::dayCounts()
{
    QFETCH(CivilDate, date);
    QFETCH(int, count);
    QCOMPARE(DayCount(date.year, date.month, date.day), count);
}

void TstLunarCalc::dayCountInverse()
{
    // Counts below -1 have no date. The largest int still maps to one, so the inverse accepts
    // counts far past the lunar table.
    QVERIFY(!DateFromDayCount(-2));
    QCOMPARE(*DateFromDayCount(577735), civil(1582, 10, 4));
    QCOMPARE(*DateFromDayCount(577736), civil(1582, 10, 15));
    QVERIFY(DateFromDayCount(std::numeric_limits<int>::max()));
    // Every count from year 1 to 2101 names one existing date, in calendar order. (QVERIFY
    // per step is costly in a loop this long; the first fault is reported instead.)
    CivilDate prev = *DateFromDayCount(-1);
    // prev starts at count -1, the earliest date, so the first loop step compares count 0 against
    // it.
    QCOMPARE(prev, civil(1, 1, 1));
    const int last = DayCount(2101, 12, 31);
    for (int n = 0; n <= last; ++n) {
        const auto c = DateFromDayCount(n);
        // Each count must give a label that exists (kind not 0), lies within its month, converts
        // back to the same count and comes strictly after the previous one.
        if (!c || CivilKind(c->year, c->month, c->day) == 0 || c->day < 1 ||
            c->day > MonthLength(c->year, c->month) || DayCount(c->year, c->month, c->day) != n ||
            CompareCivilDates(prev, *c) != -1)
            QFAIL(qPrintable(QStringLiteral("day count %1").arg(n)));
        prev = *c;
    }
}

// The expected counts come from the daycount functions. They number Gregorian 0001-01-01 as 1 and
// Julian 0001-01-01 as -1, the same value DayCount gives that label.
void TstLunarCalc::dayConversions_data()
{
    QTest::addColumn<CivilDate>("date"); // astronomical years
    QTest::addColumn<bool>("julian");
    QTest::addColumn<qlonglong>("days");
    QTest::newRow("2000-01-01") << civil(2000, 1, 1) << false << 730120LL;
    QTest::newRow("date-time value 0") << civil(1899, 12, 30) << false << 693594LL;
    QTest::newRow("Gregorian 0001-01-01") << civil(1, 1, 1) << false << 1LL;
    QTest::newRow("Julian 0001-01-01") << civil(1, 1, 1) << true << -1LL;
    // The reform: Julian 4 October and Gregorian 15 October 1582 are neighbours.
    QTest::newRow("Julian 1582-10-04") << civil(1582, 10, 4) << true << 577735LL;
    // Gregorian 14 October 1582 gets the same count as Julian 4 October. The calendars line up
    // there, which lets DayCount switch from one to the other at count 577736.
    QTest::newRow("Gregorian 1582-10-14") << civil(1582, 10, 14) << false << 577735LL;
    QTest::newRow("Julian leap day 1500") << civil(1500, 2, 29) << true << 547567LL;
    // Year 0 is leap in both calendars, and its 29 February lies two counts apart in them: -308
    // Julian and -306 Gregorian.
    QTest::newRow("Julian 1 BC leap day") << civil(0, 2, 29) << true << -308LL;
    QTest::newRow("Gregorian 1 BC leap day") << civil(0, 2, 29) << false << -306LL;
    QTest::newRow("Julian 5 BC") << civil(-4, 3, 1) << true << -1768LL;
}

// Checks both directions for each row: the label gives the count, and the count converts back to
// the label through the inverse for the same calendar.
void TstLunarCalc::dayConversions()
{
    QFETCH(CivilDate, date);
    QFETCH(bool, julian);
    QFETCH(qlonglong, days);
    using namespace daycount;
    const long long got = julian ? JulianDays(date.year, date.month, date.day)
                                 : GregorianDays(date.year, date.month, date.day);
    QCOMPARE(got, days);
    QCOMPARE(julian ? JulianFromDays(days) : GregorianFromDays(days), date);
}

void TstLunarCalc::dayConversionsRoundTrip()
{
    // Both calendars, far into negative years: each count names one date, and the dates run on
    // day by day (the March-based years must carry over to January without a gap).
    using namespace daycount;
    // Runs once per calendar over the 1,600,001 counts from -800000 to 800000. prev is seeded from
    // the count just before the range.
    for (const bool julian : {false, true}) {
        CivilDate prev = julian ? JulianFromDays(-800001) : GregorianFromDays(-800001);
        for (long long n = -800000; n <= 800000; ++n) {
            const CivilDate c = julian ? JulianFromDays(n) : GregorianFromDays(n);
            const long long back =
                julian ? JulianDays(c.year, c.month, c.day) : GregorianDays(c.year, c.month, c.day);
            // Julian leap years are the astronomical years divisible by four, including 0 and
            // negative years such as -4.
            const bool leap = julian ? floorMod(c.year, 4) == 0 : IsGregorianLeapYear(c.year);
            const int length =
                c.month == 2 ? (leap ? 29 : 28) : GregorianMonthLength(2001, c.month);
            // There are three accepted steps: the next day in the same month, the 1st of the next
            // month in the same year, or 1 January after a December day.
            const bool follows =
                (c.year == prev.year && c.month == prev.month && c.day == prev.day + 1) ||
                (c.year == prev.year && c.month == prev.month + 1 && c.day == 1) ||
                (c.year == prev.year + 1 && c.month == 1 && c.day == 1 && prev.month == 12);
            if (back != n || !follows || c.day > length)
                QFAIL(qPrintable(
                    QStringLiteral("%1 count %2").arg(julian ? "Julian" : "Gregorian").arg(n)));
            prev = c;
        }
    }
}

// CompareCivilDates returns -1, 0 or 1, comparing year first, then month, then day.
void TstLunarCalc::compareDates()
{
    QCOMPARE(CompareCivilDates(civil(2024, 2, 10), civil(2024, 2, 10)), 0);
    QCOMPARE(CompareCivilDates(civil(2024, 2, 10), civil(2024, 3, 1)), -1);
    QCOMPARE(CompareCivilDates(civil(2025, 1, 1), civil(2024, 12, 31)), 1);
    // A leap month follows the ordinary month of its number, whatever the days.
    QCOMPARE(CompareLunarDates(lunar(2023, 2, 30), lunar(2023, 2, 1, true)), -1);
    QCOMPARE(CompareLunarDates(lunar(2023, 2, 1, true), lunar(2023, 2, 30)), 1);
    QCOMPARE(CompareLunarDates(lunar(2023, 2, 1, true), lunar(2023, 2, 1, true)), 0);
    // A leap second month still comes before the ordinary third month. In the last case the year
    // decides before the month or day is looked at.
    QCOMPARE(CompareLunarDates(lunar(2023, 2, 5, true), lunar(2023, 3, 1)), -1);
    QCOMPARE(CompareLunarDates(lunar(2022, 12, 30), lunar(2023, 1, 1)), -1);
}

void TstLunarCalc::lunarDates_data()
{
    QTest::addColumn<CivilDate>("date");
    QTest::addColumn<LunarDate>("expected");
    // Each row pairs a civil label with the lunar date that day must carry. Rows for leap months
    // pass true as the fourth argument.
    QTest::newRow("2024 春节") << civil(2024, 2, 10) << lunar(2024, 1, 1);
    QTest::newRow("2024 除夕") << civil(2024, 2, 9) << lunar(2023, 12, 30);
    QTest::newRow("2023 before leap") << civil(2023, 3, 21) << lunar(2023, 2, 30);
    QTest::newRow("2023 leap second") << civil(2023, 3, 22) << lunar(2023, 2, 1, true);
    QTest::newRow("2023 after leap") << civil(2023, 4, 20) << lunar(2023, 3, 1);
    QTest::newRow("2020 leap fourth") << civil(2020, 5, 23) << lunar(2020, 4, 1, true);
    QTest::newRow("2025 leap sixth") << civil(2025, 7, 25) << lunar(2025, 6, 1, true);
    QTest::newRow("2033 leap eleventh") << civil(2033, 12, 22) << lunar(2033, 11, 1, true);
    QTest::newRow("2034 new year") << civil(2034, 2, 19) << lunar(2034, 1, 1);
    QTest::newRow("1900 new year") << civil(1900, 1, 31) << lunar(1900, 1, 1);
    QTest::newRow("2100 new year") << civil(2100, 2, 9) << lunar(2100, 1, 1);
    QTest::newRow("2100 before new year") << civil(2100, 1, 15) << lunar(2099, 12, 6);
    QTest::newRow("2011-06-30") << civil(2011, 6, 30) << lunar(2011, 5, 29);
    // These two dates are consecutive days, and the lunar day runs on from 18 to 19 across the ten
    // dropped labels.
    QTest::newRow("last Julian day") << civil(1582, 10, 4) << lunar(1582, 9, 18);
    QTest::newRow("first Gregorian day") << civil(1582, 10, 15) << lunar(1582, 9, 19);
    // The official calendar of the time: the eleventh month of lunar year 0 began on Julian
    // 0000-12-15 (historic calendar table).
    QTest::newRow("year 1") << civil(1, 1, 1) << lunar(0, 11, 18);
    // No 2025 correction: the fourth month begins on the computed new moon.
    QTest::newRow("2025-04-27") << civil(2025, 4, 27) << lunar(2025, 3, 30);
    QTest::newRow("2025-04-28") << civil(2025, 4, 28) << lunar(2025, 4, 1);
    QTest::newRow("2025-04-06") << civil(2025, 4, 6) << lunar(2025, 3, 9);
    QTest::newRow("2025-04-07") << civil(2025, 4, 7) << lunar(2025, 3, 10);

    // Corrected months: the day before, the first and the last day of each span, the day after.
    QTest::newRow("1914 before") << civil(1914, 11, 16) << lunar(1914, 9, 29);
    QTest::newRow("1914 first") << civil(1914, 11, 17) << lunar(1914, 10, 1);
    QTest::newRow("1914 last") << civil(1914, 12, 16) << lunar(1914, 10, 30);
    QTest::newRow("1914 after") << civil(1914, 12, 17) << lunar(1914, 11, 1);
    QTest::newRow("1916 before") << civil(1916, 2, 2) << lunar(1915, 12, 29);
    QTest::newRow("1916 春节") << civil(1916, 2, 3) << lunar(1916, 1, 1);
    QTest::newRow("1916 last") << civil(1916, 3, 3) << lunar(1916, 1, 30);
    QTest::newRow("1916 after") << civil(1916, 3, 4) << lunar(1916, 2, 1);
    QTest::newRow("1920 before") << civil(1920, 11, 9) << lunar(1920, 9, 29);
    QTest::newRow("1920 first") << civil(1920, 11, 10) << lunar(1920, 10, 1);
    QTest::newRow("1920 last") << civil(1920, 12, 9) << lunar(1920, 10, 30);
    QTest::newRow("1920 after") << civil(1920, 12, 10) << lunar(1920, 11, 1);
    QTest::newRow("1924 before") << civil(1924, 3, 4) << lunar(1924, 1, 29);
    QTest::newRow("1924 first") << civil(1924, 3, 5) << lunar(1924, 2, 1);
    QTest::newRow("1924 last") << civil(1924, 4, 3) << lunar(1924, 2, 30);
    QTest::newRow("1924 after") << civil(1924, 4, 4) << lunar(1924, 3, 1);
    // In the 2018 and 2057 spans, the span begins on day 30 of the month before. An extra row
    // checks the next month's first day, and these spans end on day 29.
    QTest::newRow("2018 before") << civil(2018, 11, 6) << lunar(2018, 9, 29);
    QTest::newRow("2018 first") << civil(2018, 11, 7) << lunar(2018, 9, 30);
    QTest::newRow("2018 tenth month") << civil(2018, 11, 8) << lunar(2018, 10, 1);
    QTest::newRow("2018 last") << civil(2018, 12, 6) << lunar(2018, 10, 29);
    QTest::newRow("2018 after") << civil(2018, 12, 7) << lunar(2018, 11, 1);
    QTest::newRow("2057 before") << civil(2057, 9, 27) << lunar(2057, 8, 29);
    QTest::newRow("2057 first") << civil(2057, 9, 28) << lunar(2057, 8, 30);
    QTest::newRow("2057 ninth month") << civil(2057, 9, 29) << lunar(2057, 9, 1);
    QTest::newRow("2057 last") << civil(2057, 10, 27) << lunar(2057, 9, 29);
    QTest::newRow("2057 after") << civil(2057, 10, 28) << lunar(2057, 10, 1);
}

// Each row checks four lookups against one expected date: the full date, the month and day
// together, the day alone, and the month alone. The month alone is negated for a leap month, so
// 2023-03-22 must give -2.
void TstLunarCalc::lunarDates()
{
    QFETCH(CivilDate, date);
    QFETCH(LunarDate, expected);
    const auto got = LunarDateOf(dayOf(date));
    QVERIFY(got);
    QCOMPARE(*got, expected);
    const auto md = LunarMonthDayOf(dayOf(date));
    QVERIFY(md);
    QCOMPARE(*md, (LunarMonthDay{expected.month, expected.day, expected.leap}));
    QCOMPARE(LunarDayOf(dayOf(date)), expected.day);
    QCOMPARE(LunarMonthOf(dayOf(date)), expected.leap ? -expected.month : expected.month);
}

void TstLunarCalc::outsideTableYears()
{
    // 2101 lies past the table's last year, so no day in it has a lunar date.
    QVERIFY(!LunarDateOf(dayOf(2101, 1, 1)));
    QVERIFY(!LunarDateOf(dayOf(2101, 12, 31)));
    QVERIFY(!LunarMonthDayOf(dayOf(2101, 6, 1)));
    // The engine's days begin with 0001-01-01; before it nothing is known.
    QVERIFY(LunarDateOf(FirstDay));
    QVERIFY(LunarMonthDayOf(FirstDay));
    QVERIFY(!LunarDateOf(FirstDay - 1));
    QVERIFY(!LunarMonthDayOf(FirstDay - 1));
    // Before FirstDay each lookup returns its "none" value. That is -1 for the day and cycle
    // indices, 0 for the month, and empty term text.
    QCOMPARE(LunarDayOf(FirstDay - 1), -1);
    QCOMPARE(LunarMonthOf(FirstDay - 1), 0);
    QCOMPARE(q(SolarTermText(FirstDay - 1)), QString());
    QCOMPARE(YearCycleOf(FirstDay - 1), -1);
    QCOMPARE(MonthCycleOf(FirstDay - 1), -1);
    // Even the largest long long count must give no date rather than fail.
    QVERIFY(!LunarDateOf(std::numeric_limits<long long>::max()));
    // The reform dropped ten dates, not ten days: the lunar days run on from 4 to 15 October.
    QCOMPARE(LunarDayOf(dayOf(1582, 10, 15)), LunarDayOf(dayOf(1582, 10, 4)) + 1);
}

// The rows marked false are dates that do not exist. They include a leap month in a year without
// one, a leap on the wrong month, day 30 in a 29-day month, day 31, and dates before FirstDay or
// past 2100. Their expected label is never compared.
void TstLunarCalc::lunarToCivil_data()
{
    QTest::addColumn<LunarDate>("date");
    QTest::addColumn<bool>("found");
    QTest::addColumn<CivilDate>("expected");
    QTest::newRow("2024 春节") << lunar(2024, 1, 1) << true << civil(2024, 2, 10);
    QTest::newRow("2023 last day") << lunar(2023, 12, 30) << true << civil(2024, 2, 9);
    QTest::newRow("2023 leap second") << lunar(2023, 2, 1, true) << true << civil(2023, 3, 22);
    QTest::newRow("2023 ordinary second") << lunar(2023, 2, 30) << true << civil(2023, 3, 21);
    QTest::newRow("2033 leap eleventh") << lunar(2033, 11, 1, true) << true << civil(2033, 12, 22);
    QTest::newRow("1916 春节") << lunar(1916, 1, 1) << true << civil(1916, 2, 3);
    QTest::newRow("2100 春节") << lunar(2100, 1, 1) << true << civil(2100, 2, 9);
    QTest::newRow("2024 has no leap month") << lunar(2024, 4, 1, true) << false << CivilDate{};
    QTest::newRow("2023 leap is the second") << lunar(2023, 3, 1, true) << false << CivilDate{};
    QTest::newRow("no day 30 in 2024-01") << lunar(2024, 1, 30) << false << CivilDate{};
    QTest::newRow("day 31") << lunar(2024, 5, 31) << false << CivilDate{};
    QTest::newRow("lunar year 0 in year 1") << lunar(0, 11, 18) << true << civil(1, 1, 1);
    // Lunar 0/11/18 falls on 0001-01-01, the first day the engine knows, so the lunar day before
    // it has no count.
    QTest::newRow("lunar year 0 before year 1") << lunar(0, 11, 17) << false << CivilDate{};
    QTest::newRow("after the table") << lunar(2101, 1, 1) << false << CivilDate{};
    QTest::newRow("far outside") << lunar(std::numeric_limits<int>::max(), 1, 1) << false
                                 << CivilDate{};
}

void TstLunarCalc::lunarToCivil()
{
    QFETCH(LunarDate, date);
    QFETCH(bool, found);
    QFETCH(CivilDate, expected);
    // DayOfLunarDate returns an optional day count, and LabelOfDay turns that count back into a
    // civil label. Only rows marked found compare labels.
    const auto got = DayOfLunarDate(date);
    QCOMPARE(bool(got), found);
    if (found) QCOMPARE(LabelOfDay(*got), expected);
}

// Walks every civil day from 1901 through 2100. It checks that the lunar date advances one day at
// a time and that each lunar date converts back to the same count.
void TstLunarCalc::walkOf1901To2100()
{
    CivilDate day = civil(1901, 1, 1);
    // prev is seeded with 1901-01-01's own lunar date, and the first iteration skips the step
    // check.
    LunarDate prev = *LunarDateOf(dayOf(1901, 1, 1));
    for (; day.year <= 2100; day = nextDay(day)) {
        const auto got = LunarDateOf(dayOf(day));
        if (!got) QFAIL("no lunar date");
        const LunarDate l = *got;
        if (!(day == civil(1901, 1, 1))) {
            if (l.day == 1) {
                // A month ends after day 29 or 30 and is followed by the leap month of its
                // number, or by the next ordinary month (the next year after the twelfth).
                const bool intoLeap = l.leap && !prev.leap && l.month == prev.month &&
                                      l.year == prev.year && LeapMonthOf(l.year) == l.month;
                // prev.month % 12 + 1 maps 12 to 1 and 4 to 5. A month 1 must belong to the next
                // lunar year, and any other month to the same year. After a leap month the next
                // month keeps the numbering: leap 2/29 is followed by 3/1.
                const bool intoNext = !l.leap && l.month == prev.month % 12 + 1 &&
                                      l.year == prev.year + (l.month == 1 ? 1 : 0);
                if (!((prev.day == 29 || prev.day == 30) && (intoLeap || intoNext)))
                    QFAIL(qPrintable(QStringLiteral("%1-%2-%3 starts a month out of turn")
                                         .arg(day.year)
                                         .arg(day.month)
                                         .arg(day.day)));
            } else if (!(l.day == prev.day + 1 && l.month == prev.month && l.leap == prev.leap &&
                         l.year == prev.year)) {
                QFAIL(qPrintable(QStringLiteral("%1-%2-%3 does not follow the day before")
                                     .arg(day.year)
                                     .arg(day.month)
                                     .arg(day.day)));
            }
        }
        // An empty result from DayOfLunarDate is not counted as a failure here; only a different
        // count fails.
        if (const auto back = DayOfLunarDate(l); back && *back != dayOf(day))
            QFAIL(qPrintable(QStringLiteral("%1-%2-%3 round trip gives day %4")
                                 .arg(day.year)
                                 .arg(day.month)
                                 .arg(day.day)
                                 .arg(*back)));
        prev = l;
    }
}

void TstLunarCalc::termDayOfYear()
{
    // TermDayOfYear returns a fractional day number. Scaling by 100 and rounding compares it to
    // two decimals. Index 0 gives a negative value and index 25 gives one above 366, so its
    // indices reach past the year at both ends.
    QCOMPARE(qRound(TermDayOfYear(2024, 0) * 100), -853);
    QCOMPARE(qRound(TermDayOfYear(2024, 1) * 100), 620);
    QCOMPARE(qRound(TermDayOfYear(2024, 3) * 100), 3568);
    QCOMPARE(qRound(TermDayOfYear(2024, 24) * 100), 35672);
    QCOMPARE(qRound(TermDayOfYear(2024, 25) * 100), 37144);
}

void TstLunarCalc::termDates_data()
{
    QTest::addColumn<int>("year");
    // The index counts TermNames from 立春, so the test maps it to TermDayOf's own numbering before
    // calling it.
    QTest::addColumn<int>("index"); // into TermNames
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("小寒 2024") << 2024 << 22 << 1 << 6;
    QTest::newRow("大寒 2024") << 2024 << 23 << 1 << 20;
    QTest::newRow("立春 2024") << 2024 << 0 << 2 << 4;
    QTest::newRow("雨水 2024") << 2024 << 1 << 2 << 19;
    QTest::newRow("清明 2024") << 2024 << 4 << 4 << 4;
    QTest::newRow("夏至 2024") << 2024 << 9 << 6 << 21;
    QTest::newRow("大雪 2024") << 2024 << 20 << 12 << 6;
    QTest::newRow("冬至 2024") << 2024 << 21 << 12 << 21;
    QTest::newRow("立春 2025") << 2025 << 0 << 2 << 3;
    QTest::newRow("冬至 2023") << 2023 << 21 << 12 << 22;
    // A moment late on a month's last day belongs to that day, not to "day 0" of the next.
    QTest::newRow("寒露 1487 on 30 September") << 1487 << 16 << 9 << 30;
    // After the reform its year's terms fall on the Gregorian dates of the seasons.
    QTest::newRow("霜降 1582 on 24 October") << 1582 << 17 << 10 << 24;
    QTest::newRow("冬至 1582 on 22 December") << 1582 << 21 << 12 << 22;
}

void TstLunarCalc::termDates()
{
    QFETCH(int, year);
    QFETCH(int, index);
    QFETCH(int, month);
    QFETCH(int, day);
    // TermDayOf counts from 小寒 (its i is term n - 1), TermNames from 立春.
    const auto got = TermDayOf(year, (index + 2) % 24);
    QVERIFY(got);
    QCOMPARE(LabelOfDay(*got), civil(year, month, day));
    QCOMPARE(q(SolarTermText(*got)), q(TermName(index)));
    // The term text belongs to that one day, so the next day must show none.
    const CivilDate next = nextDay(civil(year, month, day));
    QCOMPARE(q(SolarTermText(dayOf(next))), QString());
    // TermDayOf rejects 24 and -1.
    QVERIFY(!TermDayOf(year, 24));
    QVERIFY(!TermDayOf(year, -1));
}

void TstLunarCalc::termsOfEveryYear()
{
    // Every term falls once a year. Before the reform the Julian dates lag the seasons, so
    // terms cross into the month before and 小寒 can fall in the December before or after.
    // The year of the reform has its 小寒 in the Julian December before it and the next in
    // January 1583; every other term once.
    for (int y = 1; y <= 2100; ++y) {
        // Counts how often each term name appears on the year's days. QMap::value gives 0 for a
        // term that never appeared.
        QMap<QString, int> seen;
        for (long long n = dayOf(y, 1, 1); n <= dayOf(y, 12, 31); ++n)
            if (const QString name = q(SolarTermText(n)); !name.isEmpty()) ++seen[name];
        for (int i = 0; i < 24; ++i) {
            const int count = seen.value(q(TermName(i)));
            // Up to 1582, 小寒 (index 22) may appear 0, 1 or 2 times in a year. Every other term,
            // and 小寒 after 1582, must appear exactly once.
            const bool ok = (y <= 1582 && i == 22) ? count <= 2 : count == 1;
            if (!ok)
                QFAIL(qPrintable(
                    QStringLiteral("%1 has %2 times %3").arg(y).arg(count).arg(q(TermName(i)))));
        }
    }
}

void TstLunarCalc::termShifts_data()
{
    QTest::addColumn<int>("year");
    // Rows use the astronomical number n, with 1 = 小寒, so TermDayOf is called with n - 1.
    QTest::addColumn<int>("n"); // astronomical term number, 1 = 小寒
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("立夏 1911") << 1911 << 9 << 5 << 7;
    QTest::newRow("寒露 1912") << 1912 << 19 << 10 << 9;
    QTest::newRow("雨水 1923") << 1923 << 4 << 2 << 19;
    QTest::newRow("白露 1927") << 1927 << 17 << 9 << 9;
    QTest::newRow("夏至 1928") << 1928 << 12 << 6 << 22;
    QTest::newRow("大寒 1979") << 1979 << 2 << 1 << 20;
    QTest::newRow("小暑 2016") << 2016 << 13 << 7 << 7;
    QTest::newRow("大雪 2020") << 2020 << 23 << 12 << 7;
    QTest::newRow("秋分 2037") << 2037 << 18 << 9 << 23;
    QTest::newRow("寒露 2040") << 2040 << 19 << 10 << 8;
    QTest::newRow("大暑 2042") << 2042 << 14 << 7 << 23;
    QTest::newRow("春分 2051") << 2051 << 6 << 3 << 20;
    QTest::newRow("雨水 2059") << 2059 << 4 << 2 << 19;
    QTest::newRow("立春 2083") << 2083 << 3 << 2 << 3;
    QTest::newRow("春分 2084") << 2084 << 6 << 3 << 19;
    QTest::newRow("小寒 2085") << 2085 << 1 << 1 << 4;
    QTest::newRow("立夏 2097") << 2097 << 9 << 5 << 5;
}

void TstLunarCalc::termShifts()
{
    QFETCH(int, year);
    QFETCH(int, n);
    QFETCH(int, month);
    QFETCH(int, day);
    QCOMPARE(LabelOfDay(*TermDayOf(year, n - 1)), civil(year, month, day));
    // (n + 21) % 24 turns n into the TermNames index: n = 1 (小寒) gives 22 and n = 3 (立春) gives 0.
    const QString name = q(TermName((n + 21) % 24));
    QCOMPARE(q(SolarTermText(dayOf(year, month, day))), name);
    const int count = DayCount(year, month, day);
    // The neighbours are found by count and read through their labels. Neither may show a term, so
    // the term appears on exactly one day.
    for (const int neighbour : {count - 1, count + 1}) {
        const CivilDate c = *DateFromDayCount(neighbour);
        QCOMPARE(q(SolarTermText(dayOf(c))), QString());
    }
    // The odd terms begin the solar months, and 立春 the cycle year.
    if (n % 2 == 1) {
        const CivilDate before = *DateFromDayCount(count - 1);
        // The month cycle must step by one exactly on an odd term's day, and % 60 wraps 59 to 0.
        QCOMPARE(MonthCycleOf(dayOf(year, month, day)), (MonthCycleOf(dayOf(before)) + 1) % 60);
    }
    // For 立春 (n = 3), the cycle year on that day is the civil year's, and on the day before it is
    // the previous year's.
    if (n == 3) {
        QCOMPARE(YearCycleOf(dayOf(year, month, day)), YearCycleIndex(year));
        QCOMPARE(YearCycleOf(dayOf(year, month, day) - 1), YearCycleIndex(year - 1));
    }
}

// The year cycle changes at 立春, as on 2024-02-04 where it goes from 39 to 40. The month cycle
// changes at each odd term: from 0 to 1 at 小寒 on 2024-01-06, and to 12 at 大雪 on 2024-12-06.
void TstLunarCalc::cycles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<CivilDate>("date");
    QTest::addColumn<int>("index");
    QTest::newRow("year 2024-02-03") << "year" << civil(2024, 2, 3) << 39;
    QTest::newRow("year 2024-02-04") << "year" << civil(2024, 2, 4) << 40;
    QTest::newRow("month 2024-01-05") << "month" << civil(2024, 1, 5) << 0;
    QTest::newRow("month 2024-01-06") << "month" << civil(2024, 1, 6) << 1;
    QTest::newRow("month 2024-02-03") << "month" << civil(2024, 2, 3) << 1;
    QTest::newRow("month 2024-02-04") << "month" << civil(2024, 2, 4) << 2;
    QTest::newRow("month 2024-03-05") << "month" << civil(2024, 3, 5) << 3;
    QTest::newRow("month 2024-12-06") << "month" << civil(2024, 12, 6) << 12;
    QTest::newRow("month 2024-12-31") << "month" << civil(2024, 12, 31) << 12;
    QTest::newRow("month 2011-06-30") << "month" << civil(2011, 6, 30) << 30;
    QTest::newRow("day 2000-01-01") << "day" << civil(2000, 1, 1) << 54;
    QTest::newRow("day 1949-10-01") << "day" << civil(1949, 10, 1) << 0;
    // The day cycle runs on across the reform, from 9 to 10, even though the labels jump ten
    // dates.
    QTest::newRow("day 1582-10-04") << "day" << civil(1582, 10, 4) << 9;
    QTest::newRow("day 1582-10-15") << "day" << civil(1582, 10, 15) << 10;
    // The expected value is taken from 1701-01-01 minus one, so the row only checks that the day
    // cycle steps by one across the end of 1700.
    QTest::newRow("day 1700-12-31")
        << "day" << civil(1700, 12, 31) << DayCycleOf(dayOf(1701, 1, 1)) - 1;
}

void TstLunarCalc::cycles()
{
    QFETCH(QString, kind);
    QFETCH(CivilDate, date);
    QFETCH(int, index);
    // got stays -1 if the kind column matches no branch.
    int got = -1;
    if (kind == "year") got = YearCycleOf(dayOf(date));
    if (kind == "month") got = MonthCycleOf(dayOf(date));
    if (kind == "day") got = DayCycleOf(dayOf(date));
    QCOMPARE(got, index);
}

void TstLunarCalc::dayCycleRunsOn()
{
    // Year 4 has cycle index 0 (甲子 in the vocabulary rows), year 1 has 57, and -1 has 56, one
    // below year 1, so no year 0 lies between them. The AnimalIndex results equal the cycle index
    // mod 12: 40 % 12 = 4 and 56 % 12 = 8.
    QCOMPARE(YearCycleIndex(2024), 40);
    QCOMPARE(YearCycleIndex(4), 0);
    QCOMPARE(YearCycleIndex(1), 57);
    QCOMPARE(YearCycleIndex(-1), 56);
    QCOMPARE(AnimalIndex(2024), 4);
    QCOMPARE(AnimalIndex(-1), 8);
    // The day cycle has its own formula; it must step by one across the reform and every
    // century rule.
    int prev = DayCycleOf(dayOf(1, 1, 1));
    // Each count from 0 through 2100-12-31 is converted to its label and back before the cycle
    // lookup, which also exercises the label conversions. The cycle must equal the previous value
    // plus one, mod 60.
    for (int n = 0; n <= DayCount(2100, 12, 31); ++n) {
        const CivilDate c = *DateFromDayCount(n);
        const int cycle = DayCycleOf(dayOf(c));
        if (cycle != (prev + 1) % 60)
            QFAIL(qPrintable(QStringLiteral("%1-%2-%3").arg(c.year).arg(c.month).arg(c.day)));
        prev = cycle;
    }
}

void TstLunarCalc::attributesOfDay()
{
    // The one-pass form gives what the single functions give, on the engine's edges too.
    std::vector<long long> days = {FirstDay - 1, FirstDay, dayOf(1582, 10, 4), dayOf(1582, 10, 15),
                                   dayOf(2101, 1, 1)};
    // Samples every third day across 1901 to 2100, after the edge days listed above: the day
    // before FirstDay, FirstDay itself, both days of the reform, and a day past the table.
    for (long long n = dayOf(1901, 1, 1); n <= dayOf(2100, 12, 31); n += 3)
        days.push_back(n);
    for (const long long n : days) {
        const DayAttributes a = AttributesOfDay(n);
        // The term is held as an index and compared by name. A day without a term must therefore
        // hold an index whose name is empty, such as one outside 0..23.
        const bool same = a.label == LabelOfDay(n) && a.lunar == LunarDateOf(n) &&
                          a.yearCycle == YearCycleOf(n) && a.monthCycle == MonthCycleOf(n) &&
                          a.dayCycle == DayCycleOf(n) && TermName(a.term) == SolarTermText(n) &&
                          a.constellation == ConstellationOf(n);
        if (!same) QFAIL(qPrintable(QStringLiteral("day %1").arg(n)));
    }
}

// CycleIndexOf finds the index 0..59 whose stem is index % 10 and whose branch is index % 12. For
// example, (0, 4) gives 40, since 40 % 10 = 0 and 40 % 12 = 4. A stem and branch of different
// parity never share an index, so (0, 1) gives -1, as do values out of range.
void TstLunarCalc::cycleIndexOf_data()
{
    QTest::addColumn<int>("stem");
    QTest::addColumn<int>("branch");
    QTest::addColumn<int>("index");
    QTest::newRow("甲子") << 0 << 0 << 0;
    QTest::newRow("丙寅") << 2 << 2 << 2;
    QTest::newRow("甲辰") << 0 << 4 << 40;
    QTest::newRow("癸亥") << 9 << 11 << 59;
    QTest::newRow("mixed parity") << 0 << 1 << -1;
    QTest::newRow("stem 10") << 10 << 0 << -1;
    QTest::newRow("branch 12") << 0 << 12 << -1;
    QTest::newRow("negative") << -1 << 0 << -1;
}

void TstLunarCalc::cycleIndexOf()
{
    QFETCH(int, stem);
    QFETCH(int, branch);
    QFETCH(int, index);
    QCOMPARE(CycleIndexOf(stem, branch), index);
}

// The rows take the last and first day of several signs in 2024. 摩羯 spans the end of the year,
// from 12-22 through 01-19.
void TstLunarCalc::constellations_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("name");
    QTest::newRow("01-01") << 1 << 1 << u"摩羯"_qs;
    QTest::newRow("01-19") << 1 << 19 << u"摩羯"_qs;
    QTest::newRow("01-20") << 1 << 20 << u"宝瓶"_qs;
    QTest::newRow("02-18") << 2 << 18 << u"宝瓶"_qs;
    QTest::newRow("02-19") << 2 << 19 << u"双鱼"_qs;
    QTest::newRow("03-20") << 3 << 20 << u"双鱼"_qs;
    QTest::newRow("03-21") << 3 << 21 << u"白羊"_qs;
    QTest::newRow("06-21") << 6 << 21 << u"双子"_qs;
    QTest::newRow("06-22") << 6 << 22 << u"巨蟹"_qs;
    QTest::newRow("06-30") << 6 << 30 << u"巨蟹"_qs;
    QTest::newRow("12-21") << 12 << 21 << u"射手"_qs;
    QTest::newRow("12-22") << 12 << 22 << u"摩羯"_qs;
    QTest::newRow("12-31") << 12 << 31 << u"摩羯"_qs;
}

void TstLunarCalc::constellations()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, name);
    // ConstellationOf takes a day count and returns an index that ConstellationName turns into
    // text.
    QCOMPARE(q(ConstellationName(ConstellationOf(dayOf(2024, month, day)))), name);
}

// QTEST_APPLESS_MAIN builds a main without an application object. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_APPLESS_MAIN(TstLunarCalc)
#include "tst_lunarcalc.moc"
