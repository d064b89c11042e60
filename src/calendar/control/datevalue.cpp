#include "datevalue.h"

#include "daycount.h"

#include <cmath>

namespace
{

// About 27 million years either way: far beyond what a calendar needs, well inside QDate.
constexpr double kValueLimit = 1e10;
constexpr double kMsPerDay = 86400000.0;

} // namespace

std::optional<QDate> DateOfValue(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > kValueLimit) return std::nullopt;
    const CivilDate c = daycount::GregorianFromDays(
        daycount::DaysOfValueDay(static_cast<long long>(std::floor(value))));
    // QDate has no year 0: its year -1 is 1 BC, astronomical year 0.
    const QDate date(c.year <= 0 ? c.year - 1 : c.year, c.month, c.day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QDate DateOfValueOrEpoch(double value)
{
    return DateOfValue(value).value_or(
        QDate(daycount::ValueEpoch.year, daycount::ValueEpoch.month, daycount::ValueEpoch.day));
}

double ValueOfDate(const QDate &date)
{
    if (!date.isValid()) return 0; // as QDate::daysTo answers for an invalid date
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    return static_cast<double>(
        daycount::ValueDayOfDays(daycount::GregorianDays(year, date.month(), date.day())));
}

double ValueOfDateTime(const QDateTime &dateTime)
{
    return ValueOfDate(dateTime.date()) + dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
}

double NowValue()
{
    return ValueOfDateTime(QDateTime::currentDateTime());
}

int DayOfWeekOfDate(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1;
}

long long DayOfDate(const QDate &date)
{
    return daycount::DayOfJulianDay(date.toJulianDay());
}

QDate DateOfDay(long long n)
{
    return QDate::fromJulianDay(daycount::JulianDayOfDay(n));
}
