// The kept days' costs that users wait for: the month's marks of the calendar (each month
// shown), the 20-year calendar file and one reminder check's list of due days.

#include "anniversaryics.h"
#include "anniversaryschedule.h"
#include "holidays.h"

#include <benchmark/benchmark.h>

namespace
{

// A family's list: n entries, mostly lunar, some in leap months, some Gregorian.
QList<AnniversaryEntry> Entries(int n)
{
    QList<AnniversaryEntry> out;
    for (int i = 0; i < n; ++i) {
        AnniversaryEntry e;
        e.id = i + 1;
        e.name = QStringLiteral("纪念日%1").arg(i);
        e.date.lunar = i % 4 != 3;
        e.date.month = i % 12 + 1;
        e.date.day = i % 30 + 1;
        if (!e.date.lunar) e.date.day = std::min(e.date.day, 28);
        e.date.leap = i % 10 == 5;
        e.date.rule = static_cast<LeapRule>(i % 3);
        e.date.since = 1950 + i % 60;
        out.append(e);
    }
    return out;
}

void BM_MonthNames(benchmark::State &state)
{
    const QList<AnniversaryEntry> entries = Entries(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AnniversariesBetween(entries, QDate(2026, 12, 1), QDate(2026, 12, 31)));
}
BENCHMARK(BM_MonthNames)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CalendarFile20Years(benchmark::State &state)
{
    const QList<AnniversaryEntry> entries = Entries(static_cast<int>(state.range(0)));
    AnniversaryCalendarOptions options;
    options.from = QDate(2026, 12, 13);
    options.holidayYears = {2026};
    options.stamp = QDateTime(QDate(2026, 12, 13), QTime(8, 0), Qt::UTC);
    for (auto _ : state)
        benchmark::DoNotOptimize(AnniversaryCalendar(entries, options, BuiltInHolidays()));
}
BENCHMARK(BM_CalendarFile20Years)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_DueReminders(benchmark::State &state)
{
    QList<AnniversaryEntry> entries = Entries(static_cast<int>(state.range(0)));
    for (AnniversaryEntry &e : entries)
        e.remindDays = 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(DueReminders(entries, QDate(2026, 12, 13)));
}
BENCHMARK(BM_DueReminders)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
