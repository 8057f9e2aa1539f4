#pragma once

#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "voice/SpeechEngine.h"
#include "voice/VoicePageModel.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The voice page's speech work besides its takes: preparing the voice model once when the page is built,
// and the spoken sample of the selected preset, rendered into the sample cache and played on request.
// Only one sample is prepared at a time; a key never starts twice. It reports through the page's host
// (activities, messages, the history list's overlay, the sample button) and reads and drives the page's
// `VoicePageModel`. Main thread only.
namespace zav {

// What the voice model's readiness shows in the page's heading.
enum class VoiceHeroStatus { preparing, ready, busy, unavailable };

struct VoiceHeroText {
    std::string title;
    VoiceHeroStatus status = VoiceHeroStatus::preparing;
    std::string toolTip;
    friend bool operator==(const VoiceHeroText&, const VoiceHeroText&) = default;
};

// The heading's title, status and tool tip. `voiceTitle` is the voice menu's selected title (a trailing
// bracketed part is dropped); the detail joins the language, the place (not the first, "Dry") and the
// speed, leaving out empty parts.
VoiceHeroText voiceHeroText(bool busy, bool ready, bool preparingModel, const std::string& voiceTitle,
                            const std::string& languageTitle, const std::string& placeTitle, int placeIndex,
                            double speed, std::size_t voiceCount);

class VoicePageSamples {
public:
    using SpeechPreparer = std::function<Task<SpeechResult<std::vector<SpeechVoice>>>()>;

    struct Button {
        bool hasRecipe = false;
        bool enabled = false;
        std::string toolTip; // the button's with a recipe, else the preset menu's
        friend bool operator==(const Button&, const Button&) = default;
    };

    static constexpr const char* kNoPresetHelp =
        "Choose a voice preset, or use the controls below to make your own.";

    // `renderer` renders a sample into its cache file; `folder` is the cache (`voiceSampleFolder()` in
    // the application). The page, host and library must outlive this object.
    VoicePageSamples(VoicePageModel& page, VoicePageHost& host, VoiceLibrary& library, MainQueue& queue,
                     SpeechPreparer prepareSpeech, VoiceRenderer renderer, std::filesystem::path folder);
    ~VoicePageSamples();
    VoicePageSamples(const VoicePageSamples&) = delete;
    VoicePageSamples& operator=(const VoicePageSamples&) = delete;

    // ---- The voice model ----------------------------------------------------------------------------
    // Starts the preparation (once, at the end of the page's build).
    void prepareVoiceModel();
    bool preparingModel() const { return preparingModel_; }
    const std::string& preparationActivity() const { return preparationActivity_; }

    // ---- Samples ------------------------------------------------------------------------------------
    // The sample recipe of the selected preset; none on "Custom settings" or without a recipe.
    std::optional<nlohmann::json> presetSampleRecipe() const;
    void preparePresetSample(bool playWhenReady);
    void previewPresetSample();
    // A take starts: the running sample is dropped.
    void abandonPresetSample();
    // The page shuts down: every preparation stops.
    void shutDown();

    Button button() const;

    const std::map<std::string, std::filesystem::path>& samples() const { return samples_; }
    const std::map<std::string, std::string>& sampleErrors() const { return sampleErrors_; }
    const std::optional<std::string>& preparingSampleKey() const { return preparingSampleKey_; }
    const std::optional<std::string>& sampleActivity() const { return sampleActivity_; }
    bool hasSampleTask() const { return sampleTask_.isValid() && !sampleTask_.isDone(); }
    const Job<>& modelTask() const { return modelTask_; }
    const Job<>& sampleTask() const { return sampleTask_; }

private:
    static Task<> runModelPreparation(VoicePageSamples* self, std::weak_ptr<int> alive);
    static Task<> runSample(VoicePageSamples* self, std::weak_ptr<int> alive, std::string id, std::string key,
                            nlohmann::json recipe, bool playWhenReady);
    void sampleEnded(const std::string& id, const std::string& key);

    VoicePageModel& page_;
    VoicePageHost& host_;
    VoiceLibrary& library_;
    MainQueue& queue_;
    SpeechPreparer prepareSpeech_;
    VoiceRenderer renderer_;
    std::filesystem::path folder_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::string preparationActivity_;
    bool preparingModel_ = true;
    Job<> modelTask_;

    std::map<std::string, std::filesystem::path> samples_;
    std::map<std::string, std::string> sampleErrors_;
    std::optional<std::string> preparingSampleKey_;
    std::optional<std::string> sampleActivity_;
    Job<> sampleTask_;
};

} // namespace zav
