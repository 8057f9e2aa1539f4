#pragma once

#include "delivery/SpotTarget.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The send side of the editor's header: the "Drop to " items, the After Effects pill's menu, and the list
// of keyboard shortcuts. Pure; any thread.
namespace zav {

inline constexpr const char* kStudioDropTip =
    "Place this sound with its hit on the playhead of the open composition. Send again after a change and it's "
    "updated where it is.";
inline constexpr const char* kStudioMatchCompTip =
    "Use the open comp's frame rate and markers, and put the hit on its selected keyframe. Studio's 0:00 is "
    "the comp's playhead, and a sent sound lands there.";
inline constexpr const char* kStudioFollowCompTip =
    "When you come back from After Effects, a matched sound is fitted again if the comp's keyframes, markers "
    "or work area changed";
inline constexpr const char* kStudioEditLayerTip =
    "Reopen the Studio sound behind the layer selected in After Effects. Change it and press Ctrl+Return: the "
    "layer updates where it is.";
// The key that sends the open sound to the current target.
inline constexpr const char* kStudioSendKey = "Ctrl+Return";

struct StudioSendActions {
    std::function<void(const SpotTarget& target)> send;
    std::function<void()> matchComp;
    std::function<void()> toggleFollow;
    std::function<void()> editSelectedLayer;
};

// One "Drop to " item per editor that takes sounds, in the targets' order; the one whose id is
// `currentTargetID` shows Ctrl+Return.
StudioMenuModel studioDropItems(const std::string& currentTargetID,
                                const std::function<void(const SpotTarget&)>& send);

// The After Effects pill's menu: the drop items, a separator, "Match After Effects Comp", "Keep Matched to
// the Comp" (checked while `follows`) and "Edit Selected After Effects Layer".
StudioMenuModel studioSendMenu(const std::string& currentTargetID, bool follows, const StudioSendActions& actions);

// The keyboard shortcuts popover's rows, keys and what they do, in their fixed order (21 rows).
const std::vector<std::pair<std::string, std::string>>& studioShortcutRows();

} // namespace zav
