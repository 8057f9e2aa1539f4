// Renaming a tag across a library of 50,000 tagged sounds ("zavlib:tags" with three tags each): the main
// thread's time in `renameTag` (the undo copy, the new map and the state change; the save runs later on
// the writer). Each run renames the tag back and forth; undo steps and saves are cleared between runs.

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kSounds = 50'000;

fs::path makeRenameStateFolder() {
    std::string pattern = (zav::testRunFolder() / "rename-tag-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    json tags = json::object();
    for (int i = 0; i < kSounds; ++i) {
        const std::string id = zav::hexEncodeDigest(
            zav::sha256("Pack " + std::to_string(i / 100) + "/Sound " + std::to_string(i) + ".wav"));
        tags[id] = json::array({"Impact", "Metal " + std::to_string(i % 40), "Old"});
    }
    zav::writeFileAtomically(fs::path(pattern) / "native-state.json", json({{"zavlib:tags", tags}}).dump());
    return pattern;
}

void BM_RenameTag(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    auto model = zav::NativeLibraryModel::make(queue, fakes.services(), makeRenameStateFolder());
    model->setFilter("tag:Old");
    bool forward = true;
    for (auto _ : benchState) {
        model->renameTag(forward ? "Old" : "New", forward ? "New" : "Old");
        benchState.PauseTiming();
        forward = !forward;
        model->editUndoManager().removeAllActions();
        model->flushStateSaves();
        queue.runPending();
        benchState.ResumeTiming();
    }
    benchState.counters["sounds"] = kSounds;
    model->shutDown();
}
BENCHMARK(BM_RenameTag)->Unit(benchmark::kMillisecond);

} // namespace
