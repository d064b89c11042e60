#pragma once

// Day information: every text the calendar control shows for one date.

#include "lunarcalc.h"

#include <optional>
#include <string>

// Filled by FillDayInfo; all fields start zero or empty.
struct TChnCal {
    int LunarYearNo = 0;
    int LunarMonthNo = 0; // 1 ... 12
    std::string SolarTerm;
    std::string Holiday;
    std::string CnMonthText; // 正月 ... 腊月, or 闰四 for a leap month
    std::string DayCycle;
    std::string YearCycle; // changes at 立春
    std::string MonthCycle;
    std::string CnHoliday;
    std::string LunarYearText;
    std::string CnDayText;
    std::string Animal;
    std::string Constellation;
    std::string EraText; // empty from 1949 on
    // 休 (a day off of a holiday period), 班 (a weekend day worked) or empty, and its holiday.
    std::string DayMark;
    std::string DayMarkName;
};

// Days are the engine's day numbers (lunarcalc.h); a day is labelled with its Julian date
// before 1582-10-15 and its Gregorian date from then on.

// Every field for day n. A day outside the engine's lunar years sets only DayMark and
// DayMarkName and leaves the other fields as they were.
void FillDayInfo(TChnCal &cal, long long n);
// The civil festival of a day, by its date as labelled, each only from the year it was
// established.
std::string HolidayOf(long long n);
// The lunar festival of day n, whose lunar date is given: a day of a leap month has none.
std::string CnHolidayOf(int lunarMonth, int lunarDay, bool leap, long long n);
std::string EraTextOf(int y);
std::string FieldOf(const std::string &text, char separator, int n, bool skipEmpty);
