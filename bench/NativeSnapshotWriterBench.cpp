// The snapshot writer's preparation of a large state (about 10 MB of JSON): how long the copy takes in
// all, and the longest slice it holds the main thread for (reported as max_slice_ms).

#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "storage/app/NativeSnapshotWriter.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

using json = nlohmann::json;

// A state shaped like the library model's: tags, names and peaks per sound, about 10 MB once written.
std::shared_ptr<const json> largeState() {
    json state = json::object();
    json tags = json::object();
    json names = json::object();
    json peaks = json::object();
    for (int i = 0; i < 20000; ++i) {
        const std::string id = "sound-" + std::to_string(i * 7919);
        tags[id] = {"door", "wood", "creak/slow"};
        names[id] = "Door creak " + std::to_string(i);
        json heights = json::array();
        for (int p = 0; p < 30; ++p) {
            heights.push_back((i + p) % 100 + 1);
        }
        peaks[id] = {{"d", 1.25 + i * 0.001}, {"p", heights}};
    }
    state["zavlib:tags"] = tags;
    state["native:display-names"] = names;
    state["native:peaks"] = peaks;
    state["native:search-mode"] = "balanced";
    return std::make_shared<const json>(std::move(state));
}

void BM_SnapshotPreparation(benchmark::State& benchState) {
    zav::ManualMainQueue main;
    const auto values = largeState();
    const auto bytes = zav::makeSnapshotNow(*values).serialized().size();
    double longestSlice = 0;
    for (auto _ : benchState) {
        zav::NativeJSONPreparation preparation;
        auto job = zav::spawn(main, zav::makeSnapshotInSlices(values, preparation));
        while (!job.isDone()) {
            main.runPending();
        }
        benchmark::DoNotOptimize(job.result());
        const auto last = zav::NativeJSONPreparation::Clock::now() - preparation.sliceStart;
        longestSlice = std::max(
            longestSlice,
            std::chrono::duration<double, std::milli>(std::max(preparation.maximumSlice, last)).count());
    }
    benchState.counters["json_mb"] = static_cast<double>(bytes) / 1e6;
    benchState.counters["max_slice_ms"] = longestSlice;
}
BENCHMARK(BM_SnapshotPreparation)->Unit(benchmark::kMillisecond);

void BM_SnapshotSerializeAndWrite(benchmark::State& benchState) {
    const auto values = largeState();
    const auto snapshot = zav::makeSnapshotNow(*values);
    const auto file = zav::testRunFolder() / "bench-state.json";
    for (auto _ : benchState) {
        zav::writeSnapshotFile(snapshot.serialized(), file);
    }
}
BENCHMARK(BM_SnapshotSerializeAndWrite)->Unit(benchmark::kMillisecond);

} // namespace
