#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zav {

class StudioSession;

// A pill's tint in the light and the dark appearance.
struct StudioPillTint {
    std::string_view light;
    std::string_view dark;
    friend bool operator==(const StudioPillTint&, const StudioPillTint&) = default;
};

inline constexpr StudioPillTint kStudioRecordTint{"#D70015", "#FF6961"};
inline constexpr StudioPillTint kStudioAddSourceTint{"#3D66E0", "#4F7DFF"};

// What a Record pill shows: on with "Click to stop recording" while a take runs. The further Record pills
// (`addSource`: the sources column's and the add-source row's) also read "Stop · 0:07" then; the page's
// own Record pill keeps its title.
struct StudioRecordPillState {
    std::string title;
    bool on = false;
    std::string toolTip;
    StudioPillTint tint = kStudioRecordTint;
};
StudioRecordPillState studioRecordPill(const StudioSession& session, bool addSource);

// The clock line under the start page's Record pill: shown only while a take for a new sound runs.
struct StudioRecordLabel {
    bool shown = false;
    std::string text;
};
StudioRecordLabel studioRecordLabel(const StudioSession& session);

// The four ways to bring material into a sound, as pills: in this order Record, From Computer, Library,
// Video. Record is an on/off pill (check box); the others are buttons.
struct StudioAddSourcePill {
    enum class Action { record, fromComputer, library, video };
    Action action;
    std::string title;
    std::string symbol;
    bool toggles = false;
    std::string toolTip;
    StudioPillTint tint;
};
std::vector<StudioAddSourcePill> studioAddSourcePills();

// The empty canvas offers the four pills in a row, centred vertically, this far apart.
inline constexpr double kStudioEmptyActionsSpacing = 8;
inline constexpr std::string_view kStudioEmptyActionsIdentifier = "studioEmptyActions";

} // namespace zav
