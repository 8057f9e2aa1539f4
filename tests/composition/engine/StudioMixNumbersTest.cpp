// Hostile numbers in every numeric field of a mix, through the engine's whole road from a document to
// WAV bytes: each layer rendered, shaped by its clip, cuts and pattern, run through its chain, summed at
// its offset with its level, matched to the mix's loudness, limited and packed.

#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/engine/StudioLoudness.h"
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using Output = StudioRenderer::Output;
using Kind = StudioEffect::Kind;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each layer's sound lasts 0.4 s, so the layers cover 0 to 0.4 s and 0.1 to 0.5 s. The mutations
// touch the first layer or mix-wide fields, so the second layer's own fields keep their plain
// values, and its sound must survive whatever happens to the first.
StudioMix twoLayerMix() {
    StudioMix mix;
    mix.name = "Hostile";
    for (double offset : {0.0, 0.1}) {
        StudioLayer layer;
        layer.sound.length = 0.4;
        layer.offset = offset;
        mix.layers.push_back(layer);
    }
    return mix;
}

// The mixdown of the engine's parts, reading the layers through their bounded views as the Studio page
// does. Level curves and ducking are left out: applying them to samples is the page's work (their keys'
// bounded views are tested with the layer).
Output mixDown(const StudioMix& mix) {
    std::vector<Output> processed;
    std::vector<StudioMixPart> parts;
    processed.reserve(mix.layers.size());
    for (const StudioLayer& layer : mix.layers) {
        Output output = applyClipAndPattern(layer, StudioRenderer::render(layer.sound), mix.bars, mix.tempo);
        // The chain follows the clip and pattern, so effects hear the shaped sound. A layer
        // without processing skips the chain altogether.
        if (layer.hasProcessing()) {
            output = applyLayerChain(layer, std::move(output));
        }
        processed.push_back(std::move(output));
    }
    // The parts are made only once every buffer is finished, in a second pass with the same index
    // for layer and buffer. The level goes through its bounded view, but the offset is handed over
    // as it stands, so a NaN or infinite offset reaches mixStereoParts and has to be dealt with
    // there.
    for (std::size_t i = 0; i < mix.layers.size(); ++i) {
        parts.push_back({processed[i].left, processed[i].right, processed[i].body, mix.layers[i].offset,
                         mix.layers[i].boundedLevel()});
    }
    Output mixed = mixStereoParts(parts);
    // A mix without a target goes straight from the sum to the limiter.
    if (mix.loudness) {
        matchLoudness(mixed, *mix.loudness);
    }
    // Limiting comes last because matching a loudness can raise peaks. In the other order the
    // result could end above the ceiling that the test checks.
    limitPeaks(mixed, kStudioLimiterCeiling);
    return mixed;
}

// One way to spoil a mix: the field names the failing case in the test's trace, and apply writes
// the hostile value into the mix it is given.
struct Mutation {
    std::string field;
    std::function<void(StudioMix&, double)> apply;
};

std::vector<Mutation> mutations() {
    // The written return type makes this a reference to the layer inside the mix; without it the
    // lambda would return a copy. The mutations capture it by value, so they stay usable after
    // this function has returned.
    const auto first = [](StudioMix& mix) -> StudioLayer& { return mix.layers.front(); };
    std::vector<Mutation> all = {
        {"level", [=](StudioMix& m, double v) { first(m).level = v; }},
        {"offset", [=](StudioMix& m, double v) { first(m).offset = v; }},
        {"clipIn", [=](StudioMix& m, double v) { first(m).clipIn = v; }},
        {"clipOut", [=](StudioMix& m, double v) { first(m).clipOut = v; }},
        {"cuts", [=](StudioMix& m, double v) { first(m).cuts = {{v, 0.5}, {0.2, -v}}; }},
        {"fadeIn", [=](StudioMix& m, double v) { first(m).fadeIn = v; }},
        {"fadeOut", [=](StudioMix& m, double v) { first(m).fadeOut = v; }},
        {"pan", [=](StudioMix& m, double v) { first(m).pan = v; }},
        {"panKeys",
         [=](StudioMix& m, double v) {
             // Both key positions are hostile. With 1e308 the keys stand at −1e308 and 1e308, and
             // the distance between them overflows to infinity; with −1e308 they are also in the
             // wrong order.
             first(m).panKeys = std::vector<StudioKey>{{-v, 0.5, StudioKey::Ease::smooth}, {v, 0.5}};
         }},
        {"panKeys values",
         [=](StudioMix& m, double v) {
             // Here the positions are plain and the values hostile. A linear blend between
             // infinity and −infinity gives NaN, so values have to be bounded before they are
             // blended.
             first(m).panKeys = std::vector<StudioKey>{{0, v, StudioKey::Ease::linear}, {1, -v}};
         }},
        {"pattern tempo",
         [=](StudioMix& m, double v) {
             // The tempo belongs to the mix, and mixDown hands it only to applyClipAndPattern, so
             // the layer gets a pattern for the tempo to act on.
             first(m).pattern = std::vector<bool>{true, false};
             m.tempo = v;
         }},
        {"loudness", [=](StudioMix& m, double v) { m.loudness = v; }},
        {"sound length", [=](StudioMix& m, double v) { first(m).sound.length = v; }},
        {"sound tone", [=](StudioMix& m, double v) { first(m).sound.tone = v; }},
        {"sound pitch keys",
         [=](StudioMix& m, double v) { first(m).sound.pitchKeys = {{v, v}, {-v, 0.5}}; }},
    };
    // Every parameter of every effect kind at once, one effect of each kind.
    all.push_back({"every effect parameter", [=](StudioMix& m, double v) {
                       // All effects go into the first layer's single chain, so each one also has
                       // to cope with what the effects before it put out.
                       for (const Kind kind : StudioEffect::allKinds()) {
                           StudioEffect made = StudioEffect::make(kind);
                           for (const StudioEffectParameter& parameter : StudioEffect::parameters(kind)) {
                               made.values[parameter.key] = v;
                           }
                           first(m).effects.push_back(made);
                       }
                   }});
    return all;
}

TEST(StudioMixNumbers, noNumberInAMixMakesItsExportNaNOrSilent) {
    // NaN and the infinities fail a check for finite numbers, but ±1e308 passes it. Doubling 1e308
    // overflows to infinity, so these two values call for real bounds and not just a finiteness
    // check.
    const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308};
    for (const Mutation& mutation : mutations()) {
        for (const double value : values) {
            SCOPED_TRACE(mutation.field + " = " + std::to_string(value));
            // A fresh mix for each value keeps mutations from adding up; the effects, for one, are
            // appended and would otherwise pile up in the chain.
            StudioMix mix = twoLayerMix();
            mutation.apply(mix, value);
            const Output mixed = mixDown(mix);
            ASSERT_FALSE(mixed.left.empty());
            // Bad frames are counted and checked once, so a spoiled buffer gives one failure and
            // not one for each of its thousands of frames.
            std::size_t notNumbers = 0;
            for (std::size_t i = 0; i < mixed.left.size(); ++i) {
                notNumbers += std::isfinite(mixed.left[i]) && std::isfinite(mixed.right[i]) ? 0 : 1;
            }
            EXPECT_EQ(notNumbers, 0u);
            EXPECT_LE(peakLevel(mixed.left, mixed.right), kStudioLimiterCeiling);
            // The second layer always sounds (from 0.1 s to 0.5 s), so the file must hold sound there,
            // not 24-bit zeros.
            const std::vector<std::uint8_t> bytes =
                StudioRenderer::appendWavSamples(mixed, 4800, std::min<std::size_t>(mixed.left.size(), 24000));
            // The range of 0.4 s is 19,200 frames. At two channels of three bytes that makes
            // 115,200 bytes, of which more than 1,152 must differ from zero.
            std::size_t nonZero = 0;
            for (const std::uint8_t byte : bytes) {
                nonZero += byte != 0 ? 1 : 0;
            }
            EXPECT_GT(nonZero, bytes.size() / 100) << "the export is not silence";
        }
    }
}

// The three steps after the sum each turn samples that are not numbers into silence, so one bad sample
// costs one sample, not the whole sound.
TEST(StudioMixNumbers, mixingMatchingAndLimitingSilenceOnlyTheSamplesThatAreNoNumbers) {
    const auto tone = [](std::size_t frames) {
        std::vector<float> samples(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            samples[i] = static_cast<float>(0.4 * std::sin(0.05 * static_cast<double>(i)));
        }
        return samples;
    };
    const struct {
        const char* what;
        float bad;
    } samples[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                   {"+inf", std::numeric_limits<float>::infinity()},
                   {"-inf", -std::numeric_limits<float>::infinity()}};
    for (const auto& entry : samples) {
        SCOPED_TRACE(entry.what);
        std::vector<float> left = tone(48000);
        std::vector<float> right = tone(48000);
        // The bad samples sit at different frames in the two channels, so each channel's own
        // handling is tested.
        left[1000] = entry.bad;
        right[30000] = entry.bad;

        // Summing.
        const StudioMixPart part{left, right, 0, 0, 1};
        // One part at offset 0 and level 1 should come out as it went in, which is why the peak
        // must still be the tone's 0.4.
        Output mixed = mixStereoParts(std::span(&part, 1));
        EXPECT_EQ(mixed.left[1000], 0.0f);
        EXPECT_EQ(mixed.right[30000], 0.0f);
        EXPECT_NEAR(peakLevel(mixed.left, mixed.right), 0.4, 1e-3) << "the rest is as it was";

        // Matching a loudness target.
        Output matched{left, right, 0};
        // A single NaN or infinity taken into the measured energy would spoil the whole figure,
        // and with it the gain for every sample. A finite result shows that it was left out.
        const double measured = matchLoudness(matched, -14);
        EXPECT_TRUE(std::isfinite(measured));
        EXPECT_NEAR(measureLoudness(matched.left, matched.right), -14, 0.5);
        EXPECT_EQ(matched.left[1000], 0.0f);

        // Limiting.
        Output limited{left, right, 0};
        limitPeaks(limited, kStudioLimiterCeiling);
        EXPECT_EQ(limited.left[1000], 0.0f);
        EXPECT_EQ(limited.right[30000], 0.0f);
        EXPECT_NEAR(limited.left[2000], left[2000], 1e-6) << "a quiet signal passes unchanged";
    }
}

TEST(StudioMixNumbers, gainsAndTargetsThatAreNoUsableNumbersKeepTheSound) {
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(0.3 * std::sin(0.07 * static_cast<double>(i)));
    }
    // NaN counts as a gain of 1 and leaves the peak at 0.3. The other gains, the negative one
    // included, must still give sound, with its peak at 0.89.
    for (const double gain : {kNaN, kInf, 1e308, -1e308}) {
        const StudioMixPart part{tone, tone, 0, 0, gain};
        const Output mixed = mixStereoParts(std::span(&part, 1));
        EXPECT_NEAR(peakLevel(mixed.left, mixed.right), std::isnan(gain) ? 0.3 : 0.89, 1e-3) << gain;
    }
    for (const double target : {kNaN, kInf, -kInf, 1e308, -1e308}) {
        Output output{tone, tone, 0};
        matchLoudness(output, target);
        const double peak = peakLevel(output.left, output.right);
        EXPECT_TRUE(std::isfinite(peak)) << target;
        // A tone held at −70 LUFS has a peak of roughly 3e-4, so a bound of 1e-4 lets the quietest
        // result through and still catches silence.
        EXPECT_GT(peak, 1e-4) << target << ": held at −70 LUFS at the quietest, never silence";
        EXPECT_LE(peak, kStudioLimiterCeiling) << target;
    }
}

} // namespace
} // namespace zav
