#pragma once

#include "platform/AllocatorTuning.h"
#include "platform/TestRun.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace zav {

// The main of a benchmark that builds widgets: a test run (private folders, removed at the end) with a
// headless application (offscreen unless the environment names another platform) around the benchmark
// run. `afterRun` lets go of what the benchmarks kept while the application still exists.
inline int runQtBenchmarks(int argc, char** argv, const std::function<void()>& afterRun = {}) {
    tuneAllocatorForInteractiveUse(); // as the application runs
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    markAsTestRun();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (afterRun) {
        afterRun();
    }
    benchmark::Shutdown();
    removeTestRunFolder();
    return 0;
}

} // namespace zav
