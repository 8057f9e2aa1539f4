/*
 * Checks the short previews of instruments and kinds, and the split between the timeline and the
 * notes panel. The instrument test reads the notes of the generated sound without rendering it.
 * The kind test rebuilds a preview from the engine's own steps and demands the same samples, so a
 * change to the order of those steps in either place shows up here.
 */
#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/engine/StudioPreviews.h"
#include "composition/model/StudioInstrumentInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zav {
namespace {

TEST(StudioPreviews, aKitPlaysFourShortHitsAndAnyOtherInstrumentFourLongOverlappingNotes) {
    const StudioInstrumentInfo* kit = nullptr;
    const StudioInstrumentInfo* melodic = nullptr;
    for (const StudioInstrumentInfo& info : StudioInstrumentInfo::all()) {
        // A reference to one of the two pointers, so the assignment below fills the right one. The
        // null check keeps the first instrument of each sort.
        const StudioInstrumentInfo*& first = info.isKit() ? kit : melodic;
        if (first == nullptr) {
            first = &info;
        }
    }
    ASSERT_TRUE(kit && melodic);
    struct Case {
        const StudioInstrumentInfo* info;
        std::vector<std::int64_t> pitches;
        double length;
    };
    // Notes start every 0.25 s. Hits of 0.2 s end before the next begins, while notes of 1.2 s
    // overlap; the last of those runs from 0.75 s to 1.95 s and still fits the 2 s sound.
    for (const Case& c : {Case{kit, {36, 42, 38, 42}, 0.2}, Case{melodic, {60, 64, 67, 72}, 1.2}}) {
        const StudioSound sound = instrumentPreviewSound(c.info->id);
        EXPECT_EQ(sound.length, 2);
        const std::vector<StudioNote> notes = sound.notes();
        ASSERT_EQ(notes.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(notes[i].pitch, c.pitches[i]);
            EXPECT_DOUBLE_EQ(notes[i].start, static_cast<double>(i) * 0.25);
            EXPECT_EQ(notes[i].length, c.length);
            EXPECT_EQ(notes[i].velocity, 96);
        }
        EXPECT_NE(notes[0].id, notes[1].id);
    }
    // An unknown instrument previews as a melodic one.
    EXPECT_EQ(instrumentPreviewSound("no-such-instrument").notes()[0].length, 1.2);
}

TEST(StudioPreviews, aKindWithARecipeSumsItsShapedLayersMutedOnesIncluded) {
    // At least two layers are needed, or the sum would be no different from the single layer
    // tested further down.
    const auto kind = std::find_if(StudioKind::all().begin(), StudioKind::all().end(),
                                   [](const StudioKind& k) { return k.recipe && k.recipe->size() >= 2; });
    ASSERT_NE(kind, StudioKind::all().end());
    // A copy, so that muting its layers leaves the shared list of kinds untouched.
    StudioKind muted = *kind;
    for (StudioLayer& layer : *muted.recipe) {
        layer.muted = true;
    }
    const StudioRenderer::Output preview = renderKindPreview(*kind);
    EXPECT_EQ(renderKindPreview(muted).left, preview.left);

    // The first recipe layer alone, at its offset and level.
    StudioKind first = *kind;
    first.recipe->resize(1);
    const StudioLayer& layer = first.recipe->front();
    // The 2 bars and the tempo of 120 must be those the preview uses, or a layer with a pattern
    // would differ. The comparison ends at mixStereoParts: a preview is neither matched to a
    // loudness nor limited afterwards.
    auto shaped = applyClipAndPattern(layer, StudioRenderer::render(layer.sound), 2, 120);
    if (layer.hasProcessing()) {
        shaped = applyLayerChain(layer, std::move(shaped));
    }
    const StudioMixPart part{shaped.left, shaped.right, shaped.body, layer.offset, layer.boundedLevel()};
    EXPECT_EQ(renderKindPreview(first).left, mixStereoParts(std::span(&part, 1)).left);

    StudioKind single = *kind;
    // Without a recipe the preview falls back on the kind's own sound, rendered as it is.
    single.recipe.reset();
    EXPECT_EQ(renderKindPreview(single).left, StudioRenderer::render(single.sound).left);
}

TEST(StudioPreviews, theTimelineKeepsItsLanesAboveTheNotesPanelButLeavesThePanelRoom) {
    struct Case {
        double height;
        std::size_t layers;
        std::optional<double> divider;
    };
    const std::vector<Case> cases = {
        {500, 3, 148},  // 3 × 36 + 40
        {600, 30, 420}, // at most the height less 180
        {500, 0, 76},   // at least one lane
        {100, 1, 0},    // a short area gives the panel all of it
        {0, 3, std::nullopt},
        {-5, 3, std::nullopt},
    };
    // The 30 lanes would need 30 × 36 + 40 = 1,120, but a height of 600 allows only 600 − 180 =
    // 420. At a height of 100 the same limit would be −80 and is held at 0. A height of zero or
    // less gives no divider at all.
    for (const Case& c : cases) {
        EXPECT_EQ(fitTimelineArea(c.height, c.layers), c.divider) << c.height << " " << c.layers;
    }
}

} // namespace
} // namespace zav
