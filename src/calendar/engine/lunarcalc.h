#pragma once

// Lunar calculation: lunar dates, leap months, solar terms and the stem-branch attributes of a
// day, for the days from 0001-01-01 through the lunar year 2100. Plain standard C++, no state.
//
// A day is named by one number, the engine's day count (daycount.h); civil dates are read and
// written only by the conversions below, the edges where a caller meets them. Civil dates are
// Julian up to 1582-10-04 and Gregorian from 1582-10-15; years are numbered historically (-1 is
// the year before 1).
//
// Lunar dates of the civil years 1 ... 1911 and lunar years 0 ... 1911 are those of the calendar
// in official use at the time (historiccalendar.h); from 1912 they are computed from new moons
// and the leap-month table. Solar terms and the stem-branch cycles are computed throughout.
// Texts are UTF-8.

#include "daycount.h"
#include "lunardate.h"

#include <optional>
#include <string>

struct LunarMonthDay {
    int month = 0; // 1 ... 12
    int day = 0;   // 1 ... 30, or -1 when no new moon lies within the 30 days before
    bool leap = false;
    friend bool operator==(const LunarMonthDay &, const LunarMonthDay &) = default;
};

// Vocabulary lookups; the empty string outside the stated range.
std::string CycleName(int i);          // 0 ... 59
std::string AnimalName(int i);         // 0 ... 11
std::string TermName(int i);           // 0 ... 23, 0 = 立春
std::string ConstellationName(int i);  // 0 ... 11, 0 = 白羊
std::string LunarDayText(int d);       // 1 ... 30
std::string LunarMonthName(int month); // 1 ... 12: 正 ... 腊

// Civil calendar: the edges where a day number meets the date it is labelled with.
int CivilKind(int y, int m, int d); // 1 Julian, 0 for 1582-10-05 ... 14, 2 Gregorian
bool IsLeapCivilYear(int y);
int MonthLength(int y, int m); // 0 when m is not 1 ... 12
int DayOfYearNumber(int y, int m, int d);
// The day of a labelled date: 2000-01-01 is 730120, 0001-01-01 is -1; 0 for the ten dates the
// reform dropped, which name no day. Day 0 of a month is the last day of the month before.
int DayCount(int y, int m, int d);
std::optional<CivilDate> DateFromDayCount(int n); // nullopt before FirstDay
// The date day n is labelled with: Julian before 1582-10-15, Gregorian from then on, the way
// historians write it.
CivilDate LabelOfDay(long long n);
int CompareCivilDates(const CivilDate &a, const CivilDate &b);

// Everything below takes a day number, the engine's day count. The engine's days begin at
// FirstDay (0001-01-01); a function given an earlier day answers as for a day it cannot know.
constexpr long long FirstDay = -1;

// Lunar calendar.
int LeapMonthEntry(int y); // -1 ... 12, the computed calendar's table
int LeapMonthOf(int y);    // 0 ... 12; historic for lunar years 0 ... 1911
int LeapCount(int y);
int LunarDayOf(long long n);   // 1 ... 30, -1 when no new moon lies within the 30 days before
int LunarMonthOf(long long n); // negative for a leap month, 0 before FirstDay
std::optional<LunarMonthDay> LunarMonthDayOf(long long n); // lunar years up to 2100
std::optional<LunarDate> LunarDateOf(long long n);
// The day of a lunar date; nullopt when the year has no such day or it lies outside the
// engine's days.
std::optional<long long> DayOfLunarDate(const LunarDate &lunar);
int CompareLunarDates(const LunarDate &a, const LunarDate &b);

// Solar terms and day attributes. Term numbers n = 0 ... 25 count from 冬至 of year y - 1.
double TermDayOfYear(int y, int n);
std::optional<long long> TermDayOf(int y, int i); // i = 0 ... 23, term n = i + 1
std::string SolarTermText(long long n);
int YearCycleIndex(int y);
int AnimalIndex(int y);
// Cycle indexes 0 ... 59; the year's and the month's are -1 before FirstDay.
int YearCycleOf(long long n);
int MonthCycleOf(long long n);
int DayCycleOf(long long n);
int CycleIndexOf(int stem, int branch);
// The star sign of the date the day is labelled with.
int ConstellationOf(long long n);

// Everything above for one day, its date read once: what a walk over many days asks for.
struct DayAttributes {
    CivilDate label;
    std::optional<LunarDate> lunar; // as LunarDateOf
    int yearCycle = -1;
    int monthCycle = -1;
    int dayCycle = 0;
    int term = -1; // index for TermName, -1 on a day without a term
    int constellation = 0;
};
DayAttributes AttributesOfDay(long long n);
