#pragma once

#include "design/NativePalette.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>
#include <vector>

// The preferences of the settings page that this page handles itself: every check box with its state
// key, what it shows when nothing is stored, the form it writes, what it sets off and whether the
// confirmation sound follows; and the items of the General section's three popups.
namespace zav {

class NativeLibraryModel;

// How a check box stores its state: `boolean` writes true or false; `integerFlag` (the older keys of the
// earlier edition) writes the integers 1 and 0.
enum class PreferenceForm { boolean, integerFlag };

// What runs after the state is stored, before the sound.
enum class CheckEffect {
    none,
    feedbackSounds, // switches feedback sounds on or off at once
    studio,         // the model's `onStudioEnabledChange` with the new state
    refreshPage,    // the model's `onChange`
    quickSearch,    // the page's `onQuickSearchChange`
    loop,           // the preview's loop flag first; the model's `onTransport` after the sound
};

struct CheckPreference {
    std::string_view section;
    std::string_view label;
    std::string_view identifier; // empty: the row's check has none
    std::string_view key;
    bool fallback = true;
    PreferenceForm form = PreferenceForm::boolean;
    CheckEffect effect = CheckEffect::none;
    bool playsSound = true;
    std::string_view help; // empty: no information button
};

// The check boxes of the General, Pop-up panel, Playback, Direct Drop and Permissions sections, in the order
// they stand.
const std::vector<CheckPreference>& checkPreferences();
const CheckPreference& checkPreference(std::string_view key);

// The value a check stores for `on`.
nlohmann::json writtenCheckValue(const CheckPreference& preference, bool on);

// Whether the check shows on: feedback sounds show the switch in force; every other check reads its
// key as the model's flag reading does, an absent key (or one of another type) giving the fallback.
bool shownCheckValue(const CheckPreference& preference, const NativeLibraryModel& model);

// The popups of the General section.
inline constexpr const char* kThemeModeKey = "native:theme-mode";
inline constexpr const char* kColoursKey = "native:colours";
inline constexpr const char* kRowHeightKey = "native:rowHeight";

inline constexpr std::array<NativePalette::Mode, 3> kAppearanceModes = {
    NativePalette::Mode::system, NativePalette::Mode::light, NativePalette::Mode::dark};
inline constexpr std::array<std::string_view, 3> kAppearanceTitles = {"Automatic", "Light", "Dark"};
inline constexpr std::array<NativePalette::Colours, 3> kColourStrengths = {
    NativePalette::Colours::vivid, NativePalette::Colours::soft, NativePalette::Colours::off};
inline constexpr std::array<std::string_view, 3> kColourTitles = {"Vivid", "Soft", "Off"};
inline constexpr std::array<int, 3> kRowHeights = {32, 38, 46};
inline constexpr std::array<std::string_view, 3> kRowHeightTitles = {"Compact", "Standard", "Roomy"};

// The Your AI section's popups: the AI panel's placement and how closely the AI may watch a video.
inline constexpr const char* kAIPanelStyleKey = "native:studio-ai-style";
inline constexpr std::array<std::string_view, 3> kAIPanelStyles = {"docked", "standard", "floating"};
inline constexpr std::array<std::string_view, 3> kAIPanelStyleTitles = {"Docked in Studio", "Corner Button",
                                                                        "Floating Window"};
inline constexpr std::array<int, 3> kAIFrameDetails = {1, 4, 10};
inline constexpr std::array<std::string_view, 3> kAIFrameDetailTitles = {"Every frame", "Every 4th frame",
                                                                         "Every 10th frame"};
// The stored placement's item (the first for anything else) and the frame detail's (the second, every
// 4th frame, for anything else).
int aiPanelStyleIndex(const nlohmann::json& state);
int aiFrameDetailIndex(int detail);

// The item each popup shows: the mode and intensity in force (the first item when not listed) and
// the resolved row height (32 Compact, 46 Roomy, anything else Standard).
int appearanceIndex(NativePalette::Mode mode);
int colourIndex(NativePalette::Colours colours);
int rowHeightIndex(int resolvedHeight);

} // namespace zav
