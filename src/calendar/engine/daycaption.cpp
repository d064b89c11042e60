#include "daycaption.h"

#include "chncalendaruse.h"
#include "daycount.h"

#include <array>

DayCaption DayCaptionOf(int y, int m, int d)
{
    static constexpr std::array<const char *, 7> Weekdays = {"周一", "周二", "周三", "周四",
                                                             "周五", "周六", "周日"};
    DayCaption caption;
    const double value = ValueOfCivilDate(y, m, d);
    const CivilDate label = LabelOfDay(daycount::GregorianDays(y, m, d));
    caption.year = label.year;
    caption.month = label.month;
    caption.day = label.day;
    // Value 0, 1899-12-30, was a Saturday.
    const long long weekday = ((static_cast<long long>(value) + 5) % 7 + 7) % 7; // 0 = Monday
    caption.weekday = Weekdays[static_cast<size_t>(weekday)];
    caption.monthDay = std::to_string(label.month) + "月" + std::to_string(label.day) + "日";
    TChnCal cal;
    FillDayInfo(cal, value);
    if (!cal.CnDayText.empty()) {
        caption.lunarMonth = cal.CnMonthText;
        if (caption.lunarMonth.find("月") == std::string::npos) caption.lunarMonth += "月";
        caption.lunarDay = cal.CnDayText;
    }
    caption.festival = !cal.CnHoliday.empty() ? cal.CnHoliday
                       : !cal.Holiday.empty() ? cal.Holiday
                                              : cal.SolarTerm;
    caption.mark = cal.DayMark;
    return caption;
}

std::string ShortCaptionText(const DayCaption &caption)
{
    std::string text = caption.weekday + " " + caption.monthDay;
    if (!caption.lunarDay.empty())
        text += " " + (caption.lunarDay == "初一" ? caption.lunarMonth : caption.lunarDay);
    if (!caption.festival.empty()) text += " " + caption.festival;
    if (!caption.mark.empty()) text += " " + caption.mark;
    return text;
}

std::string LunarCaptionText(const DayCaption &caption)
{
    if (caption.lunarDay.empty()) return {};
    return "农历" + caption.lunarMonth + caption.lunarDay;
}
