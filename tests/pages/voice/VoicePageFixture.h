/*
 * Builds the surroundings of a voice page test and takes them down again in a fixed order. SetUp
 * writes the catalogue first and then makes the model that is given its path. makePage builds the
 * page over that model with services that write into the fixture's fields, so a test acts on the
 * page and reads those fields afterwards. Work moves only when it is driven, through settle and
 * driveVoiceJob.
 */
#pragma once

// The voice page over a private library model on the manual main queue: a library folder with generated
// voices, a catalogue with two voice presets, and either the fake engine (its voices, samples held until
// the test lets them finish) or the shipped engine. Alerts, prompts, failures and reveals are recorded.
#include "QtTestSupport.h"
#include "controls/dialogs/NativeAlert.h"
#include "model/ModelFixture.h"
#include "pages/voice/NativeVoiceController.h"
#include "platform/AtomicFile.h"
#include "platform/SerialQueue.h"
#include "voice/FakeSpeechBackend.h"
#include "voice/MonoWAV.h"
#include "voice/SpeechEngine.h"
#include "voice/VoiceTestSupport.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zav::testing {

class VoicePageFixture : public ModelFixture {
protected:
    void SetUp() override {
        root = folder / "library";
        std::filesystem::create_directories(root / "Imports" / "Voice Designer");
        std::filesystem::create_directories(root / "Foley");
        nlohmann::json catalog = nlohmann::json::object();
        catalog["presets"] = nlohmann::json::array(
            {{{"name", "Gate announcement"}, {"text", "Flight 212 is now boarding."}, {"voice", 3}, {"place", "airport"}},
             {{"name", "Robot"}, {"voice", 7}, {"speed", 1.5}, {"pitch", -4}, {"place", "phone"}}});
        writeFileAtomically(folder / "catalog.json", catalog.dump());
        auto options = services();
        options.catalogFile = folder / "catalog.json";
        model = NativeLibraryModel::make(queue, std::move(options), folder);
        model->library().rootURLOverride = root;
    }
    void TearDown() override {
        // The page goes first because it holds references to the model and the queue, and its
        // services capture this fixture.
        page.reset();
        // A preset sample or take the test left held ends now, while the queue still runs.
        held.releaseAll();
        ModelFixture::TearDown();
    }

    NativeVoiceController::Services pageServices(bool shipped) {
        NativeVoiceController::Services services;
        // The services keep a plain pointer to an engine that is a member here, so the page must
        // not outlive the fixture.
        SpeechEngine* speech = shipped ? &shippedEngine : &fakeEngine;
        services.prepareSpeech = [speech] { return speech->prepare(); };
        services.renderSpeech = held.renderer();
        // Records how many items were asked about, not which. The answer is read from the field at
        // each call, so a test can change it between two deletions.
        services.confirmTrash = [this](const std::vector<LibrarySnapshot::Item>& items) {
            confirmations.push_back(items.size());
            return confirmTrash;
        };
        services.sampleFolder = folder / "Caches" / "VoiceSamples" / "v2";
        services.presentAlert = [](const NativeAlert&) { return alertResponse(1); };
        // Answers are used up from the front, and a prompt with none left counts as cancelled.
        // With two answers queued, a third prompt gets nullopt, yet all three messages are
        // recorded.
        services.promptForText = [this](const std::string& message, const std::string&) -> std::optional<std::string> {
            prompts.push_back(message);
            if (promptAnswers.empty()) {
                return std::nullopt;
            }
            std::string answer = promptAnswers.front();
            promptAnswers.erase(promptAnswers.begin());
            return answer;
        };
        services.presentError = [this](const Failure& failure) { errors.push_back(failure.message()); };
        services.reveal = [this](const std::vector<std::filesystem::path>& files) { revealed = files; };
        services.downloads = [this] {
            // The folder is made on the first request, so a test can tell whether the page asked
            // for it.
            if (!std::filesystem::exists(downloads)) {
                std::filesystem::create_directories(downloads);
            }
            return downloads;
        };
        return services;
    }

    // Makes and builds the page, shown as a window, and waits for the voice model's answer.
    void makePage(bool shipped = false, int width = 1000, int height = 720) {
        page = std::make_unique<NativeVoiceController>(*model, queue, pageServices(shipped));
        QWidget& view = page->view();
        view.resize(width, height);
        test::showActive(view);
        driveVoiceJob(queue, page->samples().modelTask());
        settle();
    }

    void settle() {
        // A posted event can queue work and queued work can post events, so both are run in turn.
        // Four rounds carry a short chain to its end; a longer one needs another call.
        for (int round = 0; round < 4; ++round) {
            test::runPostedEvents();
            queue.runPending();
        }
    }

    // A generated voice file in the library (a sine of `seconds`), listed with its peaks when `withPeaks`.
    LibrarySnapshot::Item addVoice(const std::string& rel, double seconds, bool withPeaks = true,
                                   std::chrono::seconds age = std::chrono::seconds(0)) {
        // Every sample has the same level, 0.2. The count is cut to a whole number: 0.5 seconds
        // gives 8000 samples at 16000 per second.
        const std::vector<float> take(static_cast<std::size_t>(seconds * 16000), 0.2F);
        std::filesystem::create_directories((root / rel).parent_path());
        writeFileAtomically(root / rel, writeMonoWAV16(take, 16000));
        // Set after the write, which would otherwise stamp the file with the present time.
        std::filesystem::last_write_time(root / rel, std::filesystem::file_time_type::clock::now() - age);
        LibrarySnapshot::Item item = itemAt(rel);
        auto items = model->items();
        items.push_back(item);
        model->content().setItems(items);
        model->content().resetDerivedState();
        if (withPeaks) {
            // The whole map is copied, extended and set again, so voices added earlier keep their
            // peaks.
            PeaksByID peaks = model->peaks();
            PeakSnapshot peak;
            peak.d = seconds;
            peak.r = 16000;
            peak.c = 1;
            peak.p.assign(60, 40);
            peaks[item.id] = peak;
            model->setPeaks(peaks);
        }
        return item;
    }

    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const auto& entry : model->activity().log()) {
            if (entry.outcome == NativeActivityCenter::LogEntry::Outcome::notice) {
                texts.push_back(entry.message);
            }
        }
        return texts;
    }

    std::filesystem::path root;
    // Initialised during construction, so the base class must have given `folder` its value before
    // SetUp runs.
    std::filesystem::path downloads = folder / "Downloads";
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    // Built from `backend`, which must therefore stay declared above it.
    SpeechEngine fakeEngine{backend, std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("voice-page-fake"))};
    SpeechEngine shippedEngine{nullptr, std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("voice-page-shipped"))};
    HeldRenderer held;
    bool confirmTrash = true;
    std::vector<std::size_t> confirmations;
    std::vector<std::string> errors;
    std::vector<std::string> prompts;
    std::vector<std::string> promptAnswers;
    std::vector<std::filesystem::path> revealed;
    std::unique_ptr<NativeVoiceController> page;
};

} // namespace zav::testing
