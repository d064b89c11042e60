/*
 * Implements the kqcal command. RunKqcal chooses among help, the current month, a whole year, one
 * month, a tab-separated dump of a date range and a year's holiday arrangements, and returns 0, 1
 * or 2. Month grids, dumps and the info line take each day's lunar facts from FillDayInfo, which
 * fills one reused TChnCal, and they label days with LabelOfDay. Holiday-file dates are instead
 * compared through proleptic Gregorian day numbers. Results go to out and every complaint goes to
 * err.
 */
#include "kqcalapp.h"

#include "chncalendaruse.h"
#include "datearg.h"
#include "daycount.h"
#include "holidays.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace
{

constexpr int MinYear = 1;
constexpr int MaxYear = 2100;
constexpr int CellWidth = 6; // three CJK characters, the longest lower text
// Seven cells plus six single-space separators make 7 × 6 + 6 = 48 columns, the width used to
// centre the title.
constexpr int MonthWidth = 7 * CellWidth + 6;

constexpr std::string_view Usage =
    "用法: kqcal [年 [月]] | kqcal dump 起始日期 结束日期 | kqcal holidays 年 (年 1-2100, 月 "
    "1-12, 日期 YYYY-MM-DD)";

constexpr std::string_view Help =
    "用法: kqcal [年 [月]]\n"
    "      kqcal dump 起始日期 结束日期\n"
    "      kqcal holidays 年\n"
    "\n"
    "  (无参数)             本月的月历，终端中今天反色显示\n"
    "  年                   全年十二个月（1-2100）\n"
    "  年 月                这一月（月 1-12）\n"
    "  dump 起始 结束       每天一行、以制表符分隔的农历资料（日期写作 YYYY-MM-DD）\n"
    "  holidays 年          这一年的放假安排：节日、休息日与调休上班日\n"
    "  -h, --help           显示本说明\n"
    "\n"
    "退出状态: 0 完成；1 holidays 没有这一年的资料；2 参数有误（原因写在标准错误输出）。\n"
    "详见 man kqcal。\n";

// Rejects an empty text, one whose first character is not a digit (so no sign or leading space),
// trailing characters, overflow, and values outside lo..hi. With 1..2100, both "12a" and "2101"
// fail.
std::optional<int> ParseNumber(std::string_view text, int lo, int hi)
{
    int value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Dates as they are labelled: Julian before 1582-10-15, so 1500-02-29 is a day and
// 1582-10-10 is none. The form and the words are those of every terminal tool.
std::optional<CivilDate> ParseDate(std::string_view text, std::string *problem)
{
    // ParseDateArg judges by the Gregorian calendar, so its refusal of a Julian leap day is undone
    // below; any other refusal keeps its message.
    const std::optional<DateArg> date = ParseDateArg(text, MinYear, MaxYear, problem);
    if (!date) {
        // A Julian leap day the Gregorian reading refuses (1500, 1300 ...).
        const std::string_view year = text.substr(0, 4);
        // Accepts 29 February only for years below 1582 that are divisible by 4. "1500-02-29"
        // becomes a date, while "1700-02-29" stays refused with ParseDateArg's message.
        if (text.size() != 10 || text.substr(4) != "-02-29" ||
            !std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int y = std::atoi(std::string(year).c_str());
        if (y >= MinYear && y < 1582 && y % 4 == 0) return CivilDate{y, 2, 29};
        return std::nullopt;
    }
    if (CivilKind(date->year, date->month, date->day) == 0) {
        *problem = std::string(text) + "：1582年10月5日至14日在改历时略去，没有这一天";
        return std::nullopt;
    }
    return CivilDate{date->year, date->month, date->day};
}

// Terminal columns of a UTF-8 text: ASCII one, every other character (all CJK here) two.
int DisplayWidth(std::string_view text)
{
    // Continuation bytes (10xxxxxx) add nothing, so each multi-byte character counts once, as two
    // columns. "初一" is 6 bytes and 4 columns, and "12休" is 1 + 1 + 2 = 4.
    int width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            width += 1;
        else if ((byte & 0xC0) != 0x80)
            width += 2;
    }
    return width;
}

void PadLeft(std::string &line, std::string_view text, int width)
{
    // Text wider than width is appended unpadded, not cut short.
    line.append(static_cast<std::size_t>(std::max(0, width - DisplayWidth(text))), ' ');
    line.append(text);
}

void EndLine(std::ostream &out, std::string &line)
{
    // Trailing blanks left by empty cells or padding are dropped, and line is left empty for the
    // next use.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    out << line << '\n';
    line.clear();
}

// The lower text of a day cell; each later rule overrides the earlier ones.
std::string LowerText(const TChnCal &cal)
{
    // For example, a 初一 that is also a solar term shows the solar term, while a 初一 with nothing
    // else shows the month name.
    std::string text = cal.CnDayText == "初一" ? cal.CnMonthText : cal.CnDayText;
    if (!cal.Holiday.empty()) text = cal.Holiday;
    if (!cal.SolarTerm.empty()) text = cal.SolarTerm;
    if (!cal.CnHoliday.empty()) text = cal.CnHoliday;
    return text;
}

// The day of a holiday file's date, which is proleptic Gregorian.
long long FileDay(const CivilDate &d)
{
    // These numbers are compared only with each other, never with the day numbers passed to
    // LabelOfDay.
    return daycount::GregorianDays(d.year, d.month, d.day);
}

void WriteYear(std::ostream &out, int year, const CivilDate &today, bool markToday)
{
    // Months are separated by one blank line. Only the current month gets today's day and the
    // highlight; every other month selects day 1.
    for (int month = 1; month <= 12; ++month) {
        if (month > 1) out << '\n';
        const bool current = today.year == year && today.month == month;
        WriteMonth(out, year, month, current ? today.day : 1, current && markToday);
    }
}

} // namespace

void WriteMonth(std::ostream &out, int year, int month, int selectedDay, bool markSelected)
{
    std::string line;
    const std::string title = std::to_string(year) + "年" + std::to_string(month) + "月";
    // Centres the title in 48 columns: "2026年1月" is 9 columns wide, so (48 - 9) / 2 = 19 spaces
    // precede it.
    line.append(static_cast<std::size_t>((MonthWidth - DisplayWidth(title)) / 2), ' ');
    line += title;
    EndLine(out, line);
    constexpr std::string_view weekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int c = 0; c < 7; ++c) {
        if (c > 0) line += ' ';
        PadLeft(line, weekdays[c], CellWidth);
    }
    EndLine(out, line);

    // first..end is a half-open range of day numbers, since the loop below stops before end.
    const auto [first, end] = daycount::EngineMonthDays(year, month);
    // Column 0 is Sunday.
    const int firstColumn = daycount::WeekdayOfDays(first);
    // The info line names the selected day, or the last day before it in a month that skips it.
    long long selected = first;
    TChnCal cal;
    std::string numbers, texts;
    int column = 0;
    const auto flush = [&] {
        EndLine(out, numbers);
        EndLine(out, texts);
        column = 0;
    };
    // Blank cells fill the columns before the first day: with firstColumn 3 there are three
    // 6-space cells joined by single spaces.
    for (int i = 0; i < firstColumn; ++i, ++column) {
        if (column > 0) numbers += ' ', texts += ' ';
        numbers.append(CellWidth, ' ');
        texts.append(CellWidth, ' ');
    }
    for (long long n = first; n < end; ++n) {
        const int day = LabelOfDay(n).day;
        // For October 1582 with selectedDay 10, this leaves selected on the day labelled 4.
        if (day <= selectedDay) selected = n;
        FillDayInfo(cal, n);
        if (column > 0) numbers += ' ', texts += ' ';
        // The day's 休 or 班 follows its number.
        const std::string number = std::to_string(day) + cal.DayMark;
        if (markSelected && day == selectedDay) {
            // Padding is worked out from the bare number, because DisplayWidth would count the
            // escape bytes even though they take no columns.
            numbers.append(static_cast<std::size_t>(CellWidth - DisplayWidth(number)), ' ');
            numbers += "\x1b[7m" + number + "\x1b[0m";
        } else {
            PadLeft(numbers, number, CellWidth);
        }
        PadLeft(texts, LowerText(cal), CellWidth);
        // A full week writes its number line and text line and starts a new row; the check after
        // the loop writes a partial last week.
        if (++column == 7) flush();
    }
    if (column > 0) flush();

    // The line under the grid shows the selected day's cycle year, its animal and any era text.
    FillDayInfo(cal, selected);
    line = cal.YearCycle + "年 " + cal.Animal + "年";
    if (!cal.EraText.empty()) line += "  " + cal.EraText;
    EndLine(out, line);
}

void WriteDump(std::ostream &out, long long first, long long last)
{
    TChnCal cal;
    std::string buffer;
    // Output is gathered in a buffer with 64 KiB reserved. It is written whenever it passes 60000
    // characters, and once more at the end.
    buffer.reserve(1 << 16);
    char date[16];
    for (long long n = first; n <= last; ++n) {
        FillDayInfo(cal, n);
        const CivilDate c = LabelOfDay(n);
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", c.year, c.month, c.day);
        // The leap column is 1 when the lunar month text begins with 闰.
        const bool leap = cal.CnMonthText.starts_with("闰");
        const std::string yearNo = std::to_string(cal.LunarYearNo);
        const std::string monthNo = std::to_string(cal.LunarMonthNo);
        // Sixteen fields per day in this fixed order. Empty fields still get their tab, so every
        // line has exactly fifteen tabs.
        const std::string_view fields[] = {
            date,           yearNo,        monthNo,     leap ? "1" : "0",  cal.CnMonthText,
            cal.CnDayText,  cal.SolarTerm, cal.Holiday, cal.CnHoliday,     cal.YearCycle,
            cal.MonthCycle, cal.DayCycle,  cal.Animal,  cal.Constellation, cal.EraText,
            cal.DayMark};
        for (const std::string_view field : fields) {
            buffer += field;
            buffer += '\t';
        }
        // The tab after the last field becomes the line's newline.
        buffer.back() = '\n';
        if (buffer.size() > 60000) {
            out << buffer;
            buffer.clear();
        }
    }
    out << buffer;
}

bool WriteHolidays(std::ostream &out, int year, const HolidayTable &table)
{
    // Days of one holiday lie within this many days of each other; the same name a year later
    // is another holiday.
    constexpr int PeriodGap = 20;
    struct Period {
        std::string name;
        std::vector<ArrangedDay> days;
    };
    // A holiday of the year may begin in the December before it (元旦 with its working days).
    const std::vector<ArrangedDay> days =
        table.Range(CivilDate{year - 1, 12, 1}, CivilDate{year + 1, 1, 31});
    std::vector<Period> periods;
    for (const ArrangedDay &day : days) {
        const long long n = FileDay(day.date);
        // Searches from the newest period backwards for one with the same name whose last day is
        // at most 20 days earlier; if none is found, a new period starts. The same name a year
        // later is past the gap and forms a period of its own.
        auto open = std::find_if(periods.rbegin(), periods.rend(), [&](const Period &p) {
            return p.name == day.name && n - FileDay(p.days.back().date) <= PeriodGap;
        });
        if (open == periods.rend())
            periods.push_back({day.name, {day}});
        else
            open->days.push_back(day);
    }
    // Listed in the order of their first days off, not of the working days before them.
    const auto firstOff = [](const Period &p) {
        for (const ArrangedDay &d : p.days)
            if (d.kind == DayArrangement::DayOff) return FileDay(d.date);
        // A period with no day off is placed by its first day.
        return FileDay(p.days.front().date);
    };
    // stable_sort keeps periods with the same first day off in the order they were formed.
    std::stable_sort(periods.begin(), periods.end(),
                     [&](const Period &a, const Period &b) { return firstOff(a) < firstOff(b); });
    // A holiday belongs to the year of its last day off.
    const auto yearOf = [](const Period &p) {
        // If a period has no day off, its last day decides the year.
        int y = p.days.back().date.year;
        for (const ArrangedDay &d : p.days)
            if (d.kind == DayArrangement::DayOff) y = d.date.year;
        return y;
    };
    const auto text = [year](const CivilDate &d) {
        char buffer[16];
        // Dates in the requested year print as MM-DD and others print in full. When listing 2026,
        // 2026-01-01 prints as "01-01" and 2025-12-28 prints as "2025-12-28".
        if (d.year == year)
            std::snprintf(buffer, sizeof buffer, "%02d-%02d", d.month, d.day);
        else
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
        return std::string(buffer);
    };
    bool any = false;
    for (const Period &period : periods) {
        // A period whose last day off falls in another year is skipped, so a holiday gathered from
        // the neighbouring December or January is listed only under its own year.
        if (yearOf(period) != year) continue;
        any = true;
        std::string off, work;
        for (std::size_t i = 0; i < period.days.size(); ++i) {
            const ArrangedDay &day = period.days[i];
            if (day.kind == DayArrangement::WorkDay) {
                work += (work.empty() ? "" : ", ") + text(day.date) + " 班";
                continue;
            }
            // A run of consecutive days off is written first..last.
            std::size_t end = i;
            // Days off from 10-01 through 10-07 followed by a working day on 10-11 give
            // "10-01..10-07 休" and "10-11 班". A single day off prints alone, without "..".
            while (end + 1 < period.days.size() &&
                   period.days[end + 1].kind == DayArrangement::DayOff &&
                   FileDay(period.days[end + 1].date) == FileDay(period.days[end].date) + 1)
                ++end;
            off += (off.empty() ? "" : ", ") + text(day.date);
            if (end > i) off += ".." + text(period.days[end].date);
            off += " 休";
            i = end;
        }
        // Writes one line per holiday: the name, the days off and the working days, separated by
        // tabs. The working-day field may be empty.
        out << period.name << '\t' << off << '\t' << work << '\n';
    }
    // Returns false when no period belongs to the year; RunKqcal reports that with status 1.
    return any;
}

int RunKqcal(const std::vector<std::string> &args, const CivilDate &today, bool markToday,
             std::ostream &out, std::ostream &err)
{
    // Both usage and wrong return 2, the status for argument errors.
    const auto usage = [&] {
        err << Usage << '\n';
        return 2;
    };
    // A number or date that is there but wrong is named with what is wrong with it.
    const auto wrong = [&](const std::string &why) {
        err << "kqcal: " << why << '\n';
        return 2;
    };
    const auto isNumber = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // A year that is all digits but outside 1..2100, such as "0" or "3000", gets the range
    // message; any other text gets the usage line.
    const auto yearProblem = [&](const std::string &text) {
        return isNumber(text) ? wrong(text + "：年份应在 1 到 2100 之间") : usage();
    };
    // Help is shown only when it is the sole argument. "-h" followed by anything else fails as a
    // year and ends in the usage line.
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        out << Help;
        return 0;
    }
    if (args.empty()) {
        // Without arguments the current month is shown, unless today's year lies outside 1..2100.
        if (today.year < MinYear || today.year > MaxYear) return usage();
        WriteMonth(out, today.year, today.month, today.day, markToday);
        return 0;
    }
    if (args[0] == "dump") {
        if (args.size() != 3) return usage();
        std::string problem;
        // Both dates go through ParseDate, so a Julian leap day before 1582 is accepted and the
        // days skipped at the reform are refused. The first bad date stops the run with its own
        // message.
        const auto from = ParseDate(args[1], &problem);
        if (!from) return wrong(problem);
        const auto to = ParseDate(args[2], &problem);
        if (!to) return wrong(problem);
        // Equal dates are allowed and dump a single day.
        if (CompareCivilDates(*from, *to) > 0)
            return wrong(args[1] + " 晚于 " + args[2] + "：起始日期应不晚于结束日期");
        // DayCount turns both labels into day numbers, and WriteDump includes the last day.
        WriteDump(out, DayCount(from->year, from->month, from->day),
                  DayCount(to->year, to->month, to->day));
        return 0;
    }
    if (args[0] == "holidays") {
        if (args.size() != 2) return usage();
        const auto year = ParseNumber(args[1], MinYear, MaxYear);
        if (!year) return yearProblem(args[1]);
        if (!WriteHolidays(out, *year, ActiveHolidays())) {
            err << *year << " 年没有放假安排的资料\n";
            return 1;
        }
        return 0;
    }
    // More than two arguments, when the first is neither dump nor holidays, is a usage error.
    if (args.size() > 2) return usage();
    const auto year = ParseNumber(args[0], MinYear, MaxYear);
    if (!year) return yearProblem(args[0]);
    if (args.size() == 1) {
        WriteYear(out, *year, today, markToday);
        return 0;
    }
    const auto month = ParseNumber(args[1], 1, 12);
    // A month that is all digits but outside 1..12, such as "13", gets the range message, while
    // "1x" gets the usage line.
    if (!month) return isNumber(args[1]) ? wrong(args[1] + "：月份应在 1 到 12 之间") : usage();
    // Only today's month is highlighted; any other month selects day 1 without highlight.
    const bool current = today.year == *year && today.month == *month;
    WriteMonth(out, *year, *month, current ? today.day : 1, current && markToday);
    return 0;
}
