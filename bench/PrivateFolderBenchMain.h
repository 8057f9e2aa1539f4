#pragma once

#include "platform/AllocatorTuning.h"
#include "platform/TestRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace zav {

// The main of a benchmark whose work writes files: they go to the run's private temporary folder, which
// is removed at the end; `beforeRemoving` lets the benchmark release what it kept in that folder first.
inline int runBenchmarksInPrivateFolder(int argc, char** argv,
                                        const std::function<void()>& beforeRemoving = {}) {
    tuneAllocatorForInteractiveUse(); // as the application runs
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

// A new private folder "<prefix>-XXXXXX" inside the run's folder (mkdtemp, 0700); the run stops when
// none can be made.
inline std::filesystem::path makeBenchFolder(std::string_view prefix) {
    std::string pattern = (testRunFolder() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

} // namespace zav
