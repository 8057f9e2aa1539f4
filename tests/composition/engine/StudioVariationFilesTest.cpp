/*
 * Checks that a mix is written as numbered WAV files whose contents can be repeated byte for byte.
 * Number 1 is the plain mix of the layers that are not muted, and later numbers vary the sounds.
 * Some tests compare whole files with each other or with a mix put together by hand and turned
 * into bytes by `wavBytes`; others call `variationLayerSound` directly to check the bounds that a
 * varied sound has to keep. The last tests cover a silent mix and a target that cannot be written.
 */
#include "StudioEngineTestSupport.h"
#include "TemporaryFolder.h"

#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioVariationFiles.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zav {
namespace {

// A short sound with a few pitch and loudness keys and some amounts above 0.
StudioSound shapedSound(double length, double tone) {
    StudioSound sound;
    sound.length = length;
    sound.tone = tone;
    sound.space = 0.2;
    sound.punch = 0.3;
    sound.pitchKeys = {{0, 0.4}, {0.3, 0.6}, {0.7, 0.5}, {1, 0.45}};
    // The loudness starts and ends at 0, and the later check that variations keep both ends relies
    // on this.
    sound.loudKeys = {{0, 0}, {0.1, 1}, {0.6, 0.7}, {1, 0}};
    return sound;
}

StudioLayer layerOf(StudioSound sound, double offset, double level) {
    StudioLayer layer;
    layer.sound = std::move(sound);
    layer.offset = offset;
    layer.level = level;
    return layer;
}

// Three layers: two synthesized ones and a recording playing a source; a muted fourth.
struct VariationMix {
    VariationMix() {
        StudioLayer muted = layerOf(shapedSound(0.2, 0.9), 0, 1);
        muted.muted = true;
        StudioSound recording = StudioSound::recording("Take", 0.25);
        mix.layers = {layerOf(shapedSound(0.15, 0.3), 0.05, 0.8), layerOf(shapedSound(0.1, 0.7), 0.2, 0.5),
                      layerOf(recording, 0.1, 0.6), muted};
        StudioSource source;
        source.samples = engine_test::sine(330, 12000);
        // The source is filed under the id of the layer already in the mix, because that id is
        // what finds it again at render time.
        sources[mix.layers[2].id] = source;
    }
    StudioMix mix;
    std::map<std::string, StudioSource> sources;
};

std::string wavBytes(const StudioRenderer::Output& output) {
    const auto header = StudioRenderer::wavHeader(output.frameCount());
    const auto samples = StudioRenderer::appendWavSamples(output, 0, output.frameCount());
    return std::string(header.begin(), header.end()) + std::string(samples.begin(), samples.end());
}

TEST(StudioVariationFiles, twoRunsWriteTheSameBytesAndEachVariationDiffers) {
    const VariationMix v;
    testing::TemporaryFolder one("variations-one");
    testing::TemporaryFolder two("variations-two");
    EXPECT_EQ(writeVariationFiles(v.mix, v.sources, 3, one.path(), "Hit"), 3);
    EXPECT_EQ(writeVariationFiles(v.mix, v.sources, 3, two.path(), "Hit"), 3);
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "Hit " + std::to_string(n) + ".wav";
        EXPECT_EQ(readFile(one.path() / name), readFile(two.path() / name)) << name;
    }
    EXPECT_NE(readFile(one.path() / "Hit 2.wav"), readFile(one.path() / "Hit 3.wav"));
    EXPECT_FALSE(std::filesystem::exists(one.path() / "Hit 4.wav"));
}

TEST(StudioVariationFiles, variationOneIsThePlainMixOfTheUnmutedLayers) {
    const VariationMix v;
    std::vector<StudioRenderer::Output> renders;
    std::vector<StudioMixPart> parts;
    for (const StudioLayer& layer : v.mix.layers) {
        if (layer.muted) {
            continue;
        }
        const auto source = v.sources.find(layer.id);
        // A layer without a source renders from its sound alone and gets a null pointer; only the
        // recording has an entry in `sources`.
        renders.push_back(StudioRenderer::render(layer.sound, source == v.sources.end() ? nullptr : &source->second));
    }
    // The parts are built once `renders` has its final size, so growth of that vector cannot move
    // a render while `parts` is in use.
    for (std::size_t i = 0; i < renders.size(); ++i) {
        // Index `i` means the same layer in both lists only because the muted layer stands last; a
        // muted layer further up would shift the offsets and levels.
        const StudioLayer& layer = v.mix.layers[i];
        parts.push_back({renders[i].left, renders[i].right, renders[i].body, layer.offset, layer.level});
    }
    const StudioRenderer::Output expected = mixStereoParts(parts);
    testing::TemporaryFolder folder("variations-plain");
    ASSERT_EQ(writeVariationFiles(v.mix, v.sources, 1, folder.path(), "Plain"), 1);
    EXPECT_EQ(readFile(folder.path() / "Plain 1.wav"), wavBytes(expected));
}

TEST(StudioVariationFiles, layersWithTheSameCurvesMoveAlikeAndEndsAreKept) {
    const StudioSound a = shapedSound(0.3, 0.2);
    // Length and tone differ while the keys are the same, so equal varied pitch keys show that
    // their movement depends on the number and not on those two.
    StudioSound b = shapedSound(1.2, 0.8);
    b.punch = 0;
    for (std::size_t n = 2; n <= 10; ++n) {
        const StudioSound va = variationLayerSound(a, n);
        const StudioSound vb = variationLayerSound(b, n);
        EXPECT_EQ(va.pitchKeys, vb.pitchKeys) << n;
        EXPECT_NE(va.pitchKeys, a.pitchKeys) << n;
        EXPECT_DOUBLE_EQ(va.loudKeys.front().v, 0) << n;
        EXPECT_DOUBLE_EQ(va.loudKeys.back().v, 0) << n;
        EXPECT_DOUBLE_EQ(vb.punch, 0) << "an amount at 0 stays off";
        for (std::size_t i = 1; i < va.pitchKeys.size(); ++i) {
            EXPECT_GT(va.pitchKeys[i].t, va.pitchKeys[i - 1].t) << n;
        }
    }
    EXPECT_EQ(variationLayerSound(a, 1), a);
}

TEST(StudioVariationFiles, recordingsKeepTheirLengthAndOthersStayWithinTheirBounds) {
    const StudioSound recording = StudioSound::recording("Take", 2);
    // 0.02 is already the lower bound, so any shortening has to be stopped there. 28 would pass
    // the upper bound of 30 once it grew by more than about 7 percent.
    StudioSound shortest = shapedSound(0.02, 0.5);
    StudioSound longest = shapedSound(28, 0.5);
    StudioSound noPitch = shapedSound(1, 0.5);
    noPitch.pitchKeys.clear();
    for (std::size_t n = 2; n <= 60; ++n) {
        EXPECT_DOUBLE_EQ(variationLayerSound(recording, n).length, 2);
        EXPECT_GE(variationLayerSound(shortest, n).length, 0.02);
        EXPECT_LE(variationLayerSound(longest, n).length, 30);
        EXPECT_TRUE(variationLayerSound(noPitch, n).pitchKeys.empty());
    }
    StudioSound many = shapedSound(0.1, 0.5);
    many.pitchKeys.clear();
    for (int i = 0; i < 1024; ++i) {
        // 1,024 keys have 1,023 gaps between them, so dividing by 1023.0 puts the last key exactly
        // on 1. The variation may not drop or merge keys, however close they lie.
        many.pitchKeys.push_back({i / 1023.0, 0.5});
    }
    const StudioSound varied = variationLayerSound(many, 4);
    ASSERT_EQ(varied.pitchKeys.size(), 1024u);
    for (std::size_t i = 1; i < varied.pitchKeys.size(); ++i) {
        EXPECT_GE(varied.pitchKeys[i].v, 0);
        EXPECT_LE(varied.pitchKeys[i].v, 1);
    }
}

TEST(StudioVariationFiles, aMixWithNothingHeardGivesOneSilentFrame) {
    StudioMix mix;
    StudioLayer muted = layerOf(shapedSound(0.2, 0.5), 0, 1);
    muted.muted = true;
    mix.layers = {muted};
    testing::TemporaryFolder folder("variations-silent");
    ASSERT_EQ(writeVariationFiles(mix, {}, 0, folder.path(), "Quiet"), 1) << "a count below 1 writes one";
    const std::string bytes = readFile(folder.path() / "Quiet 1.wav");
    // One frame is two channels of 3 bytes each, so 6 bytes follow the header. A mix without
    // audible parts still yields a frame, not a bare header.
    ASSERT_EQ(bytes.size(), StudioRenderer::kWavHeaderBytes + 6);
    EXPECT_EQ(bytes.substr(StudioRenderer::kWavHeaderBytes), std::string(6, '\0'));
}

TEST(StudioVariationFiles, aFileThatCannotBeWrittenIsSkippedAndTheNextStillWritten) {
    const VariationMix v;
    testing::TemporaryFolder folder("variations-blocked");
    std::filesystem::create_directory(folder.path() / "Hit 2.wav");
    // A directory under the file's name blocks the write, and the one inside it keeps it from
    // being removed as an empty directory. The return value counts the files written, so numbers 1
    // and 3 give 2.
    std::filesystem::create_directory(folder.path() / "Hit 2.wav" / "inside");
    EXPECT_EQ(writeVariationFiles(v.mix, v.sources, 3, folder.path(), "Hit"), 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Hit 1.wav"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Hit 2.wav"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Hit 3.wav"));
    EXPECT_EQ(writeVariationFiles(v.mix, v.sources, 2, folder.path() / "missing" / "deeper", "Hit"), 2)
        << "missing folders are made";
}

} // namespace
} // namespace zav
