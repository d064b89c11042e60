#pragma once

// A date of the lunar calendar: its year (the civil year in which the lunar year begins), month
// and day, and whether the month is the year's leap month, which repeats the number of the
// month before it.

struct LunarDate {
    int year = 0;
    int month = 0; // 1 ... 12
    int day = 0;   // 1 ... 30
    bool leap = false;
    friend bool operator==(const LunarDate &, const LunarDate &) = default;
};
