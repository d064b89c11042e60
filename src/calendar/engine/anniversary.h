#pragma once

// Days that come back every year: birthdays, memorial days and anniversaries kept by a lunar
// date (month, day, leap flag) or a Gregorian one. Their dates in a civil year are computed
// here from the lunar calendar, never stored.

#include "lunarcalc.h"

#include <optional>
#include <string>
#include <vector>

enum class AnniversaryKind { Birthday, Memorial, Anniversary, Other };
// For a lunar date whose month has a leap month of the same number: in a year without that
// leap month, Ordinary keeps the day in the ordinary month, Skip leaves the year out; in a
// year with it, Both keeps the day in the ordinary and in the leap month.
enum class LeapRule { Ordinary, Skip, Both };

struct AnniversaryDate {
    bool lunar = false;
    int month = 0; // 1 ... 12
    int day = 0;   // 1 ... 30 lunar, 1 ... 31 Gregorian
    bool leap = false;
    LeapRule rule = LeapRule::Ordinary;
    // The year of the first occurrence (birth, wedding, death): a lunar year for a lunar
    // date, a civil one otherwise; 0 when unknown.
    int since = 0;
    friend bool operator==(const AnniversaryDate &, const AnniversaryDate &) = default;
};

struct AnniversaryOccurrence {
    long long day = 0; // the engine's day number

    int year = 0;      // the lunar year of a lunar date, the civil year otherwise
    bool leap = false; // fell in the leap month
    friend bool operator==(const AnniversaryOccurrence &, const AnniversaryOccurrence &) = default;
};

// Whether month and day name a date that can occur at all (30 lunar days, 29 February).
bool IsValidAnniversaryDate(const AnniversaryDate &date);

// The occurrences within civil year y (as days are labelled), in date order; none before the
// year `since`. A lunar 30th in a month of 29 days falls on the 29th; 29 February falls on 28
// February in other years. A lunar year spans two civil years, so a civil year may hold two
// occurrences.
std::vector<AnniversaryOccurrence> OccurrencesInYear(const AnniversaryDate &date, int y);

// The first occurrence on or after day `from`, looking up to `years` civil years ahead.
std::optional<AnniversaryOccurrence> NextOccurrence(const AnniversaryDate &date, long long from,
                                                    int years = 60);

// "四月十一", "闰六月初一", "腊月三十", "5月21日".
std::string AnniversaryDateText(const AnniversaryDate &date);
// What the occurrence counts: for a birthday the 虚岁 ("虚岁37"), round ones named
// ("三十岁", "八十大寿" from sixty on); for the others "第12年". Empty without a first year
// or in the first year itself.
std::string AnniversaryCountText(const AnniversaryDate &date, AnniversaryKind kind,
                                 const AnniversaryOccurrence &occurrence);
// "外婆生日（八十大寿）", or the name alone when there is nothing to count.
std::string AnniversaryLabel(const std::string &name, const AnniversaryDate &date,
                             AnniversaryKind kind, const AnniversaryOccurrence &occurrence);

// 生日, 忌日, 纪念日, 其他 and back; nullopt for another text.
std::string AnniversaryKindText(AnniversaryKind kind);
std::optional<AnniversaryKind> AnniversaryKindFromText(const std::string &text);
