#include "chncalendaruse.h"

#include "daycount.h"
#include "eraindex.h"
#include "erarows.h"
#include "holidays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace
{

struct FixedHoliday {
    int month;
    int day;     // day of month, or 0 for an n-th weekday rule
    int nth;     // n-th weekday of the month
    int weekday; // 1 = Sunday ... 7 = Saturday
    std::string_view name;
    int since; // the first year it is shown: the year it was established
};

// Civil festivals, each from the year it was established, with its source. The lunar festivals
// and the solar terms are as old as the calendar and have no such limit.
//  - 1949: 政务院《全国年节及纪念日放假办法》, 1949-12-23 (元旦, 妇女节, 劳动节, 青年节, 儿童节);
//    国庆节 by 中央人民政府委员会《关于中华人民共和国国庆日的决议》, 1949-12-02, first kept 1950.
//  - 建党节: 中共中央《关于中国共产党诞生二十周年抗战四周年纪念指示》, 1941-06.
//  - 建军节: 中华苏维埃共和国临时中央政府《关于"八一"纪念运动的决议》, 1933-07-11.
//  - 教师节: 全国人民代表大会常务委员会《关于教师节的决定》, 1985-01-21.
//  - 记者日: 国务院对中华全国新闻工作者协会的批复, 2000-08.
//  - 老人节: the older tables put it on 10-06; shown from 1989, the year 重阳 was named 老人节
//    (no source names 10-06 itself).
//  - 母亲节: United States joint resolution, 1914-05-08; 父亲节: United States law, 1972.
//  - 感恩节 on the fourth Thursday: United States Public Law 77-379, 1941, in force from 1942.
//  - 情人节: the feast of St Valentine, set by Pope Gelasius I, 496.
//  - 愚人节: from the edict of Roussillon, 1564, in the conventional account.
//  - 万圣节 (the eve of All Saints, 1 November): Pope Gregory IV, 835.
//  - 圣诞节: the earliest record of 25 December kept in Rome, the Chronography of 354, for 336.
constexpr std::array<FixedHoliday, 18> Holidays = {{
    {1, 1, 0, 0, "元旦节", 1949},
    {2, 14, 0, 0, "情人节", 496},
    {3, 8, 0, 0, "妇女节", 1949},
    {4, 1, 0, 0, "愚人节", 1564},
    {5, 1, 0, 0, "劳动节", 1949},
    {5, 4, 0, 0, "青年节", 1949},
    {5, 0, 2, 1, "母亲节", 1914},
    {6, 1, 0, 0, "儿童节", 1949},
    {6, 0, 3, 1, "父亲节", 1972},
    {7, 1, 0, 0, "建党节", 1941},
    {8, 1, 0, 0, "建军节", 1933},
    {9, 10, 0, 0, "教师节", 1985},
    {10, 1, 0, 0, "国庆节", 1950},
    {10, 6, 0, 0, "老人节", 1989},
    {10, 31, 0, 0, "万圣节", 835},
    {11, 8, 0, 0, "记者日", 2000},
    {11, 0, 4, 5, "感恩节", 1942},
    {12, 25, 0, 0, "圣诞节", 336},
}};

std::string LunarMonthText(int month, bool leap)
{
    return leap ? "闰" + LunarMonthName(month) : LunarMonthName(month) + "月";
}

// The civil festival of day n, whose label is civil.
std::string CivilFestival(const CivilDate &civil, long long n)
{
    std::string_view result;
    for (const FixedHoliday &h : Holidays) {
        if (h.month != civil.month || civil.year < h.since) continue;
        if (h.day != 0) {
            if (h.day == civil.day) result = h.name;
            continue;
        }
        // The n-th given weekday: 1 = Sunday in the table, 0 = Sunday in the day count.
        if ((civil.day - 1) / 7 == h.nth - 1 && daycount::WeekdayOfDays(n) + 1 == h.weekday)
            result = h.name;
    }
    return std::string(result);
}

} // namespace

void FillDayInfo(TChnCal &cal, long long n)
{
    const ArrangedDay *arranged = ActiveHolidays().Find(n);
    cal.DayMark = arranged ? ArrangementText(arranged->kind) : "";
    cal.DayMarkName = arranged ? arranged->name : "";
    const DayAttributes day = AttributesOfDay(n);
    if (!day.lunar) return;
    const LunarDate &lunar = *day.lunar;

    cal.LunarYearNo = lunar.year;
    cal.LunarYearText = std::to_string(lunar.year);
    cal.YearCycle = CycleName(day.yearCycle);
    cal.Animal = AnimalName(AnimalIndex(lunar.year));
    cal.EraText = EraTextOf(day.label.year); // the civil year, not the lunar one

    cal.LunarMonthNo = lunar.month;
    cal.CnMonthText = LunarMonthText(lunar.month, lunar.leap);
    cal.MonthCycle = CycleName(day.monthCycle);

    cal.CnDayText = LunarDayText(lunar.day);
    cal.DayCycle = CycleName(day.dayCycle);
    cal.Constellation = ConstellationName(day.constellation);
    cal.Holiday = CivilFestival(day.label, n);
    cal.CnHoliday = CnHolidayOf(lunar.month, lunar.day, lunar.leap, n);
    cal.SolarTerm = TermName(day.term);
}

std::string HolidayOf(long long n)
{
    return CivilFestival(LabelOfDay(n), n);
}

std::string CnHolidayOf(int lunarMonth, int lunarDay, bool leap, long long n)
{
    if (lunarMonth == 12 && lunarDay != 1 && lunarDay != 5 && lunarDay != 7 && lunarDay != 8 &&
        lunarDay != 9 && lunarDay != 15) {
        // 除夕 is the last day before 春节, whichever month it closes.
        const auto next = LunarDateOf(n + 1);
        return (next && next->month == 1 && next->day == 1) ? "除夕" : "";
    }
    // A leap month repeats the number of its month but none of its festivals.
    if (leap) return {};
    struct Festival {
        int month, day;
        const char *name;
    };
    static constexpr std::array<Festival, 7> Festivals = {{
        {1, 1, "春节"},
        {1, 15, "元宵节"},
        {5, 5, "端午节"},
        {7, 7, "七夕节"},
        {8, 15, "中秋节"},
        {9, 9, "重阳节"},
        {12, 8, "腊八节"},
    }};
    for (const Festival &f : Festivals)
        if (f.month == lunarMonth && f.day == lunarDay) return f.name;
    return {};
}

std::string EraTextOf(int y)
{
    // The table is constant, so a lookup over rows split once equals a fresh split; a walk
    // over days asks for the same year again and again.
    static const EraIndex index(EraRows());
    thread_local int lastYear = 0;
    thread_local std::string lastText = index.textOf(0);
    if (y != lastYear) {
        lastText = index.textOf(y);
        lastYear = y;
    }
    return lastText;
}

std::string FieldOf(const std::string &text, char separator, int n, bool skipEmpty)
{
    if (n < 1) return {};
    const auto trim = [](std::string_view s) {
        while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
            s.remove_prefix(1);
        while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
            s.remove_suffix(1);
        return s;
    };
    std::string_view rest(text);
    int index = 0;
    while (true) {
        const auto cut = rest.find(separator);
        const bool last = cut == std::string_view::npos;
        const std::string_view raw = last ? rest : rest.substr(0, cut);
        // The part after the last separator counts only when it is not empty.
        if (last && raw.empty()) return {};
        const std::string_view field = trim(raw);
        if (!(skipEmpty && field.empty()) && ++index == n) return std::string(field);
        if (last) return {};
        rest.remove_prefix(cut + 1);
    }
}
