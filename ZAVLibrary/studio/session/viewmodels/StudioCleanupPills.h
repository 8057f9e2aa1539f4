#pragma once

#include "composition/model/StudioLayer.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <functional>
#include <optional>
#include <string>

// The clean-up pills of the Studio editor (Match loudness, Remove noise, Isolate voice, Isolate sounds and
// Clean up) as plain values, and the two menus they open. Pure.
namespace zav {

struct StudioCleanupPillState {
    bool on = false;
    std::optional<bool> enabled; // none: the pill keeps its enabled state
    std::string title;
    std::string tip;
};

struct StudioCleanupPillStates {
    StudioCleanupPillState loudness;
    StudioCleanupPillState denoise;
    StudioCleanupPillState isolateVoice;
    StudioCleanupPillState isolateSounds;
    StudioCleanupPillState cleanUp;
};

// Whether clean-up suits the layer: a recording, or a layer playing a file (a library sound or file).
bool studioLayerSuitsCleanup(const StudioLayer& layer);

// The five pills for the selected layer (`refreshCleanupButtons`): `loudness` is the sound's target,
// `isolating` a running isolation's progress, `separation` whether this build can separate voices.
// Without a selected layer only Match loudness can be used.
StudioCleanupPillStates studioCleanupPills(const StudioLayer* selected, std::optional<double> loudness,
                                           std::optional<double> isolating, bool separation);

// "Off" (on without a target), a separator, then the three targets, the sound's own on; each sets its
// target through `set` (none clears it).
StudioMenuModel studioLoudnessMenu(std::optional<double> loudness,
                                   const std::function<void(std::optional<double>)>& set);

// One pill as the Clean up menu lists it.
struct StudioCleanupMenuPill {
    std::string title;
    bool on = false;
    bool enabled = true;
    bool hidden = false;
    std::function<void()> run;
};
// The pills that are not hidden, in order: their titles, on states and enabled states, each running the
// pill's own handler.
StudioMenuModel studioCleanupMenu(const std::vector<StudioCleanupMenuPill>& pills);

namespace StudioCleanupTexts {
inline constexpr const char* forRecordings = "For recordings and library sounds: select one to use this.";
inline constexpr const char* noSeparation = "Voice separation isn't available on this computer.";
inline constexpr const char* isolateVoiceTip =
    "Keep only the voice on the selected layer. Worked out on this computer; nothing is sent anywhere.";
inline constexpr const char* isolateSoundsTip =
    "Remove the voice and keep everything else on the selected layer. Worked out on this computer.";
inline constexpr const char* denoiseTip = "Turn down steady hiss, hum and room noise on the selected layer.";
inline constexpr const char* loudnessOffTip =
    "Match loudness: set the finished sound to a standard loudness, without going past \u22121 dB";
} // namespace StudioCleanupTexts

} // namespace zav
