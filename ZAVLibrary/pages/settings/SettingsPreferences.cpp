/*
 * Describes the check rows of the settings page and translates between stored values and what the
 * controls show. A row found by its key decides both how its value is written and where the shown
 * value comes from: a live setting or the stored state. The index helpers turn a value into the
 * position of a choice, and each has a fixed position for values it doesn't know.
 */
#include "pages/settings/SettingsPreferences.h"

#include "model/NativeLibraryModel.h"
#include "model/PreviewTransport.h"
#include "quicksearch/QuickSearchKeys.h"
#include "storage/app/NativeFeedback.h"

#include <algorithm>
#include <stdexcept>

namespace zav {

const std::vector<CheckPreference>& checkPreferences() {
    using enum CheckEffect;
    // Built on the first call and never changed afterwards, so the reference that checkPreference
    // returns into it stays valid.
    static const std::vector<CheckPreference> table = {
        {"general", "Show Studio (Beta)", "studioBetaEnabled", "native:studio-beta-enabled", true,
         PreferenceForm::boolean, studio, false,
         "Studio, for making your own sounds, is still in beta. Turning it off keeps your Studio sounds; "
         "they're there again when you turn it back on."},
        {"general", "Play a sound when work finishes", "feedbackSounds", "native:feedback-sounds", true,
         PreferenceForm::boolean, feedbackSounds, true,
         "A soft chime when the library finishes loading, duplicates are found or files are moved, and a "
         "tick when a setting changes."},
        {"general", "Add sounds used in your edit to the project you are working on", "projectAutoCollect",
         "native:project-autocollect", true, PreferenceForm::boolean, none, true,
         "Choose a project to work on in Projects or the sidebar. Sounds you send or drag into Premiere "
         "Pro, After Effects or another app are added to it and marked as used."},
        {"general", "Confirm before moving sounds to Trash", "", "zavlib:confirmdelete", true,
         PreferenceForm::integerFlag, none, true, ""},
        {"general", "Show download licenses", "", "zavlib:licences", true, PreferenceForm::integerFlag,
         refreshPage, true, "Licenses appear as a column in Explorer for downloaded sounds that came with one."},
        {"panel", "Play sounds as you move through results", "panelAutoplay", "native:quick-autoplay", true,
         PreferenceForm::boolean, none, true, ""},
        {"playback", "Preview when selecting a sound", "previewOnSelect", "zavlib:clickplay", true,
         PreferenceForm::integerFlag, none, true, ""},
        {"playback", "Loop preview", "previewLoop", "native:loop", false, PreferenceForm::boolean, loop, true, ""},
        {"send", "Line up the hit with the playhead", "sendHitOnPlayhead", "native:send-hit-on-playhead", true,
         PreferenceForm::boolean, none, false, ""},
        {"send", "Place several sounds one after another", "sendInRow", "native:send-in-a-row", true,
         PreferenceForm::boolean, none, false, ""},
        {"send", "Keep placed sounds with the After Effects project", "sendKeepWithProject",
         "native:send-keep-with-project", false, PreferenceForm::boolean, none, false, ""},
        {"permissions", "Quick search from any app", "quickSearchEnabled", "native:quick-search", true,
         PreferenceForm::boolean, quickSearch, true, ""},
    };
    return table;
}

// Looks a row up by its state key, such as "native:loop". An unknown key throws instead of giving
// a default row, so a mistyped key shows up at once.
const CheckPreference& checkPreference(std::string_view key) {
    const auto& table = checkPreferences();
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.key == key; });
    if (found == table.end()) {
        throw std::out_of_range("no check preference for this key");
    }
    return *found;
}

// Keeps the JSON type that the row's key is stored with: an integerFlag row gives the number 1 or
// 0, a boolean row true or false.
nlohmann::json writtenCheckValue(const CheckPreference& preference, bool on) {
    if (preference.form == PreferenceForm::integerFlag) {
        return on ? 1 : 0;
    }
    return on;
}

// Asks the live source first where a row has one, because the stored value may be absent or differ
// from what is in effect. The remaining rows read the state.
bool shownCheckValue(const CheckPreference& preference, const NativeLibraryModel& model) {
    if (preference.effect == CheckEffect::feedbackSounds) {
        return NativeFeedback::enabled;
    }
    if (preference.key == kQuickAutoplayKey) {
        // Quick search reads it as on unless it holds false; the check shows what the panel does.
        return isAutoplayOn(model.stateValue(kQuickAutoplayKey));
    }
    if (preference.effect == CheckEffect::loop) {
        return model.transport().loop();
    }
    const nlohmann::json* stored = model.stateValue(std::string(preference.key));
    // A missing value, or a null, array or object, gives the row's fallback. Only booleans,
    // numbers and strings go on to boolStateValue.
    if (!stored || !(stored->is_boolean() || stored->is_number() || stored->is_string())) {
        return preference.fallback;
    }
    return model.boolStateValue(std::string(preference.key), preference.fallback);
}

namespace {

// Gives the position of the value, or 0 when it isn't in the array, so an unknown value shows as
// the first choice.
template <class Value, std::size_t N>
int indexInSettingsItems(const std::array<Value, N>& items, const Value& value) {
    const auto found = std::find(items.begin(), items.end(), value);
    return found == items.end() ? 0 : static_cast<int>(found - items.begin());
}

} // namespace

int appearanceIndex(NativePalette::Mode mode) { return indexInSettingsItems(kAppearanceModes, mode); }

int colourIndex(NativePalette::Colours colours) { return indexInSettingsItems(kColourStrengths, colours); }

int aiPanelStyleIndex(const nlohmann::json& state) {
    // A state that isn't an object holds no keys, so its end iterator stands for "not found" and
    // the result is 0.
    const auto found = state.is_object() ? state.find(kAIPanelStyleKey) : state.end();
    if (found != state.end() && found->is_string()) {
        return indexInSettingsItems(kAIPanelStyles, std::string_view(found->get_ref<const std::string&>()));
    }
    return 0;
}

// Doesn't use indexInSettingsItems because an unknown detail has to give position 1 here, not 0.
int aiFrameDetailIndex(int detail) {
    const auto found = std::find(kAIFrameDetails.begin(), kAIFrameDetails.end(), detail);
    return found == kAIFrameDetails.end() ? 1 : static_cast<int>(found - kAIFrameDetails.begin());
}

// Only the two outer heights are matched exactly: 32 gives 0 and 46 gives 2. Any other height, say
// 40, gives the middle position 1.
int rowHeightIndex(int resolvedHeight) {
    if (resolvedHeight == 32) {
        return 0;
    }
    return resolvedHeight == 46 ? 2 : 1;
}

} // namespace zav
