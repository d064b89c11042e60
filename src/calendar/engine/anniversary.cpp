#include "anniversary.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace
{

constexpr std::array<std::string_view, 4> KindTexts = {"生日", "忌日", "纪念日", "其他"};

// The day of a lunar month and day; a 30th the month lacks falls on its 29th.
std::optional<long long> LunarDay(int year, int month, int day, bool leap)
{
    if (const auto n = DayOfLunarDate(LunarDate{year, month, day, leap})) return n;
    if (day == 30) return DayOfLunarDate(LunarDate{year, month, 29, leap});
    return std::nullopt;
}

void AddLunarYear(const AnniversaryDate &date, int lunarYear,
                  std::vector<AnniversaryOccurrence> &out)
{
    if (date.since != 0 && lunarYear < date.since) return;
    const bool yearHasLeap = LeapMonthOf(lunarYear) == date.month;
    const auto add = [&](bool leap) {
        if (const auto n = LunarDay(lunarYear, date.month, date.day, leap))
            out.push_back(AnniversaryOccurrence{*n, lunarYear, leap});
    };
    if (!yearHasLeap) {
        if (!date.leap || date.rule != LeapRule::Skip) add(false);
        return;
    }
    if (!date.leap || date.rule == LeapRule::Both) add(false);
    if (date.leap || date.rule == LeapRule::Both) add(true);
}

std::string TensText(int n) // 10, 20 ... 120
{
    static constexpr std::array<std::string_view, 10> Digits = {"",   "一", "二", "三", "四",
                                                                "五", "六", "七", "八", "九"};
    const int hundreds = n / 100;
    const int tens = n / 10 % 10;
    std::string text;
    if (hundreds > 0) {
        text = std::string(Digits[static_cast<size_t>(hundreds % 10)]) + "百";
        if (tens > 0) text += std::string(Digits[static_cast<size_t>(tens)]) + "十";
        return text;
    }
    return (tens > 1 ? std::string(Digits[static_cast<size_t>(tens)]) : std::string()) + "十";
}

} // namespace

bool IsValidAnniversaryDate(const AnniversaryDate &date)
{
    if (date.month < 1 || date.month > 12 || date.day < 1) return false;
    if (date.lunar) return date.day <= 30;
    // A leap year, so that 29 February is allowed.
    return !date.leap && date.day <= MonthLength(2000, date.month);
}

std::vector<AnniversaryOccurrence> OccurrencesInYear(const AnniversaryDate &date, int y)
{
    std::vector<AnniversaryOccurrence> out;
    if (!IsValidAnniversaryDate(date)) return out;
    if (!date.lunar) {
        if (date.since != 0 && y < date.since) return out;
        const int day = std::min(date.day, MonthLength(y, date.month));
        // The reform's dropped dates of October 1582 are no days.
        if (CivilKind(y, date.month, day) != 0)
            out.push_back(AnniversaryOccurrence{DayCount(y, date.month, day), y, false});
        return out;
    }
    // Lunar year y - 1 ends in civil year y (its last months), lunar year y begins in it.
    std::vector<AnniversaryOccurrence> found;
    AddLunarYear(date, y - 1, found);
    AddLunarYear(date, y, found);
    for (const AnniversaryOccurrence &o : found)
        if (LabelOfDay(o.day).year == y) out.push_back(o);
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.day < b.day; });
    return out;
}

std::optional<AnniversaryOccurrence> NextOccurrence(const AnniversaryDate &date, long long from,
                                                    int years)
{
    const int first = LabelOfDay(from).year;
    for (int y = first; y <= first + years; ++y)
        for (const AnniversaryOccurrence &o : OccurrencesInYear(date, y))
            if (o.day >= from) return o;
    return std::nullopt;
}

std::string AnniversaryDateText(const AnniversaryDate &date)
{
    if (!date.lunar) return std::to_string(date.month) + "月" + std::to_string(date.day) + "日";
    return (date.leap ? "闰" : "") + LunarMonthName(date.month) + "月" + LunarDayText(date.day);
}

std::string AnniversaryCountText(const AnniversaryDate &date, AnniversaryKind kind,
                                 const AnniversaryOccurrence &occurrence)
{
    const int years = occurrence.year - date.since;
    if (date.since == 0 || years <= 0) return {};
    if (kind != AnniversaryKind::Birthday) return "第" + std::to_string(years) + "年";
    const int nominalAge = years + 1; // 虚岁: one at birth, one more each new year
    if (nominalAge % 10 != 0) return "虚岁" + std::to_string(nominalAge);
    return TensText(nominalAge) + (nominalAge >= 60 ? "大寿" : "岁");
}

std::string AnniversaryLabel(const std::string &name, const AnniversaryDate &date,
                             AnniversaryKind kind, const AnniversaryOccurrence &occurrence)
{
    const std::string count = AnniversaryCountText(date, kind, occurrence);
    return count.empty() ? name : name + "（" + count + "）";
}

std::string AnniversaryKindText(AnniversaryKind kind)
{
    return std::string(KindTexts[static_cast<size_t>(kind)]);
}

std::optional<AnniversaryKind> AnniversaryKindFromText(const std::string &text)
{
    for (size_t i = 0; i < KindTexts.size(); ++i)
        if (KindTexts[i] == text) return static_cast<AnniversaryKind>(i);
    return std::nullopt;
}
