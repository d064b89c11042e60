#pragma once

// kqcal: a command-line Chinese calendar on the calendar engine. Output is UTF-8.

#include "lunarcalc.h"

class HolidayTable;

#include <ostream>
#include <string>
#include <vector>

// Runs kqcal with its arguments (program name excluded) and returns the exit status: 0, or 2
// for bad arguments, which print one usage line on err and nothing on out. today selects the
// current month and its marked day; markToday shows that day in reverse video.
int RunKqcal(const std::vector<std::string> &args, const CivilDate &today, bool markToday,
             std::ostream &out, std::ostream &err);

// One month as labelled (Julian before 1582-10-15: October 1582 runs 1-4, 15-31), Sunday
// first, each day number over its lunar text, then the stem-branch year, zodiac and era text
// of selectedDay (1 ... month length).
void WriteMonth(std::ostream &out, int year, int month, int selectedDay, bool markSelected);

// One tab-separated line per day first..last (day numbers, inclusive; dates as labelled) with
// the day information fields, the day's 休 or 班 last.
void WriteDump(std::ostream &out, long long first, long long last);

// One line per holiday of the year in the table: name, its days off (runs as first..last) and
// its working days, tab-separated, e.g. 国庆节<TAB>10-01..10-08 休<TAB>09-28 班, 10-11 班.
// Dates outside the year carry their year. False when the table has nothing for the year.
bool WriteHolidays(std::ostream &out, int year, const HolidayTable &table);
