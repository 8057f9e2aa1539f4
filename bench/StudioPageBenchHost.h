#pragma once

// The Studio page's surroundings for a benchmark: a library model over the tests' fake services in a
// private folder, manual main, render and utility queues, a silent audio device and no instrument samples.
#include "PrivateFolderBenchMain.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"
#include "studio/page/NativeStudioController.h"
#include "studio/session/StudioSessionTestSupport.h"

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

} // namespace zav
