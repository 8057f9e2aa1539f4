// The layer edits of the inspector's layer sliders and the detail rows, and copying and pasting a sound's
// pitch and loudness keys.
#include "studio/session/StudioSession.h"

#include "composition/model/StudioLimits.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioCopiedKeys.h"

#include <algorithm>
#include <cmath>

namespace zav {

// The common path for changing one layer. The change runs on a copy, which then becomes the
// document's mix: through commitMix, with a history step, autosave and remix, or through
// replaceMix for a value still being dragged. A missing layer or an empty function does nothing.
// The callback gets just the layer, not the list, so the index found at the start still fits
// afterwards.
void StudioSession::editLayer(const std::string& layerID, bool commit,
                              const std::function<void(StudioLayer&)>& change) {
    const auto index = document_.indexOf(layerID);
    if (!index || !change) {
        return;
    }
    StudioMix changed = document_.mix;
    change(changed.layers[*index]);
    if (commit) {
        commitMix(std::move(changed));
    } else {
        replaceMix(std::move(changed));
    }
    StudioChange lane{StudioChange::Kind::laneItem};
    lane.layer = *index;
    publish(lane);
    // The inspector shows the selected layer, so an edit to another layer, or one made with
    // nothing selected, refreshes only the detail rows.
    if (*index == document_.selected && !document_.nothingSelected) {
        refreshInspector(false);
    } else {
        refreshDetailRows();
    }
    if (commit) {
        scheduleRemix(true);
    }
}

void StudioSession::setLayerLevel(const std::string& layerID, bool commit, double position) {
    const auto index = document_.indexOf(layerID);
    if (!index || !std::isfinite(position)) {
        return;
    }
    StudioMix changed = document_.mix;
    StudioLayer& layer = changed.layers[*index];
    // A layer with level keys takes the value as a key at the playhead, and its plain level stays
    // as it was. If the curve refuses the key, only the local copy is discarded and the document
    // is untouched.
    if (layer.levelKeys) {
        if (!upsertStudioKey(*layer.levelKeys, layerPlayheadPosition(layer, changed, document_.cue), position)) {
            beep();
            return;
        }
    } else {
        layer.level = position;
    }
    if (commit) {
        commitMix(std::move(changed));
    } else {
        replaceMix(std::move(changed));
    }
    // The rows follow the level too while it has no keys: a Level row must not show a value it lost.
    refreshDetailRows();
    if (commit) {
        scheduleRemix(true);
    }
}

void StudioSession::setSelectedLayerValue(StudioDetailKind kind, bool commit, double position) {
    if (const auto layer = document_.selectedLayer()) {
        setDetailValue(layer->id, {kind}, commit, position);
    }
}

void StudioSession::setDetailValue(const std::string& layerID, const StudioDetailTarget& target, bool commit,
                                   double position) {
    const auto index = document_.indexOf(layerID);
    if (!index || !std::isfinite(position)) {
        return;
    }
    // Worked out once, so the trial on the probe and the real edit act on the same point in time.
    const double at = layerPlayheadPosition(document_.mix.layers[*index], document_.mix, document_.cue);
    // A key that would go past the curve's ceiling is refused before anything changes.
    StudioLayer probe = document_.mix.layers[*index];
    // The refresh puts the row back to the stored value after a refusal.
    if (!applyDetailValue(probe, target, position, at)) {
        beep();
        refreshDetailRows();
        return;
    }
    editLayer(layerID, commit, [&](StudioLayer& layer) { applyDetailValue(layer, target, position, at); });
}

void StudioSession::setDetailKeys(const std::string& layerID, StudioDetailKind kind,
                                  std::optional<std::vector<StudioKey>> keys, bool commit) {
    // Level and pan are the two kinds whose whole curve can be set here; other kinds are ignored.
    if (kind != StudioDetailKind::level && kind != StudioDetailKind::pan) {
        return;
    }
    // No keys at all is a valid request: it skips the checks and removes the curve, so the layer's
    // plain value counts again.
    if (keys) {
        // Checked before sorting, since a time that is not a number has no place in an order. One
        // bad key refuses the whole list rather than being dropped from it.
        const bool readable = keys->size() <= kStudioMaxCurveKeys &&
                              std::all_of(keys->begin(), keys->end(), [](const StudioKey& key) {
                                  return std::isfinite(key.t) && std::isfinite(key.v);
                              });
        if (!readable) {
            beep();
            refreshDetailRows();
            return;
        }
        sortKeysByTime(*keys);
    }
    // Picks the curve by kind. Level and pan are the only kinds left at this point, so anything
    // but level means pan.
    editLayer(layerID, commit, [&](StudioLayer& layer) {
        (kind == StudioDetailKind::level ? layer.levelKeys : layer.panKeys) = keys;
    });
}

// ---- Copied keys

void StudioSession::copyKeys() {
    if (drafts_.startPageShown || document_.mix.layers.empty() || !layerEditing_.pasteboard) {
        return;
    }
    const auto layer = document_.selectedLayer();
    // With no layer selected, the keys of the default sound are copied.
    const StudioSound sound = layer ? layer->sound : StudioSound::makeDefault();
    const StudioCopiedKeys copied{sound.pitchKeys, sound.loudKeys};
    layerEditing_.pasteboard->write(StudioCopiedKeys::kPasteboardType, copied.text());
    postLayerNotice("Copied the pitch and loudness keys of " + sound.name);
}

void StudioSession::pasteKeys() {
    if (drafts_.startPageShown || document_.mix.layers.empty() || !layerEditing_.pasteboard) {
        beep();
        return;
    }
    const auto text = layerEditing_.pasteboard->read(StudioCopiedKeys::kPasteboardType);
    // Missing text and text that does not parse end the same way, with a beep and no change.
    const auto copied = text ? StudioCopiedKeys::fromText(*text) : std::nullopt;
    if (!copied) {
        beep();
        return;
    }
    const auto layer = document_.selectedLayer();
    if (!layer) {
        return;
    }
    StudioSound sound = layer->sound;
    // Both curves are replaced together, not merged with the layer's own keys; the rest of the
    // sound is kept.
    sound.pitchKeys = copied->pitch;
    sound.loudKeys = copied->loud;
    publish({StudioChange::Kind::keySelection});
    updateSelectedLayer(sound, true, false);
}

} // namespace zav
