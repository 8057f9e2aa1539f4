/*
 * Checks how layers and their renders become one stereo mix. Each audible layer with a render is
 * run through its effects and fades, or taken from the cache of an earlier mix, and becomes a part
 * with a start and a gain. The parts are then summed, adjusted to a loudness target if there is
 * one, and kept below a peak. Besides the audio a result carries the processed layers for the next
 * call, a mono version of each whole layer, and the time of the hit.
 */
#include "StudioSessionTestSupport.h"
#include "TestSounds.h"

#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLoudness.h"
#include "composition/model/StudioEffect.h"
#include "studio/session/StudioMixDown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using namespace studio_session_test;

// A mix of `count` layers a second long at the given offsets, each with a render.
struct RenderedMix {
    StudioMix mix = StudioDocument::newSoundMix();
    StudioRenders renders;
};

RenderedMix renderedMix(const std::vector<double>& offsets, double amplitude = 0.3) {
    RenderedMix made;
    made.mix.layers.clear();
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        StudioLayer layer = layerOf(1.0, offsets[i]);
        // Renders are found by layer id. Each is 48000 frames, one second long, and has its own
        // pitch so that the layers do not carry equal audio.
        made.renders[layer.id] = sineRender(48000, amplitude, 220.0 * static_cast<double>(i + 1));
        made.mix.layers.push_back(layer);
    }
    return made;
}

TEST(StudioMixDown, aMixOfMutedLayersIsSilentAndLeavesTheCacheAlone) {
    auto made = renderedMix({0, 1});
    for (auto& layer : made.mix.layers) {
        layer.muted = true;
    }
    const auto result = mixDownStudioMix(made.mix, made.renders, {});
    EXPECT_FALSE(result.mix);
    EXPECT_EQ(result.frames, 0);
    EXPECT_FALSE(result.hit);
    EXPECT_TRUE(result.processed.empty());
    EXPECT_TRUE(result.wholeMono.empty()) << "a muted layer has no whole-layer mono, even with a render";
}

TEST(StudioMixDown, placementLevelAndMuteReuseTheProcessedLayerWhileTempoAndBarsDoNot) {
    auto made = renderedMix({0, 0.5});
    made.mix.layers[0].fadeIn = 0.1; // processed through its chain
    auto first = mixDownStudioMix(made.mix, made.renders, {});
    ASSERT_EQ(first.processed.size(), 2u);
    // This is the shared pointer, not the samples. Comparing pointers later shows whether the
    // audio was reused; equal samples could also come from processing it again.
    const auto kept = first.processed.at(made.mix.layers[0].id).output;

    struct Change {
        const char* what;
        void (*apply)(StudioMix&);
        bool reused;
    };
    // Offset, level and mute are applied when the processed audio is placed in the mix, so
    // changing them keeps it. Fades belong to the processing, and tempo and bars count as part of
    // it too, so changing one of these makes new audio.
    const Change changes[] = {
        {"offset", [](StudioMix& m) { m.layers[0].offset = 3; }, true},
        {"level", [](StudioMix& m) { m.layers[0].level = 0.2; }, true},
        {"level keys",
         [](StudioMix& m) {
             m.layers[0].levelKeys = std::vector<StudioKey>{{0, 1}, {1, 0}};
         },
         true},
        {"mute of another", [](StudioMix& m) { m.layers[1].muted = true; }, true},
        {"fade", [](StudioMix& m) { m.layers[0].fadeIn = 0.2; }, false},
        {"tempo", [](StudioMix& m) { m.tempo = 90; }, false},
        {"bars", [](StudioMix& m) { m.bars = 3; }, false},
    };
    for (const Change& change : changes) {
        // Each change is made to a fresh copy and checked against the first result, so the cases
        // do not build on each other.
        StudioMix mix = made.mix;
        change.apply(mix);
        const auto again = mixDownStudioMix(mix, made.renders, first.processed);
        EXPECT_EQ(again.processed.at(mix.layers[0].id).output == kept, change.reused) << change.what;
        EXPECT_EQ(again.wholeMono.at(mix.layers[0].id) == first.wholeMono.at(mix.layers[0].id), change.reused)
            << change.what;
    }
}

TEST(StudioMixDown, theMixDownSumsExactlyThePartsOfTheAudibleRenderedLayers) {
    auto made = renderedMix({0, 0.25, 2, 5});
    made.mix.layers[1].pan = -0.5;
    made.mix.layers[1].level = 0.4;
    made.mix.layers[2].duckUnder = made.mix.layers[1].id;
    // Moving this layer to 0.5 lets it overlap its duck source, which sounds from 0.25 to 1.25, so
    // the ducking has something to act on.
    made.mix.layers[2].offset = 0.5;
    made.mix.layers[3].muted = true;
    made.renders.erase(made.mix.layers[0].id); // not rendered yet: left out

    StudioProcessedCache cache;
    const auto parts = renderMixLayers(made.mix, made.renders, cache);
    // Of the four layers one has no render and one is muted, which leaves the panned layer and the
    // ducked one.
    ASSERT_EQ(parts.size(), 2u);
    std::vector<StudioMixPart> views;
    for (const auto& part : parts) {
        views.push_back(part.view());
    }
    const auto expected = mixStereoParts(views);

    const auto result = mixDownStudioMix(made.mix, made.renders, {});
    ASSERT_TRUE(result.mix);
    // The comparison is exact, sample by sample: the mix down may not add anything to the plain
    // sum of the parts here.
    EXPECT_EQ(*result.mix, expected);
    EXPECT_EQ(result.frames, static_cast<std::int64_t>(expected.left.size()));
    EXPECT_EQ(result.wholeMono.size(), 2u);
    EXPECT_FALSE(result.wholeMono.contains(made.mix.layers[0].id));
    ASSERT_TRUE(result.hit);
    // The hit is counted in time of the mix, and nothing sounds before the earliest audible layer
    // starts at 0.25.
    EXPECT_GT(*result.hit, 0.25);
}

TEST(StudioMixDown, withSourcesALayerWithoutARenderIsRenderedOnTheSpot) {
    auto made = renderedMix({0, 1});
    made.renders.clear();
    StudioProcessedCache cache;
    // Without sources a layer that has no render is simply left out.
    EXPECT_TRUE(renderMixLayers(made.mix, made.renders, cache).empty());

    StudioSources sources;
    StudioLayer recorded = made.mix.layers[1];
    recorded.sound.kind = "recording";
    made.mix.layers[1] = recorded;
    // 24000 samples at a rate of 24000 make one second, half the rate of the mix, so the recording
    // also has to be converted on the way.
    sources[recorded.id] = StudioSource{std::vector<float>(24000, 0.5f), 24000};
    const auto parts = renderMixLayers(made.mix, made.renders, cache, &sources);
    ASSERT_EQ(parts.size(), 2u);
    // The part starts at the layer's own offset.
    EXPECT_EQ(parts[1].start, 1);
    EXPECT_TRUE(cache.empty()) << "renders made on the spot are not cached";
    EXPECT_GT(peakLevel(parts[0].output->left, parts[0].output->right), 0.01);
}

TEST(StudioMixDown, oneLayerAtZeroStillTakesItsLevelAndTheSoftPeak) {
    auto made = renderedMix({0}, 1.0);
    made.mix.layers[0].level = 0.5;
    const auto result = mixDownStudioMix(made.mix, made.renders, {});
    ASSERT_TRUE(result.mix);
    // A peak of 1.0 at level 0.5 stays under the soft peak and passes unchanged.
    EXPECT_NEAR(peakLevel(result.mix->left, result.mix->right), 0.5, 1e-3);

    made.mix.layers[0].level = 1.0;
    const auto loud = mixDownStudioMix(made.mix, made.renders, {});
    // At full level the peak of 1.0 is brought down to 0.89, even though there is no second layer
    // to add to it.
    EXPECT_NEAR(peakLevel(loud.mix->left, loud.mix->right), 0.89, 1e-6);
}

TEST(StudioMixDown, aLoudnessTargetGainsAndLimitsOnlyAnAudibleMix) {
    struct Case {
        float amplitude;
        double raise; // dB above the measured loudness
    };
    for (const Case c : {Case{0.05f, 6}, Case{0.6f, 6}}) {
        auto made = renderedMix({0});
        auto noise = std::make_shared<StudioRenderer::Output>();
        noise->left = test_sounds::noise(1, 96000, c.amplitude)[0];
        noise->right = noise->left;
        // The mix has a single layer, so the first entry is its render; the noise takes the place
        // of the sine.
        made.renders.begin()->second = noise;
        made.mix.layers[0].level = 1;
        const auto plain = mixDownStudioMix(made.mix, made.renders, {});
        // The target is set from the loudness just measured, so the needed gain is 6 dB, about
        // twice the amplitude, whatever the noise measures.
        made.mix.loudness = measureLoudness(plain.mix->left, plain.mix->right) + c.raise;
        const auto louder = mixDownStudioMix(made.mix, made.renders, {});
        ASSERT_TRUE(louder.mix);
        EXPECT_LE(peakLevel(louder.mix->left, louder.mix->right), kStudioLimiterCeiling + 1e-7);
        // The gain can be checked sample by sample only if the doubled peak still fits under the
        // ceiling. In a louder mix the limiter changes the samples, and the peak check above is
        // what counts.
        if (peakLevel(plain.mix->left, plain.mix->right) * 2 < kStudioLimiterCeiling) {
            // Below the ceiling the limiter leaves the gain alone: every sample about doubles.
            for (const std::size_t i : {100u, 5000u, 90000u}) {
                EXPECT_NEAR(louder.mix->left[i], plain.mix->left[i] * std::pow(10.0, 6.0 / 20), 1e-3) << i;
            }
        }
    }

    // Silence has no finite loudness to raise to -14, so no gain may be worked out from it. The
    // mix still exists, as zeros, but it has no hit.
    auto silent = renderedMix({0}, 0.0);
    silent.mix.loudness = -14;
    const auto still = mixDownStudioMix(silent.mix, silent.renders, {});
    ASSERT_TRUE(still.mix);
    EXPECT_EQ(peakLevel(still.mix->left, still.mix->right), 0.0);
    EXPECT_FALSE(still.hit);
}

TEST(StudioMixDown, contentPastSixHundredSecondsIsCutAndBadSamplesAreSilenced) {
    // The first layer would end at 600.5 and loses its last half second; the second starts after
    // the end and adds nothing.
    auto made = renderedMix({599.5, 700});
    // The render is copied before it is damaged, and the copy then replaces it in the map.
    auto bad = std::make_shared<StudioRenderer::Output>(*made.renders.at(made.mix.layers[0].id));
    bad->left[10] = std::numeric_limits<float>::quiet_NaN();
    bad->right[20] = std::numeric_limits<float>::infinity();
    made.renders[made.mix.layers[0].id] = bad;

    const auto result = mixDownStudioMix(made.mix, made.renders, {});
    ASSERT_TRUE(result.mix);
    EXPECT_EQ(result.frames, static_cast<std::int64_t>(StudioRenderer::kMaxMixFrames));
    const auto& mix = *result.mix;
    // The layer starts at frame 28776000 of the mix, so its own frames 10 and 20 are found at that
    // distance behind it.
    const std::size_t at = static_cast<std::size_t>(599.5 * 48000);
    EXPECT_EQ(mix.left[at + 10], 0.0f);
    EXPECT_EQ(mix.right[at + 20], 0.0f);
    // Only the last half second is scanned, since nothing plays earlier, and the first bad frame
    // ends the test instead of reporting thousands.
    for (std::size_t i = at; i < mix.left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(mix.left[i]) && std::isfinite(mix.right[i])) << i;
    }
    ASSERT_TRUE(result.hit);
    EXPECT_GT(*result.hit, 599.5);
}

TEST(StudioLayerMixPart, levelKeysReplaceTheLevelAndDuckingFollowsTheSource) {
    StudioLayer layer = layerOf(1.0);
    layer.level = 0.5;
    layer.levelKeys = std::vector<StudioKey>{{0, 0.25}, {1, 0.25}};
    const auto audio = sineRender(4800, 0.5);
    const StudioProcessedLookup lookup = [&](const std::string& id) {
        return id == layer.id ? audio : nullptr;
    };
    const std::vector<StudioLayer> layers{layer};
    auto part = layerMixPart(layer, lookup, layers);
    ASSERT_TRUE(part);
    // The curve is already worked into the samples, so the part's gain has to be 1. The peak is
    // 0.5 * 0.25 = 0.125; applying the level of 0.5 as well would halve it again.
    EXPECT_EQ(part->gain, 1);
    EXPECT_NEAR(peakLevel(part->output->left, part->output->right), 0.125, 1e-3);
    // This layer has an id the lookup does not know, so it has no audio and gives no part.
    EXPECT_FALSE(layerMixPart(layerOf(1.0), lookup, layers));
    layer.levelKeys.reset();
    const auto plain = layerMixPart(layer, lookup, layers);
    ASSERT_TRUE(plain);
    // Pointer equality shows that no copy was made; the level travels in the gain instead. Shared
    // audio must therefore not be changed through a part.
    EXPECT_EQ(plain->output, audio) << "a layer neither ducked nor curved shares its processed audio";
    EXPECT_EQ(plain->gain, 0.5);

    // Ducked under a loud source for a whole second at amounts 1 and 2: the gain falls to −24 dB.
    StudioLayer source = layerOf(1.0);
    StudioLayer ducked = layerOf(1.0);
    const auto loud = sineRender(48000, 0.8, 100);
    // A constant 0.5 lets the duck gain be read straight off the output by dividing by 0.5.
    const StudioAudio steady = std::make_shared<StudioRenderer::Output>(
        StudioRenderer::Output{std::vector<float>(48000, 0.5f), std::vector<float>(48000, 0.5f), 48000});
    for (const double amount : {1.0, 2.0}) {
        ducked.duckUnder = source.id;
        ducked.duckAmount = amount;
        const StudioProcessedLookup both = [&](const std::string& id) -> StudioAudio {
            return id == source.id ? loud : id == ducked.id ? steady : nullptr;
        };
        // The list is built after the amount is set, because it holds copies of the layers.
        const std::vector<StudioLayer> all{source, ducked};
        const auto duckedPart = layerMixPart(ducked, both, all);
        ASSERT_TRUE(duckedPart);
        // Frame 47000 is close to the end, when the gain has settled at about 0.063. Amount 2
        // gives the same value, so amounts above 1 are held to 1; otherwise it would fall to -48
        // dB.
        EXPECT_NEAR(duckedPart->output->left[47000] / 0.5, std::pow(10.0, -24.0 / 20.0), 2e-3) << amount;
        // Frame 10 is about 0.2 ms in, too early for the gain to have dropped far.
        EXPECT_GT(duckedPart->output->left[10], 0.45f) << "the attack takes about 15 ms";
    }
}

} // namespace
} // namespace zav
