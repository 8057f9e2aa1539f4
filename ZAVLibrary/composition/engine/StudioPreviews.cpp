/*
 * Builds the sounds that preview tiles play and works out how high the timeline may be. For an
 * instrument it only assembles a short phrase of notes and leaves the rendering to the caller. For
 * a kind with a recipe it renders and shapes each layer first, then hands all the finished buffers
 * to one mix. No function here keeps state between calls.
 */
#include "composition/engine/StudioPreviews.h"

#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/model/StudioInstrumentInfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zav {

namespace {

constexpr std::array<std::int64_t, 4> kKitPreviewPitches{36, 42, 38, 42};
constexpr std::array<std::int64_t, 4> kMelodicPreviewPitches{60, 64, 67, 72};
constexpr double kKitPreviewNote = 0.2;      // seconds
constexpr double kMelodicPreviewNote = 1.2;  // seconds
constexpr double kPreviewNoteSpacing = 0.25; // seconds
constexpr double kInstrumentPreviewLength = 2;
constexpr std::int64_t kPreviewVelocity = 96;
constexpr std::int64_t kKindPreviewBars = 2;
constexpr double kKindPreviewTempo = 120;

constexpr double kLanePoints = 36;
constexpr double kLaneRulerPoints = 40; // the ruler and the lanes' margins
constexpr double kNotesPanelLeast = 180;

} // namespace

StudioSound instrumentPreviewSound(std::string_view instrumentID) {
    StudioSound sound = StudioSound::makeInstrument(instrumentID);
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(instrumentID);
    const bool kit = info != nullptr && info->isKit();
    // An ID that find does not know gives no info and so takes the melodic pitches.
    const auto& pitches = kit ? kKitPreviewPitches : kMelodicPreviewPitches;
    std::vector<StudioNote> notes;
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        StudioNote note;
        note.pitch = pitches[i];
        note.start = static_cast<double>(i) * kPreviewNoteSpacing;
        // The last melodic note starts at 0.75 s and ends at 1.95 s, just inside the 2 s sound;
        // longer notes or wider spacing would need a longer sound too.
        note.length = kit ? kKitPreviewNote : kMelodicPreviewNote;
        note.velocity = kPreviewVelocity;
        notes.push_back(std::move(note));
    }
    sound.setNotes(std::move(notes));
    sound.length = kInstrumentPreviewLength;
    return sound;
}

StudioRenderer::Output renderKindPreview(const StudioKind& kind) {
    if (!kind.recipe) {
        return StudioRenderer::render(kind.sound);
    }
    std::vector<StudioRenderer::Output> outputs;
    outputs.reserve(kind.recipe->size());
    for (const StudioLayer& layer : *kind.recipe) {
        auto shaped = applyClipAndPattern(layer, StudioRenderer::render(layer.sound), kKindPreviewBars,
                                          kKindPreviewTempo);
        outputs.push_back(layer.hasProcessing() ? applyLayerChain(layer, std::move(shaped)) : std::move(shaped));
    }
    std::vector<StudioMixPart> parts;
    parts.reserve(outputs.size());
    // The first loop skips no layer, so index i names the same layer in both lists; leaving one
    // out there would put offsets and levels on the wrong sound.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const StudioLayer& layer = (*kind.recipe)[i];
        parts.push_back({outputs[i].left, outputs[i].right, outputs[i].body, layer.offset, layer.boundedLevel()});
    }
    return mixStereoParts(parts);
}

std::optional<double> fitTimelineArea(double areaHeight, std::size_t layerCount) {
    if (!(areaHeight > 0)) {
        return std::nullopt;
    }
    // Three layers want 3 × 36 + 40 = 148 points: an area of 400 grants them, one of 300 leaves
    // 120, and one of 150 gives 0.
    const double lanes = static_cast<double>(std::max<std::size_t>(layerCount, 1)) * kLanePoints + kLaneRulerPoints;
    // An area shorter than the panel's room gives the lanes nothing rather than a place above the area.
    return std::max(0.0, std::min(areaHeight - kNotesPanelLeast, lanes));
}

} // namespace zav
