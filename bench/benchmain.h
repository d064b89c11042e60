#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <functional>

// The body every benchmark program shares: its Qt application (off screen unless a platform is
// asked for), then Google Benchmark. `before` runs once the application exists; `after` once the
// runs are over, while it still does, for the folders and notebooks a program keeps.
template <class Application>
int runBenchmarks(int argc, char **argv, const std::function<void()> &before = {},
                  const std::function<void()> &after = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (before) before();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after) after();
    return 0;
}
