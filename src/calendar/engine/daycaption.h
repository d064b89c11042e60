#pragma once

// The heading of one day as the week, the printed page and the exports name it:
// "周四 1月1日 初三 元旦 休".

#include "daycount.h"

#include <string>

struct DayCaption {
    int year = 0, month = 0, day = 0; // the civil date as shown: Julian before 1582-10-15
    std::string weekday;              // 周一 ... 周日
    std::string monthDay;             // 1月1日
    std::string lunarMonth;           // 冬月, 闰四月; empty outside the engine's range
    std::string lunarDay;             // 初三
    // The day's one name worth a heading: a lunar festival first, then a civil one, then a
    // solar term; empty on most days.
    std::string festival;
    std::string mark; // 休, 班 or empty
};

// The caption of day n, the engine's day number (a QDate's is daycount::DayOfJulianDay of its
// Julian day); before the reform it is shown under its Julian date.
DayCaption DayCaptionOf(long long n);

// "周四 1月1日 初三 元旦 休": the lunar day, or the lunar month on its first day ("冬月"), then
// the festival and the mark where there are any.
std::string ShortCaptionText(const DayCaption &caption);
// "农历冬月初一"
std::string LunarCaptionText(const DayCaption &caption);
