#pragma once

// The lunar calendar as it was in official use, lunar years 0 ... 1911, from a compiled-in
// table (historicyears.inc). Dates are engine day counts (see daycount.h).

#include "lunarcalc.h"

#include <optional>
#include <vector>

namespace historic
{

constexpr int FirstYear = 0;
constexpr int LastYear = 1911;

// One month of a lunar year, as the calendar of the time numbered it.
struct Month {
    int number = 0; // 1 ... 12
    bool leap = false;
    int length = 0;      // days
    long long first = 0; // day count of its first day
};

// The months of lunar year y in order; empty outside FirstYear ... LastYear.
std::vector<Month> MonthsOf(int y);
// The leap month of lunar year y (0 when none), or -1 outside the table.
int LeapMonthOf(int y);
// The lunar date of day count n, for days from the first day of lunar year FirstYear up to the
// last day of lunar year LastYear; nullopt outside.
std::optional<LunarDate> LunarDateOfDay(long long n);
// The day count of a lunar date of a table year; nullopt when the year has no such day.
std::optional<long long> DayOfLunarDate(const LunarDate &lunar);

} // namespace historic
