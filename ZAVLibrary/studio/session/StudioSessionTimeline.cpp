// The timeline's operations on the session: moving, adding and removing markers, showing the whole sound
// or every layer, the visible span, the sources column, the time units and the AI panel's stored style.
#include "studio/session/StudioListOrders.h"
#include "studio/session/StudioSession.h"

#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>

namespace zav {

namespace {

constexpr double kSameMarkerTime = 0.0005; // closer than this, two marker times are one
constexpr int kMarkerStepsAtMost = 1000;

} // namespace

std::optional<double> StudioSession::moveMarker(double from, double to, bool ended) {
    if (!std::isfinite(from) || !std::isfinite(to)) {
        return std::nullopt;
    }
    const std::optional<double> rate = document_.unitsRate;
    double step = 0.01;
    double n = to;
    if (rate && *rate > 0 && std::isfinite(*rate)) {
        step = 1 / *rate;
        n = std::round(n / step) * step;
    }
    if (from <= n) {
        step = -step;
    }
    // Stepping starts where the marker can be stored: within the timeline's 0…600 s.
    n = std::clamp(n, 0.0, kStudioLongestMix);
    // Collisions are judged on the time the marker will be stored at (1 ms grid, 0…600 s), so that
    // rounding or the end of the timeline never puts two markers on one time.
    const std::vector<double>& markers = document_.mix.markers;
    const auto collides = [&](double candidate) {
        const double stored = StudioMix::markerGridTime(candidate);
        return std::any_of(markers.begin(), markers.end(), [&](double m) {
            return std::abs(m - from) >= kSameMarkerTime && std::abs(m - stored) < kSameMarkerTime;
        });
    };
    int steps = 0;
    while (collides(n) && steps < kMarkerStepsAtMost) {
        n += step;
        ++steps;
    }
    if (collides(n)) {
        n = from; // no free place: the marker stays, its note never lands on another marker's
    }

    StudioMix moved = document_.mix;
    moved.moveMarker(from, n);
    if (ended) {
        commitMix(std::move(moved));
    } else {
        replaceMix(std::move(moved));
    }
    publish({StudioChange::Kind::markers});
    if (ended) {
        refreshLanes();
    }

    const std::vector<double>& now = document_.mix.markers;
    if (now.empty()) {
        return n;
    }
    auto nearest = now.begin();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (std::abs(*it - n) < std::abs(*nearest - n)) {
            nearest = it;
        }
    }
    return *nearest;
}

void StudioSession::setMarkers(std::vector<double> markers) {
    std::erase_if(markers, [](double time) { return !std::isfinite(time); });
    for (double& time : markers) {
        time = std::clamp(time, 0.0, kStudioLongestMix); // the timeline's own length
    }
    std::sort(markers.begin(), markers.end());
    StudioMix changed = document_.mix;
    // A note stays only with a marker still at its time, as its key writes it.
    std::set<std::string> keys;
    for (const double time : markers) {
        keys.insert(StudioMix::markerKey(time));
    }
    std::erase_if(changed.markerNotes, [&](const auto& entry) { return !keys.contains(entry.first); });
    changed.markers = std::move(markers);
    changed.markerNotes = keepMarkerNotes(changed.markerNotes, changed.markers);
    commitMix(std::move(changed));
    publish({StudioChange::Kind::markers});
    refreshLanes();
}

void StudioSession::addMarkerAt(double time) {
    if (!std::isfinite(time)) {
        return;
    }
    std::vector<double> markers = document_.mix.markers;
    markers.push_back(time);
    setMarkers(std::move(markers));
}

void StudioSession::removeMarkerAt(double time) {
    std::vector<double> markers = document_.mix.markers;
    std::erase(markers, time);
    setMarkers(std::move(markers));
}

bool StudioSession::selectNoLayer() {
    if (document_.mix.layers.empty() || document_.nothingSelected) {
        return false;
    }
    document_.nothingSelected = true;
    document_.alsoSelected.clear();
    publish({StudioChange::Kind::selection});
    publish({StudioChange::Kind::alsoSelected});
    publish({StudioChange::Kind::variationsClosed});
    publish({StudioChange::Kind::keySelection});
    refreshInspector(true);
    return true;
}

void StudioSession::selectAllLayers() {
    const std::vector<StudioLayer>& layers = document_.mix.layers;
    if (layers.size() < 2) {
        return;
    }
    if (!document_.selectedLayer()) {
        selectLayer(layers.front().id);
    }
    const std::string main = layers[document_.selected].id;
    document_.alsoSelected.clear();
    for (const StudioLayer& layer : layers) {
        if (layer.id != main) {
            document_.alsoSelected.insert(layer.id);
        }
    }
    publish({StudioChange::Kind::alsoSelected});
}

void StudioSession::setTimelineSpan(double start, double end) {
    const StudioTimelineSpan span{start, end};
    if (document_.timelineSpan == span) {
        return;
    }
    document_.timelineSpan = span;
    publish({StudioChange::Kind::timelineSpan});
}

void StudioSession::setSourcesShown(bool shown) {
    choices_.storeBlocksOpen(shown);
    publish({StudioChange::Kind::sources});
}

void StudioSession::chooseTimeUnits(std::optional<double> rate) {
    document_.unitsRate = rate;
    choices_.storeUnitsRate(rate);
    publish({StudioChange::Kind::units});
    refreshInspector(true);
    refreshLanes();
    syncPlayheadDisplay();
}

void StudioSession::pruneOpenDetails() {
    std::erase_if(layerEditing_.openDetails, [&](const std::string& id) { return !document_.indexOf(id); });
}

std::optional<std::string> StudioSession::readAIStyle() const {
    const nlohmann::json* stored = services_.library.stateValue(std::string(StudioChoices::kAIStyleKey));
    if (stored == nullptr || !stored->is_string()) {
        return std::nullopt;
    }
    return stored->get<std::string>();
}

void StudioSession::storeAIStyle(const std::string& style) {
    services_.library.setStateValue(std::string(StudioChoices::kAIStyleKey), style);
}

} // namespace zav
