#include "monthmodel.h"

#include "datevalue.h"

#include <chncalendaruse.h>
#include <daycount.h>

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

QList<QDate> DaysOfShownMonth(const QDate &date)
{
    const CivilDate label = LabelOfDay(DayOfDate(date));
    const auto [first, end] = daycount::EngineMonthDays(label.year, label.month);
    QList<QDate> days;
    for (long long n = first; n < end; ++n)
        days << DateOfDay(n);
    return days;
}

TMonthModel BuildMonthModel(const QDate &date, const TMonthSettings &settings)
{
    TMonthModel model;
    model.Date = date;
    const long long selected = DayOfDate(date);
    const CivilDate label = LabelOfDay(selected);
    model.Year = label.year;
    model.Month = label.month;

    TChnCal cal;
    FillDayInfo(cal, selected);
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

    const QString lead = label.year >= 1949 ? date.toString(u"yyyy-MM-dd"_qs) : Text(cal.EraText);
    model.InfoText = lead + u" 农历"_qs + model.CnDate;
    if (settings.ShowWorkdayMarks && MarkOf(cal.DayMark) == TDayMark::DayOff)
        model.InfoText += u' ' + Text(cal.DayMarkName) + u" 休"_qs;

    for (int t = 1; t <= kLastDayEntry; ++t)
        model.Cells[t - 1].DayColor =
            (t % 7 == 0 || t % 7 == 1) ? kWeekendDayColor : settings.ColorDate;

    const auto [first, end] = daycount::EngineMonthDays(label.year, label.month);
    const int s = daycount::WeekdayOfDays(first) + 1; // column of the first day, Sunday = 1
    int lastWeek = -1;
    int nextRow = 1;
    for (long long n = first; n < end; ++n) {
        const int t = s + static_cast<int>(n - first);
        const QDate day = DateOfDay(n);
        // Days before 0001-01-01 (the first two of the Julian year 1) are no dates here.
        if (day.year() < 1) continue;
        FillDayInfo(cal, n);

        // Row r shows the r-th distinct ISO week met in day order.
        const int week = day.weekNumber();
        if (week != lastWeek && nextRow <= 6) {
            lastWeek = week;
            model.WeekNums[nextRow - 1] = QString::number(week);
            ++nextRow;
        }

        TcnDateInf &cell = model.Cells[t - 1];
        cell.Used = true;
        cell.Date = day;
        cell.DayOfMonth = LabelOfDay(n).day;
        cell.DayText = QString::number(cell.DayOfMonth);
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
        cell.HasNote = settings.NoteDays.contains(day);
        cell.Anniversaries = settings.Anniversaries.value(day);
        if (settings.ShowWorkdayMarks) {
            cell.Mark = MarkOf(cal.DayMark);
            cell.MarkName = Text(cal.DayMarkName);
            // The number reads the mark too: a weekend day worked in the working days' colour,
            // a weekday off in the weekend's.
            if (cell.Mark == TDayMark::WorkDay) cell.DayColor = settings.ColorDate;
            if (cell.Mark == TDayMark::DayOff) cell.DayColor = kWeekendDayColor;
        }

        if (n == selected) {
            model.SelectedEntry = t;
            if (!cell.Anniversaries.isEmpty())
                model.InfoText += u' ' + cell.Anniversaries.join(u"、"_qs);
        }
    }
    return model;
}
