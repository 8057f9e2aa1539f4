// The library model's state dictionary over a large library: 100,000 display names ("zavlib:name:" keys).
// - BM_SetStateValueBurst: 1,000 changes in one main-queue turn, then the background save. The time is
//   the main thread's wall time in the changes and in every later turn until the save is written (not
//   the writer's own thread, not the waits between turns). Reported: main_cpu_ms (the main thread's CPU
//   time over the same turns, which a loaded machine does not inflate), writes (file writes per burst)
//   and max_turn_ms (the longest main-queue turn after the changes, wall time: the save's hand-over with
//   its copy of what changed, or a slice of a copy made anew) and max_turn_cpu_ms (the same in the main
//   thread's processor time, which preemption on a loaded machine does not inflate).
// - BM_MakeModel: making a model over that state (reading and parsing the file, the catalogue, the
//   components).

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"
#include "storage/app/NativeSnapshotWriter.h"

#include "PrivateFolderBenchMain.h"
#include <atomic>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The calling thread's CPU time in seconds.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kNames = 100'000;
constexpr int kChanges = 1'000;

std::string soundID(int index) {
    return zav::hexEncodeDigest(zav::sha256("Library/Pack " + std::to_string(index / 100) + "/Sound " +
                                            std::to_string(index) + ".wav"));
}

// A private state folder holding the large state.
fs::path makeStateFolder() {
    std::string pattern = (zav::testRunFolder() / "model-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    json state = json::object();
    for (int i = 0; i < kNames; ++i) {
        state["zavlib:name:" + soundID(i)] = "Door creak " + std::to_string(i);
    }
    state["native:volume"] = 0.8;
    zav::writeFileAtomically(fs::path(pattern) / "native-state.json", state.dump(2));
    return pattern;
}

const fs::path& stateFolder() {
    static const fs::path folder = makeStateFolder();
    return folder;
}

void BM_SetStateValueBurst(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    auto services = fakes.services();
    auto writes = std::make_shared<std::atomic<int>>(0);
    services.stateFileWrite = [writes](const std::string& bytes, const fs::path& path) {
        zav::writeSnapshotFile(bytes, path);
        writes->fetch_add(1);
    };
    auto model = zav::NativeLibraryModel::make(queue, services, stateFolder());
    std::vector<std::string> keys;
    for (int i = 0; i < kChanges; ++i) {
        keys.push_back("zavlib:name:" + soundID(i * 97));
    }

    int round = 0;
    int writesPerBurst = 0;
    double longestTurn = 0;
    double longestTurnCPU = 0;
    double mainCPUMilliseconds = 0; // the worst burst
    for (auto _ : benchState) {
        ++round;
        const int before = writes->load();
        double cpu = 0;
        double cpuStart = threadSeconds();
        const auto start = Clock::now();
        for (int i = 0; i < kChanges; ++i) {
            model->setStateValue(keys[static_cast<std::size_t>(i)],
                                 "Renamed " + std::to_string(round) + "-" + std::to_string(i));
        }
        Clock::duration onMain = Clock::now() - start;
        cpu += threadSeconds() - cpuStart;
        // The turns that follow: the hand-over, the writer's copy in slices, the completion.
        while (true) {
            const auto turn = Clock::now();
            cpuStart = threadSeconds();
            std::size_t ran = 0;
            while (true) {
                const auto one = Clock::now();
                const double oneCPU = threadSeconds();
                if (!queue.runNext()) {
                    break;
                }
                ++ran;
                longestTurn = std::max(longestTurn, std::chrono::duration<double, std::milli>(Clock::now() - one).count());
                longestTurnCPU = std::max(longestTurnCPU, (threadSeconds() - oneCPU) * 1e3);
            }
            cpu += threadSeconds() - cpuStart;
            onMain += Clock::now() - turn;
            if (ran == 0 && writes->load() > before && model->stateWriteRevision() > 0) {
                queue.runPending();
                break;
            }
            if (ran == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        model->flushStateSaves(); // nothing left: the burst is written
        writesPerBurst = std::max(writesPerBurst, writes->load() - before);
        const double seconds = std::chrono::duration<double>(onMain).count();
        benchState.SetIterationTime(seconds);
        mainCPUMilliseconds = std::max(mainCPUMilliseconds, cpu * 1e3);
    }
    benchState.counters["writes"] = writesPerBurst;
    benchState.counters["main_cpu_ms"] = mainCPUMilliseconds;
    benchState.counters["max_turn_ms"] = longestTurn;
    benchState.counters["max_turn_cpu_ms"] = longestTurnCPU;
    model->shutDown();
}
BENCHMARK(BM_SetStateValueBurst)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MakeModel(benchmark::State& benchState) {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    stateFolder();
    std::size_t keys = 0;
    for (auto _ : benchState) {
        auto model = zav::NativeLibraryModel::make(queue, fakes.services(), stateFolder());
        keys = model->state().size();
        benchState.PauseTiming();
        model->shutDown();
        model.reset();
        benchState.ResumeTiming();
    }
    benchState.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_MakeModel)->Unit(benchmark::kMillisecond);

} // namespace
