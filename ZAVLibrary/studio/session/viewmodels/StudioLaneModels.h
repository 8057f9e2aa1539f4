#pragma once

#include "composition/model/StudioLayer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the lanes refresh puts on the timeline, apart from its widgets: the header's count and Add Layer
// tip, and per layer the lane's fields, texts, snap targets and its solo and mute pills. Pure, main
// thread (it reads the session).
namespace zav {

class StudioSession;

// One of a lane's two pills.
struct StudioLanePillModel {
    std::string title;  // "S" for solo; empty for mute
    std::string symbol; // empty for solo
    bool on = false;
    std::string tip;
    std::string accessibleLabel; // "Solo …" or "Mute …" and the sound's name

    friend bool operator==(const StudioLanePillModel&, const StudioLanePillModel&) = default;
};

struct StudioLaneModel {
    StudioLayer item;
    double total = 0;    // the timeline's length
    double duration = 0; // how long the layer plays
    int steps = 32;      // the mix's bars × 16
    bool selected = false;
    bool alsoSelected = false;
    bool soloed = false;
    bool dimmed = false;
    std::vector<float> peaks; // 120 columns of the layer's render; empty before it has one
    bool detailsOpen = false;
    std::vector<double> markers;
    std::optional<double> frameDuration; // 1 / rate with frame units
    std::vector<double> snapTargets;     // markers, video moments, the other layers' starts and ends
    std::string accessibleLabel;         // "Layer " and the sound's name
    std::string identifier;              // "studioLane-" and the index
    StudioLanePillModel solo;
    StudioLanePillModel mute;
};

struct StudioTimelineHeaderModel {
    double length = 0;     // seconds
    std::string count;     // the layer count
    std::string addLayerTip;
};

inline constexpr const char* kStudioLaneTip =
    "Drag to move \u00b7 drag the edges to trim \u00b7 double-click the name (or press U) for its details \u00b7 "
    "Return renames \u00b7 right-click for more";
inline constexpr double kStudioLaneAccessoryWidth = 52;

StudioTimelineHeaderModel studioTimelineHeader(const StudioSession& session);

// One model per layer, in layer order.
std::vector<StudioLaneModel> studioLaneModels(const StudioSession& session);

} // namespace zav
