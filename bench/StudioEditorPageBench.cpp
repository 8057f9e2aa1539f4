// The Studio page's build, headless: the controller made, its view asked for and the next turn of the
// main queue run, which builds the start page and the whole editor page with every control (toolbar,
// canvas and its bar, inspector, splits). Goal: the editor's share well under 150 ms, so that the build
// ends inside the placeholder's 0.18 s.

#include "PrivateFolderBenchMain.h"
#include "QtBenchMain.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"
#include "studio/page/NativeStudioController.h"
#include "studio/session/StudioSessionTestSupport.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct StudioHost {
    zav::ManualMainQueue queue;
    zav::ManualMainQueue background;
    zav::ManualMainQueue utility;
    zav::NullAudioDevice audio;
    zav::studio_session_test::NoInstrumentSamples samples;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;

    StudioHost() { model = zav::NativeLibraryModel::make(queue, fakes.services(), zav::makeBenchFolder("studio-page-bench")); }

    std::unique_ptr<zav::NativeStudioController> makePage() {
        return std::make_unique<zav::NativeStudioController>(
            *model, zav::NativeStudioController::Services{queue, background, utility, audio, samples, [] {},
                                                          [] { return true; }, {}, {}, nullptr, {}, {}, {}});
    }
};

void BM_ComposeStudioPages(benchmark::State& state) {
    StudioHost host;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = host.makePage();
        page->view();
        state.ResumeTiming();
        host.queue.runPending(); // the build of both pages
        state.PauseTiming();
        if (!page->composed() || page->editPage() == nullptr) {
            state.SkipWithError("the pages were not built");
        }
        page.reset();
        host.background.runPending();
        host.queue.runPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComposeStudioPages)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return zav::runQtBenchmarks(argc, argv);
}
