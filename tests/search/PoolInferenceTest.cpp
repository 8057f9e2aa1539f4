/*
 * Checks how a sound gets its pool from its texts and, where there is any, its audio. The words of
 * an item's name, category, pack and folders are scored against the catalogue's keywords, which
 * gives candidates ordered by score. decidePool settles on one pool from those and a list of
 * affinities, while audioOverride may replace a pool already chosen. The inference tests share
 * kPools, so a change to its keywords or order moves their expected results.
 */
#include "search/PoolInference.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using Words = std::vector<std::string>;
using Candidates = std::vector<PoolCandidate>;

// The rows fill this by position, and since all four members are strings, two swapped values still
// compile and just change the words found.
struct Item {
    std::string name;
    std::string category;
    std::string pack;
    std::string rel;
};

static_assert(PoolInferenceItem<Item>);

// Equal scores are listed in this order. "metal" is a keyword of both "impacts" and "metal", so
// one word can raise two pools and make a tie.
const std::vector<NativeSearchCatalog::InferencePool> kPools{
    {"impacts", {"impact", "hit", "metal"}}, {"ui", {"ui", "click"}},       {"whooshes", {"whoosh", "swish"}},
    {"metal", {"metal", "clank"}},           {"weapons", {"gun", "sword"}},
};

TEST(PoolInference, wordsAreNameCategoryPackAndFoldersThenStems) {
    struct Case {
        const char* name;
        Item item;
        Words words;
    };
    // In the first row "01" gives no word and "Impacts - Metal" gives just the part after the
    // dash. In the third, "WhooshSamples" splits at the capital, and the stems "gun" and "ui"
    // follow the plain words, which stay in the list. Repeats are kept, as "foley" shows.
    const Case cases[] = {
        {"folder after a dash",
         {"Hit 01", "Foley", "Foley", "Foley/Impacts - Metal/Hit 01.wav"},
         {"hit", "foley", "foley", "foley", "metal"}},
        {"folder with a dash but no blanks is whole",
         {"hit", "x", "x", "Metal-Hits/hit.wav"},
         {"hit", "x", "x", "metal", "hits"}},
        {"stems of suffixed words",
         {"gunsounds fx", "uizav", "WhooshSamples", "a.wav"},
         {"gunsounds", "fx", "uizav", "whoosh", "samples", "gun", "ui"}},
        {"a suffix that leaves one character is passed over", {"xsound", "", "", "xsound.wav"}, {"xsound"}},
        {"empty folder names are dropped", {"door", "", "", "//a//b/door.wav"}, {"door", "a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(poolInferenceWords(c.item), c.words) << c.name;
    }
}

TEST(PoolInference, overlapScoresTwoForEqualWordsAndOneForPrefixes) {
    struct Case {
        const char* name;
        Words keywords;
        Words words;
        int score;
    };
    // Row one: "metal" begins "metallic" for 1 and "clank" is equal for 2, so 3. In the last row
    // "hit" gives its best single score of 2, not 2 + 2 + 1 = 5.
    const Case cases[] = {
        {"prefix and equal", {"metal", "clank"}, {"metallic", "clank"}, 3},
        {"two-letter keyword scores only when equal", {"ui"}, {"uizav"}, 0},
        {"two-letter keyword equal", {"ui"}, {"ui"}, 2},
        {"three-letter keyword as prefix", {"gun"}, {"gunshot"}, 1},
        {"word shorter than keyword", {"metal"}, {"met"}, 0},
        {"no words", {"metal"}, {}, 0},
        {"each keyword counts once", {"hit"}, {"hit", "hit", "hits"}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wordOverlapScore(c.keywords, c.words), c.score) << c.name;
    }
}

TEST(PoolInference, fixedRulesAreExactAndCaseSensitive) {
    struct Case {
        const char* name;
        Item item;
        Candidates candidates;
    };
    // A fixed rule gives one candidate with score 9 and leaves the keywords out: "metal hit" would
    // otherwise score 4 for "impacts" and 2 for "metal". Its pool need not be in the catalogue, as
    // "voices" and "mechanical" are not in kPools. Lower-case "uizav" goes through the keywords,
    // where its stem equals "ui" for 2.
    const Case cases[] = {
        {"UIZAV pack", {"metal hit", "Foley", "UIZAV", "UIZAV/metal hit.wav"}, {{"ui", 9}}},
        {"UIZAV category", {"sword", "UIZAV", "Pack", "Pack/sword.wav"}, {{"ui", 9}}},
        {"lower-case pack infers by keywords with the stem ui",
         {"beep", "uizav", "uizav", "uizav/beep.wav"},
         {{"ui", 2}}},
        {"voice category", {"sword", "two", "Pack", "Pack/sword.wav"}, {{"voices", 9}}},
        {"capitalised category is no voice", {"sword", "Two", "Pack", "Pack/sword.wav"}, {{"weapons", 2}}},
        {"voiceover pack", {"sword", "x", "voiceover", "voiceover/sword.wav"}, {{"voices", 9}}},
        {"minecart", {"sword", "minecart", "Pack", "Pack/sword.wav"}, {{"mechanical", 9}}},
        {"nothing matches", {"birdsong", "Nature", "Nature", "Nature/birdsong.wav"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inferPoolsForSound(c.item, kPools), c.candidates) << c.name;
    }
}

TEST(PoolInference, candidatesByScoreWithCatalogueOrderOnTies) {
    const Item item{"metal clank hit", "", "", "metal clank hit.wav"};
    // impacts: hit 2 + metal 2 = 4; metal: metal 2 + clank 2 = 4; equal scores keep catalogue order.
    EXPECT_EQ(inferPoolsForSound(item, kPools), (Candidates{{"impacts", 4}, {"metal", 4}}));
    // Score goes before catalogue order: "whooshes" with 2 + 2 precedes "ui" with 2, though "ui"
    // stands earlier in kPools. Pools scoring 0 are left out.
    const Item whoosh{"swish whoosh click", "", "", "a.wav"};
    EXPECT_EQ(inferPoolsForSound(whoosh, kPools), (Candidates{{"whooshes", 4}, {"ui", 2}}));
}

TEST(PoolInference, decidingWithAudioAffinity) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Candidates candidates;
        // Value i belongs to the pool order[i], and std::nullopt means no audio. When the two
        // lengths differ, the audio is ignored.
        PoolAffinity affinity;
        Words order;
        std::string pool;
    };
    // A tie at the top goes to audio with enough lead: 2.6 - 2.0 = 0.6 will do, 0.4 will not. A
    // match of score 1 yields to strong audio elsewhere: 3.2 leads 2.3 by 0.9 and the pool's own
    // 0.4 is under 1, whereas 3.2 - 2.5 = 0.7 misses the 0.75 needed. Without candidates the top
    // value must reach 2 and lead clearly, so 2.1 over 1.5 ends in "misc".
    const Case cases[] = {
        {"no audio: first candidate", {{"impacts", 4}, {"metal", 4}}, std::nullopt, {}, "impacts"},
        {"tie broken by a lead of 0.6",
         {{"impacts", 4}, {"metal", 4}},
         std::vector<float>{2.0f, 2.6f},
         {"impacts", "metal"},
         "metal"},
        {"a lead of 0.4 keeps the first",
         {{"impacts", 4}, {"metal", 4}},
         std::vector<float>{2.0f, 2.4f},
         {"impacts", "metal"},
         "impacts"},
        {"only one tied pool has audio",
         {{"impacts", 4}, {"metal", 4}},
         std::vector<float>{0.1f, 0.0f},
         {"metal", "other"},
         "metal"},
        {"no tie: audio does not break anything",
         {{"impacts", 4}, {"metal", 3}},
         std::vector<float>{0.0f, 2.9f},
         {"impacts", "metal"},
         "impacts"},
        {"weak word match yields to clear audio",
         {{"impacts", 1}},
         std::vector<float>{3.2f, 2.3f, 0.4f},
         {"whooshes", "ui", "impacts"},
         "whooshes"},
        {"unless its own affinity is 1 or more",
         {{"impacts", 1}},
         std::vector<float>{3.2f, 2.3f, 1.2f},
         {"whooshes", "ui", "impacts"},
         "impacts"},
        {"a strong word match stays",
         {{"impacts", 2}},
         std::vector<float>{3.2f, 2.3f, 0.4f},
         {"whooshes", "ui", "impacts"},
         "impacts"},
        {"weak match outside the order stays",
         {{"impacts", 1}},
         std::vector<float>{3.2f, 2.3f},
         {"whooshes", "ui"},
         "impacts"},
        {"audio must lead by 0.75",
         {{"impacts", 1}},
         std::vector<float>{3.2f, 2.5f, 0.4f},
         {"whooshes", "ui", "impacts"},
         "impacts"},
        {"no candidates, clear audio", {}, std::vector<float>{1.2f, 2.1f}, {"ui", "whooshes"}, "whooshes"},
        {"no candidates, unclear audio", {}, std::vector<float>{1.5f, 2.1f}, {"ui", "whooshes"}, "misc"},
        {"no candidates, audio below 2", {}, std::vector<float>{1.9f}, {"ui"}, "misc"},
        {"no candidates, a single pool at 2", {}, std::vector<float>{2.0f}, {"ui"}, "ui"},
        {"affinity of another length",
         {{"impacts", 1}},
         std::vector<float>{9.0f},
         {"whooshes", "ui"},
         "impacts"},
        {"affinity of another length, no candidates",
         {},
         std::vector<float>{9.0f, 0.0f, 0.0f},
         {"a", "b"},
         "misc"},
        {"empty affinity and order", {}, std::vector<float>{}, {}, "misc"},
        {"not-a-number never leads", {}, std::vector<float>{nan, 2.5f, 1.0f}, {"a", "b", "c"}, "b"},
        {"all not-a-number",
         {{"impacts", 4}, {"metal", 4}},
         std::vector<float>{nan, nan},
         {"impacts", "metal"},
         "impacts"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decidePool(c.candidates, c.affinity, c.order), c.pool) << c.name;
    }
}

TEST(PoolInference, audioOverrideOfTheCatchAllAndOfOtherPools) {
    const Words order{"ui", "whooshes", "impacts"};
    EXPECT_EQ(audioOverride("misc", 1, std::vector<float>{0.5f, 2.1f, 1.2f}, order), "whooshes");
    // The lead is 2.1 - 1.5 = 0.6 here, against 0.9 in the call above.
    EXPECT_EQ(audioOverride("misc", 1, std::vector<float>{0.5f, 2.1f, 1.5f}, order), "misc");
    EXPECT_EQ(audioOverride("impacts", 1, std::vector<float>{0.5f, 2.9f, 0.2f}, order), "impacts")
        << "below 3 the audio makes no choice for a named pool";
    // Exactly 3 is enough, so the bound is inclusive.
    EXPECT_EQ(audioOverride("impacts", 0, std::vector<float>{0.5f, 3.0f, 0.2f}, order), "whooshes");
    EXPECT_EQ(audioOverride("whooshes", 1, std::vector<float>{0.5f, 3.0f, 0.2f}, order), "whooshes");
    EXPECT_EQ(audioOverride("impacts", 1, std::nullopt, order), "impacts");
}

TEST(PoolInference, theShippedShapeOfAPoolListBecomesACatalog) {
    // Entries are read as id, name and keywords, and a flawed part costs just what depends on it.
    // "odd" loses its name to the 7 but keeps its keywords, "bad" keeps its name but loses all its
    // keywords to the 1, and an entry without a string id is dropped whole.
    const nlohmann::json pools = nlohmann::json::parse(R"([
        ["impacts", "Impacts", ["hit", "impact"]],
        ["odd", 7, ["x"]],
        [3, "No id", ["y"]],
        ["nokeywords", "No keywords"],
        ["bad", "Bad", ["z", 1]],
        "not a list",
        ["misc", "Misc", []]
    ])");
    const NativeSearchCatalog catalog = NativeSearchCatalog::fromPoolList(pools);
    const std::vector<NativeSearchCatalog::InferencePool> inference{{"impacts", {"hit", "impact"}},
                                                                    {"odd", {"x"}}};
    EXPECT_EQ(catalog.inferencePools, inference) << "the last entry never takes part";
    EXPECT_EQ(catalog.keywords.size(), 3u);
    EXPECT_EQ(catalog.keywords.at("misc"), SearchWordSet{});
    EXPECT_EQ(catalog.keywords.at("impacts"), (SearchWordSet{"hit", "impact"}));
    const std::map<std::string, std::string> names{
        {"impacts", "Impacts"}, {"nokeywords", "No keywords"}, {"bad", "Bad"}, {"misc", "Misc"}};
    EXPECT_EQ(catalog.names, names);
    EXPECT_EQ(NativeSearchCatalog::fromPoolList(nlohmann::json::object()), NativeSearchCatalog{});
}

} // namespace
} // namespace zav
