#pragma once

// The Studio page's surroundings for a benchmark: a library model over the tests' fake services in a
// private folder, manual main, render and utility queues, a silent audio device and no instrument samples.
#include "PrivateFolderBenchMain.h"
#include "controls/motion/NativeLayer.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "pages/studio/NativeStudioController.h"
#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioSessionTestSupport.h"

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

#include <memory>
#include <string>

namespace zav {

struct StudioPageBenchHost {
    ManualMainQueue queue;
    ManualMainQueue background;
    ManualMainQueue utility;
    NullAudioDevice audio;
    studio_session_test::NoInstrumentSamples samples;
    fakes::FakeServices fakes;
    std::shared_ptr<NativeLibraryModel> model;

    explicit StudioPageBenchHost(const std::string& folder) {
        model = NativeLibraryModel::make(queue, fakes.services(), makeBenchFolder(folder));
    }

    // A page without motion, saving or a file chooser.
    std::unique_ptr<NativeStudioController> makePage() {
        return std::make_unique<NativeStudioController>(
            *model, NativeStudioController::Services{queue, background, utility, audio, samples, [] {},
                                                     [] { return true; }, {}, {}, nullptr, {}, {}, {}});
    }
};

// Such a page built in a shown window of its own; the queues and posted events run until nothing is left.
struct ShownStudioPage : StudioPageBenchHost {
    std::unique_ptr<NativeStudioController> page;
    std::unique_ptr<QWidget> window;

    ShownStudioPage(const std::string& folder, int width, int height)
        : StudioPageBenchHost(folder) {
        page = makePage();
        window = std::make_unique<QWidget>();
        auto* rows = new QVBoxLayout(window.get());
        rows->addWidget(&page->view());
        window->resize(width, height);
        window->show();
        queue.runPending();
    }
    ~ShownStudioPage() {
        page.reset();
        window.reset();
        settle();
    }
    // The views' entrance animations run on Qt's animation clock, which no benchmark loop turns: they
    // end here as they would a quarter second later on screen.
    void finishAppearances() {
        for (QWidget* view : window->findChildren<QWidget*>()) {
            if (NativeLayer* layer = NativeLayer::existing(*view)) {
                for (const QString& key : layer->animationKeys()) {
                    layer->removeAnimation(key);
                }
                layer->removeFadeTransition();
            }
        }
        settle();
    }
    void settle() {
        while (background.runPending() + utility.runPending() + queue.runPending() > 0) {
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

// The editor page in a shown window (1440 × 900 unless told) with `mix` open and every render done.
struct StudioEditorBenchWindow : ShownStudioPage {
    StudioEditorBenchWindow(const std::string& folder, StudioMix mix, int width = 1440, int height = 900)
        : ShownStudioPage(folder, width, height) {
        page->session().openMix(std::move(mix), false);
        page->showEditorPage(nullptr);
        settle();
        finishAppearances();
    }
};

} // namespace zav
