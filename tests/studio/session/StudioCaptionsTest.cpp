/*
 * Checks small pure rules that turn a mix's numbers into colours, captions, a section and a slider
 * position. Each test feeds values to one function and compares the result, with cases chosen at
 * the rounding and fallback edges. Nothing is shared between the tests.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioKind.h"
#include "studio/session/StudioCaptions.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using namespace studio_session_test;

TEST(StudioLayerColours, newLayersTakeTheLowestFreeColourThenTheirPosition) {
    // With the eight colours 0 to 7 used up, position decides: layer 8 gets 8 mod 8 = 0 and layer
    // 9 gets 1.
    std::vector<StudioLayer> layers(10);
    assignLayerColours(layers);
    const std::vector<std::int64_t> expected{0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i].colour, expected[i]) << i;
    }

    // Colours already set are kept, even on later layers: 0 and 3 are taken, so the first layer
    // gets 1 and the third gets 2.
    std::vector<StudioLayer> some(4);
    some[1].colour = 0;
    some[3].colour = 3;
    assignLayerColours(some);
    EXPECT_EQ(some[0].colour, 1);
    EXPECT_EQ(some[1].colour, 0);
    EXPECT_EQ(some[2].colour, 2);
    EXPECT_EQ(some[3].colour, 3);
}

TEST(StudioCaptions, panAndLoudnessNames) {
    // The distance from 0.5 is scaled so that a side runs to 100: 0.51 gives 2 and 0.25 gives 50.
    // At 0.505 it is only 1, which still reads as the centre.
    const std::pair<double, const char*> pans[] = {{0.5, "Centre"}, {0.505, "Centre"}, {0.51, "R 2"},
                                                   {0.25, "L 50"},  {1.0, "R 100"},    {0.0, "L 100"}};
    for (const auto& [position, text] : pans) {
        EXPECT_EQ(panCaption(position), text) << position;
    }
    // Targets are rounded before they are named: -16.4 becomes -16, "Voice". The half in -18.5
    // goes away from zero, to 19. Negative numbers use the true minus sign, not a hyphen.
    const std::pair<double, const char*> targets[] = {{-23, "Broadcast"},       {-16.4, "Voice"},
                                                      {-14, "Streaming"},       {-9, "\u22129 LUFS"},
                                                      {-18.5, "\u221219 LUFS"}, {0, "0 LUFS"}};
    for (const auto& [lufs, text] : targets) {
        EXPECT_EQ(loudnessTargetName(lufs), text) << lufs;
    }
}

TEST(StudioCaptions, theSectionOfAMixIsItsFirstLayerThatIsNoRecording) {
    const StudioKind& first = StudioKind::all().front();
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers = {layerOf(1), layerOf(1)};
    mix.layers[0].sound.kind = "recording";
    mix.layers[1].sound.kind = first.id;
    EXPECT_EQ(studioMixSection(mix), first.section);
    mix.layers[1].sound.kind = "no such kind";
    EXPECT_EQ(studioMixSection(mix), StudioKind::Section::interface);
    mix.layers.resize(1);
    EXPECT_EQ(studioMixSection(mix), StudioKind::Section::interface);
}

TEST(StudioCaptions, aMacroSliderSitsAtTheMeanChangeOverItsSpans) {
    StudioSound base;
    StudioSound current = base;
    const StudioMacroTerm terms[] = {{&StudioSound::space, 0.5}, {&StudioSound::tone, 1.0}};
    EXPECT_EQ(macroPosition(terms, current, base), 0.5);
    current.space = base.space + 0.25; // +0.5 of its span
    // Space moved by 0.25 / 0.5 = 0.5 and tone by 0, a mean of 0.25. Half of that is added to the
    // middle: 0.5 + 0.125 = 0.625.
    EXPECT_DOUBLE_EQ(macroPosition(terms, current, base), 0.625);
    current.tone = base.tone + 10;
    // The mean is now (0.5 + 10) / 2 = 5.25, so the position is held at the top end.
    EXPECT_EQ(macroPosition(terms, current, base), 1.0);
}

} // namespace
} // namespace zav
