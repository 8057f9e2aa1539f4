// The main of a gathered benchmark program. The program's kind is one of the mains its workloads had:
// ZAV_BENCH_PLAIN (the benchmark library's own), ZAV_BENCH_PRIVATE_FOLDER (a test run whose files go to a
// private folder) or ZAV_BENCH_WIDGETS (the same with a headless application).
#include "BenchProgram.h"

#if defined(ZAV_BENCH_WIDGETS)
#include "QtBenchMain.h"
#elif defined(ZAV_BENCH_PRIVATE_FOLDER)
#include "PrivateFolderBenchMain.h"
#endif

#include <functional>

int main(int argc, char** argv) {
    return zav::bench_program::runGathered(argc, argv,
                                           [](int argc, char** argv, const std::function<void()>& afterRun) {
#if defined(ZAV_BENCH_WIDGETS)
                                               return zav::runQtBenchmarks(argc, argv, afterRun);
#elif defined(ZAV_BENCH_PRIVATE_FOLDER)
            return zav::runBenchmarksInPrivateFolder(argc, argv, afterRun);
#else
            benchmark::Initialize(&argc, argv);
            if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
                return 1;
            }
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            if (afterRun) {
                afterRun();
            }
            return 0;
#endif
                                           });
}
