#include "lunarcalc.h"

#include "daycount.h"
#include "floormath.h"
#include "historiccalendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

namespace
{

// ---------------------------------------------------------------- vocabulary

constexpr std::array<std::string_view, 10> StemNames = {"甲", "乙", "丙", "丁", "戊",
                                                        "己", "庚", "辛", "壬", "癸"};
constexpr std::array<std::string_view, 12> BranchNames = {"子", "丑", "寅", "卯", "辰", "巳",
                                                          "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<std::string_view, 12> AnimalNames = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                                          "马", "羊", "猴", "鸡", "狗", "猪"};
constexpr std::array<std::string_view, 12> ConstellationNames = {
    "白羊", "金牛", "双子", "巨蟹", "狮子", "处女", "天秤", "天蝎", "射手", "摩羯", "宝瓶", "双鱼"};
// Starts at 立春; the astronomical term n is entry (n + 21) mod 24.
constexpr std::array<std::string_view, 24> TermNames = {
    "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至", "小暑", "大暑",
    "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至", "小寒", "大寒"};
constexpr std::array<std::string_view, 12> LunarMonthNames = {"正", "二", "三", "四", "五", "六",
                                                              "七", "八", "九", "十", "冬", "腊"};
// Index 1 ... 10; 0 unused.
constexpr std::array<std::string_view, 11> DigitNames = {"",   "一", "二", "三", "四", "五",
                                                         "六", "七", "八", "九", "十"};
// Entry 3 (卅) is never picked: days 30 read 三十.
constexpr std::array<std::string_view, 6> TenPrefixes = {"初", "十", "廿", "卅", "二", "三"};

const std::array<std::string, 60> &CycleNames()
{
    static const std::array<std::string, 60> names = [] {
        std::array<std::string, 60> out;
        for (int i = 0; i < 60; ++i)
            out[i] = std::string(StemNames[i % 10]) + std::string(BranchNames[i % 12]);
        return out;
    }();
    return names;
}

// ---------------------------------------------------------------- leap months

// One character per year -849 ... 2100 (year 0 included, at position 849): "0" no leap
// month, "1" ... "9" and "a" ... "c" the month that is repeated. From 1912 these are the leap
// months of the published calendar (the rules of GB/T 33661-2017, 农历的编算和颁行: the
// month without a principal term repeats), checked for 1912-2100 against the reference data
// set of the tests (lunar-javascript 1.7.7, tests/calendar/engine/reference1912.txt); before
// 1912 the lunar dates come from the historic table and this column only counts months.
constexpr std::string_view LeapMonthTable =
    "0c0080050010a0070030c0080050010a0070030c0080050020"  // -849..-800
    "a0070030c0080050020a0070030c0090050020a0070030c009"  // -799..-750
    "0050020a0060030c0060030c00900600c0c0060c00c00c00c0"  // -749..-700
    "c000600c0c0006090303030006000c00c060c0006c00000c0c"  // -699..-650
    "0c0060003030006c00009009c0090c00c00900030003090603"  // -649..-600
    "0030c0c00060c00090c0060600c0030060c00c003006009060"  // -599..-550
    "030c0060060c0090900c00090c0090c00c0060300060600030"  // -549..-500
    "30c0c00030c0060030c0090060030c0090300c0080050020a0"  // -499..-450
    "060030c0080050020b0070030c0090050010a0070030b00900"  // -449..-400
    "60020a0070040c0080050020a0060030c0080050020b007003"  // -399..-350
    "0c0090050010a0070030b0090060020a0070040c0080050020"  // -349..-300
    "a0060030c0080050020b0070030c0090050000c00900909009"  // -299..-250
    "00909009009009090090090900900900909009009090090090"  // -249..-200
    "09090090090900900900909009009090090090900900900909"  // -199..-150
    "00900909009009009090090090900900900909009009090060"  // -149..-100
    "030c0090050010a0070030b008005001090070040c00800500"  // -99..-50
    "20a0060030c0090040010a0060030c0090050010a0070030b0"  // -49..0
    "080050010a008005001090050020a0060030c0080040010a00"  // 1..50
    "60030c0090050010a0070030b0080050010a0070030b008005"  // 51..100
    "001090070040c0080050020a0060030c0080040010a0060030"  // 101..150
    "c0090050010a0070030b008005001090070040c0080050020a"  // 151..200
    "0060030c0080040010a0060030c0090050010a0060030c0090"  // 201..250
    "050010a0070030b008005001090070040c0080050020a00600"  // 251..300
    "30c0080040010a0070030b0080050010a0070040c008005002"  // 301..350
    "0a0060030c0080040010a0070030c0090050010a0070030b00"  // 351..400
    "80050020a0060030c0080040010a0060030c0090050050020a"  // 401..450
    "0060030c0090050010b0070030c0090050010a0070040c0080"  // 451..500
    "040020a0060030c0080050020a0060030c0090050010a00700"  // 501..550
    "30b0080040020a0060040c0090050020b0070030c00a005001"  // 551..600
    "0a0070030b0090050020a0070030c0080040020a0060030c00"  // 601..650
    "90050010a0070030c0090050030b007005001090050020a007"  // 651..700
    "004001090060020c0070050c0090060030b0080040020a0060"  // 701..750
    "030b0080040010a0060030b0080050010a0050040c00800500"  // 751..800
    "10a0060030c0080050010b0070030c007005001090070030b0"  // 801..850
    "070040020a0060030c0080040020a0070030b0090050010a00"  // 851..900
    "60040c0080050020a0060040c0080050010b0070030c007005"  // 901..950
    "001090070030c0080050020a0070030c0090050020a0070030"  // 951..1000
    "c0090050020a0060040c0090050020a0060040c0090050010b"  // 1001..1050
    "0070030c0080050030b007004001090060020c008004002090"  // 1051..1100
    "060020a008004001090050030b0080040020a0060040b00800"  // 1101..1150
    "40c00a0060020b007005001090060030b0070050020a006002"  // 1151..1200
    "0c008004002090070030c008005002090070040c0080040020"  // 1201..1250
    "a0060040b0090050010a0060030b0080050020a0060040c008"  // 1251..1300
    "0050010b00700300108005001090070030c0080050020a0070"  // 1301..1350
    "03001090050030a0070030b0090050020a0060040c00900500"  // 1351..1400
    "30b0070040c0090050010c0070040c0080060020b00700400a"  // 1401..1450
    "090060020b007003002090060020a005004001090050030b00"  // 1451..1500
    "7004001090050040c0080040c00a0060020c00700500109006"  // 1501..1550
    "0030b0070050020a0060020c008004002090060030b0080040"  // 1551..1600
    "02090060030b0080040020a0060040b0080040010b0060030b"  // 1601..1650
    "0070050010a006004002070050030800600400307005003070"  // 1651..1700
    "06004003070050030800600400307005004090060040030700"  // 1701..1750
    "500409006005002070050030a0060050030700500400206004"  // 1751..1800
    "00206005003002060040030700500409006004003070050040"  // 1801..1850
    "8007005003080050040a006005003070050040020600500308"  // 1851..1900
    "00500400206005002070050040020600500307006004002070"  // 1901..1950
    "050030800600400307005004080060040a0060050030800500"  // 1951..2000
    "40020700500409006004002060050030b00600500207005003"  // 2001..2050
    "08006004003070050040800600400307005004080060040020"; // 2051..2100
static_assert(LeapMonthTable.size() == 2950);

constexpr int FirstTableYear = -849;
constexpr int LastTableYear = 2100;

constexpr int LeapEntryAt(int y)
{
    if (y < FirstTableYear || y > LastTableYear) return -1;
    const char c = LeapMonthTable[y - FirstTableYear];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'c') return c - 'a' + 10;
    return -1;
}

// Leap months counted from -849 through year y (year 0 included), plus one for 1200 ... 1499
// (a correction of the old month count kept with the table; the lunar dates read the count
// only from 1912, so it changes none). One entry per year -849 ... -1 and 1 ... 2100; year 0
// has none.
constexpr std::array<int, 2949> LeapCountTable = [] {
    std::array<int, 2949> out{};
    int count = 0;
    std::size_t slot = 0;
    for (int y = FirstTableYear; y <= LastTableYear; ++y) {
        if (LeapMonthTable[y - FirstTableYear] != '0') ++count;
        if (y == 0) continue;
        out[slot++] = count + ((y >= 1200 && y <= 1499) ? 1 : 0);
    }
    return out;
}();
static_assert(LeapCountTable.front() == 0 && LeapCountTable.back() == 1084);

constexpr int LeapCountSlot(int y)
{
    return y < 0 ? y - FirstTableYear : y - FirstTableYear - 1;
}

// ---------------------------------------------------------------- corrections

// Months whose computed new moon lies within minutes of Beijing midnight and lands on the
// wrong day; the published calendar is shifted by one day over the whole month. The runs of
// days where the uncorrected lunar day differs from the reference data set (lunar-javascript
// 1.7.7, tests/calendar/engine/reference1912.txt, 1912-2100), whose new moons come from a
// fuller lunar theory than the series here; tools/engine_constants.py derives the table from
// that file and fails when it differs.
struct DaySpan {
    int year, fromMonth, fromDay, toMonth, toDay, delta;
};
constexpr std::array<DaySpan, 6> LunarDaySpans = {{
    {1914, 11, 17, 12, 16, +1},
    {1916, 2, 3, 3, 3, +1},
    {1920, 11, 10, 12, 9, +1},
    {1924, 3, 5, 4, 3, +1},
    {2018, 11, 7, 12, 6, -1},
    {2057, 9, 28, 10, 27, -1},
}};

// Solar terms whose fitted moment falls on the wrong side of Beijing midnight: (year, term
// number n, whole-day shift). Every term day of the same reference data set where the
// uncorrected fit differs, 1912-2100; the row for 1911 from the package's own terms of 1911.
// tools/engine_constants.py derives both (the second with --package).
struct TermShift {
    int year, n, delta;
};
constexpr std::array<TermShift, 17> TermShifts = {{
    {1911, 9, +1},
    {1912, 19, +1},
    {1923, 4, -1},
    {1927, 17, +1},
    {1928, 12, +1},
    {1979, 2, -1},
    {2016, 13, +1},
    {2020, 23, +1},
    {2037, 18, +1},
    {2040, 19, +1},
    {2042, 14, +1},
    {2051, 6, -1},
    {2059, 4, +1},
    {2083, 3, -1},
    {2084, 6, -1},
    {2085, 1, -1},
    {2097, 9, +1},
}};

// ---------------------------------------------------------------- helpers

// Code elsewhere in a process (seen inside Qt programs on AVX-512 machines) can leave the upper
// halves of the vector registers dirty. Every legacy-SSE instruction then pays a merge penalty,
// which made the trigonometric series here about 15 times slower. Clearing that state keeps
// the lower halves, so no value in flight is touched.
inline void ClearUpperVectorState()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = [] {
        __builtin_cpu_init(); // may run before the library's own constructors
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (hasAvx) asm volatile("vzeroupper");
#endif
}

double Frac(double x)
{
    return x - std::trunc(x);
}

// The new moons of civil year y, j = -1 ... 13 from the first mean lunation of the year: the
// mean phase and the main periodic terms of the sun's and the moon's mean anomalies and the
// moon's argument of latitude, lunations counted from the new moon of 1900 January 0.75933
// (Meeus, Astronomical Formulae for Calculators, 4th ed. 1988, ch. 32; the same series based
// on 2000 is Meeus, Astronomical Algorithms, 2nd ed., ch. 49), moved to Beijing time (+8 h)
// and to whole days from midnight (+0.5).
class NewMoonSeries
{
public:
    static constexpr int FirstJ = -1;
    static constexpr int LastJ = 13;

    explicit NewMoonSeries(int y)
    {
        ClearUpperVectorState();
        constexpr double pi = std::numbers::pi;
        constexpr double rho = 57.29577951308232;
        const double T = (y - 1899.5) / 100;
        k_ = std::floor((y - 1900) * 12.3685);
        const auto angle = [&](double r, double c0, double c2, double c3) {
            return 2 * pi * Frac(k_ * r) + c0 - c2 * T * T - c3 * T * T * T;
        };
        u_ = 0.75933 - 0.0002172 * T * T - 0.000000155 * T * T * T + 0.53058868 * k_ -
             0.000837 * T + 8.0 / 24 + 0.5;
        e_ = 0.1734 - 0.000393 * T;
        S_ = angle(0.08084821133, 359.2242 / rho, 0.0000333 / rho, 0.00000347 / rho);
        Q_ = angle(0.07171366128, 306.0253 / rho, -0.0107306 / rho, -0.00001236 / rho);
        F_ = angle(0.08519585128, 21.2964 / rho, 0.0016528 / rho, 0.00000239 / rho);
    }

    // The day count of new moon j (the floor of its moment).
    int Day(int j) const
    {
        const double A = S_ + 0.507984293 * j;
        const double B = Q_ + 6.73377553 * j;
        const double G = F_ + 6.818486628 * j;
        const double t = MeanStart() + 28 * j + 1.53058868 * j + e_ * std::sin(A) -
                         0.4068 * std::sin(B) + 0.0021 * std::sin(2 * A) +
                         0.0161 * std::sin(2 * B) + 0.0104 * std::sin(2 * G) -
                         0.0074 * std::sin(A - B) - 0.0051 * std::sin(A + B);
        return static_cast<int>(std::floor(t));
    }

    // The first j whose new moon may lie on or before day n: none above it can (the moments
    // grow by more than 28 days per step, the periodic terms stay within 0.64 day).
    static int StartFor(double meanStart, int n)
    {
        return static_cast<int>(
            std::clamp(std::floor((n - meanStart) / 29.53058868) + 2, -2.0, double(LastJ)));
    }

    double MeanStart() const { return (29 * k_ + 693595) + u_; }

private:
    double k_, u_, e_, S_, Q_, F_;
};

// The lunar day of day n from the new-moon days of its civil year: the latest new moon on or
// before n, -1 when that lies more than 29 days back or none does. dayOf(j) gives new moon j.
template <typename DayOf> int LunarDayFromNewMoons(int n, int jStart, DayOf &&dayOf)
{
    for (int j = jStart; j >= NewMoonSeries::FirstJ; --j) {
        const int L = n - dayOf(j);
        if (L > 29) break;
        if (L >= 0) return L + 1;
    }
    return -1;
}

// The engine's computed years are those most asked for; their new-moon days and term days are
// worked out once, on first use, from the same formulas. Before 1912 the lunar dates come from
// the historic table, so only the terms of 1901 ... 1911 are read here.
constexpr int FirstCachedYear = 1901;
constexpr int LastCachedYear = 2100;
constexpr int TermCount = 26; // n = 0 ... 25

struct CachedYear {
    double meanStart = 0; // of the series, for NewMoonSeries::StartFor
    std::array<int, NewMoonSeries::LastJ - NewMoonSeries::FirstJ + 1> newMoons{};
    std::array<int, TermCount> termDays{}; // floor of TermDayOfYear(y, n)
};

double TermMoment(int y, int n);

const CachedYear *CachedYearOf(int y)
{
    static const std::vector<CachedYear> years = [] {
        std::vector<CachedYear> out(LastCachedYear - FirstCachedYear + 1);
        for (int y = FirstCachedYear; y <= LastCachedYear; ++y) {
            CachedYear &row = out[y - FirstCachedYear];
            const NewMoonSeries series(y);
            row.meanStart = series.MeanStart();
            for (int j = NewMoonSeries::FirstJ; j <= NewMoonSeries::LastJ; ++j)
                row.newMoons[j - NewMoonSeries::FirstJ] = series.Day(j);
            for (int n = 0; n < TermCount; ++n)
                row.termDays[n] = static_cast<int>(std::floor(TermMoment(y, n)));
        }
        return out;
    }();
    if (y < FirstCachedYear || y > LastCachedYear) return nullptr;
    return &years[y - FirstCachedYear];
}

// A day as the internal functions take it: its number and the date it is labelled with, read
// once at the public entry.
struct Day {
    int y, m, d;
    int n;
};

std::optional<Day> EngineDay(long long n)
{
    if (n < FirstDay || n > std::numeric_limits<int>::max()) return std::nullopt;
    const CivilDate c = daycount::EngineDateFromDays(n);
    return Day{c.year, c.month, c.day, static_cast<int>(n)};
}

// Days of civil year y before its first: the term moments count from here.
int DaysBeforeYear(int y)
{
    return static_cast<int>(daycount::EngineDays(y, 1, 0));
}

int RawLunarDayOf(const Day &day)
{
    const int N = day.n;
    if (const CachedYear *cached = CachedYearOf(day.y))
        return LunarDayFromNewMoons(
            N, NewMoonSeries::StartFor(cached->meanStart, N),
            [cached](int j) { return cached->newMoons[j - NewMoonSeries::FirstJ]; });
    const NewMoonSeries series(day.y);
    return LunarDayFromNewMoons(N, NewMoonSeries::StartFor(series.MeanStart(), N),
                                [&series](int j) { return series.Day(j); });
}

// Whole day of the year of term n; the cached years read the table.
int TermDay(int y, int n)
{
    const CachedYear *cached = n >= 0 && n < TermCount ? CachedYearOf(y) : nullptr;
    return cached ? cached->termDays[n] : static_cast<int>(std::floor(TermMoment(y, n)));
}

// Lunar month (negative for a leap month) from the lunar day dl already computed: the mean
// months (Meeus, ch. 49's mean synodic month, 29.530588861 days, rounded) since the epoch, day
// count -310443 (-849-01-21, fitted to the leap table's first year), less the leap months
// counted, give the month's number. Only the computed years from 1912 reach it; there any
// epoch from 11 days before to 15 days after gives the same months (tools/engine_constants.py).
int LunarMonthFrom(const Day &day, int dl)
{
    const int y = day.y, m = day.m, d = day.d;
    const int e = static_cast<int>(floorMod(dl, 100));
    const double months = (static_cast<double>(day.n) + 310443 - e) / 29.530588;
    const long long n = static_cast<long long>(std::nearbyint(months)) - LeapCount(y) - 3;
    int M = static_cast<int>(floorMod(n, 12)) + 1;
    if (LeapMonthEntry(y - 1) == M && m == 1 && d < e) return -M;
    const int entry = LeapMonthEntry(y);
    if (entry == M) return (m >= 3 || entry == 12) ? -M : M + 1;
    if (entry > M || (m < M && entry > 0)) ++M;
    return (M - 1) % 12 + 1;
}

// The day count of the first day of lunar year y, found by DayOfLunarDate's search; the
// cached years keep the answer.
std::optional<long long> LunarNewYearDay(int y)
{
    const auto search = [](int year) { return DayOfLunarDate(LunarDate{year, 1, 1, false}); };
    static const std::vector<std::optional<long long>> cached = [&search] {
        std::vector<std::optional<long long>> out;
        for (int year = FirstCachedYear; year <= LastCachedYear; ++year)
            out.push_back(search(year));
        return out;
    }();
    if (y < FirstCachedYear || y > LastCachedYear) return search(y);
    return cached[y - FirstCachedYear];
}

bool InTable(int y)
{
    return y >= FirstTableYear && y <= LastTableYear;
}

// Up to 1911 the calendar in official use, from the historic table.
std::optional<LunarDate> HistoricDateOf(const Day &day)
{
    if (day.y > historic::LastYear) return std::nullopt;
    return historic::LunarDateOfDay(day.n);
}

int LunarDayOf(const Day &day)
{
    if (const auto h = HistoricDateOf(day)) return h->day;
    int lunarDay = RawLunarDayOf(day);
    const int key = day.m * 100 + day.d;
    for (const DaySpan &s : LunarDaySpans) {
        if (s.year != day.y || key < s.fromMonth * 100 + s.fromDay ||
            key > s.toMonth * 100 + s.toDay)
            continue;
        lunarDay += s.delta;
        if (lunarDay == 31) lunarDay = 1;
        if (lunarDay == 0) lunarDay = 30;
    }
    return lunarDay;
}

std::optional<LunarMonthDay> LunarMonthDayOf(const Day &day)
{
    if (!InTable(day.y)) return std::nullopt;
    if (const auto h = HistoricDateOf(day)) return LunarMonthDay{h->month, h->day, h->leap};
    const int lunarDay = LunarDayOf(day);
    const int s = LunarMonthFrom(day, lunarDay);
    return LunarMonthDay{s < 0 ? -s : s, lunarDay, s < 0};
}

std::optional<LunarDate> LunarDateOf(const Day &day)
{
    if (const auto h = HistoricDateOf(day)) return h;
    const auto md = LunarMonthDayOf(day);
    if (!md) return std::nullopt;
    LunarDate out{day.y, md->month, md->day, md->leap};
    if (const auto newYear = LunarNewYearDay(day.y))
        if (day.n < *newYear) out.year = day.y - 1;
    return out;
}

} // namespace

// ---------------------------------------------------------------- vocabulary lookups

std::string CycleName(int i)
{
    return (i >= 0 && i < 60) ? CycleNames()[i] : std::string();
}

std::string AnimalName(int i)
{
    return (i >= 0 && i < 12) ? std::string(AnimalNames[i]) : std::string();
}

std::string TermName(int i)
{
    return (i >= 0 && i < 24) ? std::string(TermNames[i]) : std::string();
}

std::string ConstellationName(int i)
{
    return (i >= 0 && i < 12) ? std::string(ConstellationNames[i]) : std::string();
}

std::string LunarDayText(int d)
{
    if (d < 1 || d > 30) return {};
    int t = d / 10;
    int u = d % 10;
    if (u == 0) {
        t = (d == 10) ? 0 : t + 2;
        u = 10;
    }
    return std::string(TenPrefixes[t]) + std::string(DigitNames[u]);
}

std::string LunarMonthName(int month)
{
    return (month >= 1 && month <= 12) ? std::string(LunarMonthNames[month - 1]) : std::string();
}

// ---------------------------------------------------------------- civil calendar

int CivilKind(int y, int m, int d)
{
    if (y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d < 5)))) return 1;
    if (y == 1582 && m == 10 && d <= 14) return 0;
    return 2;
}

bool IsLeapCivilYear(int y)
{
    if (CivilKind(y, 1, 1) == 2) return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // Historical numbering before 1: -1, -5, -9 ... are leap years.
    return y >= 0 ? floorMod(y, 4) == 0 : floorMod(y - 3, 4) == 0;
}

int MonthLength(int y, int m)
{
    switch (m) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapCivilYear(y) ? 29 : 28;
    default:
        return 0;
    }
}

int DayOfYearNumber(int y, int m, int d)
{
    int n = d;
    for (int i = 1; i < m && i <= 12; ++i)
        n += MonthLength(y, i);
    return n;
}

int DayCount(int y, int m, int d)
{
    if (CivilKind(y, m, d) == 0) return 0;
    return static_cast<int>(daycount::EngineDays(y, m, d));
}

std::optional<CivilDate> DateFromDayCount(int n)
{
    if (n < FirstDay) return std::nullopt;
    return LabelOfDay(n);
}

CivilDate LabelOfDay(long long n)
{
    // Clamped far outside any date the program shows, so the arithmetic cannot overflow.
    constexpr long long Limit = 1'000'000'000'000;
    return daycount::EngineDateFromDays(std::clamp(n, -Limit, Limit));
}

int CompareCivilDates(const CivilDate &a, const CivilDate &b)
{
    const auto cmp = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.year != b.year) return cmp(a.year, b.year);
    if (a.month != b.month) return cmp(a.month, b.month);
    return cmp(a.day, b.day);
}

// ---------------------------------------------------------------- lunar calendar

int LeapMonthEntry(int y)
{
    return LeapEntryAt(y);
}

int LeapMonthOf(int y)
{
    if (y >= historic::FirstYear && y <= historic::LastYear) return historic::LeapMonthOf(y);
    const int entry = LeapMonthEntry(y);
    return entry < 0 ? 0 : entry;
}

int LeapCount(int y)
{
    if (!InTable(y)) return 0;
    // Year 0 has no entry of its own; the count through it equals the count through -1 plus
    // its own leap month, if any.
    if (y == 0) return LeapCountTable[LeapCountSlot(-1)] + (LeapMonthTable[849] != '0' ? 1 : 0);
    return LeapCountTable[LeapCountSlot(y)];
}

int LunarDayOf(long long n)
{
    const auto day = EngineDay(n);
    return day ? LunarDayOf(*day) : -1;
}

int LunarMonthOf(long long n)
{
    const auto day = EngineDay(n);
    if (!day) return 0;
    if (const auto h = HistoricDateOf(*day)) return h->leap ? -h->month : h->month;
    return LunarMonthFrom(*day, LunarDayOf(*day));
}

std::optional<LunarMonthDay> LunarMonthDayOf(long long n)
{
    const auto day = EngineDay(n);
    return day ? LunarMonthDayOf(*day) : std::nullopt;
}

std::optional<LunarDate> LunarDateOf(long long n)
{
    const auto day = EngineDay(n);
    return day ? LunarDateOf(*day) : std::nullopt;
}

std::optional<long long> DayOfLunarDate(const LunarDate &lunar)
{
    const int ly = lunar.year;
    if (ly >= historic::FirstYear && ly <= historic::LastYear) {
        const auto n = historic::DayOfLunarDate(lunar);
        // Days of lunar year 0 before 0001-01-01 are not the engine's.
        return n && *n >= FirstDay ? n : std::nullopt;
    }
    // No probe of another year could match; this also keeps the day counts in range.
    if (ly < FirstTableYear || ly > LastTableYear) return std::nullopt;
    if (lunar.leap && LeapMonthOf(ly) != lunar.month) return std::nullopt;
    int lo = DayCount(ly, 1, 1);
    int hi = DayCount(ly + 1, 12, 31);
    bool bump = false;
    enum { None, Forward, Backward } direction = None;
    int trackedYear = ly;
    int previousMonth = 0;
    int probes = 0;
    while (hi > lo) {
        if (++probes > 100) return std::nullopt;
        int mid = (lo + hi) / 2;
        if (bump) ++mid;
        if (hi - lo == 1) bump = true;
        const auto md = LunarMonthDayOf(mid);
        if (!md) {
            // Outside the engine's years: before its first day every probe is earlier than the
            // target, after 2100 later. Keep the year tracking from stepping on them.
            if (mid < FirstDay) {
                lo = mid;
                direction = Forward;
                previousMonth = 1;
            } else {
                hi = mid;
                direction = Backward;
                previousMonth = 12;
            }
            continue;
        }
        if (direction == Forward && md->month < previousMonth) ++trackedYear;
        if (direction == Backward && md->month > previousMonth) --trackedYear;
        const int r =
            CompareLunarDates(LunarDate{trackedYear, md->month, md->day, md->leap}, lunar);
        if (r == 0) return mid;
        if (r < 0) {
            lo = mid;
            direction = Forward;
        } else {
            hi = mid;
            direction = Backward;
        }
        previousMonth = md->month;
    }
    return std::nullopt;
}

int CompareLunarDates(const LunarDate &a, const LunarDate &b)
{
    const auto cmp = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.year != b.year) return cmp(a.year, b.year);
    if (a.month != b.month) return cmp(a.month, b.month);
    if (a.leap != b.leap) return a.leap ? 1 : -1;
    return cmp(a.day, b.day);
}

// ---------------------------------------------------------------- solar terms

namespace
{

// The moment of term n (days from the start of the year, Beijing time): the sun's mean motion
// over a tropical year of 365.2423 days (Z), its equation of centre in days (W, about 1.9 days)
// and a small periodic term (V), a condensed form of Meeus, Astronomical Algorithms, 2nd ed.,
// ch. 25 (solar coordinates) and ch. 27 (equinoxes and solstices). The years and the theory
// the constants were fitted to were not kept, so they cannot be recomputed exactly.
// tools/engine_constants.py solves ch. 25's apparent longitude for each term as in ch. 27
// (Delta T of Espenak and Meeus, NASA TP-2006-214141): over 1901-2100 this fit lies within 17
// minutes of it (6.7 rms), and a least-squares refit of its linear coefficients there gives
// 365.24230 days a year, 15.21853 days a term and amplitudes 1.9469 and -0.01257 days, beside
// the values below; V has no counterpart the script could name. TermShifts brings the fit to
// the published terms.
double TermMoment(int y, int n)
{
    ClearUpperVectorState();
    const int year = y;
    if (y <= 0) y += 1;
    const double dy = y;
    const double delta = dy - 100;
    const double Z =
        (365.2423112 - 0.000000000000064 * delta * delta - 0.00000003047 * delta) * dy +
        15.218427 * n + 1721050.71301;
    const double Q = 0.0003 * dy - 0.372781384 - 0.2617913325 * n;
    const double W =
        (1.945 * std::sin(Q) - 0.01206 * std::sin(2 * Q)) * (1.048994 - 0.00002583 * dy);
    const double V = -0.0018 * std::sin(2.313908653 * dy - 0.439822951 - 3.0443 * n);
    double result = Z + W + V - DaysBeforeYear(y) - 1721425;
    for (const TermShift &s : TermShifts)
        if (s.year == year && s.n == n) result += s.delta;
    return result;
}

} // namespace

double TermDayOfYear(int y, int n)
{
    return TermMoment(y, n);
}

std::optional<long long> TermDayOf(int y, int i)
{
    if (i < 0 || i > 23) return std::nullopt;
    // The floor of the moment, so that a moment late on a day stays on that day.
    return DaysBeforeYear(y) + TermDay(y, i + 1);
}

int YearCycleIndex(int y)
{
    return static_cast<int>(floorMod(y > 0 ? y - 4 : y - 3, 60));
}

int AnimalIndex(int y)
{
    return static_cast<int>(floorMod(y > 0 ? y - 4 : y - 3, 12));
}

namespace
{

// Index into TermName of the term on the day, or -1.
int TermIndexOf(const Day &day)
{
    // Terms 2m - 1 and 2m belong to month m. Before the reform the Julian dates run up to ten
    // days behind the seasons, so the next month's first term (up to 小寒 of y + 1, term 25)
    // can fall on the last days of month m; without it those years would lose terms.
    const int doy = day.n - DaysBeforeYear(day.y);
    for (int t = 2 * day.m - 1; t <= 2 * day.m + 1; ++t)
        if (TermDay(day.y, t) == doy) return (t + 21) % 24;
    return -1;
}

int YearCycleOf(const Day &day)
{
    const bool beforeSpring = day.n - DaysBeforeYear(day.y) < TermDay(day.y, 3);
    return YearCycleIndex(beforeSpring ? day.y - 1 : day.y);
}

int MonthCycleOf(const Day &day)
{
    // Stem of the month that begins at 立春, by the stem of the year.
    constexpr std::array<int, 10> MonthStemStart = {2, 4, 6, 8, 0, 2, 4, 6, 8, 0};
    const int y = day.y;
    const int doy = day.n - DaysBeforeYear(y);
    int cycleYear = y;
    int s = 1;
    if (doy < TermDay(y, 3)) {
        cycleYear = y - 1;
        s = doy < TermDay(y, 1) ? 11 : 12;
    } else {
        for (int i = 12; i >= 1; --i) {
            if (doy >= TermDay(y, 2 * i + 1)) {
                s = i;
                break;
            }
        }
    }
    int stem = MonthStemStart[YearCycleIndex(cycleYear) % 10] + (s - 1) % 10;
    if (stem >= 10) stem -= 10;
    return CycleIndexOf(stem, (s + 1) % 12);
}

int ConstellationOf(int m, int d)
{
    // month * 100 + day of the first day of each sign, from 宝瓶 on.
    constexpr std::array<int, 12> ConstellationBounds = {120, 219, 321, 421,  521,  622,
                                                         723, 823, 923, 1023, 1123, 1222};
    const int key = 100 * m + d;
    for (int i = 0; i < 11; ++i)
        if (ConstellationBounds[i] <= key && key < ConstellationBounds[i + 1]) return (i + 10) % 12;
    return 9;
}

} // namespace

std::string SolarTermText(long long n)
{
    const auto day = EngineDay(n);
    return day ? TermName(TermIndexOf(*day)) : std::string();
}

int YearCycleOf(long long n)
{
    const auto day = EngineDay(n);
    return day ? YearCycleOf(*day) : -1;
}

int MonthCycleOf(long long n)
{
    const auto day = EngineDay(n);
    return day ? MonthCycleOf(*day) : -1;
}

int DayCycleOf(long long n)
{
    // The sixty days run on unbroken through every calendar change; 1949-10-01 was a 甲子 day
    // and 洪武元年正月初四 (1368-01-23) an 乙亥 one, as 明史·太祖本纪 dates it.
    return static_cast<int>(floorMod(n + 14, 60));
}

int CycleIndexOf(int stem, int branch)
{
    if (stem < 0 || stem > 9 || branch < 0 || branch > 11) return -1;
    for (int i = stem; i < 60; i += 10)
        if (i % 12 == branch) return i;
    return -1;
}

int ConstellationOf(long long n)
{
    const CivilDate label = LabelOfDay(n);
    return ConstellationOf(label.month, label.day);
}

DayAttributes AttributesOfDay(long long n)
{
    DayAttributes out;
    out.label = LabelOfDay(n);
    out.dayCycle = DayCycleOf(n);
    out.constellation = ConstellationOf(out.label.month, out.label.day);
    const auto day = EngineDay(n);
    if (!day) return out;
    out.lunar = LunarDateOf(*day);
    out.yearCycle = YearCycleOf(*day);
    out.monthCycle = MonthCycleOf(*day);
    out.term = TermIndexOf(*day);
    return out;
}
