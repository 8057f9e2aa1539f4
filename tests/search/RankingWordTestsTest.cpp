/*
 * Checks the rules that compare a search plan's words with the texts of a sound. Helpers build the
 * plan, some tests change its word sets by hand, and markSpelledRight notes the words the library
 * itself holds, which the matchers then refuse to treat as typos. The matchers differ in the
 * columns they read and in whether beginnings, typos or substrings count. The marks live in the
 * plan, so they must be made before matching and again when the library changes.
 */
#include "search/RankingWordTests.h"
#include "search/NativeMatchScoring.h"
#include "search/RankingWordQuery.h"
#include "search/SoundClassVocabulary.h"

#include "platform/ThreadPool.h"

#include "RankingTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

using ranking_test::entry;
using ranking_test::fields;
using ranking_test::plan;
using ranking_test::subjectPlan;

TEST(RankingWordTests, wordsFoundInTheLibraryAreSpelledRight) {
    const std::vector<NativeSearchEntry> library = {
        entry("Pack/Creak.wav", "old wooden"),
        entry("Pack/Thunder Roll.wav"),
        entry("Pack/Rain.wav", "", "Ambience Dorsal"),
    };
    // The words draw on different columns: "wooden" stands in the tags, "dors" begins a category
    // word and "rain" is in a name, so all three can vouch for a spelling.
    const NativeSearchPlan prepared =
        markSpelledRight(plan({"wooden", "thund", "rain", "dors", "thundr"}), library);
    EXPECT_EQ(prepared.spelledRight, (SearchWordSet{"dors", "rain", "thund", "wooden"}))
        << "by pattern (wooden, rain) or as the beginning of a word (thund, dors); thundr is a typo";

    NativeSearchPlan shortWords = plan({"cat", "tap"});
    const std::vector<NativeSearchEntry> catTap = {entry("Pack/Cat Tap.wav")};
    EXPECT_TRUE(markSpelledRight(shortWords, catTap).spelledRight.empty())
        << "words of 3 characters or fewer are never marked";

    NativeSearchPlan untyped = plan({"rain", "thunder"});
    untyped.typedWords = {"thunder"};
    EXPECT_EQ(markSpelledRight(untyped, library).spelledRight, SearchWordSet{"thunder"})
        << "only typed words, when typed words are recorded";
    // An empty set means that no typed words were recorded, not that nothing was typed, so both
    // searched words count again.
    untyped.typedWords.clear();
    EXPECT_EQ(markSpelledRight(untyped, library).spelledRight, (SearchWordSet{"rain", "thunder"}));

    EXPECT_TRUE(markSpelledRight(plan({"rain", "creak"}, "keyword"), library).spelledRight.empty())
        << "keyword mode keeps every typo possible";
}

TEST(RankingWordTests, aLargeLibraryIsSearchedInChunksWithTheSameAnswer) {
    std::vector<NativeSearchEntry> library;
    for (int i = 0; i < 9000; ++i) {
        library.push_back(entry("Pack/Sound " + std::to_string(i) + ".wav"));
    }
    // The sole match for "thunder" is the last of 9001 entries, so a search that loses the end of
    // its final chunk fails here.
    library.push_back(entry("Pack/Thunder Roll.wav"));
    ThreadPool pool(4);
    const NativeSearchPlan p = plan({"thunder", "thundr", "sound"});
    // The cast gives both elements one type, without which the loop's list type could not be
    // deduced. The null pass is the run without a pool.
    for (ThreadPool* chunkPool : {static_cast<ThreadPool*>(nullptr), &pool}) {
        EXPECT_EQ(markSpelledRight(p, library, chunkPool, 8).spelledRight,
                  (SearchWordSet{"sound", "thunder"}));
    }
}

TEST(RankingWordTests, aWordSpelledRightSomewhereIsNeverATypoElsewhere) {
    std::vector<NativeSearchEntry> library = {entry("Pack/Doors.wav")};
    const NativeSearchPlan alone = markSpelledRight(plan({"dors"}), library);
    EXPECT_EQ(scoreSearchFields(library[0].fields, nullptr, 0, true, alone).reasons,
              (std::vector<std::string>{"Name", "Typo match"}));

    library.push_back(entry("Pack/Dorsal Fin.wav"));
    // "dors" now begins "dorsal" and so is a spelling in its own right. The plan has to be marked
    // afresh for this, and "Doors", a typo match until now, drops to an empty slot.
    const NativeSearchPlan withDorsal = markSpelledRight(plan({"dors"}), library);
    EXPECT_EQ(scoreSearchFields(library[0].fields, nullptr, 0, true, withDorsal), SearchMatchSlot{});
    EXPECT_FALSE(matchesAllWordsInName(library[0].fields, withDorsal));
    EXPECT_TRUE(matchesAllWordsInName(library[1].fields, withDorsal));

    // The second sound's tag decides the fate of the first: "thundr" would reach "Thunder" as a
    // typo if no sound held it as written.
    std::vector<NativeSearchEntry> tagged = {entry("Pack/Thunder.wav"), entry("Pack/Other.wav", "thundr")};
    const NativeSearchPlan verbatim = markSpelledRight(plan({"thundr"}), tagged);
    EXPECT_EQ(scoreSearchFields(tagged[0].fields, nullptr, 0, true, verbatim), SearchMatchSlot{})
        << "a typed word standing verbatim in one sound's tags";
}

TEST(RankingWordTests, allWordsInTheName) {
    struct Case {
        const char* what;
        NativeSearchPlan plan;
        NativeSearchFields fields;
        bool expected;
    };
    NativeSearchPlan primaryOnly = plan({"glass", "dark"});
    primaryOnly.primaryWords = {"glass"};
    // "shar" begins "shard" and "shardd" has one letter too many, so both pass, while "lock"
    // inside "blocks" needs mode "name". primaryOnly passes on "Glass" without its other searched
    // word "dark".
    const Case cases[] = {
        {"whole word", plan({"glass"}), fields("Glass Shard"), true},
        {"every word is needed", plan({"glass", "metal"}), fields("Glass Shard"), false},
        {"the beginning of a name word", plan({"shar"}), fields("Glass Shard"), true},
        {"a typo", plan({"shardd"}), fields("Glass Shard"), true},
        {"tags do not count", plan({"glass"}), fields("Shard", "glass"), false},
        {"a substring only in mode name", plan({"lock"}, "name"), fields("Blocks"), true},
        {"a substring elsewhere", plan({"lock"}), fields("Blocks"), false},
        {"primary words when there are some", primaryOnly, fields("Glass"), true},
        {"no words", plan({}), fields("Glass"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesAllWordsInName(c.fields, c.plan), c.expected) << c.what;
    }
}

TEST(RankingWordTests, allWordsInNameOrCategoryByPatternOnly) {
    // Stricter than matchesAllWordsInName on spelling but wider in columns: "glass" may come from
    // the name and "metal" from the category.
    const NativeSearchPlan p = subjectPlan({"glass", "metal"});
    EXPECT_TRUE(matchesAllWordsInNameOrCategory(fields("Glass", "", "Metal Pack"), p));
    EXPECT_FALSE(matchesAllWordsInNameOrCategory(fields("Glass", "metal"), p)) << "tags do not count";
    EXPECT_FALSE(matchesAllWordsInNameOrCategory(fields("Glass Metallic"), p)) << "no beginnings";
    EXPECT_FALSE(matchesAllWordsInNameOrCategory(fields("Glas Metal"), p)) << "no typos";
    EXPECT_FALSE(matchesAllWordsInNameOrCategory(fields("Glass"), plan({}))) << "no words";

    NativeSearchPlan subjects = plan({"glass", "metal"});
    // "metal" stays a primary word, so "Glass" alone passes because a non-empty subject set is
    // used instead.
    subjects.subjectWords = {"glass"};
    EXPECT_TRUE(matchesAllWordsInNameOrCategory(fields("Glass"), subjects))
        << "subject words before primary words";
}

TEST(RankingWordTests, anyWord) {
    struct Case {
        const char* what;
        NativeSearchPlan plan;
        NativeSearchFields fields;
        bool expected;
    };
    NativeSearchPlan spelled = subjectPlan({"thundr"});
    spelled.spelledRight = {"thundr"};
    NativeSearchPlan untyped = subjectPlan({"thundr"});
    // "thundr" is now searched but not typed, which bars it from typo matching.
    untyped.typedWords = {"rain"};
    // One matching word is enough, so "door" may be missing. "metal" counts as the beginning of
    // "Metallic" where "met" is too short, and "tall" is its letters 3 to 6.
    const Case cases[] = {
        {"one of two words in the tags", subjectPlan({"door", "metal"}), fields("Hit", "metal"), true},
        {"the heard column does not count", subjectPlan({"metal"}), fields("Hit", "", "", "metal"), false},
        {"a beginning", subjectPlan({"metal"}), fields("", "", "Metallic"), true},
        {"a typo", subjectPlan({"thundr"}), fields("Thunder"), true},
        {"no typo for a word spelled right", spelled, fields("Thunder"), false},
        {"no typo for an untyped word", untyped, fields("Thunder"), false},
        {"no beginning for 3 characters", subjectPlan({"met"}), fields("Metallic"), false},
        {"a substring in mode name", subjectPlan({"tall"}, "name"), fields("Metallic"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesAnyWord(c.fields, c.plan), c.expected) << c.what;
    }
}

TEST(RankingWordTests, coverageCountsCompoundsEndingsAndAlternatives) {
    struct Case {
        const char* what;
        NativeSearchPlan plan;
        NativeSearchFields fields;
        SearchWordCoverage expected;
    };
    NativeSearchPlan withAlternative = subjectPlan({"auto", "horn"});
    withAlternative.alternatives["auto"] = {"car"};
    // subjectPlan builds patterns for its own words, so the alternative "car" needs its pattern
    // added here.
    ranking_test::addPatterns(withAlternative, {"car"});
    NativeSearchPlan partlyTyped = subjectPlan({"car", "horn", "vehicle"});
    // The untyped "vehicle" counts neither as matched nor in the total: "Car Horn Vehicle" gives 2
    // of 2, not 3 of 3.
    partlyTyped.typedWords = {"car", "horn"};
    NativeSearchPlan noneTyped = subjectPlan({"car", "horn"});
    // No subject word is among the typed ones, so the total falls back to all subject words and
    // "Car" gives 1 of 2.
    noneTyped.typedWords = {"auto"};
    NativeSearchPlan typo = subjectPlan({"thundr"});
    typo.typedWords = {"thundr"};
    // Copied after typedWords is set, so the mark alone turns "Thunder" from 1 of 1 into 0 of 1.
    NativeSearchPlan typoSpelledRight = typo;
    typoSpelledRight.spelledRight = {"thundr"};
    NativeSearchPlan typoNotTyped = subjectPlan({"thundr", "rumble"});
    typoNotTyped.typedWords = {"rumble"};
    // A query word may open or close a longer word: "foot" and "steps" both count in "footsteps",
    // and "shot" closes "gunshot" with 3 letters before it. "ox" closes "box" but is too short.
    const Case cases[] = {
        {"a compound of two query words", subjectPlan({"foot", "steps"}), fields("Footsteps"), {2, 2}},
        {"one word of two", subjectPlan({"foot", "steps"}), fields("Steps"), {1, 2}},
        {"the end of a longer word", subjectPlan({"shot", "rifle"}), fields("Rifle Gunshot"), {2, 2}},
        {"an ending needs 2 more characters", subjectPlan({"shot"}), fields("Shots2"), {1, 1}},
        {"a 2-character word never counts as an ending", subjectPlan({"ox"}), fields("Box"), {0, 1}},
        {"an alternative", withAlternative, fields("Car Horn"), {2, 2}},
        {"typed words decide the total", partlyTyped, fields("Car Horn Vehicle"), {2, 2}},
        {"all words when none was typed", noneTyped, fields("Car"), {1, 2}},
        {"the heard column does not count", subjectPlan({"rain"}), fields("", "", "", "rain"), {0, 1}},
        {"primary words without subject words", plan({"rain", "wind"}), fields("Rain"), {1, 2}},
        {"a typed word by its typo match", typo, fields("Thunder Rumble"), {1, 1}},
        {"a typo in the tags", typo, fields("Storm", "", "thunder"), {1, 1}},
        {"no typo match for a word spelled right elsewhere", typoSpelledRight, fields("Thunder"), {0, 1}},
        {"no typo match for a word not typed", typoNotTyped, fields("Thunder Rumble"), {1, 1}},
        {"too far for a typo", typo, fields("Thump"), {0, 1}},
    };
    for (const Case& c : cases) {
        const SearchWordCoverage coverage = wordCoverage(c.fields, c.plan);
        EXPECT_EQ(coverage.matched, c.expected.matched) << c.what;
        EXPECT_EQ(coverage.total, c.expected.total) << c.what;
        // The ranking's prepared form answers the same.
        const RankingWordQuery prepared(c.plan, SoundClassVocabulary::shared());
        // Compared with the result above, so a rule changed in wordCoverage but not in
        // RankingWordQuery fails here even if the row's numbers hold.
        EXPECT_EQ(prepared.coverage(c.fields, nullptr), coverage) << c.what;
    }
}

TEST(RankingWordTests, kindConflicts) {
    // Group 0: animals; group 1: weapons; group 2: vehicles.
    const SoundClassVocabulary vocabulary({{"animal", "dog", "bark", "dogs"},
                                           {"weapons", "gun", "rifle"},
                                           {"vehicle", "cars", "car", "engine"}});
    const std::set<int> none;
    struct Case {
        const char* what;
        std::optional<std::string> kind;
        // Group numbers, which are positions in the vocabulary above. "hounds" is in none of its
        // lists, yet {0} puts it with "animal". When empty, the kind's own name gives the group.
        std::set<int> family;
        NativeSearchPlan plan;
        bool expected;
    };
    // One subject word that fits the kind clears the conflict, even beside one that does not:
    // "car" fits "cars" although "dog" does not. Containment works both ways, with "gunshots"
    // holding "gun" and "carsharing" holding the stem "car". "dog" against "weapons" conflicts in
    // balanced mode, but not in keyword mode or when it is no subject word.
    const Case cases[] = {
        {"a subject outside the broad list", "weapons", none, subjectPlan({"dog"}), true},
        {"a broad subject of another group", "weapons", none, subjectPlan({"animal"}), true},
        {"a broad subject of the kind's group", "dogs", none, subjectPlan({"animal"}), false},
        {"the kind's family decides when it has one", "hounds", {0}, subjectPlan({"animal"}), false},
        {"the query names the kind", "weapons", none, subjectPlan({"weapons"}), false},
        {"a plural kind and a singular word", "cars", none, subjectPlan({"car", "dog"}), false},
        {"the kind contains a query word", "gunshots", none, subjectPlan({"gun"}), false},
        {"a query word contains the kind's stem", "cars", none, subjectPlan({"carsharing"}), false},
        {"no kind", std::nullopt, none, subjectPlan({"dog"}), false},
        {"no subject words", "weapons", none, plan({"dog"}), false},
        {"keyword mode", "weapons", none, subjectPlan({"dog"}, "keyword"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindConflictsWithQuery(c.kind, c.family, c.plan, vocabulary), c.expected) << c.what;
    }
}

} // namespace
} // namespace zav
