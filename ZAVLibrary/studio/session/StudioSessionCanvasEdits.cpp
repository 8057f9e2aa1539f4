// Edits of the selected layer that the sound canvas reports: its clip, and Keep, Delete and Split over a
// time selection; and finding a layer by its id.
#include "studio/session/StudioSession.h"

#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zav {

namespace {

constexpr double kClipShortest = 0.02;        // of the sound, between the clip's edges
constexpr double kKeptShortest = 0.0005;      // of the sound: a shorter kept range is no range
constexpr double kSplitShortestCut = 0.005;   // a split range this short is a delete
constexpr double kSplitShortestPart = 0.01;   // a part this short is dropped
constexpr double kDeleteLeavesMoreThan = 0.01; // a layer always keeps more than 1 % of its sound

// A selection in order within 0…1; none when either end is not a number.
std::optional<std::pair<double, double>> orderedSelection(double start, double end) {
    if (std::isnan(start) || std::isnan(end)) {
        return std::nullopt;
    }
    if (start > end) {
        std::swap(start, end);
    }
    return std::pair{std::clamp(start, 0.0, 1.0), std::clamp(end, 0.0, 1.0)};
}

bool isPairCut(const std::vector<double>& cut) { return cut.size() == 2; }

// The selected layer, its index and the selection in order within 0…1: what Keep, Delete and Split act on.
struct SelectionEdit {
    StudioLayer layer;
    std::size_t index = 0;
    double from = 0;
    double to = 0;
};
std::optional<SelectionEdit> selectionEdit(const StudioSession& session, double start, double end) {
    const auto layer = session.selectedLayer();
    const auto range = orderedSelection(start, end);
    const auto index = layer ? session.document().indexOf(layer->id) : std::nullopt;
    if (!layer || !range || !index) {
        return std::nullopt;
    }
    return SelectionEdit{*layer, *index, range->first, range->second};
}

// The share of the sound that plays before fraction `at`.
double playedBefore(const StudioLayer& layer, double at) {
    double played = 0;
    for (const StudioLayer::Range& range : layer.playedRanges()) {
        played += std::max(0.0, std::min(range.hi, at) - range.lo);
    }
    return played;
}

} // namespace

std::optional<StudioLayer> StudioSession::layerWithID(const std::string& layerID) const {
    const auto index = document_.indexOf(layerID);
    return index ? std::optional<StudioLayer>(document_.mix.layers[*index]) : std::nullopt;
}

void StudioSession::setClip(bool commit, double in, double out) {
    const auto layer = selectedLayer();
    if (!layer || std::isnan(in) || std::isnan(out)) {
        return;
    }
    const auto index = document_.indexOf(layer->id);
    if (!index) {
        return;
    }
    // Held within the sound with the start below the end, as every reader of a clip expects.
    if (in > out) {
        std::swap(in, out);
    }
    in = std::clamp(in, 0.0, 1.0 - kClipShortest);
    out = std::clamp(out, in + kClipShortest, 1.0);
    StudioMix changed = document_.mix;
    changed.layers[*index].clipIn = in;
    changed.layers[*index].clipOut = out;
    if (commit) {
        commitMix(std::move(changed));
        refreshInspector(true);
        refreshLanes();
        scheduleRemix(false);
    } else {
        replaceMix(std::move(changed));
        refreshInspector(false);
        syncPlayheadDisplay();
    }
}

void StudioSession::keepSelection(double start, double end) {
    const auto edit = selectionEdit(*this, start, end);
    if (!edit) {
        return;
    }
    const double from = edit->from;
    const double to = edit->to;
    if (to - from <= kKeptShortest) {
        beep(); // a selection wholly outside the sound keeps nothing
        return;
    }
    StudioMix changed = document_.mix;
    StudioLayer& kept = changed.layers[edit->index];
    kept.clipIn = from;
    kept.clipOut = to;
    std::erase_if(kept.cuts, [&](const std::vector<double>& cut) {
        return !isPairCut(cut) || !(from < cut[1] && to > cut[0]);
    });
    commitMix(std::move(changed));
    refreshInspector(true);
    refreshLanes();
    scheduleRemix(false);
}

void StudioSession::deleteSelection(double start, double end) {
    const auto edit = selectionEdit(*this, start, end);
    if (!edit) {
        return;
    }
    StudioLayer cut = edit->layer;
    cut.cuts.push_back({edit->from, edit->to});
    double played = 0;
    for (const StudioLayer::Range& piece : cut.playedRanges()) {
        played += piece.hi - piece.lo;
    }
    // More cuts than a stored sound may hold would make it unreadable when opened again.
    if (!(played > kDeleteLeavesMoreThan) || edit->layer.cuts.size() >= kStudioMaxCuts) {
        beep();
        return;
    }
    StudioMix changed = document_.mix;
    changed.layers[edit->index].cuts.push_back({edit->from, edit->to});
    commitMix(std::move(changed));
    refreshInspector(true);
    refreshLanes();
    scheduleRemix(false);
}

void StudioSession::splitSelection(double start, double end) {
    const auto edit = selectionEdit(*this, start, end);
    if (!edit) {
        return;
    }
    const StudioLayer* layer = &edit->layer;
    if (document_.mix.layers.size() >= kStudioMaxLayers) {
        postLayerNotice("A Studio sound holds up to " + std::to_string(kStudioMaxLayers) +
                        " layers. Remove one to split this one.");
        return;
    }
    const double a = std::max(edit->from, layer->clipIn);
    const double b = std::min(edit->to, layer->clipOut);
    const double before = a - layer->clipIn;
    const double after = layer->clipOut - b;
    if (b - a <= kSplitShortestCut || !(before > kSplitShortestPart || after > kSplitShortestPart)) {
        deleteSelection(start, end);
        return;
    }
    const std::size_t index = edit->index;

    StudioLayer first = *layer;
    first.clipOut = a;
    std::erase_if(first.cuts, [&](const std::vector<double>& cut) { return !isPairCut(cut) || !(cut[0] < a); });

    StudioLayer second = *layer;
    second.id = newUuidText();
    second.clipIn = b;
    second.sound.name = layer->sound.name + " 2";
    std::erase_if(second.cuts, [&](const std::vector<double>& cut) { return !isPairCut(cut) || !(cut[1] > b); });
    // The second part starts where its first heard moment played before: after everything of the clip
    // that played ahead of b (cuts in front of it take nothing).
    const double length = std::max(layer->sound.length, 0.001);
    second.offset = layer->offset + playedBefore(*layer, b) * length;

    StudioMix changed = document_.mix;
    std::vector<StudioLayer> parts;
    if (before > kSplitShortestPart) {
        parts.push_back(std::move(first));
    }
    if (after > kSplitShortestPart) {
        parts.push_back(second);
    }
    changed.layers.erase(changed.layers.begin() + static_cast<std::ptrdiff_t>(index));
    changed.layers.insert(changed.layers.begin() + static_cast<std::ptrdiff_t>(index), parts.begin(), parts.end());

    // The second part plays the split layer's audio at once.
    if (const auto source = document_.sources.find(layer->id); source != document_.sources.end()) {
        const StudioSource samples = source->second;
        document_.sources[second.id] = samples;
    }
    if (const auto render = renderWork_.renders.find(layer->id); render != renderWork_.renders.end()) {
        const StudioAudio audio = render->second;
        renderWork_.renders[second.id] = audio;
        renderWork_.remixGeneration += 1;
        renderWork_.processed.erase(second.id);
    }

    commitMix(std::move(changed));
    const std::size_t count = document_.mix.layers.size();
    document_.selected = std::min(index, count == 0 ? 0 : count - 1);
    if (count > 0 && document_.mix.layers[document_.selected].id != layer->id) {
        publish({StudioChange::Kind::selection}); // only the part after the range is left
    }
    refreshLanes();
    refreshInspector(true);
    renderEveryLayer();
}

} // namespace zav
