// The pictures the window shows before its first frame, made into pixmaps: from the copy
// compiled into the program, and read from their PNGs as before (with the image format
// plugins already loaded, which the first read in a process also pays for).

#include "benchmain.h"
#include "kqresources.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPixmapCache>

#include <benchmark/benchmark.h>

namespace
{

const char16_t *const kShownAtStart[] = {
    u"bg_main",          u"logo",
    u"btn_close_normal", u"btn_mini_normal",
    u"btn_apply_normal", u"btn_addbg_normal",
    u"caption_band_top", u"caption_band_bottom",
    u"sel_day_band",     u"tool_font",
    u"tool_date",        u"tool_color",
};

void BM_CompiledIn(benchmark::State &state)
{
    for (auto _ : state)
        for (const char16_t *name : kShownAtStart)
            benchmark::DoNotOptimize(KqResources::pixmap(name));
}
BENCHMARK(BM_CompiledIn)->Unit(benchmark::kMicrosecond);

void BM_ReadFromPng(benchmark::State &state)
{
    for (auto _ : state) {
        // A pixmap read from a file is cached by its name: a start reads each one afresh.
        QPixmapCache::clear();
        for (const char16_t *name : kShownAtStart)
            benchmark::DoNotOptimize(
                QPixmap(QStringLiteral(":/images/%1.png").arg(QStringView(name))));
    }
}
BENCHMARK(BM_ReadFromPng)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv, [] { KqResources::init(); });
}
