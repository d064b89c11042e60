#pragma once

// Day information: every text the calendar control shows for one date.

#include "lunarcalc.h"

#include <optional>
#include <string>

// Filled by FillDayInfo; all fields start zero or empty.
struct TChnCal {
    int LunarYearNo = 0;
    int LunarMonthNo = 0; // 1 ... 12
    double DateValue = 0; // days since 1899-12-30, time of day as fraction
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

// Civil date of a date-time value as the platform decodes it: proleptic Gregorian, time of
// day ignored (floor of the value).
CivilDate CivilDateOfValue(double value);
// Inverse of CivilDateOfValue for a proleptic Gregorian date, at midnight.
double ValueOfCivilDate(int y, int m, int d);

// Day numbers are the engine's day counts (daycount.h); a day is labelled with its Julian date
// before 1582-10-15 and its Gregorian date from then on, the way historians write it.
CivilDate LabelOfDay(long long n);

// Every field for the day a value names; outside the years 1 ... 9999 only DateValue changes.
void FillDayInfo(TChnCal &cal, double value);
// The same for a day number; DateValue is left as it is.
void FillDayInfoOfDay(TChnCal &cal, long long n);
std::optional<LunarDate> LunarDateOfValue(double value);
std::optional<LunarDate> LunarDateOfDay(long long n);
// The civil festival of day `day` of the value's month, by the month as labelled.
std::string HolidayOf(int day, double value);
// The civil festival of a day, each only from the year it was established.
std::string HolidayOfDay(long long n);
// value is the date-time of the day in question; a day of a leap month has no lunar festival,
// so this form reads the leap flag from value where it matters.
std::string CnHolidayOf(int lunarMonth, int lunarDay, double value);
// The same with the leap flag already known.
std::string CnHolidayOf(int lunarMonth, int lunarDay, bool leap, double value);
std::string CnHolidayOfDay(int lunarMonth, int lunarDay, bool leap, long long n);
std::string EraTextOf(int y);
std::string FieldOf(const std::string &text, char separator, int n, bool skipEmpty);
