#include "composition/engine/StudioLayerMixPart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace zav {
namespace {

using Output = StudioRenderer::Output;
using Ease = StudioKey::Ease;

const double kDeepest = std::pow(10.0, -24.0 / 20.0);

// A constant signal at `level` for `frames` frames, in both channels.
std::shared_ptr<const Output> steady(std::size_t frames, float level, std::int64_t body = -1) {
    auto output = std::make_shared<Output>();
    output->left.assign(frames, level);
    output->right.assign(frames, level);
    output->body = body < 0 ? static_cast<std::int64_t>(frames) : body;
    return output;
}

// Two layers: `ducked` under `source`, with their processed audio.
struct DuckPair {
    DuckPair(std::shared_ptr<const Output> sourceAudio, double amount, double sourceOffset = 0)
        : sourceAudio(std::move(sourceAudio)) {
        source.offset = sourceOffset;
        ducked.duckUnder = source.id;
        ducked.duckAmount = amount;
    }
    std::optional<StudioLayerPart> part() const {
        const StudioProcessedLookup lookup = [this](const std::string& id) -> std::shared_ptr<const Output> {
            return id == source.id ? sourceAudio : id == ducked.id ? own : nullptr;
        };
        const std::vector<StudioLayer> layers{source, ducked};
        return layerMixPart(ducked, lookup, layers);
    }
    // The gain the part applied at frame `j` (the layer is a steady 0.5).
    double gainAt(const StudioLayerPart& part, std::size_t j) const { return part.output->left.at(j) / 0.5; }

    StudioLayer source;
    StudioLayer ducked;
    std::shared_ptr<const Output> sourceAudio;
    std::shared_ptr<const Output> own = steady(96000, 0.5f);
};

TEST(StudioLayerMixPart, underALoudSourceTheGainFallsToMinus24DecibelsWithinAbout15Milliseconds) {
    const DuckPair pair(steady(96000, 0.8f), 1.0);
    const auto part = pair.part();
    ASSERT_TRUE(part);
    EXPECT_NE(part->output, pair.own) << "a ducked layer holds its own audio";
    // One time constant (720 frames, 15 ms) takes the gain 63 % of the way down.
    EXPECT_NEAR(pair.gainAt(*part, 720), kDeepest + (1 - kDeepest) * std::exp(-1.0), 0.01);
    EXPECT_NEAR(pair.gainAt(*part, 7200), kDeepest, 1e-3) << "down within ten time constants";
    for (const std::size_t j : {48000u, 95999u}) {
        EXPECT_NEAR(pair.gainAt(*part, j), kDeepest, 1e-4) << "and it stays while the source sounds";
    }
    EXPECT_EQ(part->output->left, part->output->right);
    EXPECT_EQ(part->gain, pair.ducked.level);

    // An amount of 2 acts as 1.
    const DuckPair twice(steady(96000, 0.8f), 2.0);
    EXPECT_EQ(twice.part()->output->left, part->output->left);
}

TEST(StudioLayerMixPart, afterTheSourceStopsTheGainRecoversAtTheSlowRate) {
    auto source = std::make_shared<Output>(*steady(24000, 0.8f));
    const DuckPair pair(source, 1.0);
    const auto part = pair.part();
    ASSERT_TRUE(part);
    // The envelope decays by exp(−1 / 2,400) a frame from 1 and falls to the trigger after 2,400 × ln 20.
    const auto quiet = static_cast<std::size_t>(24000 + std::ceil(2400 * std::log(20.0)));
    EXPECT_NEAR(pair.gainAt(*part, quiet - 10), kDeepest, 1e-3) << "still ducked while the envelope decays";
    // From there one slow time constant (14,400 frames, 300 ms) brings it 63 % of the way back.
    EXPECT_NEAR(pair.gainAt(*part, quiet + 14400), 1 - (1 - kDeepest) * std::exp(-1.0), 0.01);
    EXPECT_GT(pair.gainAt(*part, 95999), 0.97);
}

TEST(StudioLayerMixPart, aSourceThatStartsLaterLeavesTheEarlierFramesAlone) {
    const DuckPair pair(steady(48000, 0.8f), 1.0, 1.0);
    const auto part = pair.part();
    ASSERT_TRUE(part);
    for (std::size_t j = 0; j < 48000; j += 997) {
        ASSERT_EQ(part->output->left[j], 0.5f) << j;
    }
    EXPECT_EQ(part->output->left[47999], 0.5f);
    EXPECT_LT(pair.gainAt(*part, 48000 + 7200), 0.1) << "ducked once the source sounds";
}

TEST(StudioLayerMixPart, whatDucksNothing) {
    struct Case {
        const char* what;
        std::shared_ptr<const Output> source;
        double amount;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{"a silent source", steady(96000, 0), 1}, Case{"a source at the floor", steady(96000, 0.0001f), 1},
                          Case{"an amount at the floor", steady(96000, 0.8f), 0.001}, Case{"a negative amount", steady(96000, 0.8f), -1},
                          Case{"an amount that is not a number", steady(96000, 0.8f), nan},
                          Case{"a source without audio", nullptr, 1}}) {
        const DuckPair pair(c.source, c.amount);
        const auto part = pair.part();
        ASSERT_TRUE(part) << c.what;
        EXPECT_EQ(part->output, pair.own) << c.what;
    }

    // A target that is no layer of the sound (removed), though its audio is still at hand.
    DuckPair removed(steady(96000, 0.8f), 1);
    const StudioProcessedLookup lookup = [&](const std::string& id) -> std::shared_ptr<const Output> {
        return id == removed.source.id ? removed.sourceAudio : id == removed.ducked.id ? removed.own : nullptr;
    };
    const std::vector<StudioLayer> alone{removed.ducked};
    EXPECT_EQ(layerMixPart(removed.ducked, lookup, alone)->output, removed.own);
    // A layer without processed audio is left out of the mix.
    const StudioProcessedLookup none = [](const std::string&) { return std::shared_ptr<const Output>(); };
    EXPECT_FALSE(layerMixPart(removed.ducked, none, alone));
}

TEST(StudioLayerMixPart, aLayerDuckingUnderItselfStaysFiniteAndQuieter) {
    StudioLayer layer;
    layer.duckUnder = layer.id;
    layer.duckAmount = 1;
    const auto own = steady(9600, 0.5f);
    const StudioProcessedLookup lookup = [&](const std::string& id) {
        return id == layer.id ? own : std::shared_ptr<const Output>();
    };
    const std::vector<StudioLayer> layers{layer};
    const auto part = layerMixPart(layer, lookup, layers);
    ASSERT_TRUE(part);
    for (const float sample : part->output->left) {
        ASSERT_TRUE(std::isfinite(sample));
    }
    EXPECT_LT(part->output->left.back(), 0.1f);
}

TEST(StudioLayerMixPart, levelKeysShapeTheBodyAndReplaceTheLevel) {
    StudioLayer layer;
    layer.level = 0.5;
    layer.levelKeys = std::vector<StudioKey>{{0, 0, Ease::linear}, {1, 1, Ease::linear}};
    std::map<std::string, std::shared_ptr<const Output>> processed;
    const StudioProcessedLookup lookup = [&](const std::string& id) { return processed[id]; };
    const std::vector<StudioLayer> layers{layer};

    // A body of 0 counts the whole render.
    processed[layer.id] = steady(1000, 1, 0);
    auto part = layerMixPart(layer, lookup, layers);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->gain, 1) << "the keys replace the level";
    EXPECT_NEAR(part->output->left[500], 0.5, 1e-6);
    EXPECT_NEAR(part->output->left[999], 0.999, 1e-6);

    // With a body, the tail after it keeps the last key's value.
    processed[layer.id] = steady(1000, 1, 500);
    part = layerMixPart(layer, lookup, layers);
    EXPECT_NEAR(part->output->left[250], 0.5, 1e-6);
    EXPECT_EQ(part->output->left[800], 1.0f);

    // A render of one frame divides by 1; values outside 0…1 are held.
    layer.levelKeys = std::vector<StudioKey>{{0, 7, Ease::hold}};
    processed[layer.id] = steady(1, 0.5f, 0);
    part = layerMixPart(layer, lookup, layers);
    EXPECT_EQ(part->output->left[0], 0.5f);

    // An empty key list is no curve: the level applies.
    layer.levelKeys = std::vector<StudioKey>{};
    part = layerMixPart(layer, lookup, layers);
    EXPECT_EQ(part->gain, 0.5);
    EXPECT_EQ(part->output, processed[layer.id]);
}

} // namespace
} // namespace zav
