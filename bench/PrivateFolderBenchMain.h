#pragma once

#include "platform/TestRun.h"

#include <benchmark/benchmark.h>
#include <functional>

namespace zav {

// The main of a benchmark whose work writes files: they go to the run's private temporary folder, which
// is removed at the end; `beforeRemoving` lets the benchmark release what it kept in that folder first.
inline int runBenchmarksInPrivateFolder(int argc, char** argv,
                                        const std::function<void()>& beforeRemoving = {}) {
    markAsTestRun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeRemoving) {
        beforeRemoving();
    }
    removeTestRunFolder();
    return 0;
}

} // namespace zav
