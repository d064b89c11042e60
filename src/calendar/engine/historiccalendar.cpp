#include "historiccalendar.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace historic
{
namespace
{

struct YearRow {
    long long first;          // day count of the year's first day
    std::string_view lengths; // one digit per month: 9 = 29 days, 0 = 30, 8 = 28
    int leap;                 // number of the leap month, 0 = none
    int skipped;              // month number left out, 0 = none
};

constexpr YearRow Years[] = {
#include "historicyears.inc"
};
static_assert(std::size(Years) == LastYear - FirstYear + 1);

constexpr int LengthOf(char digit)
{
    return digit == '0' ? 30 : 20 + (digit - '0');
}

// The years must meet without gap or overlap; the row after the last is the engine's 1912.
constexpr bool YearsMeet()
{
    for (std::size_t i = 0; i < std::size(Years); ++i) {
        long long end = Years[i].first;
        for (const char c : Years[i].lengths)
            end += LengthOf(c);
        const long long next =
            i + 1 < std::size(Years) ? Years[i + 1].first : daycount::EngineDays(1912, 2, 18);
        if (end != next) return false;
    }
    return true;
}
static_assert(YearsMeet());

constexpr long long EndDay = daycount::EngineDays(1912, 2, 18); // lunar 1912-01-01

// Month numbers of a row: counted from 1, the leap month after the month of its number, the
// skipped number left out; as many as the row has months.
template <typename F> void ForEachMonth(const YearRow &row, F &&f)
{
    long long first = row.first;
    int number = 1;
    bool leapNext = false;
    for (const char c : row.lengths) {
        const int length = LengthOf(c);
        if (leapNext) {
            f(Month{number - 1, true, length, first});
            leapNext = false;
        } else {
            if (number == row.skipped) ++number;
            f(Month{number, false, length, first});
            leapNext = number == row.leap;
            ++number;
        }
        first += length;
    }
}

const YearRow *RowOf(int y)
{
    if (y < FirstYear || y > LastYear) return nullptr;
    return &Years[y - FirstYear];
}

} // namespace

std::vector<Month> MonthsOf(int y)
{
    std::vector<Month> out;
    if (const YearRow *row = RowOf(y))
        ForEachMonth(*row, [&](const Month &m) { out.push_back(m); });
    return out;
}

int LeapMonthOf(int y)
{
    const YearRow *row = RowOf(y);
    return row ? row->leap : -1;
}

std::optional<LunarDate> LunarDateOfDay(long long n)
{
    if (n < Years[0].first || n >= EndDay) return std::nullopt;
    const auto after = std::upper_bound(std::begin(Years), std::end(Years), n,
                                        [](long long v, const YearRow &r) { return v < r.first; });
    const YearRow &row = *(after - 1);
    const int year = FirstYear + static_cast<int>(after - 1 - std::begin(Years));
    std::optional<LunarDate> out;
    ForEachMonth(row, [&](const Month &m) {
        if (!out && n >= m.first && n < m.first + m.length)
            out = LunarDate{year, m.number, static_cast<int>(n - m.first) + 1, m.leap};
    });
    return out;
}

std::optional<long long> DayOfLunarDate(const LunarDate &lunar)
{
    const YearRow *row = RowOf(lunar.year);
    if (!row) return std::nullopt;
    std::optional<long long> out;
    ForEachMonth(*row, [&](const Month &m) {
        if (m.number == lunar.month && m.leap == lunar.leap && lunar.day >= 1 &&
            lunar.day <= m.length)
            out = m.first + lunar.day - 1;
    });
    return out;
}

} // namespace historic
