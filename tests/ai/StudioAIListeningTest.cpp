/*
 * Checks what the listening tools report about a sound: describe_sound turns one layer or library
 * file into words and numbers, and check_mix measures the open sound and compares its hits with
 * the video's moments. Some tests feed made-up profiles, signals and measurements straight to the
 * functions behind the tools, to pin thresholds and rounding. Others go through a fake host whose
 * cached renders stand in for synthesis, with bursts at known times. Both tools only read, so
 * several tests check that the host's sound or render cache is unchanged.
 */
#include "ai/StudioAIListening.h"
#include "ai/StudioMCPJSON.h"
#include "helpers/AISoundFixture.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"
#include "TemporaryFolder.h"
#include "TestSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using nlohmann::json;
using testing::aiLibrarySound;
using testing::aiReplyFailed;
using testing::aiReplyText;
using testing::callAITool;
using testing::FakeStudioAIHost;

// A render at 48,000 Hz: a quiet noise floor with 10 ms bursts at `bursts` seconds.
StudioAudio burstRender(double seconds, const std::vector<double>& bursts) {
    auto channels = test_sounds::noise(2, static_cast<std::int64_t>(seconds * 48000), 0.001f);
    for (auto& channel : channels) {
        for (const double at : bursts) {
            // Rounding matters because a time such as 0.7 has no exact binary form, and cutting
            // off the fraction could start the burst one sample early.
            const auto first = static_cast<std::size_t>(std::llround(at * 48000));
            // 480 frames are 10 ms. The second bound lets a burst near the end be cut short
            // instead of writing past the channel.
            for (std::size_t i = first; i < first + 480 && i < channel.size(); ++i) {
                channel[i] = (i % 2 == 0) ? 0.8f : -0.8f;
            }
        }
    }
    StudioRenderer::Output output;
    output.left = channels[0];
    output.right = channels[1];
    output.body = static_cast<std::int64_t>(output.left.size());
    return std::make_shared<const StudioRenderer::Output>(std::move(output));
}

// A layer of `seconds` placed at `offset` whose cached render is `render`.
StudioLayer renderedLayer(FakeStudioAIHost& host, double seconds, double offset, StudioAudio render) {
    StudioLayer layer;
    layer.sound = StudioSound::recording("Hits", seconds);
    layer.offset = offset;
    // The cache is keyed by the layer's id, so a tool that finds this entry uses the prepared
    // audio instead of making the sound.
    host.cachedRenders[layer.id] = std::move(render);
    host.open.layers.push_back(layer);
    // The caller gets a separate copy. It is good for its id, but later changes must be made to
    // the layer in host.open to have an effect.
    return layer;
}

// A refusal is plain text and not JSON, so after the failed expectation the parse throws and the
// test ends there.
json replyJSON(const json& result) {
    EXPECT_FALSE(aiReplyFailed(result)) << aiReplyText(result);
    return json::parse(aiReplyText(result));
}

TEST(StudioAIDescription, wordsFollowStrictThresholds) {
    // The first five fields go into the profile; the rest are the words and whole numbers expected
    // back, in the same order as the rows below.
    struct Case {
        double centroid, flatness, attack, shape;
        bool rising;
        const char* brightness;
        std::int64_t hz;
        const char* texture;
        const char* attackWord;
        std::int64_t ms;
        const char* shapeWord;
    };
    // Rows sit on or just beside each limit. A centroid of 1200 is already warm and 1199.99 still
    // dark; flatness 0.45 is mixed and 0.46 noisy, while 0.2 is still tonal; 15 ms is quick and
    // 14.99 sharp. A shape of 0.3 is even and 0.29 decays, unless the sound is rising, which wins
    // even at 0.1.
    const std::vector<Case> cases = {
        {1200, 0.45, 15, 0.3, false, "warm", 1200, "mixed tone and noise", "quick attack", 15, "even"},
        {3500, 0.2, 120, 0.29, false, "bright", 3500, "tonal (a clear pitch)", "slow swell", 120,
         "decays (loud start, fades)"},
        {6000, 0.46, 14.99, 0.1, true, "very bright", 6000, "noisy (air, hiss, whoosh-like)", "sharp hit", 14,
         "builds up (rises to the end)"},
        {5999.9, 0.21, 119.9, 2, false, "bright", 5999, "mixed tone and noise", "quick attack", 119, "even"},
        {1199.99, 0, 0, 1, false, "dark", 1199, "tonal (a clear pitch)", "sharp hit", 0, "even"},
    };
    for (const Case& each : cases) {
        AcousticProfile profile;
        profile.seconds = 1.234;
        profile.centroid = each.centroid;
        profile.flatness = each.flatness;
        profile.attackMs = each.attack;
        profile.shape = each.shape;
        profile.rising = each.rising;
        profile.silence = 0.125;
        const json described = describeSoundForAI(profile, {0.5}, "Tone");
        SCOPED_TRACE(described.dump());
        EXPECT_EQ(described.at("brightness"), each.brightness);
        // Hertz and milliseconds lose their fraction and are not rounded: 5999.9 gives 5999 and
        // 14.99 gives 14. That way a number never contradicts its word, as 6000 beside "bright"
        // would.
        EXPECT_EQ(described.at("brightness_hz"), each.hz);
        EXPECT_TRUE(described.at("brightness_hz").is_number_integer());
        EXPECT_EQ(described.at("texture"), each.texture);
        EXPECT_EQ(described.at("attack"), each.attackWord);
        EXPECT_EQ(described.at("attack_ms"), each.ms);
        EXPECT_EQ(described.at("shape"), each.shapeWord);
        EXPECT_EQ(described.at("seconds"), 1.23);
        // Shares and seconds are rounded to hundredths, with halves going up: 0.125 becomes 0.13.
        EXPECT_EQ(described.at("silent_share"), 0.13);
        // The fixed count catches an extra field, in particular hits_in_sound, which has no
        // meaning without a place in the sound.
        EXPECT_EQ(described.size(), 10u);
    }
    AcousticProfile odd;
    // Converting NaN or infinity to an integer is undefined in C++, and JSON has no form for
    // either, so both must come out as 0.
    odd.centroid = std::numeric_limits<double>::quiet_NaN();
    odd.attackMs = std::numeric_limits<double>::infinity();
    const json described = describeSoundForAI(odd, {}, "Odd");
    EXPECT_EQ(described.at("brightness_hz"), 0);
    EXPECT_EQ(described.at("attack_ms"), 0);
    EXPECT_NE(studioMCPJSONData(described), "{}");
}

TEST(StudioAIDescription, aLayerIsHeardAloneAndItsHitsArePlacedOnTheSound) {
    FakeStudioAIHost host;
    // A muted, quiet layer at 2.5 s with a burst at 0.12 s: level and mute change nothing.
    StudioLayer layer = renderedLayer(host, 1, 2.5, burstRender(1, {0.12}));
    host.open.layers[0].muted = true;
    host.open.layers[0].level = 0.1;
    const json described = replyJSON(callAITool(host, "describe_sound", {{"layer_id", layer.id}}));
    EXPECT_EQ(described.at("name"), "Hits");
    EXPECT_EQ(described.at("hits"), json::array({0.12}));
    // A hit's place in the sound is its time in the layer plus the layer's offset: 0.12 + 2.5 =
    // 2.62.
    EXPECT_EQ(described.at("hits_in_sound"), json::array({2.62}));
    EXPECT_EQ(described.at("seconds"), 1);
    EXPECT_EQ(host.cachedRenders.size(), 1u) << "nothing is stored back";

    // Lower-case ids find the layer too.
    std::string lower = layer.id;
    for (char& c : lower) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char may hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(replyJSON(callAITool(host, "describe_sound", {{"layer_id", lower}})), described);
}

TEST(StudioAIDescription, aSilentOrTinyLayerReadsAsTheNeutralProfile) {
    // One second, ten samples and a single sample: the short ones hold too little audio for a
    // usual analysis window, yet must give the same answer as long silence.
    for (const std::size_t frames : {48000u, 10u, 1u}) {
        FakeStudioAIHost host;
        StudioRenderer::Output silent;
        silent.left.assign(frames, 0.0f);
        silent.right.assign(frames, 0.0f);
        const StudioLayer layer =
            renderedLayer(host, 1, 0, std::make_shared<const StudioRenderer::Output>(std::move(silent)));
        const json described = replyJSON(callAITool(host, "describe_sound", {{"layer_id", layer.id}}));
        SCOPED_TRACE(frames);
        EXPECT_EQ(described.at("brightness"), "dark");
        EXPECT_EQ(described.at("brightness_hz"), 0);
        EXPECT_EQ(described.at("texture"), "noisy (air, hiss, whoosh-like)");
        EXPECT_EQ(described.at("attack"), "sharp hit");
        EXPECT_EQ(described.at("shape"), "even");
        EXPECT_EQ(described.at("silent_share"), 1);
        // The list must be present and empty, so a reader need not handle a missing field.
        EXPECT_EQ(described.at("hits"), json::array());
    }
}

TEST(StudioAIDescription, fortyHitsAreListedAndEveryHitIsPlaced) {
    FakeStudioAIHost host;
    std::vector<double> bursts;
    for (int i = 0; i < 55; ++i) {
        // The last burst is at 0.1 + 0.2 * 54 = 10.9 s, inside the 11.2 s render. With the layer's
        // offset of 1 it is placed at 11.9, the value checked at index 54.
        bursts.push_back(0.1 + 0.2 * i);
    }
    const StudioLayer layer = renderedLayer(host, 11.2, 1, burstRender(11.2, bursts));
    const json described = replyJSON(callAITool(host, "describe_sound", {{"layer_id", layer.id}}));
    ASSERT_EQ(described.at("hits").size(), 40u);
    // The cap of 40 applies to hits only; hits_in_sound keeps all 55.
    ASSERT_EQ(described.at("hits_in_sound").size(), 55u);
    EXPECT_EQ(described.at("hits_in_sound")[54], 11.9);
}

TEST(StudioAIDescription, anUnrenderedLayerIsRenderedWithItsClipAndChain) {
    FakeStudioAIHost host;
    StudioLayer layer;
    layer.sound = StudioKind::blocks().front().makeSound(1, 7);
    // The clip ends halfway, so the described length must match the played part and not the whole
    // sound. The cache stays empty because the fresh render is not stored.
    layer.clipOut = 0.5;
    host.open.layers = {layer};
    const json described = replyJSON(callAITool(host, "describe_sound", {{"layer_id", layer.id}}));
    EXPECT_NEAR(described.at("seconds").get<double>(), layer.playedDuration(host.mix()), 0.02);
    EXPECT_TRUE(host.cachedRenders.empty());
}

class StudioAILibraryDescription : public ::testing::Test {
protected:
    // A fatal failure while writing the files keeps the test body from running, so a missing file
    // is not mistaken for a fault in the tool. tone.wav lasts half a second (22,050 frames at
    // 44,100 Hz) and long.wav 90 s.
    void SetUp() override {
        host.root = folder.path();
        host.items = {aiLibrarySound("S1", "tone", "Tones/tone.wav"), aiLibrarySound("S2", "long", "long.wav")};
        host.names["S1"] = "Soft tone";
        std::filesystem::create_directories(folder.path() / "Tones");
        ASSERT_TRUE(test_sounds::writeSound(folder.path() / "Tones" / "tone.wav",
                                            test_sounds::sine(2, 22050, 44100, 440, 0.5f), 44100,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        ASSERT_TRUE(test_sounds::writeSound(folder.path() / "long.wav", test_sounds::noise(1, 90 * 8000, 0.3f), 8000,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        StudioLayer layer;
        layer.sound = StudioSound::recording("Layer", 1);
        layerID = layer.id;
        host.open.layers = {layer};
        host.cachedRenders[layerID] = burstRender(1, {0.3});
    }

    // Declared before the host, so it is destroyed after it and the folder outlives the host that
    // points at it.
    testing::TemporaryFolder folder{"ai-describe"};
    FakeStudioAIHost host;
    std::string layerID;
};

TEST_F(StudioAILibraryDescription, aLibrarySoundIsDescribedByItsDisplayNameAndWholeLength) {
    const json tone = replyJSON(callAITool(host, "describe_sound", {{"sound_id", "S1"}, {"layer_id", layerID}}));
    EXPECT_EQ(tone.at("name"), "Soft tone") << "sound_id wins over layer_id";
    EXPECT_EQ(tone.at("seconds"), 0.5);
    EXPECT_EQ(tone.at("texture"), "tonal (a clear pitch)");
    EXPECT_FALSE(tone.contains("hits_in_sound"));
    // The full 90 s are read; the 30 s limit of add_library_sound does not apply to a description.
    EXPECT_EQ(replyJSON(callAITool(host, "describe_sound", {{"sound_id", "S2"}})).at("seconds"), 90);
    EXPECT_EQ(host.access.openCount(), 0) << "the folder's access has ended";

    // A sound_id that is not a string leaves the layer to describe.
    const json layer = replyJSON(callAITool(host, "describe_sound", {{"sound_id", 5}, {"layer_id", layerID}}));
    EXPECT_EQ(layer.at("name"), "Layer");
}

TEST_F(StudioAILibraryDescription, theThreeLibraryErrorsAndTheMissingArgument) {
    const auto expectError = [&](const json& arguments, const std::string& text) {
        const json result = callAITool(host, "describe_sound", arguments);
        EXPECT_TRUE(aiReplyFailed(result)) << arguments.dump();
        EXPECT_EQ(aiReplyText(result), text) << arguments.dump();
    };
    // Library ids are compared with their case, so "s1" does not find "S1", unlike layer ids,
    // which match in either case.
    expectError({{"sound_id", "s1"}}, "No sound with that id.");
    // The steps follow the order of the checks: the id is known but the file is gone, then the
    // folder itself is no longer set. Here the two have separate texts.
    std::filesystem::remove(folder.path() / "Tones" / "tone.wav");
    expectError({{"sound_id", "S1"}}, "That sound couldn't be read.");
    host.root.reset();
    expectError({{"sound_id", "S2"}}, "That sound couldn't be opened.");
    const std::string give = "Give sound_id (from find_sounds) or layer_id (from get_project).";
    expectError(json::object(), give);
    // An unknown layer id and one that is not text are answered as if no argument had been given.
    expectError({{"layer_id", newUuidText()}}, give);
    expectError({{"layer_id", 12}}, give);
}

// ---- The mix check's pieces

TEST(StudioAIMixCheck, quietStretchesOfAtLeastASecondThatEnd) {
    // 100 samples a second: windows of 50 samples (0.5 s).
    const auto signal = [](double seconds, const std::vector<std::pair<double, double>>& quiet) {
        // Loud parts are at 0.5 and quiet ones at 0.001, about 54 dB lower. The end of a quiet
        // span is not included, so {2, 3.5} covers samples 200 to 349.
        std::vector<float> mono(static_cast<std::size_t>(seconds * 100), 0.5f);
        for (const auto& [from, to] : quiet) {
            for (auto i = static_cast<std::size_t>(from * 100); i < static_cast<std::size_t>(to * 100); ++i) {
                mono[i] = 0.001f;
            }
        }
        return mono;
    };
    using Stretches = std::vector<std::array<double, 2>>;
    EXPECT_EQ(quietStretches(signal(10, {{2, 3.5}}), 100), (Stretches{{2, 3.5}}));
    EXPECT_EQ(quietStretches(signal(10, {{2, 3}, {5, 5.5}}), 100), (Stretches{{2, 3}})) << "1 s counts, 0.5 s not";
    // The stretch from 8 to 10 s is long enough, but the signal stops before it gets loud again,
    // so it has no end to report.
    EXPECT_EQ(quietStretches(signal(10, {{1, 2}, {8, 10}}), 100), (Stretches{{1, 2}})) << "a quiet tail is not told";
    // 40 samples do not fill a single window of 50, so there is nothing to judge.
    EXPECT_TRUE(quietStretches(signal(0.4, {{0, 0.4}}), 100).empty());
    EXPECT_TRUE(quietStretches(std::vector<float>(1000, 0.0f), 100).empty()) << "silence has no reference";
}

TEST(StudioAIMixCheck, aMomentIsCoveredWithinTwoFrames) {
    const double frame = 1.0 / 25;
    const StudioMoment cut{"cut", 1.0};
    // At 25 frames a second two frames are 0.08 s, so a hit 0.07 s to either side still covers the
    // cut.
    for (const double hit : {1.07, 0.93, 1.0}) {
        const std::vector<double> hits{hit};
        EXPECT_FALSE(syncMissForMoment(cut, hits, frame)) << hit;
    }
    const std::vector<double> late{0.2, 1.09, 3};
    // 1.09 is the nearest hit and 0.09 s off, just outside the 0.08 s. The sign tells the
    // direction: positive when the hit comes after the moment, negative before it. The first
    // field's name is built from the moment's kind.
    EXPECT_EQ(*syncMissForMoment(cut, late, frame), (json{{"video_cut", 1.0}, {"nearest_sound_hit_off_by", 0.09}}));
    const std::vector<double> early{0.9};
    EXPECT_EQ(*syncMissForMoment({"hit", 1.0}, early, frame),
              (json{{"video_hit", 1.0}, {"nearest_sound_hit_off_by", -0.1}}));
    const std::vector<double> tie{0.5, 1.5};
    EXPECT_EQ(syncMissForMoment(cut, tie, frame)->at("nearest_sound_hit_off_by"), -0.5) << "the earlier hit wins";
    // With no hits there is no distance to give, so the moment is still a miss but carries null.
    EXPECT_TRUE(syncMissForMoment(cut, {}, frame)->at("nearest_sound_hit_off_by").is_null());
}

StudioMixMeasurement measurement(double peak, std::vector<double> hits = {}) {
    StudioMixMeasurement measured;
    // The 240 extra frames make 3.005 s, which is reported as 3.01 and so tests the rounding of a
    // half.
    measured.frames = 48000 * 3 + 240;
    measured.loudness = -16.25;
    measured.peak = peak;
    measured.hits = std::move(hits);
    return measured;
}

TEST(StudioAIMixCheck, peaksClippingAndTheWholeReplyWithoutVideo) {
    // A peak of exactly 0.99 does not count as clipping, and the reply then has no advice field.
    // The loudness of -16.25 becomes -16.3, rounded away from zero. Comparing text also pins how
    // the numbers are written.
    const json even = mixCheckReply(measurement(0.99), std::nullopt);
    EXPECT_EQ(studioMCPJSONData(even),
              R"({"clipping":false,"hits":[],"loudness_lufs":-16.3,"peak_db":-0.1,"quiet_stretches":[],"seconds":3.01})");
    const json clipping = mixCheckReply(measurement(0.991), std::nullopt);
    EXPECT_EQ(clipping.at("clipping"), true);
    EXPECT_EQ(clipping.at("advice"), "It clips: lower some layers, or set_mix match_loudness.");
    // The logarithm of a zero peak would be minus infinity, which JSON cannot hold, so the level
    // stops at -120 dB.
    StudioMixMeasurement silent = measurement(0);
    silent.loudness = -70;
    EXPECT_EQ(studioMCPJSONData(mixCheckReply(silent, std::nullopt).at("peak_db")), "-120");

    std::vector<double> many;
    for (int i = 0; i < 70; ++i) {
        many.push_back(i * 0.5);
    }
    // 70 hits go in and 60 are listed.
    EXPECT_EQ(mixCheckReply(measurement(0.5, many), std::nullopt).at("hits").size(), 60u);
}

TEST(StudioAIMixCheck, videoMomentsAreSortedPlacedAndCheckedAgainstEveryHit) {
    StudioVideo video;
    video.frameRate = 0; // a frame of 1 s: hits within 2 s cover
    video.offset = 3;
    video.cuts = {0.5, 4};
    video.hits = {0.5};
    // The offset of 3 moves the moments to 3.5, 3.5 and 7 s. The hit at 5.4 is 1.9 s from the
    // first two and 1.6 s from the last, inside the 2 s allowed.
    const json covered = mixCheckReply(measurement(0.5, {5.4}), video);
    EXPECT_EQ(covered.at("video_moments"), 3);
    EXPECT_EQ(covered.at("moments_without_a_sound_hit"), json::array());
    EXPECT_EQ(covered.at("note"), "Every cut and hit in the video has a sound hit within two frames.");

    // A real frame rate narrows the allowance to 0.08 s, so the hit at 7 now covers only the cut
    // placed there.
    video.frameRate = 25;
    const json missed = mixCheckReply(measurement(0.5, {7}), video);
    EXPECT_EQ(studioMCPJSONData(missed.at("moments_without_a_sound_hit")),
              R"([{"nearest_sound_hit_off_by":3.5,"video_cut":3.5},{"nearest_sound_hit_off_by":3.5,"video_hit":3.5}])")
        << "the cut and hit at 3.5 s are checked cut first; the cut at 7 s is covered";
    EXPECT_EQ(missed.at("note"), "Some video moments have no sound hit within two frames; that may be on purpose.");

    // Without hits every moment misses; forty are listed, all are counted. A rate that is not a number
    // counts as 1.
    video.frameRate = std::numeric_limits<double>::quiet_NaN();
    video.cuts.assign(45, 1.0);
    for (std::size_t i = 0; i < video.cuts.size(); ++i) {
        // The cuts run down from 60 to 16, so the list arrives in reverse order. After sorting and
        // adding the offset of 3, the first miss listed is at 16 + 3 = 19.
        video.cuts[i] = 60 - static_cast<double>(i);
    }
    video.hits.clear();
    const json none = mixCheckReply(measurement(0.5), video);
    EXPECT_EQ(none.at("video_moments"), 45);
    ASSERT_EQ(none.at("moments_without_a_sound_hit").size(), 40u);
    EXPECT_EQ(none.at("moments_without_a_sound_hit")[0].at("video_cut"), 19);
    EXPECT_TRUE(none.at("moments_without_a_sound_hit")[0].at("nearest_sound_hit_off_by").is_null());

    // With no moments at all nothing is missed, so the note is the one for full coverage.
    video.cuts.clear();
    const json empty = mixCheckReply(measurement(0.5), video);
    EXPECT_EQ(empty.at("video_moments"), 0);
    EXPECT_EQ(empty.at("note"), "Every cut and hit in the video has a sound hit within two frames.");
}

TEST(StudioAIMixCheck, aVideoWithTenThousandCutsStaysBounded) {
    StudioVideo video;
    video.frameRate = 30;
    for (int i = 0; i < 10000; ++i) {
        video.cuts.push_back(-50 + i * 0.07); // some before the sound, some far past it
    }
    const json reply = mixCheckReply(measurement(0.5, {1, 2, 3}), video);
    // Cuts run from -50 s to about 650 s, and those outside the sound are counted too. Only the
    // list of misses is capped.
    EXPECT_EQ(reply.at("video_moments"), 10000);
    EXPECT_EQ(reply.at("moments_without_a_sound_hit").size(), 40u);
}

TEST(StudioAIMixCheck, nothingPlaysWhenEveryLayerIsMutedOrThereAreNone) {
    const std::string nothing = R"({"note":"Nothing plays yet: every layer is muted or there are none.","seconds":0})";
    FakeStudioAIHost host;
    EXPECT_EQ(aiReplyText(callAITool(host, "check_mix")), nothing);
    // A sound full of muted layers gets the same short reply as an empty one, without the loudness
    // and peak fields.
    for (int i = 0; i < 256; ++i) {
        StudioLayer layer;
        layer.muted = true;
        host.open.layers.push_back(layer);
    }
    EXPECT_EQ(aiReplyText(callAITool(host, "check_mix")), nothing);
    EXPECT_TRUE(host.cachedRenders.empty());
}

TEST(StudioAIMixCheck, theOpenSoundIsMixedMeasuredAndLeftAsItWas) {
    FakeStudioAIHost host;
    // The bursts at 0.2 and 1.2 s move with the layer's offset of 0.5 and must be reported at 0.7
    // and 1.7. The layer ends at 3.5 s, the least the mix can last.
    renderedLayer(host, 3, 0.5, burstRender(3, {0.2, 1.2}));
    StudioLayer synthesised;
    synthesised.sound = StudioKind::blocks().front().makeSound(1, 7);
    // Starting at 3 s keeps this layer's own hits after the two bursts, so the first two entries
    // stay predictable. It has no cached render, so the check has to make one.
    synthesised.offset = 3;
    host.open.layers.push_back(synthesised);
    StudioVideo video;
    video.frameRate = 25;
    video.cuts = {0.7};
    // The cut at 0.7 falls on a burst. The video hit at 2.5 lies 0.8 s after the last burst and
    // 0.5 s before the second layer starts, far outside two frames, so it is the single miss.
    video.hits = {2.5};
    host.open.video = video;
    const StudioMix before = host.mix();
    const json reply = replyJSON(callAITool(host, "check_mix"));
    EXPECT_GE(reply.at("seconds").get<double>(), 3.5);
    EXPECT_EQ(reply.at("hits")[0], 0.7);
    EXPECT_EQ(reply.at("hits")[1], 1.7);
    EXPECT_EQ(reply.at("video_moments"), 2);
    ASSERT_EQ(reply.at("moments_without_a_sound_hit").size(), 1u);
    EXPECT_EQ(reply.at("moments_without_a_sound_hit")[0].at("video_hit"), 2.5);
    EXPECT_LT(reply.at("loudness_lufs").get<double>(), 0);
    EXPECT_EQ(host.mix(), before);
    EXPECT_EQ(host.cachedRenders.size(), 1u) << "the synthesised layer's render is not kept";
}

} // namespace
} // namespace zav
