#include "daycaption.h"

#include "chncalendaruse.h"
#include "daycount.h"

#include <array>

DayCaption DayCaptionOf(long long n)
{
    static constexpr std::array<const char *, 7> Weekdays = {"周日", "周一", "周二", "周三",
                                                             "周四", "周五", "周六"};
    DayCaption caption;
    const CivilDate label = LabelOfDay(n);
    caption.year = label.year;
    caption.month = label.month;
    caption.day = label.day;
    caption.weekday = Weekdays[static_cast<size_t>(daycount::WeekdayOfDays(n))];
    caption.monthDay = std::to_string(label.month) + "月" + std::to_string(label.day) + "日";
    TChnCal cal;
    FillDayInfo(cal, n);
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
