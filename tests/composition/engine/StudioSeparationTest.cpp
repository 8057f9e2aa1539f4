/*
 * Checks the cache through which separated voices reach the renders that use them. A lookup by
 * samples either returns a stored voice or notes the input as wanted; `takeWanted` empties that
 * list, and whoever took it stores a voice under the same key, after which lookups hit. The tests
 * go from the key through misses, hits and eviction to four readers and one storer on separate
 * threads. The last one runs the same cycle through `applyLayerChain` and the shared instance.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/StudioSeparation.h"

#include "FakeSeparationModels.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/engine/StudioSeparator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace zav {
namespace {

using Output = StudioRenderer::Output;
using Key = StudioSeparation::Key;
using engine_test::seededNoise;

Output signal(std::size_t frames, std::uint32_t seed, std::int64_t body = 0) {
    return Output{seededNoise(frames, seed), seededNoise(frames, seed + 1000), body};
}

Key keyOf(const Output& output) {
    return StudioSeparation::key(output.left, output.right);
}

StudioSeparation::Voice lookup(StudioSeparation& cache, const Output& input) {
    return cache.lookup(input.left, input.right, input.body);
}

// Every sample counts, also the ones between the pairs a sampled key would read (every 24th pair of
// 100,000 frames), and so do both lengths; `body` does not.
TEST(StudioSeparation, anyChangedSampleGivesAnotherKey) {
    const Output base = signal(100'000, 1);
    const Key key = keyOf(base);
    EXPECT_EQ(keyOf(base), key);
    std::set<Key> keys{key};
    // `nextafter` makes the smallest change a float can take. A failed insert means that the key
    // equals the base key or one from an earlier change, so the twelve changes (six positions, two
    // channels) must also differ from each other.
    for (const std::size_t position : {0u, 1u, 23u, 25u, 50'001u, 99'999u}) {
        for (const bool left : {true, false}) {
            Output changed = base;
            std::vector<float>& channel = left ? changed.left : changed.right;
            channel[position] = std::nextafter(channel[position], 1.0f);
            EXPECT_TRUE(keys.insert(keyOf(changed)).second) << (left ? "left " : "right ") << position;
        }
    }
    Output longer = base;
    longer.left.push_back(0);
    longer.right.push_back(0);
    EXPECT_TRUE(keys.insert(keyOf(longer)).second);
    // The same samples split differently between the channels.
    EXPECT_NE(StudioSeparation::key(std::span(base.left).first(10), std::span(base.left).subspan(10, 10)),
              StudioSeparation::key(std::span(base.left).first(11), std::span(base.left).subspan(11, 9)));
    Output rebodied = base;
    rebodied.body = 4321;
    EXPECT_EQ(keyOf(rebodied), key);
    EXPECT_NE(StudioSeparation::key({}, {}), keyOf(signal(1, 2)));
}

TEST(StudioSeparation, aMissIsWantedOnceAndTakenWhole) {
    StudioSeparation cache;
    const Output input = signal(1000, 3, 900);
    EXPECT_FALSE(cache.hasWanted());
    EXPECT_EQ(lookup(cache, input), nullptr);
    EXPECT_EQ(lookup(cache, input), nullptr);
    Output sameSamplesOtherBody = input;
    sameSamplesOtherBody.body = 10;
    EXPECT_EQ(lookup(cache, sameSamplesOtherBody), nullptr);
    EXPECT_TRUE(cache.hasWanted());
    // Three misses under one key leave one entry. The first two carry body 900 and the third body
    // 10, and it is the third that is handed over.
    const auto wanted = cache.takeWanted();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted.begin()->first, keyOf(input));
    EXPECT_EQ(wanted.begin()->second, sameSamplesOtherBody) << "the latest request replaces an earlier one";
    EXPECT_FALSE(cache.hasWanted());
    EXPECT_TRUE(cache.takeWanted().empty());
}

TEST(StudioSeparation, aStoredVoiceIsFoundAndNotWantedAgain) {
    StudioSeparation cache;
    const Output input = signal(500, 4);
    const Output voice = signal(500, 5);
    cache.store(voice, keyOf(input));
    const StudioSeparation::Voice found = lookup(cache, input);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, voice);
    EXPECT_FALSE(cache.hasWanted());
}

TEST(StudioSeparation, keepsTheEightMostRecentlyStored) {
    StudioSeparation cache;
    std::vector<Output> inputs;
    for (std::uint32_t k = 0; k < 10; ++k) {
        inputs.push_back(signal(64, 10 + k));
    }
    for (std::size_t k = 0; k < 8; ++k) {
        cache.store(inputs[k], keyOf(inputs[k]));
    }
    // Storing the first again makes it the most recent without taking a second place.
    cache.store(inputs[0], keyOf(inputs[0]));
    cache.store(inputs[0], keyOf(inputs[0]));
    // From oldest to newest the order is now 1, 2, 3, 4, 5, 6, 7, 0, so the ninth input pushes out
    // 1.
    cache.store(inputs[8], keyOf(inputs[8]));
    EXPECT_EQ(lookup(cache, inputs[1]), nullptr) << "the least recently stored went first";
    for (const std::size_t k : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        EXPECT_NE(lookup(cache, inputs[k]), nullptr) << k;
    }
    // The lookups above asked for 0 before 2. If a lookup renewed an entry, 0 would now be the
    // oldest and would go; that 2 goes instead shows that only storing counts.
    cache.store(inputs[9], keyOf(inputs[9]));
    EXPECT_EQ(lookup(cache, inputs[2]), nullptr);
    EXPECT_NE(lookup(cache, inputs[0]), nullptr);
    // A voice replaced under the same key.
    cache.store(inputs[5], keyOf(inputs[0]));
    EXPECT_EQ(*lookup(cache, inputs[0]), inputs[5]);
}

TEST(StudioSeparation, rendersAndThePageShareTheCacheAcrossThreads) {
    StudioSeparation cache;
    std::vector<Output> inputs;
    for (std::uint32_t k = 0; k < 12; ++k) {
        inputs.push_back(signal(2000, 100 + k));
    }
    {
        std::vector<std::jthread> workers;
        for (int w = 0; w < 4; ++w) {
            workers.emplace_back([&cache, &inputs, w] {
                for (int round = 0; round < 200; ++round) {
                    // Each reader starts one input further on: reader 3 in round 10 asks for input
                    // 13 % 12 = 1. With twelve inputs for eight places, a voice may be dropped
                    // while it is compared, so the handle has to keep it readable.
                    const Output& input = inputs[static_cast<std::size_t>(round + w) % inputs.size()];
                    if (const StudioSeparation::Voice voice = lookup(cache, input)) {
                        EXPECT_EQ(*voice, input);
                    }
                }
            });
        }
        workers.emplace_back([&cache] {
            for (int round = 0; round < 100; ++round) {
                // Each input is stored as its own voice, so a reader can check a hit by itself:
                // other content would mean mixed-up keys or a half-written value.
                for (auto& [key, input] : cache.takeWanted()) {
                    cache.store(std::move(input), key);
                }
            }
        });
    }
    // The `jthread`s have joined at the end of the block above, so the count sees a cache at rest.
    // It may be low, since the storer can finish its 100 rounds before much is wanted; only the
    // upper limit is certain.
    std::size_t found = 0;
    for (const Output& input : inputs) {
        found += lookup(cache, input) != nullptr ? 1 : 0;
    }
    EXPECT_LE(found, StudioSeparation::kLimit);
}

StudioLayer isolatingLayer(StudioEffect::Kind kind, double amount) {
    StudioLayer layer;
    StudioEffect effect = StudioEffect::make(kind);
    effect.values["amount"] = amount;
    layer.effects = {effect};
    return layer;
}

// The whole road through the shared cache: a render asks, finds nothing and passes its input through;
// the page takes the wanted input, separates it and stores the voice; the next render uses it.
TEST(StudioSeparation, theChainPassesThroughUntilThePageHasSeparated) {
    StudioSeparation& shared = StudioSeparation::shared();
    // The shared instance outlives a single test, so requests left by others are dropped first;
    // otherwise the size check below could fail.
    shared.takeWanted();
    const StudioLayer voiceOnly = isolatingLayer(StudioEffect::Kind::isolateVoice, 1);
    const Output input = signal(48'000, 7, 40'000);

    EXPECT_EQ(applyLayerChain(voiceOnly, input), input);
    auto wanted = shared.takeWanted();
    ASSERT_EQ(wanted.size(), 1u);
    const auto& [key, asked] = *wanted.begin();
    EXPECT_EQ(asked, input);

    const auto calls = std::make_shared<fake_separation::Calls>();
    // The echo model gives back its input, but the way through 44,100 Hz alters the samples, so
    // this voice can be told from an input that was merely passed through.
    const Output voice = StudioSeparator::separate(
        asked, {}, {}, fake_separation::loaderOf<fake_separation::WaveEchoModel>(calls));
    shared.store(voice, key);

    EXPECT_EQ(applyLayerChain(voiceOnly, input), voice);
    // The opposite effect needs no second separation: it finds the same stored voice under the
    // same key and subtracts it from the input.
    const Output withoutVoice = applyLayerChain(isolatingLayer(StudioEffect::Kind::isolateSounds, 1), input);
    for (std::size_t i = 0; i < input.left.size(); i += 101) {
        ASSERT_FLOAT_EQ(withoutVoice.left[i], input.left[i] - voice.left[i]) << i;
    }
    EXPECT_FALSE(shared.hasWanted());
}

} // namespace
} // namespace zav
