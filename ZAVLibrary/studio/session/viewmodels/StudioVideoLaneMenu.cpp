/*
 * Assembles the video lane's context menu from the video's offset, the cue and the current display
 * state. Every action passes through one helper that enables an item only when it has a callback,
 * so a missing action must reach it as an empty function rather than as a closure around nothing.
 * The wrappers for start times and placements keep to that rule.
 */
#include "studio/session/viewmodels/StudioVideoLaneMenu.h"

#include "composition/model/StudioVideo.h"
#include "studio/session/viewmodels/StudioTimelineView.h"

#include <array>
#include <utility>

namespace zav {

namespace {

// The array's order is the order of the items in the Layout submenu.
constexpr std::array<std::pair<StudioVideoPlace, const char*>, 4> kVideoLanePlaceTitles{{
    {StudioVideoPlace::right, "Right of the Sound"},
    {StudioVideoPlace::left, "Left of the Sound"},
    {StudioVideoPlace::above, "Above the Sound"},
    {StudioVideoPlace::below, "Below the Sound"},
}};

StudioMenuEntry videoLaneItem(std::string title, std::function<void()> run) {
    StudioMenuEntry entry = StudioMenuEntry::item(std::move(title), std::move(run));
    // Tests the entry's own `run`, since the parameter has been moved from by now.
    entry.enabled = static_cast<bool>(entry.run);
    return entry;
}

// Binds the start time when the menu is built, so a cue that moves while the menu is open does not
// change what the item does.
std::function<void()> videoStartAt(const std::function<void(double)>& setStart, double seconds) {
    if (!setStart) {
        return {};
    }
    return [setStart, seconds] { setStart(seconds); };
}

} // namespace

StudioMenuModel studioVideoLaneMenu(const StudioVideo& video, double cue, bool previewHidden, StudioVideoPlace place,
                                    bool muted, const StudioVideoLaneMenuActions& actions) {
    StudioMenuModel menu;
    menu.push_back(videoLaneItem("Replace Reference Video\u2026", actions.replace));
    menu.push_back(videoLaneItem("Start Video at Playhead", videoStartAt(actions.setStart, cue)));
    if (video.offset != 0) {
        menu.push_back(videoLaneItem("Start Video at the Beginning", videoStartAt(actions.setStart, 0)));
    }
    menu.push_back(videoLaneItem(previewHidden ? "Show Video" : "Hide Video", actions.togglePreview));
    StudioMenuModel layout;
    for (const auto& [key, title] : kVideoLanePlaceTitles) {
        std::function<void()> run;
        // A lambda would count as a callback even around an empty `place`, so `run` stays empty
        // then and all four placements are disabled.
        if (actions.place) {
            run = [choose = actions.place, key = key] { choose(key); };
        }
        StudioMenuEntry entry = videoLaneItem(title, std::move(run));
        entry.state = key == place ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        layout.push_back(std::move(entry));
    }
    menu.push_back(StudioMenuEntry::nested("Layout", std::move(layout)));
    StudioMenuEntry sound = videoLaneItem(muted ? "Hear Video Sound" : "Mute Video Sound", actions.toggleSound);
    if (!sound.enabled) {
        sound.tip = studioNotInBuildTip("Playing the video's own sound");
    }
    menu.push_back(std::move(sound));
    menu.push_back(StudioMenuEntry::divider());
    menu.push_back(videoLaneItem("Remove Reference Video", actions.remove));
    return menu;
}

} // namespace zav
