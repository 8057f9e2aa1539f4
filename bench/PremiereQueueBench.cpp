// The queue check of a Premiere Direct Drop, which runs on the main thread: the plug-in data folder with
// its status file and 1,000 transfers the plug-in has handled, all for the project being checked (the
// worst case: every request and every receipt is read and decoded).
#include "delivery/NativePremiereHandoff.h"
#include "platform/AtomicFile.h"
#include "platform/Uuid.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <unistd.h>

namespace zav {
namespace {

namespace premiere = NativePremiereHandoff;

constexpr int kHandledTransfers = 1'000;
// The status file and every request carry this same project, so no transfer can be ruled out by
// its project alone.
const premiere::Destination kProject{"8c1f5e2a-0d4b-4f77-9a11-2b3c4d5e6f70",
                                     "/Users/editor/Films/Trailer.prproj"};

// Builds the data folder the check reads. `mkdtemp` replaces the X's inside `pattern` itself, so
// the path is taken from `pattern` only after the call succeeds.
std::filesystem::path makeDataFolder() {
    std::string pattern = (testRunFolder() / "premiere-queue-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::filesystem::path data = pattern;
    using nlohmann::json;
    writeFileAtomically(data / "status-v3.json",
                        json{{"version", 3},
                             {"receiver", "0.5.0"},
                             {"time", 0},
                             {"project", {{"id", kProject.id}, {"path", kProject.path}}},
                             {"timeline", {{"id", "sequence-1"}, {"ticks", "254016000000"}}}}
                            .dump());
    for (int index = 0; index < kHandledTransfers; ++index) {
        const auto transfer = data / newUuidText();
        std::filesystem::create_directory(transfer);
        premiere::Request request;
        request.project = kProject;
        // The `LL` keeps the product in 64 bits: index 2 gives 508032000000 ticks, already beyond
        // a 32-bit integer.
        request.timeline = {"sequence-1", std::to_string(254016000000LL * index)};
        // One to five files in turn: index 0 has one, index 4 has five and index 5 has one again,
        // which makes 3,000 files over the 1,000 transfers.
        for (int file = 0; file < 1 + index % 5; ++file) {
            request.files.push_back("/home/editor/.local/share/ZAV Library/Premiere Media/" +
                                    std::string(64, 'a' + static_cast<char>(file)) + "/Door Slam " +
                                    std::to_string(file) + ".wav");
        }
        writeFileAtomically(transfer / "request.json", premiere::encodeRequest(request));
        // The receipt reports as many files imported, placed and organized as the request lists,
        // so it leaves none outstanding.
        const auto count = static_cast<std::int64_t>(request.files.size());
        writeFileAtomically(
            transfer / "receipt.json",
            json{{"version", 3}, {"imported", count}, {"placed", count}, {"organized", count}}.dump());
    }
    return data;
}

void QueueCheckOverHandledTransfers(benchmark::State& state) {
    // Static because the benchmark library may call this function several times while it settles
    // the iteration count; the 1,000 transfers are written once, before the timed loop.
    static const std::filesystem::path data = makeDataFolder();
    for (auto _ : state) {
        const bool queued = premiere::hasQueuedTransfer(data, kProject);
        if (queued) {
            // A true result means the check stopped seeing these transfers as handled, so the
            // timing would describe another case.
            state.SkipWithError("a handled transfer counted as queued");
            break;
        }
        benchmark::DoNotOptimize(queued);
    }
    state.counters["transfers"] = kHandledTransfers;
}
// Processor time is counted over all threads of the process, while wall time decides how many
// iterations run.
BENCHMARK(QueueCheckOverHandledTransfers)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace zav
