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

// "YYYY-MM-DD" of a real date in the years 1 ... 9999.
bool ParseDate(std::string_view text, CivilDate &date)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!ParseInt(text.substr(0, 4), date.year) || !ParseInt(text.substr(5, 2), date.month) ||
        !ParseInt(text.substr(8, 2), date.day))
        return false;
    return date.year >= 1 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= DaysInMonth(date.year, date.month);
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

HolidayTable HolidayTable::Parse(std::string_view text, std::vector<int> *badLines)
{
    HolidayTable table;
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

        const auto bad = [&] {
            if (badLines) badLines->push_back(number);
        };
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) {
            bad();
            continue;
        }
        ArrangedDay day;
        const std::string_view kind = Trim(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const std::string_view name = Trim(line.substr(tab2 + 1));
        if (!ParseDate(Trim(line.substr(0, tab1)), day.date) || name.empty() ||
            name.find('\t') != std::string_view::npos) {
            bad();
            continue;
        }
        if (kind == "休")
            day.kind = DayArrangement::DayOff;
        else if (kind == "班")
            day.kind = DayArrangement::WorkDay;
        else {
            bad();
            continue;
        }
        day.name = std::string(name);
        // A date given twice keeps its first line: no line silently overrules another.
        if (!table.days_.emplace(KeyOf(day.date.year, day.date.month, day.date.day), day).second)
            bad();
    }
    return table;
}

const ArrangedDay *HolidayTable::Find(int y, int m, int d) const
{
    const auto it = days_.find(KeyOf(y, m, d));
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
