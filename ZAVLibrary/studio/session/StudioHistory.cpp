/*
 * Keeps undo and redo as snapshots that share unchanged layers, so a step costs new memory mainly
 * for the layers it changed. A snapshot is a mix without layers plus pointers to constant layers.
 * The history starts from an opened sound, each commit moves the last committed state onto the
 * undo list, and a step trades the current sound for the latest snapshot on one side.
 */
#include "studio/session/StudioHistory.h"

#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <unordered_map>

namespace zav {

namespace {

// Every field of a sound but its layers. Keep in step with `StudioMix`.
bool sameOutsideLayers(const StudioMix& a, const StudioMix& b) {
    return a.id == b.id && a.name == b.name && a.modified == b.modified && a.savedPath == b.savedPath &&
           a.tempo == b.tempo && a.bars == b.bars && a.complete == b.complete && a.markers == b.markers &&
           a.markerNotes == b.markerNotes && a.loudness == b.loudness &&
           a.compositionDuration == b.compositionDuration && a.video == b.video;
}

// Must copy every field that the comparison above reads: one left out would fall back to its
// default on undo, and would make an unchanged sound look changed.
StudioMix withoutLayers(const StudioMix& mix) {
    StudioMix shell;
    shell.id = mix.id;
    shell.name = mix.name;
    shell.modified = mix.modified;
    shell.savedPath = mix.savedPath;
    shell.tempo = mix.tempo;
    shell.bars = mix.bars;
    shell.complete = mix.complete;
    shell.markers = mix.markers;
    shell.markerNotes = mix.markerNotes;
    shell.loudness = mix.loudness;
    shell.compositionDuration = mix.compositionDuration;
    shell.video = mix.video;
    return shell;
}

} // namespace

StudioSnapshot::StudioSnapshot(const StudioMix& mix, const StudioSnapshot* previous)
    : shell_(withoutLayers(mix)) {
    layers_.reserve(mix.layers.size());
    bool allShared = previous != nullptr && previous->layers_.size() == mix.layers.size();
    // Layers usually keep their places; a moved one is found by its id.
    std::unordered_map<std::string, const std::shared_ptr<const StudioLayer>*> byID;
    for (std::size_t i = 0; i < mix.layers.size(); ++i) {
        const StudioLayer& layer = mix.layers[i];
        const std::shared_ptr<const StudioLayer>* candidate = nullptr;
        if (previous != nullptr) {
            if (i < previous->layers_.size() && previous->layers_[i]->id == layer.id) {
                candidate = &previous->layers_[i];
            } else {
                // The map is built only at the first layer out of place. Its pointers lead into
                // the previous snapshot's list, which stays unchanged meanwhile.
                if (byID.empty()) {
                    for (const auto& kept : previous->layers_) {
                        byID.emplace(kept->id, &kept);
                    }
                }
                if (const auto found = byID.find(layer.id); found != byID.end()) {
                    candidate = found->second;
                }
                // A moved layer can still be shared, but the new order counts as a change.
                allShared = false;
            }
        }
        if (candidate != nullptr && **candidate == layer) {
            layers_.push_back(*candidate);
        } else {
            layers_.push_back(std::make_shared<const StudioLayer>(layer));
            allShared = false;
        }
    }
    // The flag is false without a previous snapshot, and testing it first keeps the null pointer
    // from being read.
    sameAsPrevious_ = allShared && sameOutsideLayers(shell_, previous->shell_);
}

StudioMix StudioSnapshot::mix() const {
    StudioMix whole = shell_;
    whole.layers.reserve(layers_.size());
    for (const auto& layer : layers_) {
        whole.layers.push_back(*layer);
    }
    return whole;
}

bool StudioSnapshot::equals(const StudioMix& other) const {
    if (!sameOutsideLayers(shell_, other) || other.layers.size() != layers_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (!(*layers_[i] == other.layers[i])) {
            return false;
        }
    }
    return true;
}

void StudioSnapshot::setLayerOffset(std::size_t index, double offset) {
    if (index >= layers_.size()) {
        return;
    }
    // Other snapshots may hold the same layer, so a copy is moved and put in its place; writing
    // through the shared one would alter the history.
    auto moved = std::make_shared<StudioLayer>(*layers_[index]);
    moved->offset = offset;
    layers_[index] = std::move(moved);
}

double StudioSnapshot::contentEnd() const {
    // Takes the last marker as the latest, which relies on markers being in ascending order.
    double end = shell_.markers.empty() ? 0.0 : std::max(0.0, shell_.markers.back());
    for (const auto& layer : layers_) {
        end = std::max(end, layer->offset + layer->playedDuration(shell_.tempo, shell_.bars));
    }
    return end;
}

void StudioHistory::start(const StudioMix& opened) {
    history.clear();
    future.clear();
    committed.emplace(opened, nullptr);
}

double StudioHistory::grownCompositionDuration(const StudioMix& next) const {
    const double length = next.compositionDuration;
    // A length that differs from the committed one was set by this edit and is respected, even if
    // content runs past it.
    if (!committed || committed->compositionDuration() != length) {
        return length;
    }
    const double coverPrevious = std::min(std::max(length, committed->contentEnd()), kStudioLongestMix);
    const double coverNext = std::min(std::max(length, next.contentEnd()), kStudioLongestMix);
    // The length grows but does not shrink here: 30 s with content to 42 s gives 42, and content
    // past the longest mix is cut to that limit.
    return std::max({length, coverPrevious, coverNext});
}

bool StudioHistory::commit(const StudioMix& next) {
    // The first sound only becomes the baseline, as there is nothing yet to undo to.
    if (!committed) {
        committed.emplace(next, nullptr);
        return false;
    }
    // Built while the committed snapshot is still in place, since it compares and shares layers
    // with it; the move into the history comes after.
    StudioSnapshot made(next, &*committed);
    if (made.sameAsPrevious()) {
        return false;
    }
    history.push_back(std::move(*committed));
    if (history.size() > kLimit) {
        history.erase(history.begin());
    }
    // A new change after an undo ends the redo path.
    future.clear();
    committed = std::move(made);
    return true;
}

std::optional<StudioMix> StudioHistory::step(bool undo, const StudioMix& current) {
    // After opening A and committing B and C, undo returns B, leaves A to undo and puts C up for
    // redo.
    auto& from = undo ? history : future;
    auto& to = undo ? future : history;
    if (from.empty()) {
        return std::nullopt;
    }
    StudioSnapshot restored = std::move(from.back());
    from.pop_back();
    // Stores the sound as it stands now, so edits not yet committed come back with the opposite
    // step.
    to.emplace_back(current, committed ? &*committed : &restored);
    // The restored state becomes the baseline, so committing it unchanged adds no step.
    committed = restored;
    return restored.mix();
}

} // namespace zav
