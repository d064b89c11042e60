/*
 * Parses a command-line date written strictly as YYYY-MM-DD and checks it against the proleptic
 * Gregorian calendar. ParseDateArg checks the shape first and reads the three numbers with digits.
 * It then checks the year range, the month and the day in that order, so each text is reported for
 * its first problem only. GregorianDaysInMonth supplies the month lengths.
 */
#include "datearg.h"

#include <charconv>

namespace
{

// Every character must be an ASCII digit, which rules out the minus sign that from_chars would
// accept for an int. A value too large for int makes ec nonzero and gives nullopt.
std::optional<int> digits(std::string_view text)
{
    int value = 0;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

int GregorianDaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For example, 2000 and 2024 are leap years and 1900 is not. month must be 1 to 12, because it
    // indexes days.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<DateArg> ParseDateArg(std::string_view text, int minYear, int maxYear,
                                    std::string *problem)
{
    const std::string head = std::string(text) + "：";
    const auto fail = [&](const std::string &why) -> std::optional<DateArg> {
        *problem = head + why;
        return std::nullopt;
    };
    // A wrong length or misplaced separators stop parsing at y, and each later part is read only
    // if the one before it parsed. So d is set only when all three parts are digits; "2026-1-31"
    // has length 9 and fails here.
    const std::optional<int> y = text.size() == 10 && text[4] == '-' && text[7] == '-'
                                     ? digits(text.substr(0, 4))
                                     : std::nullopt;
    const std::optional<int> m = y ? digits(text.substr(5, 2)) : std::nullopt;
    const std::optional<int> d = m ? digits(text.substr(8, 2)) : std::nullopt;
    if (!d) return fail("日期应写作 YYYY-MM-DD，如 2026-01-31");
    if (*y < minYear || *y > maxYear)
        return fail("年份应在 " + std::to_string(minYear) + " 到 " + std::to_string(maxYear) +
                    " 之间");
    if (*m < 1 || *m > 12) return fail("没有" + std::to_string(*m) + "月");
    if (*d < 1) return fail("日应从 1 起");
    if (*d > GregorianDaysInMonth(*y, *m)) {
        const std::string days = std::to_string(*m) + "月没有" + std::to_string(*d) + "日";
        // Only 29 February gets the leap-year wording. "2025-02-29" gives
        // "2025-02-29：2025年不是闰年，2月没有29日", while "2026-02-30" gives only "2026-02-30：2月没有30日".
        return fail(*m == 2 && *d == 29 ? std::to_string(*y) + "年不是闰年，" + days : days);
    }
    return DateArg{*y, *m, *d};
}
