#pragma once

// Dates given on a command line as YYYY-MM-DD, in the proleptic Gregorian calendar, shared by
// kqcal and kqnotes so that both say the same about a date they cannot take.

#include <optional>
#include <string>
#include <string_view>

struct DateArg {
    int year = 0, month = 0, day = 0;
};

// The date, or nullopt with *problem set to one line that names the text and what is wrong
// with it ("2026-02-30：2月没有30日").
std::optional<DateArg> ParseDateArg(std::string_view text, int minYear, int maxYear,
                                    std::string *problem);

// Days of the month in the proleptic Gregorian calendar.
int GregorianDaysInMonth(int year, int month);
