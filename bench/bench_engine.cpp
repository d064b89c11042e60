// Day information as the calendar control and kqcal use it.

#include "chncalendaruse.h"
#include "kqcalapp.h"

#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

class NullBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

// The first day asked for pays for the years' new moons, terms and new years (1901-2100);
// a fresh process per sample, so that the tables are built each time.
void BM_FirstDayOfProcess(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const pid_t child = fork();
        if (child == 0) {
            TChnCal cal;
            FillDayInfo(cal, DayCount(2024, 6, 15));
            _exit(cal.CnDayText.empty() ? 1 : 0);
        }
        int status = 0;
        state.ResumeTiming();
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("child failed");
    }
}
BENCHMARK(BM_FirstDayOfProcess)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FillDayInfoOneDay(benchmark::State &state)
{
    TChnCal cal;
    const long long day = DayCount(2024, 6, 15);
    for (auto _ : state) {
        FillDayInfo(cal, day);
        benchmark::DoNotOptimize(cal.CnDayText.data());
    }
}
BENCHMARK(BM_FillDayInfoOneDay);

// The month build: the selected day, then every day of the month (31 days: 32 calls).
void BM_MonthBuild(benchmark::State &state)
{
    const int year = static_cast<int>(state.range(0));
    const int month = static_cast<int>(state.range(1));
    TChnCal cal;
    const long long first = DayCount(year, month, 1);
    for (auto _ : state) {
        FillDayInfo(cal, first + 14);
        for (int day = 0; day < 31; ++day) {
            FillDayInfo(cal, first + day);
            benchmark::DoNotOptimize(cal.CnDayText.data());
        }
    }
}
BENCHMARK(BM_MonthBuild)->Args({2024, 1})->Args({1905, 7})->Unit(benchmark::kMicrosecond);

// kqcal dump 1901-01-01 2100-12-31, output discarded. The other side of the comparison is
// bench/dump_lunar_javascript.js, the same fields from the npm package lunar-javascript.
void BM_DumpAll(benchmark::State &state)
{
    NullBuffer buffer;
    std::ostream out(&buffer);
    for (auto _ : state)
        WriteDump(out, DayCount(1901, 1, 1), DayCount(2100, 12, 31));
}
BENCHMARK(BM_DumpAll)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
