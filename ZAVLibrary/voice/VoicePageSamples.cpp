/*
 * Gets the voice model ready and then makes audio samples of the selected preset.
 * prepareVoiceModel() starts a task that hands the voices to the page, marks it ready and prepares
 * a first sample. The key from voiceSampleKey() names the WAV file and indexes samples_ and
 * sampleErrors_, while preparingSampleKey_ holds the one being made. A new preparation cancels the
 * previous one, so a task compares its id or key before it clears shared state. Both tasks test
 * `alive` after waiting, before they use `self`.
 */
#include "voice/VoicePageSamples.h"

#include "platform/Uuid.h"
#include "voice/VoiceFormat.h"
#include "voice/VoiceGeneratorError.h"
#include "voice/VoiceSamples.h"

#include <exception>
#include <regex>
#include <system_error>

namespace zav {
namespace {

// A voice menu title without its bracketed gender or language ("Nova (female)" → "Nova").
std::string plainVoiceName(const std::string& title) {
    // The match runs from the first opening bracket to a closing bracket at the very end, so "Nova
    // (female) (US)" also gives "Nova", while "Nova (x) two" stays whole.
    static const std::regex bracketed(R"(\s*\(.*\)$)");
    return std::regex_replace(title, bracketed, "");
}

} // namespace

VoiceHeroText voiceHeroText(bool busy, bool ready, bool preparingModel, const std::string& voiceTitle,
                            const std::string& languageTitle, const std::string& placeTitle, int placeIndex,
                            double speed, std::size_t voiceCount) {
    const std::string name = plainVoiceName(voiceTitle);
    VoiceHeroText text;
    // The order decides when several flags are set: busy wins over ready, and ready over
    // preparing.
    if (busy) {
        text.title = name.empty() ? "Generating…" : name + " is speaking…";
        text.status = VoiceHeroStatus::busy;
    } else if (ready) {
        text.title = name.empty() ? "Ready to speak" : name + " is ready to speak";
        text.status = VoiceHeroStatus::ready;
    } else if (preparingModel) {
        text.title = "Preparing the voice model…";
        text.status = VoiceHeroStatus::preparing;
    } else {
        text.title = "Voice model unavailable";
        text.status = VoiceHeroStatus::unavailable;
    }
    std::string detail;
    // Place row 0 is left out, as are empty titles: "English", row 0 and speed 1 give "English ·
    // 1.00×".
    for (const std::string& part : {languageTitle, placeIndex >= 1 && placeIndex <= 10 ? placeTitle : std::string(),
                                    formatDouble("%.2f×", speed)}) {
        if (!part.empty()) {
            detail += (detail.empty() ? "" : " · ") + part;
        }
    }
    text.toolTip = detail + ". Voice generation runs on this computer, offline. " + std::to_string(voiceCount) +
                   " voices available.";
    return text;
}

VoicePageSamples::VoicePageSamples(VoicePageModel& page, VoicePageHost& host, VoiceLibrary& library,
                                   MainQueue& queue, SpeechPreparer prepareSpeech, VoiceRenderer renderer,
                                   std::filesystem::path folder)
    : page_(page)
    , host_(host)
    , library_(library)
    , queue_(queue)
    , prepareSpeech_(std::move(prepareSpeech))
    , renderer_(std::move(renderer))
    , folder_(std::move(folder))
    , preparationActivity_("voice-model:" + newUuidText()) {}

VoicePageSamples::~VoicePageSamples() {
    modelTask_.cancel();
    sampleTask_.cancel();
}

// ---- The voice model ------------------------------------------------------------------------------------

void VoicePageSamples::prepareVoiceModel() {
    host_.beginActivity(preparationActivity_, "Preparing the voice model…");
    host_.setHistoryState(VoiceHistoryState::loading, "Preparing local speech model", false,
                          VoicePageModel::kHistoryOverlayDelay);
    modelTask_ = spawn(queue_, runModelPreparation(this, alive_));
}

Task<> VoicePageSamples::runModelPreparation(VoicePageSamples* self, std::weak_ptr<int> alive) {
    const std::stop_token stop = co_await currentStopToken();
    if (alive.expired() || stop.stop_requested()) {
        co_return;
    }
    auto preparing = self->prepareSpeech_();
    const SpeechResult<std::vector<SpeechVoice>> answer = co_await preparing;
    // The wait may have outlived the object, so `alive` is tested before `self` is touched.
    // shutDown() cancels the activity itself, so a stopped task reports nothing.
    if (alive.expired() || stop.stop_requested()) {
        co_return;
    }
    self->preparingModel_ = false;
    const double delay = VoicePageModel::kHistoryOverlayDelay;
    if (const auto* problem = std::get_if<SpeechProblem>(&answer)) {
        // The notice waits for the next turn; by then the failed activity shows the same text, so the
        // person sees one toast.
        self->host_.showMessage(problem->message, true);
        self->host_.finishActivity(self->preparationActivity_, problem->message, false, {}, true);
        self->host_.setHistoryState(VoiceHistoryState::error, problem->message, false, delay);
    } else {
        std::vector<SpeechVoice> voices = std::get<std::vector<SpeechVoice>>(answer);
        const std::size_t count = voices.size();
        // Voices and readiness come before the sample: preparePresetSample() returns at once while
        // the page is not ready, and its recipe is built from the form with the selected voice.
        self->page_.setVoices(std::move(voices));
        self->page_.setReady(true);
        self->host_.showMessage("Ready · " + std::to_string(count) + " voices · offline", false);
        self->host_.finishActivity(self->preparationActivity_, "Voice model ready", true, {}, false);
        self->host_.setHistoryState(VoiceHistoryState::ready, "Local speech model ready", false, delay);
        self->preparePresetSample(false);
    }
    self->page_.refreshControls();
    self->host_.cancelActivity(self->preparationActivity_);
}

// ---- Samples -------------------------------------------------------------------------------------------

std::optional<nlohmann::json> VoicePageSamples::presetSampleRecipe() const {
    // Row 0 is no preset and gives no recipe; row i uses recipes()[i - 1]. The current form goes
    // into the sample together with the preset.
    const int index = page_.presetIndex();
    if (index <= 0 || static_cast<std::size_t>(index) > page_.recipes().size()) {
        return std::nullopt;
    }
    return voiceSampleRecipe(page_.currentForm(), page_.recipes()[static_cast<std::size_t>(index - 1)]);
}

void VoicePageSamples::preparePresetSample(bool playWhenReady) {
    if (!page_.ready() || page_.busy()) {
        return;
    }
    auto recipe = presetSampleRecipe();
    if (!recipe) {
        return;
    }
    const auto key = voiceSampleKey(*recipe);
    // A sample already being made under this key goes on undisturbed instead of being restarted.
    if (!key || preparingSampleKey_ == key) {
        return;
    }
    // The old task may still run its clean-up after this. By then sampleActivity_ and
    // preparingSampleKey_ belong to the new sample, and the comparisons made there leave them
    // alone.
    sampleTask_.cancel();
    if (sampleActivity_) {
        host_.cancelActivity(*sampleActivity_);
    }
    const std::string id = "voice-sample:" + newUuidText();
    sampleActivity_ = id;
    host_.beginActivity(id, "Preparing voice preset…");
    preparingSampleKey_ = key;
    host_.refreshPresetSampleButton();
    sampleTask_ = spawn(queue_, runSample(this, alive_, id, *key, std::move(*recipe), playWhenReady));
}

// The arguments are taken by value because the coroutine outlives the call that started it.
Task<> VoicePageSamples::runSample(VoicePageSamples* self, std::weak_ptr<int> alive, std::string id,
                                   std::string key, nlohmann::json recipe, bool playWhenReady) {
    const std::stop_token stop = co_await currentStopToken();
    if (alive.expired() || stop.stop_requested()) {
        co_return;
    }
    std::exception_ptr failure;
    const std::filesystem::path file = self->folder_ / (key + ".wav");
    try {
        std::filesystem::create_directories(self->folder_);
        // A file under the key is the finished sample, unless it cannot be read as audio (cut short by a
        // full disk or a crash elsewhere): such a file would never play, so it is made again.
        if (!std::filesystem::exists(file) || !audioFileSeconds(file)) {
            auto rendering = self->renderer_(voiceSampleRenderRecipe(recipe), file);
            co_await rendering;
        }
        if (alive.expired()) {
            co_return;
        }
        // Sends a cancelled sample down the failure path, where the stop test ends it without an
        // error message.
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        self->samples_[key] = file;
        self->host_.finishActivity(id, "Voice preset ready", true, {}, false);
        self->sampleErrors_.erase(key);
        const auto selected = self->presetSampleRecipe();
        // The selection may have changed during rendering; then the file is kept for later but not
        // played.
        if (playWhenReady && selected && voiceSampleKey(*selected) == key) {
            self->library_.playExternalAudio(file, voiceSampleTitle(recipe));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception from the rendering skips the test inside the try block, so `alive` is tested
    // again before `self` is used.
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        if (stop.stop_requested()) {
            // A newer preparation owns the rest of the state.
            self->host_.cancelActivity(id);
            if (self->sampleActivity_ == id) {
                self->sampleActivity_.reset();
            }
            co_return;
        }
        const std::string description = voiceFailureMessage(failure);
        self->sampleErrors_[key] = description;
        self->host_.finishActivity(id, description, false, {}, true);
    }
    self->sampleEnded(id, key);
}

void VoicePageSamples::sampleEnded(const std::string& id, const std::string& key) {
    // The key is cleared before the button refresh, because button() is disabled while its key is
    // being prepared. The comparisons leave a newer sample's key and activity in place.
    if (preparingSampleKey_ == key) {
        preparingSampleKey_.reset();
    }
    host_.refreshPresetSampleButton();
    host_.cancelActivity(id);
    if (sampleActivity_ == id) {
        sampleActivity_.reset();
    }
}

void VoicePageSamples::previewPresetSample() {
    if (!page_.ready() || page_.busy()) {
        return;
    }
    const auto recipe = presetSampleRecipe();
    if (!recipe) {
        return;
    }
    const auto key = voiceSampleKey(*recipe);
    if (!key) {
        return;
    }
    // samples_ holds what this object has finished. A file left on disk from before is not in it
    // and goes through preparePresetSample(), where runSample() finds it and skips rendering if it
    // is readable.
    const auto found = samples_.find(*key);
    if (found != samples_.end()) {
        library_.playExternalAudio(found->second, voiceSampleTitle(*recipe));
        return;
    }
    preparePresetSample(true);
}

void VoicePageSamples::abandonPresetSample() {
    sampleTask_.cancel();
    if (sampleActivity_) {
        host_.cancelActivity(*sampleActivity_);
        sampleActivity_.reset();
    }
    // Without this, preparePresetSample() would take the same key for one still in progress and
    // return.
    preparingSampleKey_.reset();
}

void VoicePageSamples::shutDown() {
    host_.cancelActivity(preparationActivity_);
    abandonPresetSample();
    modelTask_.cancel();
}

VoicePageSamples::Button VoicePageSamples::button() const {
    Button button;
    const auto recipe = presetSampleRecipe();
    if (!recipe) {
        button.toolTip = kNoPresetHelp;
        return button;
    }
    button.hasRecipe = true;
    const auto key = voiceSampleKey(*recipe);
    // An earlier error does not disable the button, so pressing it tries again. The error text
    // replaces the tool tip until a sample under that key succeeds.
    button.enabled = page_.ready() && !page_.busy() && key && preparingSampleKey_ != key;
    const auto error = key ? sampleErrors_.find(*key) : sampleErrors_.end();
    button.toolTip = error != sampleErrors_.end() ? error->second
                                                  : "Preview current voice and space: " + page_.recipeSummary(*recipe);
    return button;
}

} // namespace zav
