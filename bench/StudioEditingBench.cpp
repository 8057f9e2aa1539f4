// The Studio session's editing core.
//
// - 100 commits and 100 undos on a sound of 256 instrument layers of 512 notes each, one note changed
//   per commit. Goal: every commit, the equality test included, under 1 ms; the history under 50 MB.
//   The renders an undo asks for are left out: this measures the history.
// - 20 level edits on 32 layers of 30 s with their renders and processed audio in place (warm): no
//   render, one remix. Its time from the first edit to the applied mix.
// - The finished mix of 32 layers of 30 s without renders (cold: every layer rendered on the spot),
//   as a share of real time.

#include "StudioSessionBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zav;

// A session whose renders and remixes are counted; with `historyOnly` no render is asked for.
class BenchSession : public StudioSession {
public:
    using StudioSession::mutableRenderWork;
    using StudioSession::StudioSession;
    void scheduleLayerRenders(const std::string& layerID, bool playWhenReady) override {
        ++renders;
        if (!historyOnly) {
            StudioSession::scheduleLayerRenders(layerID, playWhenReady);
        }
    }
    bool historyOnly = false;
    int renders = 0;
};

struct BenchHarness : studio_bench::BenchSessionServices {
    BenchSession session{services()};

    ~BenchHarness() { drain(); }
    // Runs everything waiting; gives how many pieces of background work ran.
    std::size_t drain() {
        std::size_t ran = 0;
        for (;;) {
            const std::size_t work = background.runPending();
            ran += work;
            if (work + queue.runPending() == 0) {
                return ran;
            }
        }
    }
};

double heapMB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

StudioMix instrumentSound(std::size_t layers, std::size_t notes) {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers.clear();
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound = StudioSound::makeInstrument("piano");
        std::vector<StudioNote> part(notes);
        for (std::size_t n = 0; n < notes; ++n) {
            part[n].pitch = 36 + static_cast<std::int64_t>(n % 48);
            part[n].start = static_cast<double>(n) * 0.05;
            part[n].length = 0.1;
        }
        layer.sound.setNotes(std::move(part));
        mix.layers.push_back(std::move(layer));
    }
    return mix;
}

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_CommitsAndUndos256InstrumentLayers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchHarness h;
        h.session.historyOnly = true;
        h.session.openMix(instrumentSound(256, 512), false);
        const double before = heapMB();
        double longestCommit = 0;
        double totalCommit = 0;
        double longestEqual = 0;
        for (int i = 0; i < 100; ++i) {
            StudioMix edited = h.session.mix();
            StudioLayer& layer = edited.layers[static_cast<std::size_t>(i * 37) % edited.layers.size()];
            auto notes = layer.sound.notes();
            notes[static_cast<std::size_t>(i) % notes.size()].velocity = 40 + i % 80;
            layer.sound.setNotes(std::move(notes));
            StudioMix same = edited;
            state.ResumeTiming();
            auto start = Clock::now();
            h.session.commitMix(std::move(edited));
            const double took = millisecondsSince(start);
            start = Clock::now();
            h.session.commitMix(std::move(same)); // equal: records nothing
            const double equalTook = millisecondsSince(start);
            state.PauseTiming();
            longestCommit = std::max(longestCommit, took);
            longestEqual = std::max(longestEqual, equalTook);
            totalCommit += took;
        }
        const double history = heapMB() - before;
        double longestUndo = 0;
        for (int i = 0; i < 100; ++i) {
            state.ResumeTiming();
            const auto start = Clock::now();
            h.session.undo();
            const double took = millisecondsSince(start);
            state.PauseTiming();
            longestUndo = std::max(longestUndo, took);
        }
        state.counters["commit_mean_ms"] = totalCommit / 100;
        state.counters["commit_longest_ms"] = longestCommit;
        state.counters["equal_commit_longest_ms"] = longestEqual;
        state.counters["undo_longest_ms"] = longestUndo;
        state.counters["history_MB"] = history;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitsAndUndos256InstrumentLayers)->Unit(benchmark::kMillisecond)->Iterations(1);

StudioMix longLayers(std::size_t layers, double seconds) {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers.clear();
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.length = seconds;
        layer.offset = static_cast<double>(i) * 0.5;
        mix.layers.push_back(std::move(layer));
    }
    return mix;
}

void BM_TwentyLevelEditsOneRemix32x30s(benchmark::State& state) {
    BenchHarness h;
    h.session.openMix(longLayers(32, 30), false);
    h.drain(); // renders and the first remix: the processed cache is warm
    std::size_t mixdowns = 0;
    for (auto _ : state) {
        h.session.renders = 0;
        for (int i = 0; i < 20; ++i) {
            StudioMix edited = h.session.mix();
            StudioLayer& layer = edited.layers[static_cast<std::size_t>(i) % edited.layers.size()];
            layer.level = layer.level > 0.5 ? 0.4 : 0.8;
            h.session.commitMix(std::move(edited));
            h.session.scheduleRemix(false);
        }
        mixdowns = h.drain();
        benchmark::DoNotOptimize(h.session.renderWork().mixed);
    }
    state.counters["renders"] = h.session.renders;
    state.counters["mixdowns_run"] = static_cast<double>(mixdowns);
}
BENCHMARK(BM_TwentyLevelEditsOneRemix32x30s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FinishedMixCold32x30s(benchmark::State& state) {
    BenchHarness h;
    h.session.historyOnly = true; // no renders: the finished mix renders every layer itself
    h.session.openMix(longLayers(32, 30), false);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const StudioAudio finished = h.session.finishedMix();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(finished);
        state.counters["audio_s"] = static_cast<double>(finished->left.size()) / 48000.0;
    }
    state.counters["times_real_time"] = state.counters["audio_s"] / seconds;
}
BENCHMARK(BM_FinishedMixCold32x30s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The two parts of a commit of that sound: keeping the new step (every layer compared with the last
// step's, one copied) and freeing the replaced open sound.
void BM_CommitPartKeepStep(benchmark::State& state) {
    const zav::StudioMix mix = instrumentSound(256, 512);
    const zav::StudioSnapshot base(mix, nullptr);
    zav::StudioMix edited = mix;
    edited.layers[3].sound.tone = 0.123;
    for (auto _ : state) {
        zav::StudioSnapshot made(edited, &base);
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_CommitPartKeepStep)->Unit(benchmark::kMillisecond);

void BM_CommitPartFreeReplacedSound(benchmark::State& state) {
    const zav::StudioMix mix = instrumentSound(256, 512);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<zav::StudioMix>(mix);
        state.ResumeTiming();
        copy.reset();
    }
}
BENCHMARK(BM_CommitPartFreeReplacedSound)->Unit(benchmark::kMillisecond);

} // namespace
