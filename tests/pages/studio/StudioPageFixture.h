#pragma once

// The Studio page over a private library model on the manual main queue: renders run on a second manual
// queue the test drains, the memory relief on a third, the audio device is silent. The page can be put
// in a shown window of its own.
#include "QtTestSupport.h"
#include "composition/model/StudioKind.h"
#include "model/ModelFixture.h"
#include "pages/studio/NativeStudioController.h"
#include "platform/NullAudioDevice.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioSessionTestSupport.h"

#include <QBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <memory>

namespace zav::testing {

class StudioPageFixture : public ModelFixture {
protected:
    void SetUp() override {
        open();
        std::filesystem::create_directories(folder / "library");
        model->library().rootURLOverride = folder / "library";
    }
    void TearDown() override {
        drain();
        page.reset(); // its view lies in the window
        window.reset();
        // The next takes prepared ahead on the utility queue come back to a page that is gone and end.
        while (utility.runPending() + background.runPending() + queue.runPending() > 0) {
        }
        ModelFixture::TearDown();
    }

    NativeStudioController::Services pageServices(std::unique_ptr<StudioStartPieces> pieces = nullptr) {
        return {queue,
                background,
                utility,
                audio,
                samples,
                [this] { ++memoryReturned; },
                [this] { return reduceMotion; },
                folder / "frames",
                saveToLibrary,
                std::move(pieces),
                {},
                {},
                {}};
    }

    NativeStudioController& make(std::unique_ptr<StudioStartPieces> pieces = nullptr) {
        page = std::make_unique<NativeStudioController>(*model, pageServices(std::move(pieces)));
        return *page;
    }

    // The page made, its view asked for and its build run.
    NativeStudioController& built() {
        if (!page) {
            make();
        }
        page->view();
        queue.runPending();
        return *page;
    }

    // The built page in a shown, active window with the header host above it.
    NativeStudioController& shown(int width = 1100, int height = 760) {
        built();
        window = std::make_unique<QWidget>();
        auto* rows = new QVBoxLayout(window.get());
        rows->setContentsMargins(0, 0, 0, 0);
        rows->addWidget(page->headerActions());
        rows->addWidget(&page->view(), 1);
        window->resize(width, height);
        test::showActive(*window);
        test::runPostedEvents();
        return *page;
    }

    // The first catalogue kind that is not a recipe, opened as a new sound, rendered and mixed.
    void openFirstKind() {
        const auto& kinds = StudioKind::all();
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [](const StudioKind& each) { return !each.recipe; });
        ASSERT_NE(kind, kinds.end());
        page->openKindAsNewSound(*kind, nullptr);
        drain();
        test::runPostedEvents();
    }

    // A one-layer sound ("Hum", of the custom kind) opened and shown in the editor.
    void openOneLayerSound() {
        StudioMix mix;
        mix.name = "Hum";
        StudioLayer layer;
        layer.sound.kind = "custom";
        mix.layers.push_back(layer);
        page->session().openMix(std::move(mix), false);
        page->showEditorPage(nullptr);
        test::runPostedEvents();
    }

    // Renders and their results, until nothing is left.
    void drain() {
        while (background.runPending() + queue.runPending() > 0) {
        }
    }

    ManualMainQueue background;
    ManualMainQueue utility;
    NullAudioDevice audio;
    studio_session_test::NoInstrumentSamples samples;
    int memoryReturned = 0;
    bool reduceMotion = false;
    std::function<void(const StudioMix&, std::function<void(bool)>)> saveToLibrary;
    std::unique_ptr<NativeStudioController> page;
    std::unique_ptr<QWidget> window;
};

} // namespace zav::testing
