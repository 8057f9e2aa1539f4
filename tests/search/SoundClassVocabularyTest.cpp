/*
 * Checks how sound labels and catalogue pools become groups of related words, and how a word is
 * traced back to the numbers of its groups. A small made-up label list and catalogue feed most
 * tests, so the expected numbers can be written by hand; the last two tests run on the shared
 * vocabulary instead. Group numbers are positions in groups(), with label groups ahead of pool
 * groups, so adding, removing or reordering a sample entry can shift the numbers expected in
 * several tests.
 */
#include "search/SoundClassVocabulary.h"

#include "search/CatalogResource.h"
#include "search/SearchText.h"
#include "storage/analysis/SoundClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using Groups = std::vector<SoundClassVocabulary::Group>;
using Classes = std::set<int>;
using WordSet = std::set<std::string, std::less<>>;

// "of_the", "a_b", "music" and "high_low" yield no group, and "car_passing_by" loses "by". Group
// numbers skip the dropped labels: "thunder" is label 9 but group 6.
const std::vector<std::string> kLabels{"dog_bark",       "door_slam", "engine",   "engine_starting",
                                       "rain",           "of_the",    "a_b",      "music",
                                       "car_passing_by", "thunder",   "__gong__", "high_low"};

// Most pools show one way to drop out: "quiet" keeps fewer than two words, "single" has one where
// a pool needs two, "short" has no keyword array and "mixed" holds a number. A one-word label such
// as "rain" does form a group.
const json kCatalog = json::parse(R"({"pools": [
    ["metal", "Metal", ["metal", "clank", "ok"]],
    ["quiet", "Quiet", ["sound", "noise", "xy"]],
    ["single", "Single", ["whoosh"]],
    ["doors", "Doors", ["door", "doors"]],
    ["short", "Short"],
    ["mixed", "Mixed", ["alpha", 3, "beta"]],
    ["misc", "Misc", []]
]})");

SoundClassVocabulary sample() {
    return SoundClassVocabulary::build(kLabels, kCatalog);
}

TEST(SoundClassVocabulary, groupsComeFromLabelPiecesThenFromPoolKeywords) {
    const Groups expected{
        {"dog", "bark"},    {"door", "slam"}, {"engine"}, {"engine", "starting"}, {"rain"},
        {"car", "passing"}, {"thunder"},      {"gong"},   {"metal", "clank"},     {"door", "doors"},
    };
    EXPECT_EQ(sample().groups(), expected);
    // "door" occurs in label group 1 and in pool group 9, so a word's index entry collects numbers
    // from both sources.
    EXPECT_EQ(sample().index().at("door"), (Classes{1, 9}));
    EXPECT_EQ(sample().index().at("engine"), (Classes{2, 3}));
}

TEST(SoundClassVocabulary, eachSourceCanBeMissing) {
    EXPECT_EQ(SoundClassVocabulary::build(std::nullopt, kCatalog).groups(),
              (Groups{{"metal", "clank"}, {"door", "doors"}}));
    const Groups labelGroupCount = SoundClassVocabulary::build(kLabels, json::object()).groups();
    EXPECT_EQ(labelGroupCount.size(), 8u);
    // The stray "b" empties the result although the pool beside it is well formed. A number among
    // the keywords, as in kCatalog's "mixed", costs that pool alone.
    for (const char* catalog :
         {R"({"pools": [["a", "A", ["metal", "clank"]], "b"]})", R"({"pools": {"a": []}})", R"([1, 2])",
          R"({"pools": [["a", "A", "metal clank"]]})"}) {
        EXPECT_TRUE(SoundClassVocabulary::build(std::nullopt, json::parse(catalog)).groups().empty())
            << catalog;
    }
    const SoundClassVocabulary empty = SoundClassVocabulary::build(std::nullopt, json());
    EXPECT_TRUE(empty.groups().empty());
    EXPECT_TRUE(empty.classesForWord("engine").empty());
    EXPECT_FALSE(empty.vocabularyConflict({"thunder"}, {"rain"}));
}

TEST(SoundClassVocabulary, classesForAWordByExactWordThenByStem) {
    const SoundClassVocabulary vocabulary = sample();
    struct Case {
        const char* word;
        Classes classes;
    };
    // A word missing from the index is looked up by a stem: its length less three characters, but
    // at least four. "startled" has 8, so the 5 of "start" remain. Words under five characters
    // stop after the exact lookup, which is why "cars" finds nothing.
    const Case cases[] = {
        {"dog", {0}}, // a vocabulary word of any length
        {"door", {1, 9}},
        {"doors", {9}},        // exact words do not look further
        {"engines", {2, 3}},   // stem "engi"
        {"rains", {4}},        // stem "rain"
        {"cars", {}},          // four letters, not in the vocabulary
        {"carpet", {}},        // "car" has 3 characters and is never reached by prefix
        {"thunderstorm", {6}}, // "thunder" is a beginning of the word
        {"passingly", {5}},    // stem "passin"
        {"startled", {3}},     // stem "start" begins "starting"
        {"whistle", {}},       // stem "whis" begins no vocabulary word, none begins the word
        {"gongs", {7}},
        {"starting", {3}},
        {"Engine", {}}, // case-sensitive
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vocabulary.classesForWord(c.word), c.classes) << c.word;
    }
}

TEST(SoundClassVocabulary, conflictOnlyWhenBothSidesAreKnownAndShareNoGroup) {
    const SoundClassVocabulary vocabulary = sample();
    struct Case {
        const char* name;
        std::vector<std::string> candidate;
        WordSet query;
        bool conflict;
    };
    // A conflict needs classes on both sides and no class in common. In the first row thunder {6}
    // and metal {8} miss rain {4}; in the "bark" row the query word "dog" adds class 0, which
    // "bark" shares.
    const Case cases[] = {
        {"other kinds only", {"thunder", "metal"}, {"rain"}, true},
        {"one word shares the kind", {"thunder", "rains"}, {"rain"}, false},
        {"a candidate word is a query word", {"thunder", "rain"}, {"rain", "dog"}, false},
        {"empty query", {"thunder"}, {}, false},
        {"query outside the vocabulary", {"thunder"}, {"xyzzy"}, false},
        {"candidate outside the vocabulary", {"xyzzy", "blub"}, {"rain"}, false},
        {"any query word's kind counts", {"bark"}, {"rain", "dog"}, false},
        {"prefix words take part", {"enginehouse"}, {"rain"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vocabulary.vocabularyConflict(c.candidate, c.query), c.conflict) << c.name;
    }
}

TEST(SoundClassVocabulary, theSharedVocabularyJoinsTheShippedClassifierAndCatalogue) {
    const SoundClassVocabulary& shared = SoundClassVocabulary::shared();
    // Compares addresses, so a second copy with equal groups would fail here.
    EXPECT_EQ(&shared, &SoundClassVocabulary::shared()) << "built once";
    const SoundClassVocabulary rebuilt =
        SoundClassVocabulary::build(SoundClassifier::knownClassifications(), loadCatalog());
    EXPECT_EQ(shared.groups(), rebuilt.groups());
    const SoundClassVocabulary poolsOnly = SoundClassVocabulary::build(std::nullopt, loadCatalog());
    EXPECT_FALSE(poolsOnly.groups().empty());
    // Pool groups follow the label groups, so leaving the labels out cannot give more groups.
    EXPECT_GE(shared.groups().size(), poolsOnly.groups().size());
    EXPECT_FALSE(shared.classesForWord("door").empty());
}

// The lookup by stem and beginnings against the plain reading of the rule over the whole shipped
// vocabulary: every vocabulary word, its longer and shorter forms and a few made-up words.
TEST(SoundClassVocabulary, classesForWordAgreesWithAScanOfEveryVocabularyWord) {
    const SoundClassVocabulary& shared = SoundClassVocabulary::shared();
    auto scanned = [&](const std::string& word) {
        if (const auto found = shared.index().find(word); found != shared.index().end()) {
            return found->second;
        }
        const std::vector<std::string_view> characters = searchCharacters(word);
        Classes classes;
        if (characters.size() < 5) {
            return classes;
        }
        // The subtraction cannot wrap below zero, because words under five characters have already
        // returned. Five characters give 2, raised to 4; nine give 6.
        const std::size_t stemCharacters = std::max<std::size_t>(characters.size() - 3, 4);
        // Joined from whole characters, not bytes: the stem of "cafébar" is "café", four
        // characters in five bytes.
        std::string stem;
        for (std::size_t i = 0; i < stemCharacters; ++i) {
            stem += characters[i];
        }
        for (const auto& [indexWord, numbers] : shared.index()) {
            // The length floor keeps a short word such as "car" from matching "carpet" as its
            // beginning.
            if (searchCharacterCount(indexWord) > 3 &&
                (indexWord.starts_with(stem) || word.starts_with(indexWord))) {
                classes.insert(numbers.begin(), numbers.end());
            }
        }
        return classes;
    };
    std::vector<std::string> words = {"explosoin",    "thunderstormy", "whooshing",  "xylophonic", "cafébar",
                                      "motorcyclist", "dogs",          "growlingly", "zzzzzzz"};
    for (const auto& [indexWord, numbers] : shared.index()) {
        words.push_back(indexWord + "ing");
        words.push_back(indexWord + "s");
        if (indexWord.size() > 5) {
            words.push_back(indexWord.substr(0, indexWord.size() - 1) + "x");
        }
    }
    // Guards against a nearly empty index, with which the loop below would pass while checking
    // little.
    ASSERT_GT(words.size(), 100u);
    for (const std::string& word : words) {
        EXPECT_EQ(shared.classesForWord(word), scanned(word)) << word;
    }
}

} // namespace
} // namespace zav
