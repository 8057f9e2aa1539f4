#pragma once

#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "voice/SpeechVoice.h"
#include "voice/VoiceSaving.h"
#include "voice/VoiceStateKeys.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The voice page without its widgets: the values of its controls (script, name, language, voice, place,
// speed, pitch, preset), the language, voice and preset menus that follow the engine's voices and the
// stored presets, the stored form with its delayed save, the four operations on the user's presets and
// the page's take (preview or generate, cancel, save into the library). The widgets show these values
// and call the `choose…`/`set…` methods on every user change; the desktop (state, prompts, alerts,
// messages, activities, the history list's overlay) is reached through `VoicePageHost`. Main thread only.
namespace zav {

// The states of the history list's loading overlay.
enum class VoiceHistoryState { loading, ready, error, cancelled };

class VoicePageHost {
public:
    virtual ~VoicePageHost() = default;

    // The library model's state dictionary and catalogue presets (null when missing).
    virtual const nlohmann::json* stateValue(const std::string& key) const = 0;
    virtual void setStateValue(const std::string& key, nlohmann::json value) = 0;
    virtual const nlohmann::json* catalogPresets() const = 0;

    // A modal text prompt with "Save" and "Cancel": the answer, or none when cancelled.
    virtual std::optional<std::string> promptForText(const std::string& message, const std::string& text,
                                                     const std::string& informative) = 0;
    // An alert with buttons in order; the pressed button's response, 1000 for the first.
    virtual int presentAlert(const std::string& message, const std::string& informative,
                             const std::vector<std::string>& buttons) = 0;
    virtual void showMessage(const std::string& text, bool announce) = 0;

    virtual void beginActivity(const std::string& id, const std::string& title) = 0;
    virtual void finishActivity(const std::string& id, const std::string& message, bool succeeded,
                                const std::vector<std::string>& details, bool announce) = 0;
    virtual void cancelActivity(const std::string& id) = 0;

    // The history list: whether it has rows, and its overlay (shown after `delay` seconds when loading).
    virtual bool historyHasRows() const = 0;
    virtual void setHistoryState(VoiceHistoryState state, const std::string& text, bool quiet,
                                 double delay) = 0;

    // The controls, menus or labels changed: the views read the model again.
    virtual void controlsChanged() = 0;
    // The preset sample button and its preparation (voice samples).
    virtual void refreshPresetSampleButton() {}
    virtual void preparePresetSample(bool play) { (void)play; }
    virtual void abandonPresetSample() {}
};

class VoicePageModel {
public:
    using Recipe = nlohmann::json; // an object; any key may be missing or of another type

    static constexpr double kSpeedMinimum = 0.5;
    static constexpr double kSpeedMaximum = 2.0;
    static constexpr double kPitchRange = 12.0;
    static constexpr double kDraftDelay = 0.25;
    static constexpr double kHistoryOverlayDelay = 0.18;

    // `library` and `renderSpeech` are used by takes; the library must outlive the model.
    VoicePageModel(VoicePageHost& host, MainQueue& queue, VoiceLibrary& library, VoiceRenderer renderSpeech);
    ~VoicePageModel();
    VoicePageModel(const VoicePageModel&) = delete;
    VoicePageModel& operator=(const VoicePageModel&) = delete;

    // The page's build: menus, then the first catalogue preset (no stored form) or the stored form.
    void build();
    // The engine's voices arrived.
    void setVoices(std::vector<SpeechVoice> voices);
    void setReady(bool ready);

    // ---- The controls -----------------------------------------------------------------------------
    const std::string& scriptText() const { return script_; }
    const std::string& nameText() const { return name_; }
    int languageIndex() const { return languageIndex_; } // -1: none
    int voiceIndex() const { return voiceIndex_; }       // -1: none
    int placeIndex() const { return placeIndex_; }
    double speed() const { return speed_; }
    double pitch() const { return pitch_; }
    int presetIndex() const { return presetIndex_; }
    const std::string& speedLabel() const { return speedLabel_; }
    const std::string& pitchLabel() const { return pitchLabel_; }

    // The menus' item titles (the preset menu's with their tool tips), index = menu item.
    const std::vector<std::string>& languageTitles() const { return languageTitles_; }
    const std::vector<std::string>& voiceTitles() const { return voiceTitles_; }
    std::vector<std::string> placeTitles() const;
    const std::vector<std::string>& presetTitles() const { return presetTitles_; }
    const std::vector<std::string>& presetToolTips() const { return presetToolTips_; }

    // User changes, as the widgets report them.
    void setScript(std::string text);
    void setName(std::string text);
    void chooseLanguage(int index);
    void chooseVoice(int index);
    void choosePlace(int index);
    void setSpeed(double value);
    void setPitch(double value);
    void choosePreset(int index);

    // ---- The form and presets ---------------------------------------------------------------------
    const std::vector<SpeechVoice>& voices() const { return voices_; }
    const std::vector<std::string>& languageCodes() const { return languageCodes_; }
    const std::vector<SpeechVoice>& offeredVoices() const { return offeredVoices_; }
    const std::vector<Recipe>& recipes() const { return recipes_; }
    bool applying() const { return applying_; }
    bool hasPendingDraft() const { return !draft_.isCancelled(); }

    nlohmann::json currentForm() const;
    void formDidChange();
    void applySelectedPreset();
    void restoreForm();
    // Stops the page's work and stores the form at once (the workspace's shutdown).
    void saveForm();
    void refreshLanguages();
    void refreshOfferedVoices();
    void refreshPresets();
    std::string recipeSummary(const Recipe& recipe) const;
    std::optional<std::size_t> selectedCustomPresetIndex() const;

    void savePreset();
    void deletePreset();
    void updatePreset();
    void renamePreset();

    // ---- Takes --------------------------------------------------------------------------------------
    void startGeneration(bool save);
    void cancelGeneration();
    void refreshControls();

    bool busy() const { return busy_; }
    bool saving() const { return saving_; }
    bool ready() const { return ready_; }
    std::uint64_t renderGeneration() const { return renderGeneration_; }
    const std::optional<std::string>& renderActivity() const { return renderActivity_; }
    const std::string& message() const { return message_; }
    bool hasTask() const { return task_.isValid() && !task_.isDone(); }

    // The two main buttons as `refreshControls` left them.
    struct Buttons {
        std::string generateTitle = "Generate voice";
        std::string generateAccessibilityLabel = "Generate voice";
        bool generateEnabled = false;
        bool previewEnabled = false;
        friend bool operator==(const Buttons&, const Buttons&) = default;
    };
    const Buttons& buttons() const { return buttons_; }

    // The detail lines of a saved take: voice, speed, the place (not for "dry") and the file's length
    // when it can be opened as audio.
    static std::vector<std::string> takeDetails(const std::string& voiceTitle, double speed, int placeIndex,
                                                const std::filesystem::path& take);

private:
    static Task<> runTake(VoicePageModel* self, std::weak_ptr<int> alive, std::string id,
                          std::uint64_t generation, NativeVoiceRecipe recipe, std::string baseName,
                          bool save);
    void takeEnded(const std::string& id, std::uint64_t generation);
    std::string selectedVoiceTitle() const;
    nlohmann::json storedPresets() const;
    void writePresets(nlohmann::json presets);
    // The selected user preset's index, else none after showing `message`.
    std::optional<std::size_t> selectedCustomPresetOrSay(const char* message);
    // The prompt's answer trimmed, or none when cancelled or blank.
    std::optional<std::string> promptedPresetName(const char* message, const std::string& text);

    VoicePageHost& host_;
    MainQueue& queue_;
    VoiceLibrary& library_;
    VoiceRenderer renderSpeech_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::string script_;
    std::string name_;
    int languageIndex_ = -1;
    int voiceIndex_ = -1;
    int placeIndex_ = 0;
    double speed_ = 1.0;
    double pitch_ = 0;
    int presetIndex_ = 0;
    std::string speedLabel_;
    std::string pitchLabel_;

    std::vector<SpeechVoice> voices_;
    std::vector<std::string> languageCodes_;
    std::vector<SpeechVoice> offeredVoices_;
    std::vector<Recipe> recipes_;
    std::vector<std::string> languageTitles_;
    std::vector<std::string> voiceTitles_;
    std::vector<std::string> presetTitles_{"Custom settings"};
    std::vector<std::string> presetToolTips_{""};
    bool applying_ = false;
    bool built_ = false;
    TimerHandle draft_;

    bool busy_ = false;
    bool saving_ = false;
    bool ready_ = false;
    std::uint64_t renderGeneration_ = 0;
    std::optional<std::string> renderActivity_;
    Job<> task_;
    std::string message_;
    Buttons buttons_;
};

} // namespace zav
