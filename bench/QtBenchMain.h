#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace zav {

// The main of a benchmark that builds widgets: a headless application (offscreen unless the
// environment names another platform) around the benchmark run.
inline int runQtBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zav
