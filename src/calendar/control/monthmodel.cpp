#include "monthmodel.h"

#include "datevalue.h"

#include <chncalendaruse.h>

namespace
{

const QColor kWeekendDayColor(0xFF, 0x00, 0x00);
const QColor kFirstLunarDayColor(0xFF, 0x00, 0x00);

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

TDayMark MarkOf(const std::string &text)
{
    if (text == "休") return TDayMark::DayOff;
    if (text == "班") return TDayMark::WorkDay;
    return TDayMark::None;
}

} // namespace

TMonthModel BuildMonthModel(const QDate &date, const TMonthSettings &settings)
{
    TMonthModel model;
    model.Date = date;
    const int y = date.year();
    const int m = date.month();
    const int d = date.day();

    TChnCal cal;
    FillDayInfo(cal, ValueOfDate(date));
    model.CnMonth = Text(cal.CnMonthText);
    model.CnDay = Text(cal.CnDayText);
    model.CnDate = model.CnMonth + model.CnDay;

    TcnDateInf &constellation = model.Cells[kConstellationEntry - 1];
    TcnDateInf &yearCycle = model.Cells[kYearCycleEntry - 1];
    TcnDateInf &animal = model.Cells[kAnimalEntry - 1];
    constellation.Used = yearCycle.Used = animal.Used = true;
    constellation.DayText = Text(cal.Constellation);
    yearCycle.DayText = Text(cal.YearCycle);
    animal.DayText = Text(cal.Animal) + u"年"_qs;

    const QString lead = y >= 1949 ? date.toString(u"yyyy-MM-dd"_qs) : Text(cal.EraText);
    model.InfoText = lead + u" 农历"_qs + model.CnDate;
    if (settings.ShowWorkdayMarks && MarkOf(cal.DayMark) == TDayMark::DayOff)
        model.InfoText += u' ' + Text(cal.DayMarkName) + u" 休"_qs;

    for (int t = 1; t <= kLastDayEntry; ++t)
        model.Cells[t - 1].DayColor =
            (t % 7 == 0 || t % 7 == 1) ? kWeekendDayColor : settings.ColorDate;

    const QDate first(y, m, 1);
    const int s = DayOfWeekOfDate(first);
    const int n = first.daysInMonth();
    int lastWeek = -1;
    int nextRow = 1;
    for (int t = s; t <= s + n - 1; ++t) {
        const int k = t - s + 1;
        const QDate day(y, m, k);
        FillDayInfo(cal, ValueOfDate(day));

        // Row r shows the r-th distinct ISO week met in day order.
        const int week = day.weekNumber();
        if (week != lastWeek && nextRow <= 6) {
            lastWeek = week;
            model.WeekNums[nextRow - 1] = QString::number(week);
            ++nextRow;
        }

        TcnDateInf &cell = model.Cells[t - 1];
        cell.Used = true;
        cell.DayText = QString::number(k);
        cell.DayOfMonth = k;
        cell.LunarMonth = Text(cal.CnMonthText);
        cell.LunarDay = Text(cal.CnDayText);
        // Later rules win: lunar festival over solar term over civil festival over the lunar
        // day (or, on its first day, the lunar month in red).
        if (cell.LunarDay == u"初一"_qs) {
            cell.CnText = cell.LunarMonth;
            cell.CnColor = kFirstLunarDayColor;
        } else {
            cell.CnText = cell.LunarDay;
            cell.CnColor = settings.ColorCnDate;
        }
        if (!cal.Holiday.empty()) {
            cell.CnText = Text(cal.Holiday);
            cell.CnColor = settings.ColorHoliday;
        }
        if (!cal.SolarTerm.empty()) {
            cell.CnText = Text(cal.SolarTerm);
            cell.CnColor = settings.ColorLunarHolDay;
        }
        if (!cal.CnHoliday.empty()) {
            cell.CnText = Text(cal.CnHoliday);
            cell.CnColor = settings.ColorCnHolDay;
        }
        cell.HasNote = settings.HasNote && settings.HasNote(day);
        if (settings.Anniversaries) cell.Anniversaries = settings.Anniversaries(day);
        if (settings.ShowWorkdayMarks) {
            cell.Mark = MarkOf(cal.DayMark);
            cell.MarkName = Text(cal.DayMarkName);
        }

        if (k == d) {
            model.SelectedEntry = t;
            if (!cell.Anniversaries.isEmpty())
                model.InfoText += u' ' + cell.Anniversaries.join(u"、"_qs);
        }
    }
    return model;
}
