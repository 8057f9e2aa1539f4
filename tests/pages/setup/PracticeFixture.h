#pragma once

// A practice search over a practice folder the test writes (short sines as 16-bit WAV files and
// practice.json), with a private model on fake services driven by the manual main queue.
#include "QtTestSupport.h"
#include "TemporaryFolder.h"
#include "model/LibraryModelFakes.h"
#include "pages/setup/NativeSetupPractice.h"
#include "platform/ManualMainQueue.h"
#include "platform/MonoWav16.h"
#include "platform/ThreadPool.h"
#include "storage/app/NativeFeedback.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace zav::testing {

// A fifth of a second of a 440 Hz sine.
inline std::vector<float> practiceTestSine() {
    std::vector<float> samples(9600);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5F * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / 48000.0));
    }
    return samples;
}

class PracticeFixture : public ::testing::Test {
public:
    void TearDown() override {
        practice.reset();
        do {
            ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
        NativeFeedback::enabled = feedbackBefore;
    }

    // Writes practice.json with `document` and a WAV file for each name in `withFiles`.
    void writeFolder(const nlohmann::json& document, const std::vector<std::string>& withFiles) {
        std::ofstream(folder.path() / "practice.json") << document.dump();
        for (const std::string& name : withFiles) {
            writeMonoWAV16(folder.path() / (name + ".wav"), practiceTestSine(), 48000);
        }
    }

    static nlohmann::json sound(const std::string& name, double duration, nlohmann::json peaks = {10, 50, 100}) {
        return {{"name", name}, {"duration", duration}, {"peaks", std::move(peaks)}};
    }

    // The usual folder: four sounds, one without its file.
    void writeUsualFolder() {
        writeFolder({sound("Soft click", 0.2), sound("Bubble pop", 0.4), sound("Lost sound", 0.3),
                     sound("Click tick", 1.5)},
                    {"Soft click", "Bubble pop", "Click tick"});
    }

    NativeSetupPractice& make(std::optional<std::filesystem::path> resources) {
        fakes.queue = &queue;
        practice = std::make_unique<NativeSetupPractice>(queue, fakes.services(), std::move(resources));
        return *practice;
    }
    NativeSetupPractice& make() { return make(folder.path()); }

    fakes::FakePreviewEngine& engine() { return *fakes.player->engines.back(); }

    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const auto& item : practice->rows()) {
            names.push_back(item.name);
        }
        return names;
    }

    ManualMainQueue queue;
    fakes::FakeServices fakes;
    TemporaryFolder folder{"practice"};
    std::unique_ptr<NativeSetupPractice> practice;
    const bool feedbackBefore = NativeFeedback::enabled;
};

} // namespace zav::testing
