// Reading the quick search log back on a 100 MB log: the settings page's diagnosis and recent closes.
#include "PrivateFolderBenchMain.h"
#include "model/QuickSearchLog.h"
#include "platform/TestRun.h"
#include "quicksearch/NativeInterference.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zav {
namespace {

// The log is written once per process, on the first call: the static's initialiser runs the
// lambda, and later calls return the same path. Opening the stream truncates a log left at that
// path.
const std::filesystem::path& bigLog() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = testRunFolder() / "quick-search.log";
        std::ofstream out(path, std::ios::binary);
        const auto start = QuickSearchLog::Clock::now() - std::chrono::hours(24 * 30);
        std::string block;
        std::size_t written = 0;
        for (std::int64_t i = 0; written < 100'000'000; ++i) {
            const auto at = start + std::chrono::seconds(i);
            block =
                QuickSearchLog::formatLine(at, i % 3 == 0 ? "Shown: app was inactive, now inactive, regular, "
                                                            "panel has the keyboard, field focused"
                                               : i % 3 == 1 ? "Closed: switched to Kdenlive"
                                                            : "Another window kept taking the keyboard; "
                                                              "showing how to fix it");
            block.push_back('\n');
            out << block;
            written += block.size();
        }
        return path;
    }();
    return file;
}

void BM_DiagnoseBigLog(benchmark::State& state) {
    // Fetched before the loop so that writing the log isn't timed.
    const auto& file = bigLog();
    for (auto _ : state) {
        benchmark::DoNotOptimize(NativeInterference::diagnose(file, 14));
    }
}
BENCHMARK(BM_DiagnoseBigLog)->Unit(benchmark::kMillisecond);

// Works when run alone too, since whichever benchmark comes first creates the log.
void BM_ReadLogTailBigLog(benchmark::State& state) {
    const auto& file = bigLog();
    for (auto _ : state) {
        benchmark::DoNotOptimize(NativeInterference::readLogTail(5, file));
    }
}
BENCHMARK(BM_ReadLogTailBigLog)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
