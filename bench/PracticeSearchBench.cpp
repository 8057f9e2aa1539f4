// The practice search of first-run setup, one keystroke at a time: the field's text changes and the
// practice sounds this build renders are searched by name and the list reloaded (goal: under 2 ms).
// The private model stands on the tests' fake services; playback is not part of it.
#include "BenchProgram.h"
#include "QtBenchMain.h"
#include "model/LibraryModelFakes.h"
#include "pages/setup/NativeSetupPractice.h"
#include "platform/ManualMainQueue.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace zav {
namespace {

struct PracticeBench {
    ManualMainQueue queue;
    fakes::FakeServices fakes;
    std::unique_ptr<NativeSetupPractice> practice;

    PracticeBench() {
        fakes.queue = &queue;
        practice = std::make_unique<NativeSetupPractice>(queue, fakes.services());
    }
    ~PracticeBench() {
        practice.reset();
        queue.runPending();
    }
};

std::unique_ptr<PracticeBench>& practiceBench() {
    static std::unique_ptr<PracticeBench> made;
    if (!made) {
        made = std::make_unique<PracticeBench>();
    }
    return made;
}

// Typing "click" letter by letter, then clearing the field: six searches per round.
void BM_PracticeSearchPerKeystroke(benchmark::State& state) {
    NativeSetupPractice& practice = *practiceBench()->practice;
    const QString typed = QStringLiteral("click");
    std::size_t rows = 0;
    for (auto _ : state) {
        for (int length = 1; length <= typed.size(); ++length) {
            practice.search(typed.left(length));
        }
        rows = practice.rows().size();
        practice.search(QString());
    }
    state.SetItemsProcessed(state.iterations() * (typed.size() + 1));
    state.counters["sounds"] = static_cast<double>(practice.entries().size());
    state.counters["clickRows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PracticeSearchPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav

ZAV_AFTER_BENCHMARKS([] { zav::practiceBench().reset(); });
