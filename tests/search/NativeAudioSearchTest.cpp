/*
 * Drives NativeAudioSearch through a Harness whose fake models count their loads and predictions,
 * so a test can tell a cached answer from a computed one. Calls on the index give work that
 * harness.run carries to its result, while harness.failureOf returns the kind of failure it ended
 * with. What the index holds afterwards is read from status(): loaded models, cached query texts,
 * uses and estimate bytes. Time moves just by harness.main.advance, which lets the three-minute
 * release be tested to half a second. The static checks, checkModelFolder and readEmbedding, are
 * called directly without a harness.
 */
#include "NativeAudioSearchFakes.h"

#include <gtest/gtest.h>

#include <limits>

namespace zav {
namespace {

using namespace audio_search_test;
using Kind = NativeAudioSearchFailure::Kind;

TEST(NativeAudioSearchTest, TheFailuresCarryTheirSentences) {
    EXPECT_EQ(NativeAudioSearchFailure(Kind::unavailable).message(),
              "Audio search model is missing. Reinstall the complete app to enable local audio search.");
    EXPECT_EQ(NativeAudioSearchFailure(Kind::unreadable).message(),
              "This audio file could not be decoded for search.");
    EXPECT_EQ(NativeAudioSearchFailure(Kind::invalidModel).message(),
              "The audio search model or index is invalid. Reinstall the complete app.");
}

TEST(NativeAudioSearchTest, TheModelFolderCheckRefusesEverythingButTheExpectedManifest) {
    const fs::path base = freshFolder("manifest");
    // Starts from a fresh good manifest at each call, so a case differs from the accepted one in a
    // single key. A null value removes the key instead of storing JSON null, which is how the "no
    // revision" case is made.
    const auto with = [](const char* key, nlohmann::json value) {
        nlohmann::json manifest = goodManifest();
        if (value.is_null()) {
            manifest.erase(key);
        } else {
            manifest[key] = std::move(value);
        }
        return manifest;
    };
    // The cases that break a file first write a complete model folder and then damage one part of
    // it, so nothing else can be the reason for the refusal.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"dimensions as text", [&](const fs::path& f) { writeModelFolder(f, with("dimensions", "512")); }},
        {"other dimensions", [&](const fs::path& f) { writeModelFolder(f, with("dimensions", 511)); }},
        {"fractional dimensions", [&](const fs::path& f) { writeModelFolder(f, with("dimensions", 512.5)); }},
        {"other revision", [&](const fs::path& f) { writeModelFolder(f, with("revision", "8fa0f1c6")); }},
        {"no revision", [&](const fs::path& f) { writeModelFolder(f, with("revision", nullptr)); }},
        {"other front end", [&](const fs::path& f) { writeModelFolder(f, with("frontend", "slaney")); }},
        {"front end as a number", [&](const fs::path& f) { writeModelFolder(f, with("frontend", 4)); }},
        {"manifest is a list",
         [&](const fs::path& f) {
             writeModelFolder(f, nlohmann::json::array({1, 2}));
         }},
        {"manifest is not JSON",
         [&](const fs::path& f) {
             writeModelFolder(f);
             // The text stops after a key without a value. The parser's own exception must not
             // leave checkModelFolder, since the loop below catches just NativeAudioSearchFailure.
             writeFileAtomically(f / "manifest.json", "{\"revision\": ");
         }},
        {"no manifest",
         [&](const fs::path& f) {
             writeModelFolder(f);
             fs::remove(f / "manifest.json");
         }},
        {"no text model",
         [&](const fs::path& f) {
             writeModelFolder(f);
             fs::remove(f / "clap-text.mlmodelc");
         }},
        {"no audio model",
         [&](const fs::path& f) {
             writeModelFolder(f);
             fs::remove(f / "clap-audio.mlmodelc");
         }},
        {"no folder at all", [&](const fs::path&) {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A numbered folder for each case keeps the files of one case from completing the next.
        // The last case creates nothing, so its path does not exist.
        const fs::path folder = base / std::to_string(n++);
        c.make(folder);
        try {
            NativeAudioSearch::checkModelFolder(folder);
            ADD_FAILURE() << c.what << " passed the check";
        } catch (const NativeAudioSearchFailure& failure) {
            EXPECT_EQ(failure.kind(), Kind::unavailable) << c.what;
        }
    }
    EXPECT_THROW(NativeAudioSearch::checkModelFolder(std::nullopt), NativeAudioSearchFailure);
    // The counterpart to the refusals: a check that refused everything would pass the loop above
    // but fail here.
    const fs::path good = writeModelFolder(base / "good");
    EXPECT_EQ(NativeAudioSearch::checkModelFolder(good), good);
}

TEST(NativeAudioSearchTest, AMissingFolderIsUnavailableEvenForAudioAlone) {
    Harness harness("missing");
    // Only the text model is removed, yet the audio embedding below is refused as well. The folder
    // is judged as a whole before a model is loaded, which the count of zero audio loads confirms.
    fs::remove_all(harness.modelFolder / "clap-text.mlmodelc");
    EXPECT_EQ(harness.failureOf(harness.index->modelDirectory()), Kind::unavailable);
    EXPECT_EQ(harness.failureOf(harness.index->audioEmbedding(std::vector<float>(4800, 0.1f))),
              Kind::unavailable);
    EXPECT_EQ(harness.models.audioLoads, 0);

    Harness none("none", /*withModels=*/false);
    EXPECT_EQ(none.failureOf(none.index->textEmbedding("hum")), Kind::unavailable);
}

ModelFeatures embeddingOf(std::vector<float> values) {
    return FakeModels::output(std::move(values));
}

TEST(NativeAudioSearchTest, AnEmbeddingIsCheckedAndNormalized) {
    // The length is √(9 + 16) = 5, so normalizing gives 3 / 5 = 0.6 and 4 / 5 = 0.8.
    std::vector<float> threeFour(kDims, 0.0f);
    threeFour[0] = 3;
    threeFour[1] = 4;
    const auto normalizedOut = NativeAudioSearch::readEmbedding(embeddingOf(threeFour));
    EXPECT_FLOAT_EQ(normalizedOut[0], 0.6f);
    EXPECT_FLOAT_EQ(normalizedOut[1], 0.8f);

    const std::vector<float> zeros(kDims, 0.0f);
    // Dividing by a length of zero would give NaN, and NaN equals nothing, so this exact
    // comparison would fail.
    EXPECT_EQ(NativeAudioSearch::readEmbedding(embeddingOf(zeros)), zeros) << "not divided by zero";

    std::vector<float> withNaN(kDims, 0.1f);
    withNaN[100] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInfinity(kDims, 0.1f);
    // Index 511 is the last element, which a check ending one element early would miss.
    withInfinity[511] = std::numeric_limits<float>::infinity();
    ModelFeatures otherName;
    // Shape and values are acceptable here, so the output's name alone has to cause the refusal.
    otherName.emplace("output", MultiArray{{1, 512}, std::vector<float>(kDims, 0.1f)});
    const struct {
        const char* what;
        ModelFeatures output;
    } bad[] = {
        {"511 elements", embeddingOf(std::vector<float>(511, 0.1f))},
        {"513 elements", embeddingOf(std::vector<float>(513, 0.1f))},
        {"not a number", embeddingOf(withNaN)},
        {"infinite", embeddingOf(withInfinity)},
        {"no embedding output", otherName},
    };
    for (const auto& c : bad) {
        try {
            NativeAudioSearch::readEmbedding(c.output);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const NativeAudioSearchFailure& failure) {
            EXPECT_EQ(failure.kind(), Kind::invalidModel) << c.what;
        }
    }
}

TEST(NativeAudioSearchTest, ABadTextModelOutputEndsTheQueryWithInvalidModel) {
    Harness harness("bad-text");
    // The prediction itself succeeds with 511 values, and the query fails in the check that
    // follows. By then the model is loaded, and the text may enter the cache just after the check
    // has passed.
    harness.models.textOverride = [](const ModelFeatures&) {
        return FakeModels::output(std::vector<float>(511, 0.1f));
    };
    EXPECT_EQ(harness.failureOf(harness.index->textEmbedding("hum")), Kind::invalidModel);
    EXPECT_TRUE(harness.run(harness.index->status()).queryTexts.empty()) << "a failed query is not cached";
    EXPECT_TRUE(harness.run(harness.index->status()).textModelLoaded) << "the loaded model stays";
}

TEST(NativeAudioSearchTest, TheQueryCacheKeepsTheLastSixteenDistinctTexts) {
    Harness harness("query-cache");
    auto& index = *harness.index;
    // Seventeen texts, "text 0" to "text 16", go into sixteen places, which leaves "text 1" to
    // "text 16".
    for (int i = 0; i < 17; ++i) {
        harness.run(index.textEmbedding("text " + std::to_string(i)));
    }
    EXPECT_EQ(harness.models.textPredictions, 17);
    auto texts = harness.run(index.status()).queryTexts;
    ASSERT_EQ(texts.size(), 16u);
    EXPECT_EQ(texts.front(), "text 1") << "the seventeenth text evicted the first";

    // The cache evicts by order of insertion, not by last use. "text 1" stays at the front after
    // this hit and is therefore still the next to go.
    const auto second = harness.run(index.textEmbedding("text 1"));
    EXPECT_EQ(harness.models.textPredictions, 17) << "a hit skips the model";
    EXPECT_EQ(harness.run(index.status()).queryTexts.front(), "text 1") << "a hit does not move the entry";
    // The expected vector passes through readEmbedding too, so the cache is shown to return the
    // normalized embedding and not the raw model output of length 2.
    EXPECT_EQ(second, NativeAudioSearch::readEmbedding(
                          FakeModels::output(axis(std::hash<std::string>{}("text 1") % kDims, 2.0f))));

    harness.run(index.textEmbedding("text 0"));
    EXPECT_EQ(harness.models.textPredictions, 18) << "the evicted text runs the model again";

    harness.run(index.textEmbedding("Text 0"));
    EXPECT_EQ(harness.models.textPredictions, 19) << "texts that differ in case are embedded separately";
    // Nineteen predictions have shared one loaded model and one tokenizer; evicting a text from
    // the cache does not touch either.
    EXPECT_EQ(harness.models.textLoads, 1);
    EXPECT_EQ(harness.models.tokenizerLoads, 1);
}

TEST(NativeAudioSearchTest, ATextModelWithoutItsTokenizerIsInvalid) {
    Harness harness("tokenizer");
    harness.models.failTokenizerLoad = true;
    try {
        harness.run(harness.index->textEmbedding("hum"));
        ADD_FAILURE() << "the tokenizer's error was swallowed";
    } catch (const NativeAudioSearchFailure&) {
        ADD_FAILURE() << "the tokenizer's own error is passed on first";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "The vocabulary could not be read.");
    }
    // The same query now fails differently. The first attempt passed on the tokenizer's error; the
    // next one finds a text model that has no tokenizer and reports invalidModel.
    EXPECT_EQ(harness.failureOf(harness.index->textEmbedding("hum")), Kind::invalidModel);
}

TEST(NativeAudioSearchTest, PreparingTheTextModelNeverFails) {
    {
        Harness harness("prepare-none", /*withModels=*/false);
        // harness.run throws when the work fails, so reaching the next line is already part of the
        // test. Without models the call still restores the index.
        harness.run(harness.index->prepareTextModel());
        const auto status = harness.run(harness.index->status());
        EXPECT_TRUE(status.restored);
        EXPECT_FALSE(status.textModelLoaded);
    }
    {
        Harness harness("prepare-text-fails");
        harness.models.failTextLoad = true;
        harness.run(harness.index->prepareTextModel());
        const auto status = harness.run(harness.index->status());
        EXPECT_FALSE(status.textModelLoaded);
        EXPECT_TRUE(status.tokenizerLoaded) << "the tokenizer is made even when the model failed";
    }
    {
        Harness harness("prepare");
        harness.run(harness.index->prepareTextModel());
        const auto status = harness.run(harness.index->status());
        EXPECT_TRUE(status.textModelLoaded);
        EXPECT_TRUE(status.tokenizerLoaded);
        EXPECT_EQ(status.uses, 0) << "preparing is not a use";
        EXPECT_EQ(harness.main.activeTimerCount(), 0u) << "and arms no idle release";
        // 1000 s is far beyond the 180 s of the idle release, so a release armed by preparing
        // would have dropped the model by now.
        harness.main.advance(1000);
        EXPECT_TRUE(harness.run(harness.index->status()).textModelLoaded);
    }
}

// The half-precision copy searches estimate from goes with the model, and comes back with the next search.
TEST(NativeAudioSearchTest, TheTextModelIsReleasedAfterThreeMinutesWithoutQueries) {
    Harness harness("idle");
    // With 0, an index of a single entry already builds the half-precision copy that estimateBytes
    // reports below.
    harness.estimateFrom = 0;
    harness.installCache({{"a", memoryRecord({axis(0)})}});
    auto& index = *harness.index;
    harness.run(index.search("hum", NativeAudioSearch::SharedScope::of({"a"})));
    EXPECT_EQ(harness.run(index.status()).uses, 2);
    // Half precision takes 2 bytes a value, so one embedding of 512 values needs at least 1024
    // bytes.
    EXPECT_GE(harness.run(index.status()).estimateBytes, kDims * 2);

    harness.main.advance(100);
    harness.run(index.search("hiss", NativeAudioSearch::SharedScope::of({"a"})));
    harness.main.advance(80); // 180 s after the first query: a newer query keeps the model
    auto status = harness.run(index.status());
    EXPECT_TRUE(status.textModelLoaded);
    EXPECT_EQ(status.queryTexts.size(), 2u);

    // The second query came at 100 s, so the release is due at 280 s. This step reaches 100 + 80 +
    // 99.5 = 279.5 s, just before it.
    harness.main.advance(99.5);
    EXPECT_TRUE(harness.run(index.status()).textModelLoaded);
    harness.main.advance(0.5); // 180 s after the last query
    harness.main.runPending();
    status = harness.run(index.status());
    EXPECT_FALSE(status.textModelLoaded);
    EXPECT_FALSE(status.tokenizerLoaded);
    EXPECT_TRUE(status.queryTexts.empty());
    EXPECT_EQ(status.estimateBytes, 0u);

    // The next query loads the model again.
    harness.run(index.search("hum", NativeAudioSearch::SharedScope::of({"a"})));
    EXPECT_GE(harness.run(index.status()).estimateBytes, kDims * 2);
    // Two loads, one on each side of the release, but three predictions: "hum", "hiss" and "hum"
    // again, because the release emptied the query cache with the model.
    EXPECT_EQ(harness.models.textLoads, 2);
    EXPECT_EQ(harness.models.textPredictions, 3);
}

TEST(NativeAudioSearchTest, AFailedQueryArmsTheIdleReleaseToo) {
    Harness harness("idle-failure");
    harness.installCache({{"a", memoryRecord({axis(0)})}});
    harness.models.textOverride = [](const ModelFeatures&) {
        // The length is right and the values are not, so the query fails only after the model has
        // been loaded and run.
        return FakeModels::output(std::vector<float>(kDims, std::numeric_limits<float>::quiet_NaN()));
    };
    EXPECT_EQ(harness.failureOf(harness.index->search("hum", NativeAudioSearch::SharedScope::of({"a"}))),
              Kind::invalidModel);
    // The same two uses as for a search that succeeds: a failure does not take them back. If it
    // armed no release, the loaded model would stay in memory until some later query.
    EXPECT_EQ(harness.run(harness.index->status()).uses, 2);
    EXPECT_TRUE(harness.run(harness.index->status()).textModelLoaded);
    harness.main.advance(180);
    harness.main.runPending();
    EXPECT_FALSE(harness.run(harness.index->status()).textModelLoaded);
}

TEST(NativeAudioSearchTest, TheIdleReleaseDoesNotKeepTheIndexAlive) {
    Harness harness("idle-weak");
    harness.installCache({{"a", memoryRecord({axis(0)})}});
    harness.run(harness.index->search("hum", NativeAudioSearch::SharedScope::of({"a"})));
    std::weak_ptr<NativeAudioSearch> weak = harness.index;
    harness.index.reset();
    // The harness held the last strong reference. If the pending timer owned the index as well,
    // the weak pointer would still be valid here.
    EXPECT_TRUE(weak.expired());
    harness.main.advance(200); // the pending release finds no index and does nothing
    harness.main.runPending();
}

TEST(NativeAudioSearchTest, HoldingNeverMovesTheMomentEarlier) {
    Harness harness("hold");
    const auto start = harness.main.now();
    EXPECT_LT(harness.index->holdUntil(), start) << "the distant past at first";
    // The later of the two moments wins: 4 s stands against 1 s. After 3 s have passed, a hold of
    // 2 s ends at 3 + 2 = 5 s, which is later than 4 and so moves it.
    harness.index->holdIndexing(4);
    harness.index->holdIndexing(1);
    EXPECT_EQ(harness.index->holdUntil(), start + std::chrono::seconds(4));
    harness.main.advance(3);
    harness.index->holdIndexing(2);
    EXPECT_EQ(harness.index->holdUntil(), start + std::chrono::seconds(5));
}

TEST(NativeAudioSearchTest, AnAudioEmbeddingLoadsTheAudioModelOnce) {
    Harness harness("audio");
    const auto first = harness.run(harness.index->audioEmbedding(std::vector<float>(48000, 0.5f)));
    const auto second = harness.run(harness.index->audioEmbedding(std::vector<float>(48000, -0.25f)));
    EXPECT_EQ(harness.models.audioLoads, 1);
    EXPECT_EQ(harness.models.frontendLoads, 1);
    // The fake encoder puts a window's mean and RMS on the first two axes, then it is normalized.
    EXPECT_NEAR(first[0], 0.7071f, 1e-3);
    EXPECT_NEAR(first[1], 0.7071f, 1e-3);
    // A constant −0.25 has mean −0.25 and RMS 0.25, a vector of length 0.3536, so the first axis
    // becomes −0.7071. The sign survives in the mean alone.
    EXPECT_NEAR(second[0], -0.7071f, 1e-3);
    EXPECT_EQ(harness.failureOf(harness.index->audioEmbedding({})), Kind::unreadable)
        << "the front end's refusal of empty samples is passed on";
    EXPECT_TRUE(harness.run(harness.index->status()).audioModelLoaded) << "a failure keeps the loaded model";
}

} // namespace
} // namespace zav
