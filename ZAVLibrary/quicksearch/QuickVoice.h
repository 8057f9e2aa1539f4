#pragma once

#include "platform/Failure.h"
#include "platform/Task.h"
#include "quicksearch/QuickVoiceSettings.h"
#include "storage/library/LibrarySnapshot.h"
#include "voice/SpeechEngine.h"
#include "voice/VoiceGeneratorError.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Quick Voice: the quick search field as a voice-line maker. The line typed in the voice scope is spoken
// with the four settings of the voice bar, saved into the library as a take, then previewed or sent by
// Direct Drop. This controller holds the voice state of the panel and runs the generation; the views
// (the bar, the notice, the list) are reached through `QuickVoiceHost`, so all of it runs headless.
// The speech engine and the saving of takes are reached only through the two closures
// `prepareVoices` and `generateVoice`. Main thread only.
namespace zav {

class MainQueue;

// What a preparation of the voices answers: the voices, or a problem with its message.
struct VoicePreparation {
    std::variant<std::vector<SpeechVoice>, std::string> outcome;
};

// The generated voice takes of the library, newest first: sounds under "Imports/Voice Designer/" or marked
// true in `generatedVoices` (the stored map of generated voices; another shape marks nothing) whose
// display name has, for every word of `query`, a word beginning with it. The dates are the files'
// modification dates under `sourceFolder` (none known without a folder); a sound without a date counts
// as the oldest, equal dates put the greater id first. At most `maximum`.
std::vector<LibrarySnapshot::Item>
generatedVoiceLines(const std::vector<LibrarySnapshot::Item>& items, const nlohmann::json* generatedVoices,
                    const std::function<std::string(const LibrarySnapshot::Item&)>& displayName,
                    const std::optional<std::filesystem::path>& sourceFolder, std::string_view query,
                    std::size_t maximum);

// The text of one voice tile and of the Generate button, as the bar shows them.
struct VoiceTileState {
    std::string caption;
    std::string value;
    bool active = false;
    std::string identifier;
    std::string accessibilityHelp;

    friend bool operator==(const VoiceTileState&, const VoiceTileState&) = default;
};

struct VoiceBarState {
    std::array<VoiceTileState, 4> tiles;
    std::string generateTitle;
    bool generateEnabled = false;
    std::string generateToolTip;

    friend bool operator==(const VoiceBarState&, const VoiceBarState&) = default;
};

VoiceBarState voiceBarState(const VoiceSettings& settings, const std::vector<SpeechVoice>& voices,
                            int activeTile, bool makingVoice, std::string_view voiceLine);

// The panel and the library model as Quick Voice sees them.
class QuickVoiceHost {
public:
    // The library's source folder with its access open for as long as the answer lives.
    struct SourceFolder {
        std::filesystem::path path;
        std::shared_ptr<void> access;
    };

    virtual ~QuickVoiceHost() = default;

    // The library model.
    virtual const nlohmann::json* stateValue(const std::string& key) const = 0;
    virtual void setStateValue(const std::string& key, const nlohmann::json& value) = 0;
    virtual const nlohmann::json* catalogPresets() const = 0;
    virtual const std::vector<LibrarySnapshot::Item>& items() const = 0;
    virtual std::string displayName(const LibrarySnapshot::Item& item) const = 0;
    // None when there is no source folder or it cannot be opened.
    virtual std::optional<SourceFolder> openSourceFolder() = 0;
    virtual void beginActivity(const std::string& id, const std::string& title, int total) = 0;
    virtual void finishActivity(const std::string& id, const std::string& message, bool succeeded) = 0;
    virtual void cancelActivity(const std::string& id) = 0;
    virtual void playSound(const LibrarySnapshot::Item& take) = 0;

    // The panel.
    virtual void log(const std::string& text) = 0;
    virtual void startDirectDrop(const std::vector<LibrarySnapshot::Item>& sounds) = 0;
    virtual void setHaloActive(bool active) = 0;
    virtual void voiceBarChanged(const VoiceBarState& state) = 0;
    virtual void setVoiceBarShown(bool shown) = 0;
    // The voice takes listed and the one selected (none deselects all), with the empty-state text.
    virtual void showTakes(const std::vector<LibrarySnapshot::Item>& takes,
                           const std::optional<std::string>& selected, const std::string& emptyText) = 0;
    virtual void updateNotice() = 0;
    virtual void updateHeight() = 0;
    virtual void focusField() = 0;
    virtual bool inVoiceScope() const = 0;
    // The field's text as typed.
    virtual std::string fieldText() const = 0;
};

class QuickVoice {
public:
    using GenerateVoice = std::function<Task<LibrarySnapshot::Item>(NativeVoiceRecipe)>;
    using PrepareVoices = std::function<Task<VoicePreparation>()>;

    QuickVoice(QuickVoiceHost& host, MainQueue& queue);
    ~QuickVoice();
    QuickVoice(const QuickVoice&) = delete;
    QuickVoice& operator=(const QuickVoice&) = delete;

    // The speech engine: both default to the shared engine's work queue (in this build every request
    // ends with "AI voice is not part of this build."); a generation without a library to save into
    // ends there.
    GenerateVoice generateVoice;
    PrepareVoices prepareVoices;
    // The engine's voices, in its order; empty in this build.
    std::vector<SpeechVoice> voices;

    // The voice scope's refresh with the field's text; the voices scope's with the search text.
    void showVoiceLine(std::string_view text);
    void showGeneratedVoices(std::string_view query, std::string_view voiceSymbol);
    // Leaving the voice scope: stops the work, clears the problem and the line, hides the bar.
    void leaveVoiceScope();
    void stopVoiceWork();

    void restoreVoiceSettings();
    void refreshVoiceBar();
    void stepVoiceSetting(int step);
    // Tab (+1) and Shift-Tab (-1): the next or previous tile becomes the active one.
    void moveActiveTile(int step);
    // A click on a tile: it becomes the active one; the answer is its menu.
    std::vector<VoiceMenuItem> tileClicked(int tile);
    std::vector<VoicePreset> voicePresets() const;
    std::vector<VoiceMenuItem> presetsMenu() const;
    // Choosing a voice, a pace, pitch or room, or a preset: the settings change, the bar follows and the
    // field takes the keyboard again. Nothing is saved until a line is generated.
    void changeVoiceSettings(const VoiceSettings& settings);
    void chooseMenuItem(const VoiceMenuItem& item);
    void saveVoiceForm(const VoiceSettings& settings);

    // Return, Ctrl+Return (`send`) and the Generate button.
    void generateVoiceLine(std::string_view fieldText, bool send);
    void prepareVoicesIfNeeded();
    // "Got it" in the notice.
    void dismissProblem();

    const VoiceSettings& voiceSettings() const { return voiceSettings_; }
    int activeTile() const { return activeTile_; }
    const std::string& voiceLine() const { return voiceLine_; }
    const std::optional<std::string>& voiceProblem() const { return voiceProblem_; }
    const std::optional<std::string>& lastTakeID() const { return lastTakeID_; }
    bool makingVoice() const { return makingVoice_; }
    bool voicesReady() const { return voicesReady_; }
    bool hasVoiceTask() const { return voiceTask_.isValid(); }
    bool barShown() const { return barShown_; }
    bool startedPlayback() const { return startedPlayback_; }
    const std::vector<LibrarySnapshot::Item>& results() const { return results_; }
    const VoiceBarState& barState() const { return barState_; }

    static constexpr std::size_t kListLimit = 40;

private:
    static Task<> runVoiceTask(QuickVoice* self, std::weak_ptr<int> alive, std::string activityID,
                               NativeVoiceRecipe recipe, bool send);
    static Task<> runPreparation(QuickVoice* self, std::weak_ptr<int> alive);
    std::vector<LibrarySnapshot::Item> listTakes(std::string_view query) const;
    void voiceTaskEnded();

    QuickVoiceHost& host_;
    MainQueue& queue_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    VoiceSettings voiceSettings_;
    int activeTile_ = 0;
    std::string voiceLine_;
    std::optional<std::string> voiceProblem_;
    std::optional<std::string> lastTakeID_;
    Job<> voiceTask_;
    bool voicesReady_ = false;
    bool makingVoice_ = false;
    bool barShown_ = false;
    bool startedPlayback_ = false;
    std::vector<LibrarySnapshot::Item> results_;
    VoiceBarState barState_;
};

} // namespace zav
