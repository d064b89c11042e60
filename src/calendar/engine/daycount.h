#pragma once

// The one place that converts between the program's three ways of naming a day:
//  - date-time values: days since 1899-12-30 with the time of day as the fraction, decoded as
//    proleptic Gregorian dates (the platform's reading);
//  - the engine's civil dates: Julian up to 1582-10-04, Gregorian from 1582-10-15;
//  - day counts: Rata Die, 0001-01-01 Gregorian is 1, so 0001-01-01 Julian is -1 and
//    2000-01-01 is 730120. This is the engine's DayCount for years from 1.
// The conversions are Howard Hinnant's days_from_civil / civil_from_days, counted in years that
// start on 1 March so that the leap day ends the year; the Julian pair is the same algorithm
// with a four-year era. Years here are astronomical (0 is 1 BC) unless a function says
// otherwise; both pairs are exact for all years that fit an int.

#include "floormath.h"

#include <limits>

struct CivilDate {
    int year = 0;
    int month = 0; // 1 ... 12
    int day = 0;   // 1 ... 31
    friend bool operator==(const CivilDate &, const CivilDate &) = default;
};

namespace daycount
{

// Day of a March-based year: March 1 is 0, the last day of February 365. Linear in d, so day 0
// of a month is the last day of the month before.
constexpr long long MarchDayOfYear(int m, long long d)
{
    const long long mp = m > 2 ? m - 3 : m + 9; // [0, 11]
    return (153 * mp + 2) / 5 + d - 1;          // [0, 365] for a real date
}

constexpr long long GregorianDays(long long y, int m, long long d)
{
    y -= m <= 2 ? 1 : 0;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;                                          // [0, 399]
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + MarchDayOfYear(m, d); // [0, 146096]
    return era * 146097 + doe - 305; // Gregorian 0000-03-01 is day -305
}

constexpr long long JulianDays(long long y, int m, long long d)
{
    y -= m <= 2 ? 1 : 0;
    const long long era = floorDiv(y, 4);
    const long long yoe = y - era * 4;                      // [0, 3]
    const long long doe = yoe * 365 + MarchDayOfYear(m, d); // [0, 1460]
    return era * 1461 + doe - 307;                          // Julian 0000-03-01 is day -307
}

// Civil date from the March-based year and its day; the year moves on in January.
constexpr CivilDate FromMarchYear(long long y, long long doy)
{
    const long long mp = (5 * doy + 2) / 153;                     // [0, 11]
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1); // [1, 31]
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);    // [1, 12]
    return CivilDate{static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

constexpr CivilDate GregorianFromDays(long long n)
{
    const long long z = n + 305;
    const long long era = floorDiv(z, 146097);
    const long long doe = z - era * 146097;                                      // [0, 146096]
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
    return FromMarchYear(yoe + era * 400, doy);
}

constexpr CivilDate JulianFromDays(long long n)
{
    const long long z = n + 307;
    const long long era = floorDiv(z, 1461);
    const long long doe = z - era * 1461;           // [0, 1460]
    const long long yoe = (doe - doe / 1460) / 365; // [0, 3]
    const long long doy = doe - 365 * yoe;          // [0, 365]
    return FromMarchYear(yoe + era * 4, doy);
}

constexpr bool IsGregorianLeapYear(long long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr int GregorianMonthLength(long long y, int m)
{
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsGregorianLeapYear(y) ? 29 : lengths[m - 1];
}

// ---------------------------------------------------------------- the engine's calendar

// The reform: 1582-10-04 (Julian) is followed by 1582-10-15 (Gregorian).
constexpr long long FirstGregorianDay = 577736;
static_assert(JulianDays(1582, 10, 4) + 1 == FirstGregorianDay);
static_assert(GregorianDays(1582, 10, 15) == FirstGregorianDay);

// Before 1582-10-15, the ten dropped dates included, a date is read as Julian.
constexpr bool IsJulianReading(int y, int m, int d)
{
    return y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d < 15)));
}

// Years below 1 keep the engine's historic numbering (-1, -5 ... are leap years) and its
// truncating divisions: the month count's epoch -310443 (-849-01-21) was fitted to them.
constexpr long long DaysBeforeYearOne(int y, int m, int d)
{
    const bool leap = y >= 0 ? floorMod(y, 4) == 0 : floorMod(y - 3, 4) == 0;
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long long doy = d;
    for (int i = 1; i < m && i <= 12; ++i)
        doy += (i == 2 && leap) ? 29 : lengths[i - 1];
    const long long q = y - 1;
    return doy + 365 * q + q / 4 - 2;
}

// The engine's day count of a civil date; the ten dropped dates of 1582 read as Julian (the
// engine's DayCount gives them 0 itself). Months 1 ... 12; day 0 is the day before the 1st.
constexpr long long EngineDays(int y, int m, int d)
{
    if (y < 1) return DaysBeforeYearOne(y, m, d);
    return IsJulianReading(y, m, d) ? JulianDays(y, m, d) : GregorianDays(y, m, d);
}

// The day counts of a month as the engine labels it, its first and one past its last: the
// reform's October 1582 has 21 days.
struct DayRange {
    long long first = 0, end = 0;
};
constexpr DayRange EngineMonthDays(int y, int m)
{
    return {EngineDays(y, m, 1), m == 12 ? EngineDays(y + 1, 1, 1) : EngineDays(y, m + 1, 1)};
}

// The Julian day number of noon of day count n (QDate::toJulianDay counts so).
constexpr long long JulianDayOffset = 1721425;

// A QDate meets the engine through its Julian day: n = DayOfJulianDay(date.toJulianDay()),
// date = QDate::fromJulianDay(JulianDayOfDay(n)).
constexpr long long DayOfJulianDay(long long julianDay)
{
    // An invalid QDate's Julian day is the lowest number; it stays the lowest day.
    constexpr long long lowest = std::numeric_limits<long long>::min();
    return julianDay < lowest + JulianDayOffset ? lowest : julianDay - JulianDayOffset;
}

constexpr long long JulianDayOfDay(long long n)
{
    return n + JulianDayOffset;
}

// The engine's civil date of a day count from -1 (0001-01-01) on.
constexpr CivilDate EngineDateFromDays(long long n)
{
    return n < FirstGregorianDay ? JulianFromDays(n) : GregorianFromDays(n);
}

static_assert(EngineDays(1, 1, 1) == -1 && EngineDays(2000, 1, 1) == 730120);
static_assert(EngineDays(-849, 1, 21) == -310443);
static_assert(EngineDateFromDays(577735) == CivilDate{1582, 10, 4});
static_assert(EngineMonthDays(1582, 10).end - EngineMonthDays(1582, 10).first == 21);

// ---------------------------------------------------------------- date-time values

// Date-time value 0.
constexpr CivilDate ValueEpoch{1899, 12, 30};
constexpr long long ValueEpochDays =
    GregorianDays(ValueEpoch.year, ValueEpoch.month, ValueEpoch.day);
static_assert(ValueEpochDays == 693594);

// valueDay is the whole-day part of a date-time value (its floor).
constexpr long long DaysOfValueDay(long long valueDay)
{
    return valueDay + ValueEpochDays;
}

constexpr long long ValueDayOfDays(long long n)
{
    return n - ValueEpochDays;
}

// 0 = Sunday ... 6 = Saturday; day 1 (0001-01-01 Gregorian) was a Monday.
constexpr int WeekdayOfDays(long long n)
{
    return static_cast<int>(floorMod(n, 7));
}

static_assert(WeekdayOfDays(DaysOfValueDay(0)) == 6); // the epoch was a Saturday

} // namespace daycount
