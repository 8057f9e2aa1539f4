#include "NativeAudioSearchFakes.h"

#include "../TestSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <unordered_set>

namespace zav {
namespace {

using namespace audio_search_test;
using Scores = std::vector<NativeAudioSearch::ScoredKey>;
using Values = std::unordered_map<std::string, double>;

std::string keyOf(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "k%04d", i);
    return text;
}

TEST(NativeAudioSearchQueriesTest, SortingPutsHigherScoresFirstThenSmallerKeys) {
    Scores list{{"b", 1}, {"a", 1}, {"c", 2}};
    NativeAudioSearch::sortByScoreThenKey(list);
    EXPECT_EQ(list, (Scores{{"c", 2}, {"a", 1}, {"b", 1}}));
}

TEST(NativeAudioSearchQueriesTest, FewScoresAreKeptAboveTheFloorAndScaled) {
    const Scores seven{{"a", 0.3}, {"b", 0.18}, {"c", 0.17}, {"d", 0.1},
                       {"e", 0.0}, {"f", -0.2}, {"g", 0.179}};
    for (const auto& [limit, threshold] : std::vector<std::pair<std::optional<std::size_t>, double>>{
             {100, 2.5}, {std::nullopt, -1e300}, {1, 10}}) {
        const Values values = NativeAudioSearch::assess(seven, limit, threshold);
        ASSERT_EQ(values.size(), 2u) << "limit and threshold do not apply below eight scores";
        EXPECT_DOUBLE_EQ(values.at("a"), 3.0);
        EXPECT_DOUBLE_EQ(values.at("b"), 0.18 * 10);
    }
    EXPECT_TRUE(NativeAudioSearch::assess({}, 100, 2.5).empty());
}

TEST(NativeAudioSearchQueriesTest, EqualScoresHaveNoneStandingOut) {
    Scores eight;
    for (int i = 0; i < 8; ++i) {
        eight.emplace_back(keyOf(i), 0.42);
    }
    EXPECT_TRUE(NativeAudioSearch::assess(eight, 100, 2.5).empty());
    const Values z = NativeAudioSearch::assess(eight, std::nullopt, -std::numeric_limits<double>::infinity());
    ASSERT_EQ(z.size(), 8u);
    for (const auto& entry : z) {
        EXPECT_EQ(entry.second, 0.0);
    }
}

TEST(NativeAudioSearchQueriesTest, AtMostAHundredStandOutBestFirstTiesByKey) {
    // 880 quiet sounds and 120 that stand out (z about 2.7); a fraction above 1/(1 + 2.5²) cannot reach
    // z 2.5, so this is about as many as can.
    Scores scores;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> small(-0.01, 0.01);
    for (int i = 0; i < 1000; ++i) {
        const bool loud = i % 25 < 3;
        scores.emplace_back(keyOf(i), loud ? 0.8 + 0.0001 * (i % 7) : small(random));
    }
    std::shuffle(scores.begin(), scores.end(), random);

    double mean = 0;
    for (const auto& s : scores) {
        mean += s.second;
    }
    mean /= 1000;
    double squares = 0;
    for (const auto& s : scores) {
        squares += (s.second - mean) * (s.second - mean);
    }
    const double deviation = std::sqrt(squares / 1000);
    Scores expected;
    for (const auto& s : scores) {
        const double z = (s.second - mean) / deviation;
        if (z >= 2.5) {
            expected.emplace_back(s.first, z);
        }
    }
    ASSERT_EQ(expected.size(), 120u);
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    expected.resize(100);

    const Values standing = NativeAudioSearch::assess(scores, 100, 2.5);
    ASSERT_EQ(standing.size(), 100u);
    for (const auto& [key, z] : expected) {
        ASSERT_TRUE(standing.contains(key)) << key;
        EXPECT_NEAR(standing.at(key), z, 1e-9);
    }
    EXPECT_EQ(
        NativeAudioSearch::assess(scores, std::nullopt, -std::numeric_limits<double>::infinity()).size(),
        1000u);
}

TEST(NativeAudioSearchQueriesTest, TheDotProductIsExact) {
    std::mt19937 random(11);
    std::normal_distribution<float> normal;
    for (int round = 0; round < 20; ++round) {
        std::vector<float> a(kDims);
        std::vector<float> b(kDims);
        for (std::size_t i = 0; i < kDims; ++i) {
            a[i] = normal(random);
            b[i] = normal(random);
        }
        double reference = 0;
        for (std::size_t i = 0; i < kDims; ++i) {
            reference += static_cast<double>(a[i]) * b[i];
        }
        EXPECT_NEAR(NativeAudioSearch::dot(a.data(), b.data()), reference, 1e-3);
    }
}

TEST(NativeAudioSearchQueriesTest, ParallelScoringMatchesTheBestWindowOfEachSound) {
    std::mt19937 random(3);
    std::normal_distribution<float> normal;
    const std::size_t count = 5000;
    std::vector<std::vector<float>> storage(count);
    std::vector<NativeAudioSearch::Candidate> candidates(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t windows = i % 4; // some sounds without windows
        storage[i].resize(windows * kDims);
        for (float& v : storage[i]) {
            v = normal(random);
        }
        candidates[i] = {storage[i].data(), windows};
    }
    std::vector<float> query(kDims);
    for (float& v : query) {
        v = normal(random);
    }
    ThreadPool pool(4);
    const auto scores = NativeAudioSearch::bestScores(query, candidates, pool);
    ASSERT_EQ(scores.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const float expected =
            NativeAudioSearch::bestScore(query, NativeAudioSearch::Vectors::memory(storage[i]), nullptr);
        ASSERT_EQ(scores[i], expected) << i;
        if (i % 4 == 0) {
            ASSERT_EQ(scores[i], -1.0f) << "a sound without windows scores -1";
        }
    }
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(NativeAudioSearch::bestScores(query, candidates, pool, stop.get_token()), CancellationError);
}

// An index whose records hold the given windows, read back from the mapped cache file.
struct Scored : Harness {
    explicit Scored(const std::string& name,
                    const std::vector<std::pair<std::string, std::vector<std::vector<float>>>>& sounds,
                    std::size_t estimatesFrom = Index::Configuration{}.estimateFrom,
                    std::size_t slice = Index::Configuration{}.halfWindowsSlice)
        : Harness(name) {
        estimateFrom = estimatesFrom;
        halfWindowsSlice = slice;
        NativeAudioSearch::Records records;
        for (const auto& [key, windows] : sounds) {
            records[key] = memoryRecord(windows);
        }
        installCache(records);
        models.textVectors["bright"] = axis(0);
        models.textVectors["dark"] = axis(1);
    }
};

// Starts the half-precision copy (a search over a large index does) and runs the index's turns until it
// is made; its bytes.
std::size_t makeEstimatesReady(Harness& index, const std::string& query) {
    index.runAlone(index.index->search(query, NativeAudioSearch::SharedScope::of({})));
    return index.estimateBytesWithin(1000);
}

TEST(NativeAudioSearchQueriesTest, ASearchScoresOnlyTheSoundsItMayReturn) {
    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> sounds;
    for (int i = 0; i < 10; ++i) {
        sounds.push_back({keyOf(i), {withScore(0.05 * i, 3), withScore(-0.3, 4)}});
    }
    sounds.push_back({"hidden", {axis(0)}});
    Scored index("search", sounds);

    std::unordered_set<std::string> within;
    for (int i = 0; i < 10; ++i) {
        within.insert(keyOf(i));
    }
    const auto assessment =
        index.run(index.index->search("bright", NativeAudioSearch::SharedScope::of(within)));
    ASSERT_EQ(assessment.z.size(), 10u);
    EXPECT_FALSE(assessment.z.contains("hidden")) << "never scored, though it would score highest";
    // The best window of each sound: 0, 0.05, …, 0.45; mean 0.225.
    double squares = 0;
    for (int i = 0; i < 10; ++i) {
        squares += (0.05 * i - 0.225) * (0.05 * i - 0.225);
    }
    const double deviation = std::sqrt(squares / 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(assessment.z.at(keyOf(i)), (0.05 * i - 0.225) / deviation, 1e-5);
    }
    EXPECT_TRUE(assessment.standing.empty()) << "an even spread has nothing standing out";

    // Fewer than eight sounds: absolute values.
    const auto few = index.run(index.index->search(
        "bright", NativeAudioSearch::SharedScope::of({keyOf(9), keyOf(4), keyOf(1), "hidden"})));
    EXPECT_EQ(few.z.size(), 3u);
    EXPECT_NEAR(few.z.at(keyOf(9)), 4.5, 1e-5);
    EXPECT_NEAR(few.z.at(keyOf(4)), 2.0, 1e-5);
    EXPECT_NEAR(few.z.at("hidden"), 10.0, 1e-5);
    EXPECT_EQ(few.standing, few.z.toMap());

    EXPECT_TRUE(index.run(index.index->search("bright", NativeAudioSearch::SharedScope::of({}))).z.empty())
        << "an empty set selects nothing";
}

TEST(NativeAudioSearchQueriesTest, AQueryWithoutWordsOrAnEmptyIndexNeverTouchesTheModel) {
    Scored index("no-words", {{"a", {axis(0)}}});
    EXPECT_TRUE(
        index.run(index.index->search("?! -- ...", NativeAudioSearch::SharedScope::of({"a"}))).z.empty());
    EXPECT_EQ(index.models.textLoads, 0);

    Harness empty("empty-index");
    EXPECT_TRUE(
        empty.run(empty.index->search("bright", NativeAudioSearch::SharedScope::of({"a"}))).z.empty());
    EXPECT_TRUE(empty.run(empty.index->searchBatch({"bright"})).empty());
    EXPECT_EQ(empty.models.textLoads, 0);
    EXPECT_EQ(empty.run(empty.index->status()).uses, 4) << "each query still counts its start and end";
}

TEST(NativeAudioSearchQueriesTest, ABatchGivesEverySoundOneZScorePerPromptInOrder) {
    Scored index("batch", {{"a", {axis(0)}}, {"b", {axis(1)}}, {"c", {withScore(0.5, 1)}}});
    const auto result = index.run(index.index->searchBatch({"bright", "dark"}));
    ASSERT_EQ(result.size(), 3u);
    const auto zOf = [](std::vector<float> scores, std::size_t i) {
        float mean = 0;
        for (const float s : scores) {
            mean += s;
        }
        mean /= 3;
        float squares = 0;
        for (const float s : scores) {
            squares += (s - mean) * (s - mean);
        }
        return (scores[i] - mean) / std::max(std::sqrt(squares / 3), 1e-6f);
    };
    const float c1 = static_cast<float>(std::sqrt(1 - 0.25));
    const std::vector<float> bright{1, 0, 0.5f};
    const std::vector<float> dark{0, 1, c1};
    const char* keys[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& values = result.at(keys[i]);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NEAR(values[0], zOf(bright, i), 1e-5) << keys[i];
        EXPECT_NEAR(values[1], zOf(dark, i), 1e-5) << keys[i];
    }
    EXPECT_TRUE(index.run(index.index->searchBatch({})).empty());
}

TEST(NativeAudioSearchQueriesTest, AScopedBatchIsStandardisedOverItsOwnSoundsAlone) {
    // The library's three sounds, alone in one index and beside records of sounds it no longer has in
    // another: scored within the library, both give the same values, bit for bit.
    const std::vector<std::pair<std::string, std::vector<std::vector<float>>>> library{
        {"a", {axis(0)}}, {"b", {axis(1)}}, {"c", {withScore(0.5, 1)}}};
    auto crowded = library;
    crowded.push_back({"gone-1", {axis(0)}});
    crowded.push_back({"gone-2", {withScore(0.9, 2)}});
    Scored alone("batch-alone", library);
    Scored beside("batch-beside", crowded);
    const NativeAudioSearch::SharedScope scope = NativeAudioSearch::SharedScope::of({"a", "b", "c"});
    const auto expected = alone.run(alone.index->searchBatch({"bright", "dark"}));
    const auto scoped = beside.run(beside.index->searchBatch({"bright", "dark"}, scope));
    EXPECT_EQ(scoped, expected);
    EXPECT_NE(beside.run(beside.index->searchBatch({"bright", "dark"})).at("a"), expected.at("a"))
        << "unscoped, the other records move the mean";
    const NativeAudioSearch::SharedScope none(std::make_shared<const SoundIDList>());
    EXPECT_TRUE(beside.run(beside.index->searchBatch({"bright"}, none)).empty());
}

// A scope is read beside the index's sorted keys, a first byte at a time. Whatever the keys' first bytes,
// and wherever the scope's ids fall (before the first key, between keys, after the last, on a chunk's
// first key), and whether it holds every key of a first byte (and nothing else of it), all but one, or
// as many other ids, exactly the records the scope names are scored, by every query.
TEST(NativeAudioSearchQueriesTest, AScopeSelectsExactlyTheRecordsItNamesAcrossChunksAndFirstBytes) {
    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> sounds;
    std::set<std::string> keys;
    for (int i = 0; i < 5'000; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "%x%05d", (i * 7) % 16, i);
        keys.insert(key);
        sounds.push_back({key, {withScore(0.001 * (i % 500), 3)}});
    }
    Scored index("scope-walk", sounds);
    const std::vector<std::string> ordered(keys.begin(), keys.end());
    const auto keysOf = [](const auto& map) {
        std::set<std::string> found;
        for (const auto& entry : map) {
            found.insert(entry.first);
        }
        return found;
    };
    struct Case {
        const char* what;
        std::unordered_set<std::string> within;
        std::set<std::string> expected;
    };
    std::vector<Case> cases;
    {
        Case scattered{"every third key, chunk borders and ids of no record",
                       {"", "00", "f99999", "~", "3", "a00000x"},
                       {}};
        for (std::size_t at = 0; at < ordered.size(); ++at) {
            if (at % 3 == 0 || at == 1024 || at == 2047 || at + 1 == ordered.size()) {
                scattered.within.insert(ordered[at]);
                scattered.expected.insert(ordered[at]);
            }
        }
        cases.push_back(std::move(scattered));
    }
    cases.push_back({"every key", {keys.begin(), keys.end()}, keys});
    {
        // Keys of the first bytes 0 to 7 whole, of 8 to f with one key swapped for an id of no record
        // (the same number of ids, of the same lengths), one key left out or one id put in.
        Case mixed{"some first bytes whole, others all but one or with one more", {}, {}};
        for (const std::string& key : keys) {
            const char byte = key[0];
            const bool firstOfByte = key == *keys.lower_bound(std::string(1, byte));
            if (byte >= '8' && firstOfByte && byte % 3 == 0) {
                mixed.within.insert(key.substr(0, key.size() - 1) + "x");
                continue;
            }
            if (byte >= '8' && firstOfByte && byte % 3 == 1) {
                continue;
            }
            if (byte >= '8' && firstOfByte) {
                mixed.within.insert(key + "0");
            }
            mixed.within.insert(key);
            mixed.expected.insert(key);
        }
        cases.push_back(std::move(mixed));
    }
    cases.push_back({"none of the keys", {"0", "z", "500000"}, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scope = NativeAudioSearch::SharedScope::of(c.within);
        EXPECT_EQ(keysOf(index.run(index.index->search("bright", scope)).z.toMap()), c.expected);
        EXPECT_EQ(keysOf(index.run(index.index->searchBatch({"bright"}, scope))), c.expected);
        const auto similar = index.run(index.index->similarSounds(ordered[0], scope));
        for (const auto& [key, score] : similar) {
            EXPECT_TRUE(c.expected.contains(key)) << key;
        }
        EXPECT_EQ(similar.size(),
                  std::min<std::size_t>(NativeAudioSearch::kSimilarLimit,
                                        c.expected.size() - (c.expected.contains(ordered[0]) ? 1 : 0)));
    }
}

TEST(NativeAudioSearchQueriesTest, SimilarSoundsAreAtLeastTheThresholdAndAtMostSixty) {
    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> sounds;
    sounds.push_back({"ref", {axis(0), axis(7)}});
    sounds.push_back({"exact", {withScore(0.55, 2)}});
    sounds.push_back({"below", {withScore(0.549, 2)}});
    sounds.push_back({"second-window", {axis(9), axis(7)}});
    for (int i = 0; i < 60; ++i) {
        sounds.push_back({keyOf(i), {withScore(0.6 + 0.005 * (i / 2), 3)}});
    }
    Scored index("similar", sounds);
    std::unordered_set<std::string> within;
    for (const auto& sound : sounds) {
        within.insert(sound.first);
    }
    within.erase("second-window");

    const auto similar =
        index.run(index.index->similarSounds("ref", NativeAudioSearch::SharedScope::of(within)));
    ASSERT_EQ(similar.size(), 60u) << "61 qualify; the lowest is dropped";
    EXPECT_TRUE(std::none_of(similar.begin(), similar.end(), [](const auto& s) { return s.first == "ref"; }));
    EXPECT_TRUE(std::none_of(similar.begin(), similar.end(), [](const auto& s) {
        return s.first == "exact";
    })) << "the one at the threshold is the lowest of 61";
    EXPECT_EQ(similar[0].first, keyOf(58)) << "equal scores in key order";
    EXPECT_EQ(similar[1].first, keyOf(59));
    EXPECT_NEAR(similar[0].second, 0.6 + 0.005 * 29, 1e-6);

    // With fewer candidates the one exactly at the threshold stays and the one below does not.
    const auto few = index.run(index.index->similarSounds(
        "ref", NativeAudioSearch::SharedScope::of({"exact", "below", "second-window", "ref"})));
    ASSERT_EQ(few.size(), 2u);
    EXPECT_EQ(few[0].first, "second-window") << "the best pair of windows counts";
    EXPECT_FLOAT_EQ(static_cast<float>(few[0].second), 1.0f);
    EXPECT_EQ(few[1].first, "exact");

    EXPECT_TRUE(
        index.run(index.index->similarSounds("unknown", NativeAudioSearch::SharedScope::of(within))).empty());
    EXPECT_EQ(index.models.textLoads, 0) << "no model is needed";
}

// Three thousand sounds of up to three windows (some alike, some without any, which the cache does not
// keep), scored in several parallel chunks, exactly or estimated first, against the plain reading: every
// scoped sound's best window scored one by one and assessed, or sorted and cut, as one list in key order.
TEST(NativeAudioSearchQueriesTest, ScopedQueriesOverManySoundsMatchScoringEachSoundAlone) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    std::uniform_int_distribution<std::size_t> direction(1, 5);
    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> sounds;
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::vector<float>> windows;
        const int count = i % 97 == 5 ? 0 : 1 + i % 3;
        for (int w = 0; w < count; ++w) {
            // One sound in twelve stands out for "bright", its loudness repeated to give ties; the
            // windows differ in their other direction, so sounds are alike when they share it.
            const double score = i % 12 == 3 ? 0.8 + 0.001 * ((i + w) % 5) : 0.05 * spread(random);
            windows.push_back(withScore(score, direction(random)));
        }
        if (i % 50 == 20) {
            windows = sounds[7].second; // a sound alike another: equal scores, ordered by key
        }
        sounds.push_back({keyOf(i), std::move(windows)});
    }
    // Every sound scored exactly, and estimated first from half precision: the same answers.
    for (const std::size_t estimateFrom : {std::numeric_limits<std::size_t>::max(), std::size_t{0}}) {
        SCOPED_TRACE(estimateFrom == 0 ? "estimated" : "exact");
        Scored index("many", sounds, estimateFrom);
        if (estimateFrom == 0) {
            ASSERT_GT(makeEstimatesReady(index, "dark"), 0u);
        }
        // Estimates leave some z-scores a little off, and the mean and deviation of estimates move the
        // rest: here by more than over real embeddings, as many sounds repeat values that round alike.
        const double zTolerance = estimateFrom == 0 ? 1e-2 : 1e-9;
        const double standingTolerance = estimateFrom == 0 ? 1e-3 : 1e-9;

        std::unordered_set<std::string> within{"not indexed"};
        std::bernoulli_distribution taken(0.7);
        for (const auto& sound : sounds) {
            if (taken(random) || sound.first == keyOf(7)) {
                within.insert(sound.first);
            }
        }
        const auto bestPair = [](const std::vector<std::vector<float>>& queries,
                                 const std::vector<std::vector<float>>& windows) {
            float best = -1;
            for (const auto& query : queries) {
                for (const auto& window : windows) {
                    best = std::max(best, NativeAudioSearch::dot(query.data(), window.data()));
                }
            }
            return best;
        };

        // A search by description.
        Scores scores; // in key order, as the index holds its records
        for (const auto& [key, windows] : sounds) {
            if (within.contains(key) && !windows.empty()) {
                scores.emplace_back(key, bestPair({axis(0)}, windows));
            }
        }
        const Values standing = NativeAudioSearch::assess(scores, 100, 2.5);
        const Values z =
            NativeAudioSearch::assess(scores, std::nullopt, -std::numeric_limits<double>::infinity());
        ASSERT_EQ(standing.size(), 100u) << "the fixture has more than a hundred standing out";
        const auto assessment =
            index.run(index.index->search("bright", NativeAudioSearch::SharedScope::of(within)));
        ASSERT_EQ(assessment.z.size(), z.size());
        for (const auto& [key, value] : z) {
            ASSERT_TRUE(assessment.z.contains(key)) << key;
            EXPECT_NEAR(assessment.z.at(key), value, zTolerance) << key;
        }
        ASSERT_EQ(assessment.standing.size(), standing.size());
        for (const auto& [key, value] : standing) {
            ASSERT_TRUE(assessment.standing.contains(key)) << key;
            EXPECT_NEAR(assessment.standing.at(key), value, standingTolerance) << key;
        }

        // Sounds like a few references: with three windows, one, and the one that others repeat.
        for (const int reference : {1, 3, 7}) {
            const auto& queries = sounds[static_cast<std::size_t>(reference)].second;
            Scores expected;
            for (const auto& [key, windows] : sounds) {
                if (key != keyOf(reference) && within.contains(key) && !windows.empty()) {
                    const float best = bestPair(queries, windows);
                    if (best >= NativeAudioSearch::kSimilarThreshold) {
                        expected.emplace_back(key, best);
                    }
                }
            }
            NativeAudioSearch::sortByScoreThenKey(expected);
            ASSERT_GT(expected.size(), NativeAudioSearch::kSimilarLimit) << reference;
            expected.resize(NativeAudioSearch::kSimilarLimit);
            EXPECT_EQ(index.run(index.index->similarSounds(keyOf(reference),
                                                           NativeAudioSearch::SharedScope::of(within))),
                      expected)
                << reference;
        }
    }
}

// A generated library as the benchmarks make it (values spread like a normalized embedding's), searched
// with estimates from half precision, against the exact scorer: every sound's best window scored exactly
// and assessed. The sounds that stand out are the same, in the same order, and every sound's z-score is
// on the same side of every z-score an answer is decided by. The queries: one unlike every sound, one
// that 150 sounds share a part of, to different degrees (more than a hundred stand out, over every
// decisive z-score), and one of sounds with twins that a half cannot tell apart (equal estimates, exact
// scores a hair apart).
TEST(NativeAudioSearchQueriesTest, AnEstimatedSearchGivesTheExactScorersAnswer) {
    constexpr std::size_t kSounds = 6000;
    constexpr std::size_t kTwins = 20;
    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> sounds;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < kSounds; ++i) {
        std::vector<std::vector<float>> windows(1 + i % 3, std::vector<float>(kDims));
        for (auto& window : windows) {
            for (float& value : window) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                value = (static_cast<float>(state >> 40) / 16777216.0f - 0.5f) * 0.15f;
            }
        }
        sounds.push_back({keyOf(static_cast<int>(i)), std::move(windows)});
    }
    std::mt19937 random(1);
    std::normal_distribution<float> normal;
    std::vector<float> shared(kDims);
    for (float& value : shared) {
        value = normal(random);
    }
    shared = normalized(shared);
    for (std::size_t i = 100; i < 250; ++i) {
        const float weight = 0.08f + 0.22f * static_cast<float>(i - 100) / 150.0f;
        for (auto& window : sounds[i].second) {
            for (std::size_t d = 0; d < kDims; ++d) {
                window[d] += weight * shared[d];
            }
        }
    }
    // Twins: the same windows with every value moved by a few units in the last place, far below a
    // half's resolution; the twin sorts before its original, so a tie of estimates would put it first.
    for (std::size_t t = 0; t < kTwins; ++t) {
        auto windows = sounds[kSounds - 1 - t].second;
        for (auto& window : windows) {
            for (float& value : window) {
                value *= 1.0f + 3e-7f * static_cast<float>(t % 3 + 1);
            }
        }
        sounds.push_back({"a-twin-" + std::to_string(t), std::move(windows)});
    }
    const auto queryOf = [&](std::size_t first, std::size_t count) {
        std::vector<float> query(kDims, 0.0f);
        for (std::size_t s = first; s < first + count; ++s) {
            for (std::size_t d = 0; d < kDims; ++d) {
                query[d] += sounds[s].second[0][d];
            }
        }
        return normalized(query);
    };
    std::vector<float> unlike(kDims);
    for (float& value : unlike) {
        value = normal(random);
    }

    Harness index("estimated");
    index.estimateFrom = 0;
    NativeAudioSearch::Records records;
    for (const auto& [key, windows] : sounds) {
        records[key] = memoryRecord(windows);
    }
    index.installCache(records);
    index.models.textVectors["unlike"] = normalized(unlike);
    index.models.textVectors["shared"] = shared;
    index.models.textVectors["twins"] = queryOf(kSounds - kTwins, kTwins);
    ASSERT_GT(makeEstimatesReady(index, "unlike"), 0u);

    std::unordered_set<std::string> within;
    std::bernoulli_distribution taken(0.9);
    for (const auto& sound : sounds) {
        if (taken(random) || sound.first.starts_with("a-twin") || sound.first >= keyOf(kSounds - kTwins)) {
            within.insert(sound.first);
        }
    }
    const auto scope = NativeAudioSearch::SharedScope::of(within);
    for (const std::string query : {"unlike", "shared", "twins"}) {
        const std::vector<float> embedding = index.run(index.index->textEmbedding(query));
        Scores scores;
        for (const auto& [key, windows] : sounds) {
            if (within.contains(key)) {
                std::vector<float> flat;
                for (const auto& window : windows) {
                    flat.insert(flat.end(), window.begin(), window.end());
                }
                scores.emplace_back(key, NativeAudioSearch::bestScore(
                                             embedding, NativeAudioSearch::Vectors::memory(flat), nullptr));
            }
        }
        Scores expected;
        for (const auto& entry : NativeAudioSearch::assess(scores, 100, 2.5)) {
            expected.emplace_back(entry);
        }
        NativeAudioSearch::sortByScoreThenKey(expected);
        const Values z =
            NativeAudioSearch::assess(scores, std::nullopt, -std::numeric_limits<double>::infinity());

        const auto assessment = index.run(index.index->search(query, scope));
        Scores found(assessment.standing.begin(), assessment.standing.end());
        NativeAudioSearch::sortByScoreThenKey(found);
        ASSERT_EQ(found.size(), expected.size()) << query;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(found[i].first, expected[i].first) << query << " at " << i;
            // The mean and deviation of estimates move every z-score a little.
            EXPECT_NEAR(found[i].second, expected[i].second, 1e-4) << query << " at " << i;
        }
        ASSERT_EQ(assessment.z.size(), z.size()) << query;
        std::size_t estimated = 0;
        for (const auto& [key, value] : z) {
            const double answer = assessment.z.at(key);
            EXPECT_NEAR(answer, value, 0.01) << query << " " << key;
            estimated += answer != value ? 1 : 0;
            for (const double cut : NativeAudioSearch::kDecisiveZ) {
                ASSERT_EQ(answer >= cut, value >= cut) << query << " " << key << " at " << cut;
            }
        }
        EXPECT_GT(estimated, z.size() / 2) << query << ": most z-scores come from estimates";
        if (query == "shared") {
            EXPECT_EQ(expected.size(), 100u) << "the fixture has more than a hundred standing out";
        }
    }
}

// A library of `count` generated sounds of one to three windows, values spread like a normalized
// embedding's; 150 of them share a part of the query `shared` to different degrees, so that a hundred
// stand out. Eighty more are near copies of one of those (`kCopied`), each a little louder than the last.
struct GeneratedLibrary {
    static constexpr std::size_t kCopied = 250;

    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> sounds;
    std::vector<float> shared;
    std::size_t windows = 0;

    explicit GeneratedLibrary(std::size_t count) {
        std::uint64_t state = 0x2545F4914F6CDD1Dull;
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::vector<float>> sound(1 + i % 3, std::vector<float>(kDims));
            for (auto& window : sound) {
                for (float& value : window) {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    value = (static_cast<float>(state >> 40) / 16777216.0f - 0.5f) * 0.15f;
                }
            }
            sounds.push_back({keyOf(static_cast<int>(i)), std::move(sound)});
        }
        std::mt19937 random(3);
        std::normal_distribution<float> normal;
        shared.resize(kDims);
        for (float& value : shared) {
            value = normal(random);
        }
        shared = normalized(shared);
        for (std::size_t i = 200; i < 350; ++i) {
            const float weight = 0.08f + 0.22f * static_cast<float>(i - 200) / 150.0f;
            for (auto& window : sounds[i].second) {
                for (std::size_t d = 0; d < kDims; ++d) {
                    window[d] += weight * shared[d];
                }
            }
        }
        for (std::size_t i = count - 80; i < count; ++i) {
            sounds[i].second = sounds[kCopied].second;
            for (auto& window : sounds[i].second) {
                for (float& value : window) {
                    value *= 1.0f + 1e-3f * static_cast<float>(count - i);
                }
            }
        }
        for (const auto& sound : sounds) {
            windows += sound.second.size();
        }
    }

    std::unordered_set<std::string> keys() const {
        std::unordered_set<std::string> all;
        for (const auto& sound : sounds) {
            all.insert(sound.first);
        }
        return all;
    }
};

// An answer estimated from the half-precision copy, against the exact scorer's: the same sounds stand
// out in the same order, every z-score lies near the exact one, and most differ from it (the mean and
// deviation come from estimates), which an exact answer never does.
void expectEstimatedAnswer(const NativeAudioSearch::Assessment& answer,
                           const NativeAudioSearch::Assessment& exact) {
    Scores found(answer.standing.begin(), answer.standing.end());
    Scores expected(exact.standing.begin(), exact.standing.end());
    NativeAudioSearch::sortByScoreThenKey(found);
    NativeAudioSearch::sortByScoreThenKey(expected);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].first, expected[i].first) << i;
        EXPECT_NEAR(found[i].second, expected[i].second, 1e-3) << i;
    }
    const Values z = exact.z.toMap();
    ASSERT_EQ(answer.z.size(), z.size());
    std::size_t moved = 0;
    for (const auto& [key, value] : z) {
        const double estimated = answer.z.at(key);
        EXPECT_NEAR(estimated, value, 0.01) << key;
        moved += estimated != value ? 1 : 0;
    }
    EXPECT_GT(moved, z.size() / 2) << "most z-scores come from estimates";
}

// The copy searches estimate from is made in slices, one per turn of the index between queries, never
// inside one: the first search after loading and every search while the copy is made score exactly,
// bit for bit the exact scorer's answer, and the searches after estimate from it. The idle release
// drops it; the next search, or a search for similar sounds, scores exactly and it is made again.
TEST(NativeAudioSearchQueriesTest, TheHalfPrecisionCopyIsMadeBetweenQueriesNeverInOne) {
    const GeneratedLibrary library(5000);
    // A large index by the shipped measure; a slice of 1,000 records makes the copy in six turns.
    Scored index("ahead", library.sounds, Index::Configuration{}.estimateFrom, 1000);
    Scored exact("ahead-exact", library.sounds, std::numeric_limits<std::size_t>::max());
    ASSERT_GE(library.sounds.size(), index.estimateFrom);
    index.models.textVectors["shared"] = exact.models.textVectors["shared"] = library.shared;
    const auto scope = NativeAudioSearch::SharedScope::of(library.keys());
    const auto expected = exact.run(exact.index->search("shared", scope));
    ASSERT_EQ(expected.standing.size(), 100u) << "the fixture has more than a hundred standing out";

    const auto first = index.runAlone(index.index->search("shared", scope));
    EXPECT_EQ(first.z.toMap(), expected.z.toMap());
    EXPECT_EQ(first.standing, expected.standing);
    EXPECT_EQ(index.runAlone(index.index->status()).estimateBytes, 0u) << "the query made no copy";
    // One more turn of the copy ran before this search: it waited for that turn alone.
    const auto meanwhile = index.runAlone(index.index->search("shared", scope));
    EXPECT_EQ(meanwhile.z.toMap(), expected.z.toMap());
    EXPECT_EQ(meanwhile.standing, expected.standing);

    const std::size_t bytes = index.estimateBytesWithin(6);
    EXPECT_GE(bytes, library.windows * kDims * 2) << "made in its remaining turns";
    expectEstimatedAnswer(index.runAlone(index.index->search("shared", scope)), expected);

    index.main.advance(180);
    EXPECT_EQ(index.runAlone(index.index->status()).estimateBytes, 0u) << "dropped by the idle release";
    const auto similar = exact.run(exact.index->similarSounds(keyOf(GeneratedLibrary::kCopied), scope));
    ASSERT_EQ(similar.size(), NativeAudioSearch::kSimilarLimit);
    EXPECT_EQ(index.runAlone(index.index->similarSounds(keyOf(GeneratedLibrary::kCopied), scope)), similar);
    EXPECT_EQ(index.runAlone(index.index->status()).estimateBytes, 0u);
    EXPECT_EQ(index.estimateBytesWithin(6), bytes) << "made again after the next use";
    EXPECT_EQ(index.runAlone(index.index->similarSounds(keyOf(GeneratedLibrary::kCopied), scope)), similar);
    expectEstimatedAnswer(index.runAlone(index.index->search("shared", scope)), expected);
}

// The records change while the copy is being made (a sound indexed again, now standing out above every
// other): the copy begun from the old records is dropped, never finished nor used; searches score
// exactly until a copy of the new records is made, and then estimate from that one.
TEST(NativeAudioSearchQueriesTest, ACopyBegunBeforeTheRecordsChangedIsNeverUsed) {
    const GeneratedLibrary library(5000);
    Scored index("changed", library.sounds, Index::Configuration{}.estimateFrom, 100);
    Scored exact("changed-exact", library.sounds, std::numeric_limits<std::size_t>::max());
    const auto scope = NativeAudioSearch::SharedScope::of(library.keys());

    (void)index.runAlone(index.index->search("bright", scope));
    for (int turn = 0; turn < 5; ++turn) {
        ASSERT_EQ(index.runAlone(index.index->status()).estimateBytes, 0u) << "still being made";
    }
    // A loud constant sound: the fake encoder places it along "bright", far above every generated one.
    const fs::path file = freshFolder("changed-sound") / "constant.wav";
    ASSERT_TRUE(test_sounds::writeSound(file, {std::vector<float>(48000, 0.5f)}, 48000,
                                        SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const NativeAudioSearch::Document changed{keyOf(5), file};
    index.runAlone(index.index->indexDocument(changed));
    exact.run(exact.index->indexDocument(changed));
    // Every turn still posted runs: the old copy's are left undone.
    index.main.runPending();
    EXPECT_EQ(index.runAlone(index.index->status()).estimateBytes, 0u) << "the old copy is gone";

    const auto expected = exact.run(exact.index->search("bright", scope));
    ASSERT_TRUE(expected.standing.contains(keyOf(5)));
    const auto first = index.runAlone(index.index->search("bright", scope));
    EXPECT_EQ(first.z.toMap(), expected.z.toMap());
    EXPECT_EQ(first.standing, expected.standing);
    ASSERT_GT(index.estimateBytesWithin(100), 0u);
    const auto estimated = index.runAlone(index.index->search("bright", scope));
    EXPECT_TRUE(estimated.standing.contains(keyOf(5)));
    expectEstimatedAnswer(estimated, expected);
}

TEST(NativeAudioSearchQueriesTest, ACancelledQueryReturnsNothing) {
    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> sounds;
    for (int i = 0; i < 20; ++i) {
        sounds.push_back({keyOf(i), {withScore(0.7)}});
    }
    Scored index("cancel", sounds);
    std::unordered_set<std::string> within;
    for (const auto& sound : sounds) {
        within.insert(sound.first);
    }
    // The job is cancelled before it starts; it fails instead of returning part of an answer.
    auto job =
        spawn(index.main, index.index->similarSounds(keyOf(0), NativeAudioSearch::SharedScope::of(within)));
    job.cancel();
    ASSERT_TRUE(index.main.runUntil([&] { return job.isDone(); }));
    EXPECT_THROW(job.result(), CancellationError);
    auto search =
        spawn(index.main, index.index->search("bright", NativeAudioSearch::SharedScope::of(within)));
    search.cancel();
    ASSERT_TRUE(index.main.runUntil([&] { return search.isDone(); }));
    EXPECT_THROW(search.result(), CancellationError);
}

} // namespace
} // namespace zav
