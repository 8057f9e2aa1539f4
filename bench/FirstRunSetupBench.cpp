// First-run setup over a model on the tests' fake services, headless:
// - the welcome page shown: the view made, laid out over a 1,000 × 700 workspace and painted once
//   (goal: within 100 ms of showing setup);
// - each later page the first time it is shown (the practice page makes its private model).
#include "BenchProgram.h"
#include "QtBenchMain.h"
#include "model/LibraryModelFakes.h"
#include "pages/setup/NativeSetupView.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace zav {
namespace {

// Times the setup view on one shared fixture. setupBench() builds it on first use, show() puts a
// fresh view into the workspace and paint() renders that workspace into an image. Both benchmarks
// destroy their view with the clock stopped, so teardown is not counted. The fixture outlives the
// two benchmarks and is released by the hook on the last line.
struct SetupBench {
    ManualMainQueue queue;
    fakes::FakeServices fakes;
    std::shared_ptr<NativeLibraryModel> model;
    QWidget workspace;

    SetupBench() {
        fakes.queue = &queue;
        std::string pattern = (testRunFolder() / "setup-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        model = NativeLibraryModel::make(queue, fakes.services(), pattern);
        workspace.resize(1000, 700);
    }
    ~SetupBench() {
        // The order matters: the model stops first, then the pool runs dry, and last the queue
        // runs what that work posted, while the members it may use still exist.
        model->shutDown();
        ThreadPool::shared().waitUntilIdle();
        queue.runPending();
    }

    std::unique_ptr<NativeSetupView> show() {
        NativeSetupView::Environment environment;
        environment.queue = &queue;
        environment.practiceServices = fakes.services();
        auto setup = std::make_unique<NativeSetupView>(*model, environment);
        setup->view().setParent(&workspace);
        setup->view().setGeometry(workspace.rect());
        return setup;
    }

    void paint() {
        QImage image(workspace.size(), QImage::Format_ARGB32_Premultiplied);
        workspace.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
};

std::unique_ptr<SetupBench>& setupBench() {
    static std::unique_ptr<SetupBench> made;
    // Made on the first call and not during static initialisation, because the workspace is a
    // QWidget and needs a QApplication.
    if (!made) {
        made = std::make_unique<SetupBench>();
    }
    return made;
}

void BM_SetupWelcomeShown(benchmark::State& state) {
    SetupBench& setup = *setupBench();
    for (auto _ : state) {
        auto view = setup.show();
        setup.paint();
        state.PauseTiming();
        view.reset();
        // No event loop runs between iterations, so objects handed to deleteLater() would pile up
        // until these events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetupWelcomeShown)->Unit(benchmark::kMillisecond);

void BM_SetupLaterPagesFirstShown(benchmark::State& state) {
    SetupBench& setup = *setupBench();
    for (auto _ : state) {
        state.PauseTiming();
        // A new view for each iteration, since a page counts as first shown only once per view.
        auto view = setup.show();
        state.ResumeTiming();
        for (int page = 0; page < 3; ++page) {
            view->advance();
            setup.paint();
        }
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Background work started by the pages ends here, untimed, so that it cannot slow the next
        // iteration.
        ThreadPool::shared().waitUntilIdle();
        setup.queue.runPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetupLaterPagesFirstShown)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav

ZAV_AFTER_BENCHMARKS([] { zav::setupBench().reset(); });
