// The timeline menu's actions on the open sound: the loudness target, clip edges at a time, copies of the
// selected layer with their hits on markers, adding a layer at a time.
#include "studio/session/StudioSession.h"

#include "composition/model/StudioKind.h"
#include "composition/model/StudioLimits.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <utility>

namespace zav {

namespace {

constexpr double kMarkerAtHit = 0.01; // seconds: a marker this near the layer's own hit has it already

std::string markerCount(std::size_t count) {
    return formatDecimal(static_cast<std::int64_t>(count)) + (count == 1 ? " marker" : " markers");
}

// A copy of such a layer plays the very audio of the layer it copies.
bool copiesPlaySameAudio(const StudioLayer& layer) {
    return layer.sound.kind == "instrument" || layer.sound.kind == "recording" || layer.sourcePath.has_value() ||
           !StudioKind::lookup(layer.sound.kind).has_value();
}

} // namespace

void StudioSession::setLoudnessTarget(std::optional<double> lufs) {
    if (document_.mix.layers.empty() || (lufs && !std::isfinite(*lufs))) {
        return;
    }
    StudioMix changed = document_.mix;
    changed.loudness = lufs;
    commitMix(std::move(changed));
    refreshInspector(false);
    scheduleRemix(true);
}

void StudioSession::setClipAtTime(double time, bool start) {
    setCue(time);
    setClipAtPlayhead(start);
}

void StudioSession::addLayerAt(double time) {
    setCue(time);
    publish({StudioChange::Kind::addLayerMenu});
}

void StudioSession::putLayerOnTimes(const std::vector<double>& times) {
    const auto layer = selectedLayer();
    if (!layer) {
        return;
    }
    const auto render = renderWork_.renders.find(layer->id);
    const std::optional<double> hit =
        render != renderWork_.renders.end() && render->second ? layerHitTime(*layer, *render->second) : std::nullopt;
    if (!hit) {
        beep();
        return;
    }
    const double lead = *hit - layer->offset;
    std::vector<double> kept;
    for (const double time : times) {
        if (std::isfinite(time) && std::abs(time - *hit) > kMarkerAtHit && time >= lead) {
            kept.push_back(time);
        }
    }
    const std::size_t count = document_.mix.layers.size();
    if (kept.empty() || count >= kStudioMaxLayers) {
        beep();
        return;
    }

    const std::size_t room = kStudioMaxLayers - count;
    const std::size_t placed = std::min(room, kept.size());
    const bool sameAudio = copiesPlaySameAudio(*layer);
    StudioMix changed = document_.mix;
    std::vector<std::string> copies;
    for (std::size_t i = 0; i < placed; ++i) {
        StudioLayer copy = *layer;
        copy.id = newUuidText();
        copy.offset = kept[i] - lead;
        if (sameAudio) {
            if (const auto source = document_.sources.find(layer->id); source != document_.sources.end()) {
                const StudioSource samples = source->second;
                document_.sources[copy.id] = samples;
            }
            renderWork_.renders[copy.id] = render->second;
            renderWork_.remixGeneration += 1;
        } else {
            std::uint64_t seed = soundShaping_.seeds ? soundShaping_.seeds() : drawStudioVariationSeed();
            copy.sound = StudioSound::variation(layer->sound, seed == 0 ? 1 : seed);
            copy.sound.name = layer->sound.name;
            copy.sound.length = layer->sound.length;
            copy.sound.reverse = layer->sound.reverse;
            // Its render moves it so that its own hit lands on the marker.
            renderWork_.keptHits[copy.id] = kept[i];
        }
        copies.push_back(copy.id);
        changed.layers.push_back(std::move(copy));
    }
    commitMix(std::move(changed));
    refreshLanes();
    refreshInspector(true);
    for (const std::string& id : copies) {
        scheduleLayerRenders(id, false);
    }

    std::string notice = "\u201c" + layer->sound.name + "\u201d on " + markerCount(placed);
    if (placed < kept.size()) {
        notice += ". A sound holds " + formatDecimal(static_cast<std::int64_t>(kStudioMaxLayers)) +
                  " layers: " + markerCount(kept.size() - placed) + " left without one.";
    }
    postLayerNotice(notice);
}

} // namespace zav
