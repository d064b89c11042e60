#pragma once

// The official holiday arrangements of China: the days off of each holiday period and the
// weekend days worked instead, one line per day in the form
//     YYYY-MM-DD<TAB>休|班<TAB>name
// with '#' starting a comment line. The table built from holidays.txt is compiled in; a user's
// file of the same form replaces or adds whole years.

#include "lunarcalc.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class DayArrangement { None, DayOff, WorkDay };

struct ArrangedDay {
    CivilDate date;
    DayArrangement kind = DayArrangement::None;
    std::string name; // the holiday the day belongs to, e.g. 国庆节
};

// A line of a holiday file that was skipped, and what is wrong with it, in the user's words.
struct HolidayLineError {
    int line = 0; // counted from 1
    std::string reason;
    friend bool operator==(const HolidayLineError &, const HolidayLineError &) = default;
};

class HolidayTable
{
public:
    // Lines that do not parse, and dates given twice, are skipped and added to errors.
    static HolidayTable Parse(std::string_view text,
                              std::vector<HolidayLineError> *errors = nullptr);

    // The arranged day of day n (the engine's day number), or nullptr. The file's dates are
    // proleptic Gregorian, as the platform writes them.
    const ArrangedDay *Find(long long n) const;
    // Every arranged day from..to inclusive, in date order.
    std::vector<ArrangedDay> Range(const CivilDate &from, const CivilDate &to) const;
    // Years with at least one arranged day, ascending.
    std::vector<int> Years() const;
    // Each year present in other replaces that year here as a whole.
    void ReplaceYears(const HolidayTable &other);
    bool Empty() const { return days_.empty(); }

private:
    std::map<int, ArrangedDay> days_; // keyed by y * 10000 + m * 100 + d
};

// The compiled-in table.
const HolidayTable &BuiltInHolidays();
// The table FillDayInfo reads: the compiled-in one unless a program replaced it. Replace it
// before calendars are in use and from one thread only: readers hold no lock.
const HolidayTable &ActiveHolidays();
void SetActiveHolidays(HolidayTable table);

// "休", "班" or empty.
std::string_view ArrangementText(DayArrangement kind);
