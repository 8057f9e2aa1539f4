/*
 * These tests cover a bank of instrument samples that reads a manifest from a folder, picks an
 * entry for an id, pitch and velocity, and decodes the entry's file into a shared, cached buffer.
 * Most tests write their own temporary folder first and construct the bank on it afterwards; the
 * cache tests put buffers in directly and need no folder. Decoding, preparing a range and storing
 * all go through one cache, whose byte count and file-read count show whether a result was reused.
 * Expected counts build up within a test, so its calls must keep their order.
 */
#include "composition/engine/StudioSampleBank.h"

#include "SampleBankFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

namespace zav {
namespace {

using test_bank::instrument;
using test_bank::sample;
using Entry = StudioSampleBank::Entry;

// Makes a mono buffer of a chosen size for the cache tests without touching a file. A float takes
// 4 bytes, so 40 MiB become 10,485,760 frames. The steady 0.25 lets a test check later that the
// memory still holds its data.
std::shared_ptr<const AudioPCMBuffer> bufferOf(std::size_t bytes) {
    auto buffer = std::make_shared<AudioPCMBuffer>();
    buffer->sampleRate = 48000;
    buffer->frameLength = static_cast<std::uint32_t>(bytes / 4);
    buffer->channels.assign(1, std::vector<float>(buffer->frameLength, 0.25f));
    return buffer;
}

constexpr std::size_t kMiB = 1024 * 1024;

// Entries are compared by distance in pitch first, then by distance in velocity, and the earlier
// one wins a full tie. The instrument's low and high bounds do not limit the search.
TEST(StudioSampleBank, chooseTheNearestRootThenTheNearestVelocityThenTheEarlierEntry) {
    const auto folder = test_bank::makeBankFolder();
    test_bank::writeManifest(
        folder,
        {{"instruments",
          {instrument("violin", 55, 100,
                      {sample("a.flac", 48, 60), sample("b.flac", 60, 60), sample("c.flac", 60, 110)}),
           instrument("violin", 55, 100, {sample("later.flac", 62, 100)}),
           instrument("theremin", 0, 127, {sample("t.flac", 70, 90)}),
           instrument("cello", 36, 76, nlohmann::json::array())}}});
    StudioSampleBank bank(folder);
    struct Case {
        const char* id;
        int pitch;
        int velocity;
        const char* file; // nullptr: none
    };
    // For pitch 62 the roots 48 and 60 are 14 and 2 away, which leaves b.flac and c.flac. At
    // velocity 100 these are 40 and 10 away, so c.flac is chosen. The last case shows that an id
    // must match in letter case too.
    const Case cases[] = {
        {"violin", 62, 100, "c.flac"}, // root 60 beats 48; velocity 110 beats 60
        {"violin", 54, 60, "a.flac"},  // all 6 away, two match the velocity: the earlier stays
        {"violin", 54, 127, "c.flac"},
        {"violin", 40, 1, "a.flac"},    // outside the range still finds the nearest root
        {"theremin", 10, 10, "t.flac"}, // an id the catalogue does not hold is looked up as it is
        {"cello", 60, 90, nullptr},     // an object without samples
        {"flute", 60, 90, nullptr},     // not in the manifest
        {"Violin", 60, 90, nullptr},
    };
    for (const Case& c : cases) {
        const auto chosen = bank.entry(c.id, c.pitch, c.velocity);
        if (c.file == nullptr) {
            EXPECT_FALSE(chosen) << c.id;
        } else {
            ASSERT_TRUE(chosen) << c.id << " " << c.pitch;
            EXPECT_EQ(chosen->file, c.file) << c.id << " " << c.pitch << " " << c.velocity;
        }
    }
    EXPECT_EQ(bank.entry("violin", 62, 100), (Entry{"c.flac", 60, 110}))
        << "only the first object of an id counts";
}

// A kit id is not looked up as an object of that name. The bank takes the percussion objects of
// the matching kit whose range holds the pitch, then chooses the nearest root inside them. Here,
// unlike with melodic instruments, a pitch outside every range finds nothing.
TEST(StudioSampleBank, kitLanesAreSpreadOverPercussionObjectsByRange) {
    const auto folder = test_bank::makeBankFolder();
    nlohmann::json kicks =
        instrument("low-drums", 36, 40, {sample("kick.flac", 36, 90), sample("snare.flac", 38, 90)}, true);
    nlohmann::json cymbals =
        instrument("cymbals", 41, 70, {sample("hat.flac", 42, 90), sample("crash.flac", 49, 90)}, true);
    nlohmann::json claps = instrument("hands", 36, 76, {sample("clap.flac", 39, 90)}, true);
    // Naming a kit ties the object to that id alone. It covers pitch 36 and stands before the
    // kicks, yet "drums" must pass it over.
    claps["kit"] = "percussion";
    // This object bears the id being asked for but is not percussion, so its exact root of 36 must
    // not be chosen.
    nlohmann::json notPercussion = instrument("drums", 36, 76, {sample("wrong.flac", 36, 90)});
    nlohmann::json nullKit = instrument("null-kit", 71, 71, {sample("null.flac", 71, 90)}, true);
    // A null kit counts as none, so the object serves "drums" at pitch 71 like the two that have
    // no kit key.
    nullKit["kit"] = nullptr;
    test_bank::writeManifest(folder, {{"instruments", {notPercussion, claps, kicks, cymbals, nullKit}}});
    StudioSampleBank bank(folder);
    struct Case {
        const char* id;
        int pitch;
        const char* file;
    };
    // At pitch 70 the cymbals object holds the roots 42 and 49, and 49 is nearer. "cymbal" at 40
    // gives the snare, because the pitch picks the object and the kit id does not: 40 lies in 36 …
    // 40, with root 38 nearer than 36. "percussion" at 41 gets the clap although the cymbals also
    // cover 41.
    const Case cases[] = {
        {"drums", 36, "kick.flac"},       {"drums", 38, "snare.flac"},  {"drums", 42, "hat.flac"},
        {"drums", 49, "crash.flac"},      {"drums", 70, "crash.flac"},  {"drums", 71, "null.flac"},
        {"snare-drum", 38, "snare.flac"}, {"cymbal", 40, "snare.flac"}, {"percussion", 41, "clap.flac"},
        {"drums", 80, nullptr},           {"percussion", 30, nullptr},  {"drums", 35, nullptr},
    };
    for (const Case& c : cases) {
        const auto chosen = bank.entry(c.id, c.pitch, 90);
        if (c.file == nullptr) {
            EXPECT_FALSE(chosen) << c.id << " " << c.pitch;
        } else {
            ASSERT_TRUE(chosen) << c.id << " " << c.pitch;
            EXPECT_EQ(chosen->file, c.file) << c.id << " " << c.pitch;
        }
    }
}

// Reading is all or nothing: one missing key or wrong type anywhere leaves no instrument at all.
// Each bad text departs from a valid manifest in one place, so a failure points to a single rule.
TEST(StudioSampleBank, aManifestThatFailsToReadLeavesTheBankEmpty) {
    const nlohmann::json good = instrument("piano", 21, 108, {sample("p.flac", 60, 90)});
    const auto without = [&](const char* key) {
        nlohmann::json copy = good;
        copy.erase(key);
        return copy;
    };
    const auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = good;
        copy[key] = std::move(value);
        return copy;
    };
    // A null value means that the key is removed, not that null is written. That lets one helper
    // cover both missing and mistyped sample keys.
    const auto withSample = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = good;
        if (value.is_null()) {
            copy["samples"][0].erase(key);
        } else {
            copy["samples"][0][key] = std::move(value);
        }
        return copy;
    };
    const std::string bad[] = {
        "",
        "not json",
        "[]",
        R"({"instrument": []})",
        R"({"instruments": {}})",
        R"({"instruments": [1]})",
        nlohmann::json{{"instruments", {without("id")}}}.dump(),
        nlohmann::json{{"instruments", {without("low")}}}.dump(),
        nlohmann::json{{"instruments", {without("high")}}}.dump(),
        nlohmann::json{{"instruments", {without("percussion")}}}.dump(),
        nlohmann::json{{"instruments", {without("samples")}}}.dump(),
        nlohmann::json{{"instruments", {with("id", 7)}}}.dump(),
        nlohmann::json{{"instruments", {with("low", "21")}}}.dump(),
        nlohmann::json{{"instruments", {with("high", 108.5)}}}.dump(),
        nlohmann::json{{"instruments", {with("percussion", 0)}}}.dump(),
        nlohmann::json{{"instruments", {with("samples", "p.flac")}}}.dump(),
        nlohmann::json{{"instruments", {with("kit", 3)}}}.dump(),
        nlohmann::json{{"instruments", {with("low", 18446744073709551615ull)}}}.dump(),
        nlohmann::json{{"instruments", {withSample("file", nullptr)}}}.dump(),
        nlohmann::json{{"instruments", {withSample("root", nullptr)}}}.dump(),
        nlohmann::json{{"instruments", {withSample("velocity", nullptr)}}}.dump(),
        nlohmann::json{{"instruments", {withSample("root", "60")}}}.dump(),
        nlohmann::json{{"instruments", {withSample("velocity", true)}}}.dump(),
        nlohmann::json{{"instruments", {withSample("file", 1)}}}.dump(),
        // One bad object spoils the good ones beside it.
        nlohmann::json{{"instruments", {good, without("id")}}}.dump(),
    };
    for (const std::string& text : bad) {
        const auto folder = test_bank::makeBankFolder();
        test_sounds::writeBytes(folder / "manifest.json", text);
        StudioSampleBank bank(folder);
        // The failure does not surface as an exception: construction succeeds, and listing,
        // choosing and preparing all answer with nothing.
        EXPECT_TRUE(bank.instruments().empty()) << text;
        EXPECT_FALSE(bank.entry("piano", 60, 90)) << text;
        EXPECT_TRUE(bank.prepare("piano", 90, 21, 108, true).empty()) << text;
    }

    // Unknown keys are ignored and a null kit counts as absent.
    const auto folder = test_bank::makeBankFolder();
    nlohmann::json extra = with("colour", "red");
    extra["samples"][0]["note"] = "x";
    extra["kit"] = nullptr;
    test_bank::writeManifest(folder, {{"instruments", {extra}}, {"version", 3}});
    StudioSampleBank bank(folder);
    ASSERT_EQ(bank.instruments().size(), 1u);
    EXPECT_FALSE(bank.instruments()[0].kit);
    // The entry is still found, so the additions at all three levels, in the manifest, the
    // instrument and the sample, did no harm.
    EXPECT_EQ(bank.entry("piano", 60, 90), (Entry{"p.flac", 60, 90}));

    // No folder, or a folder without manifest: empty, and it stays so.
    StudioSampleBank none(std::nullopt);
    EXPECT_FALSE(none.entry("piano", 60, 90));
    EXPECT_FALSE(none.decodeSample("p.flac"));
    StudioSampleBank missing(test_bank::makeBankFolder());
    EXPECT_TRUE(missing.instruments().empty());
}

// Decoding keeps at most the first 8 s, keeps the file's own sample rate and channels, and scales
// the peak to 0.7.
TEST(StudioSampleBank, decodingLimitsToEightSecondsAndNormalisesThePeak) {
    const auto folder = test_bank::makeBankFolder();
    test_bank::writeSine(folder / "long.flac", 20, 220, 44100, 0.35f);
    // Its peak of 0.00005 lies under the threshold. Scaled to 0.7 it would be raised 14,000 times,
    // and almost pure noise would become loud.
    test_sounds::writeSound(folder / "quiet.wav", test_sounds::sine(1, 4800, 48000, 440, 0.00005f), 48000,
                            SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    test_sounds::writeSound(folder / "silent.wav", test_sounds::silence(2, 4800), 48000,
                            SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    test_sounds::writeSound(folder / "sub/short.wav", test_sounds::sine(1, 1000, 22050, 440, 0.35f), 22050,
                            SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    StudioSampleBank bank(folder);

    const auto peakOf = [](const AudioPCMBuffer& buffer) {
        float peak = 0;
        for (const auto& channel : buffer.channels) {
            for (const float sample : channel) {
                peak = std::max(peak, std::fabs(sample));
            }
        }
        return peak;
    };
    const auto long_ = bank.decodeSample("long.flac");
    ASSERT_TRUE(long_);
    // 8 × 44,100 = 352,800 frames remain of the 20 s written.
    EXPECT_EQ(long_->frameLength, 352800u) << "8 s at 44.1 kHz";
    EXPECT_EQ(long_->channelCount(), 2u);
    EXPECT_EQ(long_->channels[1].size(), 352800u);
    EXPECT_EQ(long_->sampleRate, 44100);
    EXPECT_NEAR(peakOf(*long_), 0.7f, 1e-6) << "a peak of 0.35 is doubled";
    // Two channels of 352,800 floats make 2,822,400 bytes. This has to be checked before the next
    // decode adds its own bytes.
    EXPECT_EQ(bank.cachedBytes(), 352800u * 2 * 4);

    const auto quiet = bank.decodeSample("quiet.wav");
    ASSERT_TRUE(quiet);
    EXPECT_NEAR(peakOf(*quiet), 0.00005f, 1e-6) << "a file below 0.0001 stays as it is";
    // A silent file has no peak to scale by, so it must come through as exact zeros and still
    // count as a successful decode.
    EXPECT_EQ(peakOf(*bank.decodeSample("silent.wav")), 0.0f);

    const auto shortFile = bank.decodeSample("sub/short.wav");
    ASSERT_TRUE(shortFile);
    EXPECT_EQ(shortFile->frameLength, 1000u);
    EXPECT_EQ(shortFile->sampleRate, 22050);

    // Comparing the shared pointers tests for the very same buffer, not just for equal samples.
    EXPECT_EQ(bank.decodeSample("long.flac"), long_) << "the second call comes from the cache";
    // Five decodes of four different files were asked for; the repeated one added no read.
    EXPECT_EQ(bank.filesRead(), 4u);
}

// Refusals have two causes here: files that hold no usable sound, and names that are not plain
// paths below the folder. In both cases the answer is empty and nothing enters the cache, so a
// later call starts afresh.
TEST(StudioSampleBank, filesThatCannotBeReadGiveNoneAndAreNotCached) {
    const auto parent = test_bank::makeBankFolder();
    const auto folder = parent / "bank";
    std::filesystem::create_directories(folder / "inner");
    // This file is a proper sound, so when it is refused below, the reason can only be the way its
    // path is written.
    test_bank::writeSine(parent / "outside.flac", 0.5, 440);
    test_bank::writeSine(folder / "good.flac", 0.5, 440);
    test_sounds::writeBytes(folder / "text.flac", "this is not a sound file\n");
    test_sounds::writeBytes(folder / "empty.wav", "");
    test_bank::writeSine(folder / "cut.flac", 2, 440);
    test_sounds::truncateTo(folder / "cut.flac", 60);
    test_sounds::writeBytes(folder / "header-only.wav", test_sounds::wavBytes(2, 48000, 96000, 0));
    StudioSampleBank bank(folder);
    const std::string refused[] = {"missing.flac",
                                   "text.flac",
                                   "empty.wav",
                                   "cut.flac",
                                   "header-only.wav",
                                   "../outside.flac",
                                   "inner/../../outside.flac",
                                   (parent / "outside.flac").string(),
                                   "",
                                   "inner",
                                   "inner/../good.flac"};
    for (const std::string& file : refused) {
        EXPECT_FALSE(bank.decodeSample(file)) << file;
        EXPECT_FALSE(bank.isCached(file)) << file;
    }
    EXPECT_EQ(bank.cachedBytes(), 0u);
    EXPECT_TRUE(bank.decodeSample("good.flac"));

    // A later call tries again: the file is there now.
    test_bank::writeSine(folder / "missing.flac", 0.5, 440);
    // This name was refused at the start of the loop above. Had that failure been remembered, the
    // new file would stay hidden for the life of the bank.
    EXPECT_TRUE(bank.decodeSample("missing.flac"));
}

// The cache drops the entries used longest ago until it fits its byte budget again, but keeps the
// one just stored. The sizes used here place the budget at 60 MiB or more and below 70, since
// three buffers of 20 stay while 40 + 30 does not.
TEST(StudioSampleBank, theCacheEvictsTheLeastRecentlyUsedButNeverTheNewest) {
    StudioSampleBank bank(std::nullopt);
    const auto first = bank.store("a", bufferOf(40 * kMiB));
    bank.store("b", bufferOf(30 * kMiB));
    EXPECT_FALSE(bank.isCached("a")) << "40 + 30 MiB is over the budget";
    EXPECT_TRUE(bank.isCached("b"));
    EXPECT_EQ(bank.cachedBytes(), 30 * kMiB);
    // The last frame is read because the cache has let go of its own reference. Only the pointer
    // held by the caller keeps the memory alive now.
    EXPECT_EQ(first->channels[0][first->frameLength - 1], 0.25f)
        << "an evicted buffer stays valid for its holder";

    bank.store("c", bufferOf(70 * kMiB));
    EXPECT_FALSE(bank.isCached("b"));
    EXPECT_TRUE(bank.isCached("c")) << "a file larger than the budget stays cached alone";
    EXPECT_EQ(bank.cachedBytes(), 70 * kMiB);

    // Use order: reading a file makes it the most recent one.
    StudioSampleBank ordered(std::nullopt);
    ordered.store("x", bufferOf(20 * kMiB));
    ordered.store("y", bufferOf(20 * kMiB));
    ordered.store("z", bufferOf(20 * kMiB));
    // Moves x from oldest to newest, which leaves y as the oldest. Without this read, storing w
    // would push out x.
    EXPECT_TRUE(ordered.decodeSample("x")) << "served from the cache without a folder";
    ordered.store("w", bufferOf(20 * kMiB));
    EXPECT_TRUE(ordered.isCached("x"));
    EXPECT_FALSE(ordered.isCached("y"));
    // 80 MiB were over the budget, and dropping y alone brings it back to 60, so eviction stops
    // there and z stays.
    EXPECT_EQ(ordered.cachedBytes(), 60 * kMiB);

    // A second store of the same file keeps the first buffer and counts it once.
    const auto kept = ordered.store("z", bufferOf(kMiB));
    EXPECT_EQ(kept->byteCount(), 20 * kMiB);
    EXPECT_EQ(ordered.cachedBytes(), 60 * kMiB);
}

// Several threads may miss the cache together and decode the same file. The test does not count
// the reads; it demands that every caller ends up with one common buffer and that its bytes are
// counted once.
TEST(StudioSampleBank, threadsDecodingTheSameFileShareTheBufferStoredFirst) {
    const auto folder = test_bank::makeBankFolder();
    test_bank::writeSine(folder / "shared.flac", 3, 330);
    StudioSampleBank bank(folder);
    std::vector<std::shared_ptr<const AudioPCMBuffer>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. Each thread writes only its own element of a vector that is already full size, so
        // no lock is needed.
        threads.emplace_back([&, i] { results[i] = bank.decodeSample("shared.flac"); });
    }
    for (auto& thread : threads) {
        // All threads must have finished before the results are read, as the join is what makes
        // their writes visible here.
        thread.join();
    }
    for (const auto& result : results) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result, results[0]);
    }
    EXPECT_EQ(bank.cachedBytes(), results[0]->byteCount());
}

// Preparing chooses an entry for each pitch and decodes its file through the cache, so
// neighbouring pitches share one buffer. A pitch whose file cannot be decoded is left out, with no
// second choice in its place.
TEST(StudioSampleBank, prepareDecodesEachDistinctFileOnceForTheAskedPitches) {
    const auto folder = test_bank::makeBankFolder();
    nlohmann::json pianoSamples = nlohmann::json::array();
    // Roots 24, 36 … 108 are eight, each at two velocities, which makes 16 files. At velocity 100
    // only the eight at 110 are used, as 110 is 10 away and 60 is 40 away.
    for (int root = 24; root <= 108; root += 12) {
        for (const int velocity : {60, 110}) {
            const std::string file =
                "piano/" + std::to_string(root) + "-" + std::to_string(velocity) + ".flac";
            test_bank::writeSine(folder / file, 0.2, test_bank::hzOf(root));
            pianoSamples.push_back(sample(file, root, velocity));
        }
    }
    test_sounds::writeSound(folder / "kick.wav", test_sounds::clicks(1, 4800, {0}, 0.9f), 48000,
                            SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Pitch 22 is 1 away from this root and 2 away from 24, while pitch 23 is nearer to 24. The
    // velocity of 60 does not rule the entry out, because the root is compared first.
    pianoSamples.push_back(sample("piano/missing.flac", 21, 60)); // pitches 21 and 22 choose it
    test_bank::writeManifest(folder, {{"instruments",
                                       {instrument("piano", 21, 108, pianoSamples),
                                        instrument("kit", 30, 40, {sample("kick.wav", 36, 90)}, true)}}});
    StudioSampleBank bank(folder);

    const auto middle = bank.prepare("piano", 100, 53, 79, false);
    // 53 … 79 are 27 pitches with both ends included, and each gets a range of its own holding a
    // single pitch.
    ASSERT_EQ(middle.size(), 27u);
    EXPECT_EQ(middle.front().first, (StudioSampleBank::PitchRange{53, 53}));
    EXPECT_EQ(middle.back().first, (StudioSampleBank::PitchRange{79, 79}));
    for (const auto& [range, prepared] : middle) {
        EXPECT_EQ(range.lower, range.upper);
        EXPECT_EQ(prepared.velocity, 110);
        // Roots lie 12 apart, so no pitch here is more than 6 from its nearest one. Pitch 54 is 6
        // from both 48 and 60 and takes 48, the earlier entry.
        EXPECT_LE(std::abs(prepared.root - range.lower), 6);
        // Compares buffers by identity. These calls are served from the cache, so they leave the
        // read count checked below unchanged.
        EXPECT_EQ(prepared.buffer, bank.decodeSample("piano/" + std::to_string(prepared.root) + "-110.flac"));
    }
    EXPECT_EQ(bank.filesRead(), 4u) << "roots 48, 60, 72 and 84, each read once";

    // With the last argument true, the whole range of the instrument, 21 … 108, is prepared and
    // the bounds 53 and 79 no longer limit it.
    const auto all = bank.prepare("piano", 100, 53, 79, true);
    EXPECT_EQ(all.size(), 86u) << "88 keys less the two whose file is missing";
    EXPECT_EQ(all.front().first.lower, 23);
    // The first 4 are the earlier reads, the next 4 are roots 24, 36, 96 and 108, and the last is
    // the attempt at the missing file: a failed attempt counts as a read.
    EXPECT_EQ(bank.filesRead(), 4u + 4u + 1u)
        << "the cached ones are not read again; the missing one is tried";
    const auto again = bank.prepare("piano", 100, 21, 108, true);
    EXPECT_EQ(again.size(), 86u);
    EXPECT_EQ(bank.filesRead(), 10u) << "only the missing file is tried again";

    // A kit prepares its lanes in lane order, whatever the range; lanes without a sample are left out.
    const auto kit = bank.prepare("drums", 90, 0, 0, false);
    ASSERT_EQ(kit.size(), 2u) << "the object covers the snare and kick lanes";
    EXPECT_EQ(kit[0].first.lower, 38);
    EXPECT_EQ(kit[1].first.lower, 36);
    // Both lanes choose the one sample with root 36, so they share a single buffer.
    EXPECT_EQ(kit[0].second.buffer, kit[1].second.buffer);
    EXPECT_TRUE(bank.prepare("organ", 90, 0, 127, true).empty()) << "not in the catalogue";
}

} // namespace
} // namespace zav
