// Direct Drop placement and the name a copy is kept under with an editor's project:
// - `spotSounds` of 50 plain sounds (stored waveforms, no edit) through the model's real placement with a
//   fake batch sender that answers at once: the main thread's CPU time per placement (goal: under 50 ms);
// - `keepAsName` of a 1 GiB file: bytes hashed per second (goal: 400 MB/s or more).

#include "TestSounds.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "model/tasks/NativeModelTasks.h"
#include "model/tasks/SendingTasks.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include "PrivateFolderBenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSounds = 50;

// mkdtemp replaces the six X characters in place, so the pattern has to be a mutable string, and
// afterwards it holds the real folder name that is returned. Each call therefore yields a new
// folder, even for a repeated prefix.
fs::path makeSendingFolder(const std::string& prefix) {
    std::string pattern = (zav::testRunFolder() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// Counts only the processor time of the calling thread: waiting and work done on other threads are
// left out. A reading means something only as the difference from an earlier one taken on the same
// thread.
double sendingThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The count is a by-value parameter, so the coroutine keeps its own copy and does not depend on
// the sender's job vector, which is gone once the lambda returns.
zav::Task<std::vector<zav::SpotResult>> placeAll(std::size_t count) {
    co_return std::vector<zav::SpotResult>(count, zav::SpotResult{true, "Placed", false});
}

void BM_SpotFiftyPlainSounds(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    fakes.queue = &queue;
    const fs::path folder = makeSendingFolder("sending-bench");
    const fs::path library = makeSendingFolder("sending-bench-library");
    zav::FakeWorkspace workspace;
    zav::SendingServices sending;
    sending.workspace = &workspace;
    sending.log = [](const std::string&) {};
    sending.spotBatchSender = [](zav::SpotTarget, std::vector<zav::SpotJob> jobs) {
        return placeAll(jobs.size());
    };
    auto services = fakes.services();
    // The lambda copies `sending`, so its workspace, log and sender must be set before this point;
    // later changes would not reach the model. The copied workspace pointer still refers to the
    // local above, which is declared before the model and so outlives it.
    services.makeTasks = [sending](zav::LibraryModelContext& context) {
        return zav::NativeModelTasks::make(context, sending);
    };
    auto model = zav::NativeLibraryModel::make(queue, std::move(services), folder);
    model->library().rootURLOverride = library;

    std::vector<zav::LibrarySnapshot::Item> items;
    zav::PeaksByID peaks;
    for (int i = 0; i < kSounds; ++i) {
        const std::string rel = "Sound " + std::to_string(i) + ".wav";
        zav::test_sounds::writeSound(library / rel, zav::test_sounds::sine(1, 4410, 44100, 440, 0.5f), 44100,
                                     SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const auto link = zav::NativeLibraryModel::Link::fromRelativePath(rel);
        zav::LibrarySnapshot::Item item;
        item.id = link.id;
        item.rel = link.rel;
        item.file = rel;
        item.name = "Sound " + std::to_string(i);
        items.push_back(item);
        zav::PeakSnapshot snapshot;
        // Matches the written file: 4410 samples at 44100 per second last 0.1 s.
        snapshot.d = 0.1;
        snapshot.p.assign(90, 10);
        snapshot.p[20] = 100;
        peaks[item.id] = snapshot;
    }
    model->content().setItems(items);
    model->content().setPeaks(peaks);
    // The cast is unchecked and holds only because `makeTasks` above builds a NativeModelTasks.
    auto& tasks = static_cast<zav::NativeModelTasks&>(model->tasks()).sending();

    double mainSeconds = 0;
    std::int64_t rounds = 0;
    for (auto _ : benchState) {
        const double before = sendingThreadSeconds();
        zav::Job<zav::SpotResult> job =
            zav::spawn(queue, tasks.spotSounds(items, zav::SpotTarget::afterEffects(), std::nullopt, {}, {}));
        // Running the queue here keeps its work on the measured thread. The result is read only
        // once the job is done, and a failed round leaves before it is added to the sum.
        if (!queue.runUntil([&] { return job.isDone(); }) || !job.result().ok) {
            benchState.SkipWithError("the placement did not succeed");
            break;
        }
        mainSeconds += sendingThreadSeconds() - before;
        ++rounds;
    }
    // No round is counted when the first placement fails, so this avoids a division by zero. As an
    // example, 0.5 s over 25 rounds gives 20 ms.
    if (rounds > 0) {
        benchState.counters["main_ms_per_placement"] = 1000 * mainSeconds / static_cast<double>(rounds);
    }
    // What is still queued after the shutdown runs while the fakes and the workspace exist.
    model->shutDown();
    queue.runPending();
}
BENCHMARK(BM_SpotFiftyPlainSounds)->Unit(benchmark::kMillisecond);

void BM_KeepAsNameOfOneGiB(benchmark::State& benchState) {
    // The library may call this function several times while it settles on an iteration count; the
    // static makes the file once for all of them.
    static const fs::path file = [] {
        const fs::path path = makeSendingFolder("sending-bench-large") / "Large.wav";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>(i * 131);
        }
        // 1024 blocks of 1 MiB make exactly the 1 << 30 bytes reported per iteration below; change
        // both together.
        for (int i = 0; i < 1024; ++i) {
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fclose(out);
        return path;
    }();
    for (auto _ : benchState) {
        auto name = zav::keepAsName(file);
        benchmark::DoNotOptimize(name);
    }
    benchState.SetBytesProcessed(static_cast<std::int64_t>(benchState.iterations()) *
                                 (std::int64_t{1} << 30));
}
// With real time the byte rate is per second of wall time, so waiting for the disk counts too.
BENCHMARK(BM_KeepAsNameOfOneGiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
