// The inspector's sound section: the sliders, the length with its hit bookkeeping, texture, look,
// reverse, the beat with its tempo and bars, the variation set and the "More" fold.
#include "studio/session/StudioSession.h"

#include "composition/model/StudioKind.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/viewmodels/StudioLengthSlider.h"
#include "studio/session/viewmodels/StudioSoundCharacter.h"
#include "studio/session/viewmodels/StudioSoundSliders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace zav {
namespace {

// Two hits closer than this are the same moment.
constexpr double kSameHitSeconds = 0.15;
// A bar's worth of steps for `toggleBeat`, which switches on every fourth one: 0, 4, 8 and 12.
constexpr std::size_t kBeatSteps = 16;

} // namespace

// Zero can't come out: the draw covers 0 to the maximum minus one, and adding one shifts it to 1
// up to the maximum without overflowing. The engine is kept per thread and seeded once, so calls
// need no lock.
std::uint64_t drawStudioVariationSeed() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<std::uint64_t> draw(0, std::numeric_limits<std::uint64_t>::max() - 1);
    return draw(engine) + 1;
}

// The member pointer names the field to write, so one method serves each plain slider. With no
// layer selected, the edit starts from the default sound.
void StudioSession::setSoundValue(double StudioSound::*amount, double position, bool commit) {
    if (!std::isfinite(position)) {
        return;
    }
    StudioSound sound = selectedLayer() ? selectedLayer()->sound : StudioSound::makeDefault();
    // 1.3 is stored as 1.0 and -0.2 as 0.0. `std::clamp` would let a NaN through, which is why
    // non-finite positions were turned away above.
    sound.*amount = std::clamp(position, 0.0, 1.0);
    updateSelectedLayer(sound, commit, false);
}

double StudioSession::resetSoundValue(double StudioSound::*amount) const {
    const auto layer = selectedLayer();
    return studioSoundSliderReset(layer ? layer->sound : StudioSound::makeDefault(), amount);
}

void StudioSession::setVoicePitch(double position, bool commit) {
    const auto layer = selectedLayer();
    // An empty result means the move changes nothing that can be stored, so no update is made.
    if (auto moved = studioVoicePitchMoved(layer ? layer->sound : StudioSound::makeDefault(), position)) {
        updateSelectedLayer(*moved, commit, false);
    }
}

void StudioSession::setTrimStart(double position, bool commit) {
    const auto layer = selectedLayer();
    if (!layer) {
        return;
    }
    // The trim is worked out against the recording's duration, so a layer with no entry in
    // `sources` is left as it is.
    const auto source = document_.sources.find(layer->id);
    if (source == document_.sources.end()) {
        return;
    }
    updateSelectedLayer(studioTrimStartMoved(layer->sound, source->second.duration(), position), commit, false);
}

double StudioSession::longestSoundLength() const {
    const auto layer = selectedLayer();
    if (!layer) {
        return kStudioLongestSound;
    }
    const auto source = document_.sources.find(layer->id);
    if (source == document_.sources.end()) {
        return kStudioLongestSound;
    }
    // The sound can only last as long as what follows the trim: a 10 s recording trimmed at 4 s
    // leaves 6 s, capped by the general limit below. A non-finite trim counts as none.
    const double left = source->second.duration() - (std::isfinite(layer->sound.trimStart) ? layer->sound.trimStart : 0);
    return std::min(left, kStudioLongestSound);
}

void StudioSession::setSoundLengthPosition(double position, bool commit) {
    // The slider's scale depends on `longestSoundLength`, so `soundLengthReset` must use the same
    // maximum, or its mark would sit at a different length than a drag to that spot gives.
    const double seconds = StudioLengthSlider::secondsAt(position, longestSoundLength());
    setSoundLength(commit, StudioLengthSlider::rounded(seconds, document_.unitsRate));
}

std::optional<double> StudioSession::soundLengthReset() const {
    const auto layer = selectedLayer();
    const auto kind = StudioKind::lookup(layer ? layer->sound.kind : StudioSound::makeDefault().kind);
    if (!kind) {
        return std::nullopt;
    }
    return StudioLengthSlider::positionOf(kind->sound.length, longestSoundLength());
}

// Called for each move of a drag and once more with `commit` at its end. The first call records
// where the hits were, the later ones leave that record alone, and the commit passes it on. A
// single committed call does both.
void StudioSession::setSoundLength(bool commit, double seconds) {
    const auto layer = selectedLayer();
    if (!layer || !std::isfinite(seconds)) {
        return;
    }
    const std::string& id = layer->id;
    StudioRenderWork& work = renderWork_;
    // Notes left by a gesture on another layer are dropped, so at most the current layer's notes
    // remain.
    std::erase_if(work.dragHits, [&](const auto& entry) { return entry.first != id; });
    std::erase_if(work.dragSources, [&](const auto& entry) { return entry.first != id; });

    // The first change of a gesture notes where the layer's hit and the sound's hit were.
    if (!work.dragHits.contains(id)) {
        // Read before the new length is applied; measuring on a later move would give the hit of
        // an already changed sound.
        const std::optional<double> hit = cachedLayerHitTime(*layer);
        work.dragMixHit.reset();
        if (work.mixed && work.mixHit) {
            // A layer without a measurable hit is tied to the sound's hit only when it is the only layer.
            std::optional<double> tied = hit;
            if (!tied && document_.mix.layers.size() == 1) {
                tied = work.mixHit;
            }
            // With the sound's hit at 1.10 s, a layer hit at 1.00 s is tied to it (0.10 apart),
            // while one at 0.90 s is not (0.20 apart).
            if (tied && std::abs(*tied - *work.mixHit) < kSameHitSeconds) {
                work.dragMixHit = StudioRenderWork::MixHit{id, *work.mixHit};
            }
        }
        // NaN stands for "no hit measured". The entry is still made, because its presence is what
        // stops later moves from recording again.
        work.dragHits[id] = hit.value_or(std::numeric_limits<double>::quiet_NaN());
        if (!hit) {
            if (const auto render = work.renders.find(id); render != work.renders.end() && render->second) {
                // The layer, its render and the mix are kept together as they were before the
                // gesture, for a hit that could not be read now.
                work.dragSources[id] = {*layer, render->second, document_.mix};
            }
        }
    }

    // The end of the gesture hands the kept hits to the render and the mix-down that follow.
    if (commit) {
        if (work.dragMixHit && work.dragMixHit->mixID == id) {
            work.mixHitTarget = StudioRenderWork::MixHitTarget{id, work.dragMixHit->hit, 0};
            work.dragMixHit.reset();
        }
        // `extract` runs first, so the drag note is gone after any commit and the next gesture
        // records afresh. A kept hit already waiting for this layer wins over the new one.
        if (auto entry = work.dragHits.extract(id); entry && !work.keptHits.contains(id)) {
            // In order of preference: the measured hit, then the earlier render to find one in,
            // then the mix's own hit, which can stand for the layer only when it is alone.
            if (std::isfinite(entry.mapped())) {
                work.keptHits[id] = entry.mapped();
            } else if (auto source = work.dragSources.extract(id)) {
                work.hitSources[id] = std::move(source.mapped());
            } else if (document_.mix.layers.size() == 1 && work.mixed && work.mixHit) {
                work.keptHits[id] = *work.mixHit;
            }
        }
    }

    StudioSound sound = layer->sound;
    sound.length = seconds;
    // Must come before `updateSelectedLayer`, which is handed the sound with its new length.
    keepPeakInPlace(seconds);
    updateSelectedLayer(sound, commit, false);
}

void StudioSession::setTexture(std::size_t segment) {
    const auto character = studioTextureCharacter(segment);
    if (!character) {
        return;
    }
    StudioSound sound = selectedLayer() ? selectedLayer()->sound : StudioSound::makeDefault();
    sound.character = *character;
    // A segment is a single choice with no drag, so it is committed at once; look and reverse do
    // the same.
    updateSelectedLayer(sound, true, false);
}

void StudioSession::setLook(StudioSound::Look look) {
    StudioSound sound = selectedLayer() ? selectedLayer()->sound : StudioSound::makeDefault();
    sound.look = look;
    updateSelectedLayer(sound, true, false);
}

void StudioSession::toggleReverse() {
    StudioSound sound = selectedLayer() ? selectedLayer()->sound : StudioSound::makeDefault();
    sound.reverse = !sound.reverse;
    updateSelectedLayer(sound, true, false);
}

// True means a beat was added. False covers both a removed beat and the case where no layer could
// be changed.
bool StudioSession::toggleBeat() {
    const auto layer = selectedLayer();
    if (!layer) {
        return false;
    }
    const auto index = document_.indexOf(layer->id);
    if (!index) {
        return false;
    }
    StudioMix mix = document_.mix;
    StudioLayer& changed = mix.layers[*index];
    const bool adding = !changed.pattern.has_value();
    if (adding) {
        std::vector<bool> steps(kBeatSteps, false);
        for (std::size_t step = 0; step < kBeatSteps; step += 4) {
            steps[step] = true;
        }
        changed.pattern = std::move(steps);
        // The pattern starts at the beginning of the sound. Taking the beat off again does not
        // bring the earlier offset back.
        changed.offset = 0;
    } else {
        changed.pattern.reset();
    }
    commitMix(std::move(mix));
    refreshInspector(true);
    refreshLanes();
    scheduleRemix(true);
    return adding;
}

void StudioSession::applyBeatMix(StudioMix mix, bool commit) {
    // While dragging, the mix is only replaced and the playhead display synced; the lanes and the
    // remix wait for the commit.
    if (!commit) {
        replaceMix(std::move(mix));
        syncPlayheadDisplay();
        return;
    }
    commitMix(std::move(mix));
    refreshLanes();
    scheduleRemix(true);
}

void StudioSession::setTempoBPM(double bpm, bool commit) {
    if (!std::isfinite(bpm)) {
        return;
    }
    StudioMix mix = document_.mix;
    // The limits are whole numbers, so rounding after the clamp stays within them: 92.4 gives 92,
    // 59.7 gives 60 and 200 gives 180.
    mix.tempo = std::round(std::clamp(bpm, 60.0, 180.0));
    applyBeatMix(std::move(mix), commit);
}

void StudioSession::setTempo(double position, bool commit) {
    setTempoBPM(studioTempoAtPosition(position), commit);
}

void StudioSession::setBars(double position, bool commit) {
    StudioMix mix = document_.mix;
    mix.bars = studioBarsAtPosition(position);
    applyBeatMix(std::move(mix), commit);
}

void StudioSession::refreshVariationSet() {
    const auto layer = selectedLayer();
    const StudioSound sound = layer ? layer->sound : StudioSound::makeDefault();
    std::uint64_t seed = soundShaping_.seeds ? soundShaping_.seeds() : drawStudioVariationSeed();
    // A supplied `seeds` function may return zero, unlike `drawStudioVariationSeed`, so it is
    // raised to 1 here. The seed is stored beside the set it produced.
    seed = seed == 0 ? 1 : seed;
    soundShaping_.variationSeed = seed;
    soundShaping_.variations = StudioSound::variants(sound, kStudioVariationCount, seed);
}

bool StudioSession::toggleVariationStrip() {
    if (soundShaping_.variationsShown) {
        soundShaping_.variationsShown = false;
        return false;
    }
    // Each opening draws a new set, filled in before the strip is marked as shown. Closing leaves
    // the old set in place.
    refreshVariationSet();
    soundShaping_.variationsShown = true;
    return true;
}

void StudioSession::closeVariationStrip() {
    soundShaping_.variationsShown = false;
    // `toggleVariationStrip` tells its caller through the return value; this path has none, so it
    // publishes the change.
    publish({StudioChange::Kind::variationsClosed});
}

bool StudioSession::toggleMoreSliders() {
    const bool open = !choices_.moreSliders();
    choices_.storeMoreSliders(open);
    return open;
}

} // namespace zav
