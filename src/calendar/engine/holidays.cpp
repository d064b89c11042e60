#include "holidays.h"

#include <charconv>
#include <memory>
#include <set>

// Generated from holidays.txt at configure time.
extern const char *const kHolidayArrangementText;

namespace
{

int KeyOf(int y, int m, int d)
{
    return y * 10000 + m * 100 + d;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : lengths[m - 1];
}

bool ParseInt(std::string_view text, int &value)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

// "YYYY-MM-DD" of a real date in the years 1 ... 9999; otherwise what is wrong with it.
std::string ParseDate(std::string_view text, CivilDate &date)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !ParseInt(text.substr(0, 4), date.year) || !ParseInt(text.substr(5, 2), date.month) ||
        !ParseInt(text.substr(8, 2), date.day) || date.year < 1)
        return "日期应写成 YYYY-MM-DD";
    if (date.month < 1 || date.month > 12)
        return std::string(text) + "：没有" + std::to_string(date.month) + "月";
    if (date.day < 1 || date.day > DaysInMonth(date.year, date.month))
        return std::string(text) + "：" + std::to_string(date.month) + "月没有" +
               std::to_string(date.day) + "日";
    return {};
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::unique_ptr<HolidayTable> &ActiveSlot()
{
    static std::unique_ptr<HolidayTable> active;
    return active;
}

} // namespace

HolidayTable HolidayTable::Parse(std::string_view text, std::vector<HolidayLineError> *errors)
{
    HolidayTable table;
    std::map<int, int> lineOfKey; // the line each date came from
    // A byte order mark is no part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;

        const auto bad = [&](std::string reason) {
            if (errors) errors->push_back({number, std::move(reason)});
        };
        const auto tab1 = line.find('\t');
        if (tab1 == std::string_view::npos) {
            bad("日期和“休/班”之间应为一个制表符");
            continue;
        }
        const auto tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) {
            const std::string_view rest = Trim(line.substr(tab1 + 1));
            bad(rest == "休" || rest == "班" ? "缺少节日名称"
                                             : "“休/班”和节日名称之间应为一个制表符");
            continue;
        }
        ArrangedDay day;
        const std::string_view kind = Trim(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const std::string_view name = Trim(line.substr(tab2 + 1));
        if (std::string fault = ParseDate(Trim(line.substr(0, tab1)), day.date); !fault.empty()) {
            bad(std::move(fault));
            continue;
        }
        if (kind == "休")
            day.kind = DayArrangement::DayOff;
        else if (kind == "班")
            day.kind = DayArrangement::WorkDay;
        else {
            bad("日期之后应为“休”或“班”");
            continue;
        }
        if (name.empty()) {
            bad("缺少节日名称");
            continue;
        }
        if (name.find('\t') != std::string_view::npos) {
            bad("节日名称之后不应再有制表符");
            continue;
        }
        day.name = std::string(name);
        // A date given twice keeps its first line: no line silently overrules another.
        const int key = KeyOf(day.date.year, day.date.month, day.date.day);
        if (const auto [it, added] = lineOfKey.emplace(key, number); !added) {
            bad("日期与第" + std::to_string(it->second) + "行重复");
            continue;
        }
        table.days_.emplace(key, day);
    }
    return table;
}

const ArrangedDay *HolidayTable::Find(long long n) const
{
    // The file's years 1 ... 9999; a day outside has no key.
    if (n < daycount::GregorianDays(1, 1, 1) || n >= daycount::GregorianDays(10000, 1, 1))
        return nullptr;
    const CivilDate date = daycount::GregorianFromDays(n);
    const auto it = days_.find(KeyOf(date.year, date.month, date.day));
    return it == days_.end() ? nullptr : &it->second;
}

std::vector<ArrangedDay> HolidayTable::Range(const CivilDate &from, const CivilDate &to) const
{
    std::vector<ArrangedDay> out;
    const int fromKey = KeyOf(from.year, from.month, from.day);
    const int toKey = KeyOf(to.year, to.month, to.day);
    if (fromKey > toKey) return out;
    for (auto it = days_.lower_bound(fromKey); it != days_.upper_bound(toKey); ++it)
        out.push_back(it->second);
    return out;
}

std::vector<int> HolidayTable::Years() const
{
    std::set<int> years;
    for (const auto &[key, day] : days_)
        years.insert(day.date.year);
    return {years.begin(), years.end()};
}

void HolidayTable::ReplaceYears(const HolidayTable &other)
{
    for (const int year : other.Years())
        days_.erase(days_.lower_bound(KeyOf(year, 1, 1)), days_.upper_bound(KeyOf(year, 12, 31)));
    for (const auto &[key, day] : other.days_)
        days_.insert_or_assign(key, day);
}

const HolidayTable &BuiltInHolidays()
{
    static const HolidayTable table = HolidayTable::Parse(kHolidayArrangementText);
    return table;
}

const HolidayTable &ActiveHolidays()
{
    const auto &active = ActiveSlot();
    return active ? *active : BuiltInHolidays();
}

void SetActiveHolidays(HolidayTable table)
{
    ActiveSlot() = std::make_unique<HolidayTable>(std::move(table));
}

std::string_view ArrangementText(DayArrangement kind)
{
    switch (kind) {
    case DayArrangement::DayOff:
        return "休";
    case DayArrangement::WorkDay:
        return "班";
    case DayArrangement::None:
        break;
    }
    return {};
}
