/*
 * Checks how label confidences are packed into integers, stored as JSON, compared with each other,
 * and turned into words and a category. Most tests build their input with `classesOf`, so the
 * packing to thousandths lies beneath nearly all the results. Label indexes come from a table in
 * `SoundClassifier` that outlives a single test and grows with each new label, so the tests that
 * care about index order or sharing bring in label names of their own.
 */
#include "storage/analysis/SoundClasses.h"

#include "storage/analysis/SoundClassWords.h"
#include "storage/analysis/SoundClassifier.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zav {
namespace {

using Entries = std::vector<std::pair<std::string, double>>;

// An empty optional is reported as a failure and then replaced by empty classes, so the calling
// test can go on without reading a missing value. ASSERT_TRUE is not possible here, because it
// needs a function that returns void.
SoundClasses classesOf(const std::map<std::string, double>& confidences) {
    auto classes = SoundClasses::fromConfidences(confidences);
    EXPECT_TRUE(classes);
    return classes.value_or(SoundClasses{});
}

// ---- Packing -------------------------------------------------------------------------------------------

TEST(SoundClasses, ConfidencesPackToThousandthsRoundedAwayFromZero) {
    struct Case {
        double confidence;
        std::uint16_t packed;
    };
    // Halves round up, so 0.0125 is 12.5 thousandths and packs to 13, and 0.0005 packs to 1 while
    // 0.00049 packs to 0. Values outside 0 to 1 are clamped, and NaN becomes 0.
    for (const Case c : {Case{0.0125, 13}, Case{1.2, 1000}, Case{-0.3, 0}, Case{0.0, 0}, Case{0.4567, 457},
                         Case{0.0005, 1}, Case{0.00049, 0}, Case{1.0, 1000}, Case{std::nan(""), 0}}) {
        EXPECT_EQ(SoundClasses::quantize(c.confidence), c.packed) << c.confidence;
    }
    const SoundClasses classes = classesOf({{"rain", 0.0125}});
    ASSERT_EQ(classes.packed.size(), 1u);
    // The low 16 bits hold the thousandths and the high 16 bits the label index. Index 5 with
    // 0.0125 would be 5 × 65536 + 13 = 327693.
    EXPECT_EQ(classes.packed[0] & 0xFFFF, 13u);
    EXPECT_EQ(classes.packed[0] >> 16, *SoundClassifier::labelIndex("rain"));
    // An empty map gives no value at all, not a value with nothing in it.
    EXPECT_FALSE(SoundClasses::fromConfidences({}));
}

TEST(SoundClasses, PackedValuesAreSortedByLabelIndexAndUnpackInThatOrder) {
    // Indexes are handed out in order of first use.
    const auto first = *SoundClassifier::labelIndex("packing-test-first");
    // The two lookups must stay in this order, before any packing, because they decide which label
    // gets the lower index.
    const auto second = *SoundClassifier::labelIndex("packing-test-second");
    ASSERT_LT(first, second);
    const SoundClasses classes = classesOf({{"packing-test-second", 0.25}, {"packing-test-first", 0.75}});
    // The index sits in the high bits, so plain integer order is label order, whatever the
    // confidences are.
    EXPECT_TRUE(std::is_sorted(classes.packed.begin(), classes.packed.end()));
    EXPECT_EQ(classes.entries(), (Entries{{"packing-test-first", 0.75}, {"packing-test-second", 0.25}}));
    EXPECT_EQ(classes.confidences(),
              (std::map<std::string, double>{{"packing-test-first", 0.75}, {"packing-test-second", 0.25}}));
    // Equal maps give equal values, whatever order their labels were first seen in.
    EXPECT_EQ(classes, classesOf({{"packing-test-first", 0.75}, {"packing-test-second", 0.25}}));
}

TEST(SoundClasses, TheLabelTableHandsOutEachIndexOnceAcrossThreads) {
    std::vector<std::vector<std::uint16_t>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // Each thread appends only to its own list and the outer vector already has its full size,
        // so the lists need no lock. `t` is captured by value because the loop goes on changing
        // it.
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 200; ++i) {
                seen[t].push_back(*SoundClassifier::labelIndex("threaded-label-" + std::to_string(i)));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // All eight threads ask for the same 200 labels at once. Had a race given one label two
    // indexes, some lists would differ.
    for (std::size_t t = 1; t < seen.size(); ++t) {
        EXPECT_EQ(seen[t], seen[0]);
    }
    // Looking the indexes up backwards catches the opposite error: if two labels shared one index,
    // at least one of the names would come back wrong.
    const std::vector<std::string> labels = SoundClassifier::labelsAt(seen[0]);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(labels[static_cast<std::size_t>(i)], "threaded-label-" + std::to_string(i));
    }
}

// ---- The stored form -----------------------------------------------------------------------------------

TEST(SoundClasses, PropertyListRoundsToThreeDecimalsAndReadsNumbersOnly) {
    const SoundClasses classes = classesOf({{"dog_bark", 0.4567}, {"rain", 1.0}});
    const nlohmann::json stored = classes.propertyList();
    EXPECT_DOUBLE_EQ(stored["dog_bark"].get<double>(), 0.457);
    EXPECT_DOUBLE_EQ(stored["rain"].get<double>(), 1.0);
    // The round trip is exact because 0.4567 had already become 457 when it was packed; storing it
    // loses nothing more.
    EXPECT_EQ(SoundClasses::fromPropertyList(stored), classes);

    // Nothing usable remains in any of these three: a text value is skipped, the object is empty,
    // and an array has no labels. All of them give none, as an empty map does.
    EXPECT_FALSE(SoundClasses::fromPropertyList({{"dog", "loud"}}));
    EXPECT_FALSE(SoundClasses::fromPropertyList(nlohmann::json::object()));
    EXPECT_FALSE(SoundClasses::fromPropertyList(nlohmann::json::array({1, 2})));
    // Only the numbers count, and an integer such as 1 is one of them. The text and the boolean
    // are dropped without spoiling the rest, which leaves `cat` and `rain`.
    const auto mixed =
        SoundClasses::fromPropertyList({{"dog", "loud"}, {"cat", 1}, {"bird", true}, {"rain", 0.5}});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->entries().size(), 2u);
    EXPECT_EQ(mixed->confidences().at("cat"), 1.0);
    EXPECT_EQ(mixed->confidences().at("rain"), 0.5);
}

// ---- Similarity ----------------------------------------------------------------------------------------

TEST(SoundClasses, SimilarityIsTheCosineOfTheConfidenceVectors) {
    // 0.6 and 0.8 are chosen because 0.36 + 0.64 = 1, so `a` and `b` both have length 1 and the
    // expected cosine is just the product of what they share.
    const SoundClasses a = classesOf({{"dog", 0.6}, {"dog_bark", 0.8}});
    const SoundClasses b = classesOf({{"dog", 0.6}, {"rain", 0.8}});
    const SoundClasses c = classesOf({{"rain", 0.5}, {"wind", 0.5}});
    EXPECT_NEAR(SoundClasses::similarity(a, a), 1.0, 1e-12);
    EXPECT_NEAR(SoundClasses::similarity(a, b), 0.36, 1e-12); // 0.6 × 0.6 ÷ (1 × 1)
    EXPECT_NEAR(SoundClasses::similarity(b, a), 0.36, 1e-12);
    EXPECT_EQ(SoundClasses::similarity(a, c), 0.0);
    EXPECT_EQ(SoundClasses::similarity(a, SoundClasses{}), 0.0);
    EXPECT_EQ(SoundClasses::similarity(SoundClasses{}, SoundClasses{}), 0.0);
    // A vector of length zero would make the cosine 0 ÷ 0. The result must be 0 and not NaN, just
    // as for empty classes.
    const SoundClasses zero = classesOf({{"dog", 0.0}});
    EXPECT_EQ(SoundClasses::similarity(a, zero), 0.0);
}

// ---- Words ---------------------------------------------------------------------------------------------

TEST(SoundClassWords, TheTablesHaveTheirSizes) {
    // The sizes are pinned, so an entry added to or removed from a table has to be matched here.
    EXPECT_EQ(SoundClassWords::labelWords().size(), 133u);
    EXPECT_EQ(SoundClassWords::labelsWithoutWords().size(), 4u);
    EXPECT_EQ(SoundClassWords::labelCategories().size(), 17u);
    EXPECT_EQ(SoundClassWords::labelWords().at("power_tool"), "power tool");
    EXPECT_EQ(SoundClassWords::labelWords().at("foghorn"), "horn");
    EXPECT_EQ(SoundClassWords::labelWords().at("emergency_vehicle"), "siren");
    EXPECT_EQ(SoundClassWords::labelWords().at("timpani"), "drum");
    EXPECT_EQ(SoundClassWords::labelCategories().at("fire_alarm"), "alarms");
}

TEST(SoundClasses, LabelTextOrdersByConfidenceThenLabelAndDropsRepeats) {
    const SoundClasses classes = classesOf({{"dog_bark", 0.9},
                                            {"dog", 0.9},
                                            {"music", 0.8},
                                            {"car_passing_by", 0.75},
                                            {"laughter", 0.72},
                                            {"giggling", 0.71},
                                            {"rain", 0.5}});
    // `dog` and `dog_bark` tie at 0.9, so the label decides their order. `music` passes the cut
    // but yields no text, `giggling` repeats the word of `laughter`, and `rain` lies below 0.7.
    EXPECT_EQ(classes.labelText(0.7), (std::vector<std::string>{"dog", "dog bark", "car pass", "laugh"}));
    EXPECT_EQ(classes.labelText(0.95), std::vector<std::string>{});
}

TEST(SoundClasses, LabelsOutsideTheTablesAreSplitForTextAndIgnoredForTopWords) {
    const SoundClasses classes =
        classesOf({{"glass__shatter_", 0.8}, {"noise", 0.9}, {"whoosh_swoosh_swish", 0.5}});
    // The unknown label is split at its underscores and the empty pieces vanish, giving "glass
    // shatter". `noise` adds nothing, although it has the highest confidence.
    EXPECT_EQ(classes.labelText(0.4), (std::vector<std::string>{"glass shatter", "whoosh"}));
    EXPECT_EQ(classes.topWords(3, 0.35), std::vector<std::string>{"whoosh"});
}

TEST(SoundClasses, TopWordsAreFewAndDistinct) {
    const SoundClasses classes = classesOf({{"laughter", 0.9},
                                            {"giggling", 0.9},
                                            {"speech", 0.8},
                                            {"babble", 0.7},
                                            {"chatter", 0.7},
                                            {"door", 0.6},
                                            {"rain", 0.3}});
    // The limit counts distinct words and not labels: `laughter` and `giggling` take one place
    // between them, and so do `babble` and `chatter`. Counting labels would have left no room for
    // "voices".
    EXPECT_EQ(classes.topWords(3, 0.35), (std::vector<std::string>{"laugh", "voice", "voices"}));
    // With room to spare, `door` comes in as well, but `rain` at 0.3 stays under the 0.35 cut.
    EXPECT_EQ(classes.topWords(10, 0.35), (std::vector<std::string>{"laugh", "voice", "voices", "door"}));
    EXPECT_EQ(classes.topWords(0, 0.35), std::vector<std::string>{});
}

// ---- Categories ----------------------------------------------------------------------------------------

TEST(SoundClasses, InferredCategoryNeedsAClearLead) {
    const std::vector<SoundClassPool> pools{{"ambience", {"rain", "wind"}}};
    struct Case {
        const char* name;
        std::map<std::string, double> classes;
        std::optional<std::string> category;
    };
    // Confidences add up within a category; the best sum must reach 0.35 and lead the runner-up by
    // a factor of 1.5. So 0.6 against 0.3 wins, being twice as much, while 0.6 against 0.5 is only
    // 1.2 times and gives none. Three creatures at 0.19 would add up to 0.57, but labels under 0.2
    // are left out before the sum.
    const std::vector<Case> cases{
        {"a table label", {{"dog", 0.5}}, "creatures"},
        {"scores add up", {{"speech", 0.3}, {"laughter", 0.3}}, "voices"},
        {"best below 0.35", {{"speech", 0.3}, {"dog", 0.25}}, std::nullopt},
        {"1.5 times the runner-up", {{"speech", 0.6}, {"dog", 0.3}}, "voices"},
        {"not far enough ahead", {{"speech", 0.6}, {"dog", 0.5}}, std::nullopt},
        {"a tie", {{"speech", 0.5}, {"dog", 0.5}}, std::nullopt},
        {"below 0.2 never counts", {{"dog", 0.19}, {"cat", 0.19}, {"bird", 0.19}}, std::nullopt},
        {"a pool by keyword", {{"thunderstorm", 0.2}, {"rain", 0.5}}, "ambience"},
        {"a label in neither table", {{"glass__shatter_", 0.9}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoundClasses::inferredCategory(pools, classesOf(c.classes)), c.category) << c.name;
    }
}

TEST(SoundClasses, PoolKeywordsMatchWholeWordsOrLongBeginnings) {
    const SoundClasses doorSlam = classesOf({{"door_slam", 0.5}});
    // `door_slam` is matched word by word, as "door" and "slam". The keyword "doors" is longer
    // than the word and fails, so the second pool gets it.
    EXPECT_EQ(SoundClasses::inferredCategory({{"first", {"doors"}}, {"second", {"door"}}}, doorSlam),
              "second");
    // "doo" does begin "door", but three letters are too few for a match by beginning.
    EXPECT_EQ(SoundClasses::inferredCategory({{"none", {"doo"}}}, doorSlam), std::nullopt);
    const SoundClasses whoosh = classesOf({{"whoosh_swoosh_swish", 0.5}});
    // Four letters are enough: "whoo" matches the beginning of "whoosh", while "who" below does
    // not.
    EXPECT_EQ(SoundClasses::inferredCategory({{"air", {"whoo"}}}, whoosh), "air");
    EXPECT_EQ(SoundClasses::inferredCategory({{"air", {"who"}}}, whoosh), std::nullopt);
    // The first pool in order wins, whichever of its keywords matches.
    EXPECT_EQ(SoundClasses::inferredCategory({{"a", {"x", "slam"}}, {"b", {"door"}}}, doorSlam), "a");
}

} // namespace
} // namespace zav
