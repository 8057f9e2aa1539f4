/*
 * Scores sounds against search plans and checks the resulting points, reasons and rejections, from
 * single column weights up to chunked scoring of a whole list. A plan and a set of texts come from
 * the ranking_test helpers, a test then changes plan members by hand, and the returned slot is
 * compared. Scores count hundredths of a point, and a slot with score 0 and no reasons stands for
 * a sound that was turned away. The later tests hold the other routes to a score (the reusable
 * scorer, stored pairs, the word table's answers) against plain scoring from the texts, which they
 * must equal. The last group reaches the same scoring through a prepared search over a fake model.
 */
#include "search/NativeMatchScoring.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPrepared.h"
#include "search/NativeSearchTable.h"
#include "search/NativeSearchTraits.h"

#include "RankingTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

namespace zav {
namespace {

using ranking_test::fields;
using ranking_test::plan;
using Reasons = std::vector<std::string>;

} // namespace

// GoogleTest finds this by argument-dependent lookup, which does not look into unnamed namespaces.
// It therefore has to stand in zav itself, which is why the unnamed namespace is closed before it
// and opened again after it.
void PrintTo(const SearchMatchSlot& slot, std::ostream* out) {
    *out << "{" << slot.score << ",";
    for (const std::string& reason : slot.reasons) {
        *out << " \"" << reason << "\"";
    }
    *out << "}";
}

namespace {

// Shortens the calls below. The defaults describe an ordinary text search: no meaning score, text
// gates on, no measurement. The order of the arguments differs from scoreSearchFields, which takes
// the measurement before the meaning score.
SearchMatchSlot score(const NativeSearchFields& f, const NativeSearchPlan& p, double semantic = 0,
                      bool requireText = true, const NativeSearchMeasurement* measurement = nullptr) {
    return scoreSearchFields(f, measurement, semantic, requireText, p);
}

TEST(NativeMatchScoring, columnWeightsLevelsAndPrimaryBonus) {
    NativeSearchPlan nonPrimary = plan({"rain"});
    // plan() makes its words primary, so the bonus for primary words can be left out only by
    // emptying the set afterwards. With it gone, a whole word in the heard column is worth its
    // bare weight of 1, or 100.
    nonPrimary.primaryWords.clear();
    // Each row's text is the sum behind its score: (column weight + primary bonus) x match level /
    // 3, where a whole word has level 3, a partial one 2 and a typo 1. The result is cut to a
    // whole point before it is multiplied by 100, so 16 / 3 = 5.33 gives 500 and 11 x 2 / 3 = 7.33
    // gives 700. The expected reasons are listed in alphabetical order.
    struct Case {
        const char* what;
        NativeSearchPlan plan;
        NativeSearchFields fields;
        SearchMatchSlot expected;
    };
    const Case cases[] = {
        {"primary word whole in the name: (4 + 12) x 3 / 3",
         plan({"door"}),
         fields("Door"),
         {1600, {"Name"}}},
        {"the same word as a typo: 16 / 3",
         plan({"thundr"}),
         fields("Thunder"),
         {500, {"Name", "Typo match"}}},
        {"non-primary word whole in the heard column: 1",
         nonPrimary,
         fields("", "", "", "rain"),
         {100, {"Sounds like"}}},
        {"primary tag word found partially: (3 + 8) x 2 / 3",
         plan({"foot"}),
         fields("", "footsteps"),
         {700, {"Partial word", "Tag"}}},
        {"primary word whole in the category: (2 + 6) x 3 / 3",
         plan({"door"}),
         fields("", "", "doors"),
         {800, {"Pool"}}},
        {"non-primary word whole in the name: 4 x 3 / 3",
         [] {
             NativeSearchPlan p = plan({"door"});
             p.primaryWords.clear();
             return p;
         }(),
         fields("door"),
         {400, {"Name"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(score(c.fields, c.plan), c.expected) << c.what;
    }
}

TEST(NativeMatchScoring, exactPhrasesCountEightEachAndMustAllBePresent) {
    // A phrase adds 8 points on top of what the words earn: "door" whole in the name gives 16, the
    // phrase 8, together 2400. The phrase has to lie within one column, so "door" in the name and
    // "slam" in the tags do not make "door slam".
    NativeSearchPlan p = plan({"door"});
    p.exact = {"door slam"};
    EXPECT_EQ(score(fields("Door Slam"), p), (SearchMatchSlot{2400, {"Exact phrase", "Name"}}));
    EXPECT_EQ(score(fields("Door Hit", "slam"), p), SearchMatchSlot{});

    // Two phrases found in different columns both count: 8 + 8 for the phrases and 16 for the
    // word. With "wood" in place of "metal" one phrase is missing, and the whole sound is rejected
    // instead of losing 8 points.
    p.exact = {"door slam", "metal"};
    EXPECT_EQ(score(fields("Door Slam", "metal"), p).score, (16 + 16) * 100);
    EXPECT_EQ(score(fields("Door Slam", "wood"), p), SearchMatchSlot{});
}

TEST(NativeMatchScoring, exclusionsLookAtNameTagsAndCategoryWhateverTheColumns) {
    NativeSearchPlan p = plan({"door"});
    // Narrowing the search to the name does not narrow the exclusion: "metal" in the tags or the
    // category still rejects a sound whose name matches.
    p.columns = "name";
    p.exclude = {"metal"};
    EXPECT_EQ(score(fields("Door", "metal"), p), SearchMatchSlot{});
    EXPECT_EQ(score(fields("Door", "", "Metal Pack"), p), SearchMatchSlot{});
    EXPECT_EQ(score(fields("Door", "wood", "", "metal"), p).score, 1600)
        << "the heard column is not searched";
}

TEST(NativeMatchScoring, tagColumnsSearchTagsOnly) {
    // In the tags a whole primary word is worth 3 + 8 = 11 points. The column choice governs
    // phrases as well, so "Door Slam" in the name does not satisfy the phrase, while the same text
    // in the tags gives 11 + 8 = 19.
    NativeSearchPlan p = plan({"door"});
    p.columns = "tags";
    EXPECT_EQ(score(fields("Door"), p), SearchMatchSlot{}) << "a word only in the name scores nothing";
    EXPECT_EQ(score(fields("", "door"), p), (SearchMatchSlot{1100, {"Tag"}}));

    p.exact = {"door slam"};
    EXPECT_EQ(score(fields("Door Slam", "door"), p), SearchMatchSlot{})
        << "phrases are looked for in the tags";
    EXPECT_EQ(score(fields("", "door slam"), p), (SearchMatchSlot{1900, {"Exact phrase", "Tag"}}));
}

TEST(NativeMatchScoring, theBestColumnWinsAndEarlierColumnsWinTies) {
    // One word is paid for once, by its best column, and the reasons name that column alone. In
    // the second check the name is earlier but holds just a typo, 16 / 3 = 5 points, and loses to
    // the whole word in the tags with 11. In the third both columns match partially, and the name
    // wins with 10 against 7.
    EXPECT_EQ(score(fields("Door", "doorbell"), plan({"door"})).reasons, Reasons{"Name"});
    EXPECT_EQ(score(fields("Thundr", "thunder"), plan({"thunder"})), (SearchMatchSlot{1100, {"Tag"}}));
    EXPECT_EQ(score(fields("Doorbell", "doormat"), plan({"door"})).reasons,
              (Reasons{"Name", "Partial word"}));
    EXPECT_EQ(score(fields("Rain", "rain", "rain", "rain"), plan({"rain"})).reasons, Reasons{"Name"});
}

TEST(NativeMatchScoring, theHeardColumnOnlyMatchesWholeWords) {
    // The same near matches would count in the name: "rainfall" as a partial word for "rain",
    // "thunder" as a typo of "thundr". In the heard column they leave an empty slot.
    EXPECT_EQ(score(fields("", "", "", "rainfall"), plan({"rain"})), SearchMatchSlot{});
    EXPECT_EQ(score(fields("", "", "", "thunder"), plan({"thundr"})), SearchMatchSlot{});
    EXPECT_EQ(score(fields("", "", "", "rain"), plan({"rain"})).reasons, Reasons{"Sounds like"});
}

TEST(NativeMatchScoring, typosNeedFourCharactersAndAClosePartner) {
    // An empty reasons list means that the name does not match at all. Whether a typo counts
    // depends on the length of the query word: "explsoinn" has 9 characters, so one edit is
    // allowed, but reaching "explosion" takes a swap and a replaced letter.
    struct Case {
        const char* word;
        const char* name;
        Reasons reasons;
    };
    const Case cases[] = {
        {"dors", "doors", {"Name", "Typo match"}},
        {"dors", "dots", {}},        // same length as a 4-character word: never compared
        {"dors", "dog", {}},         // list words under 4 characters are never close
        {"glas", "glass", {"Name"}}, // the word pattern allows a final s: a whole-word match
        {"cat", "cart", {}},         // 3-character query words never match by typo
        {"explosoin", "explosion", {"Name", "Typo match"}},   // an adjacent swap is one edit
        {"explsoinn", "explosion", {}},                       // more than one edit under 10 characters
        {"helicoptre", "helicopter", {"Name", "Typo match"}}, // two edits from 10 characters on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(score(fields(c.name), plan({c.word})).reasons, c.reasons) << c.word << " / " << c.name;
    }
}

TEST(NativeMatchScoring, onlyTypedWordsThatAreNotSpelledRightMatchByTypo) {
    // A word listed as spelled right is taken at its word: "thundr" then has to be found as it
    // stands, and "Thunder" no longer answers it.
    NativeSearchPlan p = plan({"thundr"});
    p.spelledRight = {"thundr"};
    EXPECT_EQ(score(fields("Thunder"), p), SearchMatchSlot{});

    p = plan({"thundr"});
    // An empty typedWords set lifts the restriction, while a filled one limits typo matching to
    // its members. Code that fills the set has to put in every typed word, or the ones left out
    // lose their typo matches.
    p.typedWords = {"rain"};
    EXPECT_EQ(score(fields("Thunder"), p), SearchMatchSlot{}) << "a synonym the user did not type";
    p.typedWords.clear();
    EXPECT_EQ(score(fields("Thunder"), p).score, 500) << "nothing recorded as typed: any word may";
}

TEST(NativeMatchScoring, sourceWordsMustAppearInASearchedText) {
    NativeSearchPlan p = plan({"wood"});
    // Source words are a condition and earn nothing themselves: "doors" in the tags lets the sound
    // through, yet the score stays at the 16 points of "wood". plan() was given "wood" alone, so
    // the pattern for the source word is added separately.
    p.sourceWords = {"door"};
    ranking_test::addPatterns(p, {"door"});
    EXPECT_EQ(score(fields("Wood Crate"), p), SearchMatchSlot{});
    EXPECT_EQ(score(fields("Wood", "doors"), p).score, 1600);
    EXPECT_EQ(score(fields("Wood", "", "", "door"), p), SearchMatchSlot{}) << "heard labels do not count";

    p.sourceWords = {"thunder"};
    ranking_test::addPatterns(p, {"thunder"});
    // A near spelling of a source word passes under the same rule as other typos. Since typedWords
    // must hold a word for it to match by typo once the set is in use, "thunder" is put in before
    // "Thundr" is expected to pass.
    p.typedWords.insert("thunder");
    EXPECT_EQ(score(fields("Wood Thundr"), p).score, 1600) << "a near spelling of the source passes";
    p.columns = "tags";
    EXPECT_EQ(score(fields("Wood Thundr", "wood"), p), SearchMatchSlot{}) << "only the searched columns";

    p.columns = "all";
    // With requireText off the missing source word no longer rejects the sound. The meaning score
    // adds 0.5 x 20 = 10 points to the 16 of the whole word.
    EXPECT_EQ(score(fields("Wood Crate"), p, 0.5, false).score, 1600 + 1000)
        << "meaning candidates skip the gate";
}

TEST(NativeMatchScoring, subjectAndCoverageGates) {
    // Three primary words and no whole match: one partial hit is too little coverage, two are
    // enough. The two hits give 2000 and not 2100 because each word is cut to whole points first:
    // 16 x 2 / 3 = 10.67 becomes 10, twice.
    NativeSearchPlan p = plan({"big", "door", "slam"});
    EXPECT_EQ(score(fields("Doorway"), p), SearchMatchSlot{}) << "1 of 3 primary words, only partially";
    EXPECT_EQ(score(fields("Doorway Slammer"), p).score, 2000) << "2 of 3 primary words, partially";
    EXPECT_EQ(score(fields("Door"), p).score, 1600) << "a whole word lifts the gate";

    // This measurement meets "dark". The trait adds 3 points to the 10 of the partial word, and
    // the same "Doorway" that was rejected above now scores 1300.
    const NativeSearchMeasurement dark = NativeSearchMeasurement::fromLiteral({{"c", 500}, {"s", 1}});
    p.traits = {"dark"};
    EXPECT_EQ(score(fields("Doorway"), p, 0, true, &dark),
              (SearchMatchSlot{1300, {"Audio", "Name", "Partial word"}}))
        << "a trait in the query lifts the coverage gate";

    // "wood" is searched but is neither primary nor a subject word, so a sound that has only
    // "wood" misses what the query is about. As a meaning candidate it gets through with 4 points
    // for the word and 0.25 x 20 = 5 for the meaning.
    NativeSearchPlan s = plan({"door", "wood"});
    s.primaryWords = {"door"};
    s.subjectWords = {"door"};
    EXPECT_EQ(score(fields("Wood"), s), SearchMatchSlot{}) << "no subject word matched";
    EXPECT_EQ(score(fields("Wood"), s, 0.25, false), (SearchMatchSlot{400 + 500, {"Meaning", "Name"}}));
    // Naming a trait in the plan is enough to lift the gate, even though no measurement is passed
    // here and the trait itself can add nothing.
    s.traits = {"dark"};
    EXPECT_EQ(score(fields("Wood"), s).score, 400) << "no subject gate when traits are asked";
}

TEST(NativeMatchScoring, traitsAddThreeEachAndMissedTraitsCost) {
    // The first measurement meets both traits and the second neither. Two met traits bring 3
    // points each and 2 more together, while two missed traits cost 2. A sound without a
    // measurement is not tested, so it neither gains nor loses.
    const NativeSearchMeasurement darkShort = NativeSearchMeasurement::fromLiteral({{"c", 500}, {"s", 0.3}});
    const NativeSearchMeasurement neither = NativeSearchMeasurement::fromLiteral({{"c", 1500}, {"s", 2}});
    NativeSearchPlan p = plan({"door"});
    p.traits = {"dark", "short"};
    EXPECT_EQ(score(fields("Door"), p, 0, true, &darkShort),
              (SearchMatchSlot{(16 + 6 + 2) * 100, {"Audio", "Name"}}));
    EXPECT_EQ(score(fields("Door"), p, 0, true, &neither), (SearchMatchSlot{(16 - 2) * 100, {"Name"}}));
    EXPECT_EQ(score(fields("Door"), p), (SearchMatchSlot{1600, {"Name"}})) << "no measurement, no trait test";

    // The measurement does not meet "loud". The extra 2 points are still paid, because they depend
    // on two traits being met and not on all three.
    p.traits = {"dark", "loud", "short"};
    EXPECT_EQ(score(fields("Door"), p, 0, true, &darkShort).score, (16 + 6 + 2) * 100);

    NativeSearchPlan named = plan({"door"}, "name");
    named.traits = {"dark"};
    EXPECT_EQ(score(fields("Door"), named, 0, true, &darkShort).score, 1600) << "mode name ignores traits";

    // Without words the traits alone make the score, and it can fall below 0. Callers that compare
    // scores have to allow for negative ones.
    NativeSearchPlan traitsOnly = plan({});
    traitsOnly.traits = {"dark", "short"};
    EXPECT_EQ(score(fields("Anything"), traitsOnly, 0, true, &neither).score, -200)
        << "a two-trait query that matches neither loses 2";
}

TEST(NativeMatchScoring, meaningCandidatesScoreBySimilarity) {
    // "Low Drone" shares no word with the query, so the whole score comes from the meaning: 0.25 x
    // 20 = 5 points. A similarity of 0 still leaves the reason "Meaning", which tells an accepted
    // candidate with no points from a rejected one.
    NativeSearchPlan p = plan({"rumble"});
    p.subjectWords = {"rumble"};
    EXPECT_EQ(score(fields("Low Drone"), p, 0.25, false), (SearchMatchSlot{500, {"Meaning"}}));
    EXPECT_EQ(score(fields("Low Drone"), p, 0, false), (SearchMatchSlot{0, {"Meaning"}}))
        << "Meaning is added even with a score of 0";
    EXPECT_EQ(score(fields("Low Drone"), p, 0.3), SearchMatchSlot{})
        << "text required: the subject gate rejects";

    // Describe mode counts meaning twice as much as balanced mode: 0.25 now gives 10 points
    // instead of 5.
    NativeSearchPlan describe = p;
    describe.mode = "describe";
    EXPECT_EQ(score(fields("Low Drone"), describe, 0.25, false).score, 1000);

    // Exclusions and exact phrases apply to meaning candidates too. Even a similarity of 0.9 does
    // not save a sound that holds an excluded word or lacks a required phrase.
    NativeSearchPlan excluded = p;
    excluded.exclude = {"drone"};
    EXPECT_EQ(score(fields("Low Drone"), excluded, 0.9, false), SearchMatchSlot{});
    NativeSearchPlan phrase = p;
    phrase.exact = {"deep rumble"};
    EXPECT_EQ(score(fields("Low Drone"), phrase, 0.9, false), SearchMatchSlot{});
}

TEST(NativeMatchScoring, keywordModeMatchesSubstringsWithoutBonusTraitsOrMeaning) {
    // The plan carries everything keyword mode has to ignore: a subject word that is not found, a
    // trait that the measurement meets and a full meaning score. What remains is the bare name
    // weight, 4 x 3 / 3 = 4 points, since a substring counts at the full level and earns no
    // primary bonus.
    NativeSearchPlan p = plan({"oor"}, "keyword");
    p.subjectWords = {"car"};
    p.traits = {"dark"};
    const NativeSearchMeasurement dark = NativeSearchMeasurement::fromLiteral({{"c", 500}, {"s", 1}});
    EXPECT_EQ(score(fields("Door"), p, 1.0, false, &dark), (SearchMatchSlot{400, {"Name"}}));
    EXPECT_EQ(score(fields("Window"), p, 1.0, false, &dark), SearchMatchSlot{});
}

TEST(NativeMatchScoring, nameModeTakesAnySubstringAsAPartialWord) {
    // Here "door" sits at the end of a longer word. Name mode accepts that as a partial match, 16
    // x 2 / 3 cut to 10 points, while balanced mode takes partial words from their start, as in
    // "Doorway", and finds nothing.
    EXPECT_EQ(score(fields("Trapdoor"), plan({"door"}, "name")),
              (SearchMatchSlot{1000, {"Name", "Partial word"}}));
    EXPECT_EQ(score(fields("Trapdoor"), plan({"door"})), SearchMatchSlot{});
}

TEST(NativeMatchScoring, chunksWriteOnlyTheirOwnSlots) {
    std::vector<NativeSearchEntry> entries;
    for (int i = 0; i < 600; ++i) {
        entries.push_back(ranking_test::entry("Pack/Door " + std::to_string(i) + ".wav"));
    }
    // The marker differs from any slot these entries can get, so a slot that was written shows up
    // as changed.
    const SearchMatchSlot untouched{-7, {"untouched"}};
    std::vector<SearchMatchSlot> slots(entries.size(), untouched);
    const NativeSearchPlan p = plan({"door"});

    // Chunk 1 of size 256 covers entries 256 to 511. Chunks may be given out separately over one
    // slots vector because each leaves the slots of the others alone.
    scoreEntryChunk(1, 256, entries, slots, p);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const bool mine = i >= 256 && i < 512;
        EXPECT_EQ(slots[i] == untouched, !mine) << i;
    }
    EXPECT_EQ(slots[300], (SearchMatchSlot{1600, {"Name"}}));

    // The slots are marked again so that results of chunk 1 cannot pass for results of chunk 2.
    // Chunk 2 would run to 767, but there are 600 entries, so it has to end at 599.
    std::fill(slots.begin(), slots.end(), untouched);
    scoreEntryChunk(2, 256, entries, slots, p);
    EXPECT_EQ(slots[599].score, 1600) << "the last chunk stops at the end";
    EXPECT_EQ(slots[511], untouched);
}

TEST(NativeMatchScoring, aCancelledChunkStopsAtTheNextMultipleOf256) {
    std::vector<NativeSearchEntry> entries;
    for (int i = 0; i < 600; ++i) {
        entries.push_back(ranking_test::entry("Pack/Door " + std::to_string(i) + ".wav"));
    }
    const SearchMatchSlot untouched{-7, {}};
    std::vector<SearchMatchSlot> slots(entries.size(), untouched);
    // The stop is requested before any scoring, which makes the outcome depend only on where the
    // token is looked at, not on timing.
    std::stop_source stop;
    stop.request_stop();

    scoreEntryChunk(0, 300, entries, slots, plan({"door"}), stop.get_token());
    EXPECT_EQ(slots[0], untouched) << "looked at before the first entry";
    // Chunk 1 of size 300 begins at entry 300, which is no multiple of 256. The token is first
    // looked at on entry 512, so 300 to 511 are still scored. The check follows the entry's place
    // in the whole list and not its place in the chunk.
    scoreEntryChunk(1, 300, entries, slots, plan({"door"}), stop.get_token());
    EXPECT_EQ(slots[300].score, 1600);
    EXPECT_EQ(slots[511].score, 1600);
    EXPECT_EQ(slots[512], untouched);
    EXPECT_EQ(slots[599], untouched);
}

TEST(NativeMatchScoring, aScorerGivesWhatEachSingleScoringGives) {
    NativeSearchPlan p = plan({"door", "slam", "thundr"});
    p.subjectWords = {"door"};
    p.exclude = {"glass"};
    // One scorer serves all the names in turn, so anything it kept from an earlier sound would
    // show up as a difference from the single scorings. The names include an excluded one and one
    // without the subject word.
    const NativeSearchScorer scorer(p);
    for (const char* name : {"Door Slam", "Doors", "Thunder Door", "Glass Door", "Slam", "Doorway Slam"}) {
        EXPECT_EQ(scorer.score(fields(name), nullptr, 0, true), score(fields(name), p)) << name;
    }
}

TEST(NativeMatchScoring, storedPairSetsAreUsedOnlyWhenComputed) {
    const NativeSearchFields made = fields("Doorway Slam", "wood, creak", "Foley / Doors", "knock");
    ASSERT_TRUE(made.pairs.computed);
    // Fields assembled member by member carry no pairs and must score as the built ones do.
    NativeSearchFields byHand;
    byHand.name = made.name;
    byHand.tags = made.tags;
    byHand.category = made.category;
    byHand.heard = made.heard;
    byHand.nameWords = made.nameWords;
    byHand.tagWords = made.tagWords;
    byHand.categoryWords = made.categoryWords;
    byHand.heardWords = made.heardWords;
    EXPECT_FALSE(byHand.pairs.computed);
    // The two differ in pairs.computed and still compare equal, so equality of fields does not
    // depend on whether the pairs were computed.
    EXPECT_EQ(byHand, made);
    // Words found whole, by prefix, by substring, by typo and in the heard column, in every mode.
    for (const char* mode : {"keyword", "name", "balanced", "describe"}) {
        for (const auto& words : std::vector<std::vector<std::string>>{{"door"},
                                                                       {"slam", "creak"},
                                                                       {"doo"},
                                                                       {"orwa"},
                                                                       {"cre"},
                                                                       {"doorwey"},
                                                                       {"knock"},
                                                                       {"glass"}}) {
            const NativeSearchPlan p = plan(words, mode);
            EXPECT_EQ(score(byHand, p), score(made, p)) << mode << " " << words[0];
        }
    }
    // A text changed after building, with the pairs reset, is matched on its new contents.
    NativeSearchFields changed = made;
    changed.name = "glass shatter";
    changed.nameWords = {"glass", "shatter"};
    // The stored pairs belong to the old name and its words. After a change they have to be reset,
    // or computed anew once both the text and its word list are in place, as the next step does.
    changed.pairs = {};
    EXPECT_EQ(score(changed, plan({"shatter"})).reasons, (Reasons{"Name"}));
    changed.pairs = searchPairsOf(changed);
    EXPECT_EQ(score(changed, plan({"shatter"})).reasons, (Reasons{"Name"}));
}

// A prepared search for "door" over a fake model that knows one item.
struct ReasonFixture {
    search_fixture::FakeSearchModel model;
    LibrarySnapshot::Item item = search_fixture::makeItem("Foley/Slam 01.wav");

    // Builds a new search from the model as it stands, so a test changes the model first and then
    // calls this again. The pool is set up on each call, and an item joins it only through
    // poolIDs.
    NativeSearch search(const std::string& query = "door") {
        model.pools = nlohmann::json::parse(R"([["p7", "P7", []]])");
        model.poolNames["p7"] = "Doors";
        return makeNativeSearch(model, query);
    }
};

TEST(NativeMatchScoring, matchReasonsOfOneItemComeFromItsNameTagsAndPool) {
    ReasonFixture fixture;
    EXPECT_EQ(matchReason(fixture.search(), fixture.item), SearchMatchSlot{}) << "nothing names a door";

    fixture.model.tags[fixture.item.id] = {"door"};
    EXPECT_EQ(matchReason(fixture.search(), fixture.item).reasons, Reasons{"Tag"});
    fixture.model.tags.clear();

    // The two tag sources are joined with the model's own tags first and the automatic ones after
    // them, and a word from either gives the reason "Tag".
    fixture.model.automaticTags[fixture.item.id] = {"wooden", "door"};
    fixture.model.tags[fixture.item.id] = {"heavy"};
    const NativeSearch search = fixture.search();
    EXPECT_EQ(itemTags(search, fixture.item), (Reasons{"heavy", "wooden", "door"}));
    EXPECT_EQ(matchReason(search, fixture.item).reasons, Reasons{"Tag"});
    fixture.model.automaticTags.clear();
    fixture.model.tags.clear();

    fixture.model.poolIDs[fixture.item.id] = "p7";
    EXPECT_EQ(matchReason(fixture.search(), fixture.item).reasons, Reasons{"Pool"})
        << "the pool's name, not its id";

    // Replacing the item comes first because the display name is stored under the new item's id.
    // Once that name is cleared, "door_slam" gives "Name" without "Partial word": the underscore
    // separates words.
    fixture.item = search_fixture::makeItem("Foley/door_slam.wav");
    fixture.model.displayNames[fixture.item.id] = "Creak";
    fixture.model.poolIDs.clear();
    EXPECT_EQ(matchReason(fixture.search(), fixture.item), SearchMatchSlot{})
        << "a renamed sound is searched by its new name only";
    fixture.model.displayNames.clear();
    EXPECT_EQ(matchReason(fixture.search(), fixture.item).reasons, Reasons{"Name"}) << "the file name counts";
}

TEST(NativeMatchScoring, matchReasonsUseTheStoredMeaningScoreOfTheCurrentQuery) {
    ReasonFixture fixture;
    // A stored score counts only while the model's query text equals the query being searched.
    // With "door" on both sides the sound gets in by meaning alone, 0.5 x 20 = 10 points. With
    // "door slam" in the model the score belongs to another search and is passed over.
    fixture.model.semanticScores[fixture.item.id] = 0.5;
    fixture.model.queryText = "door";
    const SearchMatchSlot current = matchReason(fixture.search("door"), fixture.item);
    EXPECT_EQ(current.reasons, Reasons{"Meaning"});
    EXPECT_EQ(current.score, 1000);

    fixture.model.queryText = "door slam";
    EXPECT_EQ(matchReason(fixture.search("door"), fixture.item), SearchMatchSlot{})
        << "another query's score";

    fixture.model.queryText = "door";
    fixture.model.semanticScores.clear();
    EXPECT_EQ(matchReason(fixture.search("door"), fixture.item), SearchMatchSlot{}) << "no stored score";
}

TEST(NativeMatchScoring, aPlainSoundScoresTheSameFromItsWordAnswersAsFromItsTexts) {
    // Scored from the word table's answers alone, a plain sound gets the score, reasons and word hits its
    // texts give, in every mode and column choice, through the source, subject and coverage gates, by
    // typo and for meaning candidates; sounds that are not plain are read from their texts.
    struct Case {
        const char* what;
        NativeSearchPlan plan;
    };
    // Takes the plan by value, so each row gets its own changed copy.
    auto with = [](NativeSearchPlan p, const char* mode, const char* columns) {
        p.mode = mode;
        p.columns = columns;
        return p;
    };
    NativeSearchPlan source = plan({"wood", "crate"});
    source.sourceWords = {"door", "thunder"};
    ranking_test::addPatterns(source, {"door", "thunder"});
    source.typedWords.insert("thunder");
    NativeSearchPlan subject = ranking_test::subjectPlan({"metal", "hits"});
    subject.primaryWords = {"metal", "hits", "steel"};
    subject.words.push_back("steel");
    ranking_test::addPatterns(subject, {"steel"});
    NativeSearchPlan spelled = plan({"metal", "hits"});
    spelled.spelledRight = {"metal"};
    const std::vector<Case> cases = {
        {"balanced", plan({"metal", "hit", "door"})},
        {"keyword", plan({"metal", "hit", "tal"}, "keyword")},
        {"name mode parts", with(plan({"metal", "hit", "tal"}), "name", "name")},
        {"tags only", with(plan({"metal", "hit"}), "balanced", "tags")},
        {"category only", with(plan({"metal", "wood"}), "balanced", "category")},
        {"heard only", with(plan({"metal", "rain"}), "balanced", "sounds like")},
        {"describe", plan({"metal", "rain"}, "describe")},
        {"typos", plan({"metel", "thunder", "craet"})},
        {"spelled right", spelled},
        {"sources", source},
        {"subjects and coverage", subject},
    };
    const std::vector<NativeSearchFields> sounds = {
        fields("Metal Hit 01", "metallic impact", "impacts pack misc", "rain"),
        fields("wood crate thundr", "door", "foley", ""),
        fields("heavy metel hits", "", "metal pack", "rain on metal"),
        fields("Steel Door Slam", "steel", "doors", "thunder"),
        fields("crate", "wood", "wood pack", "door"),
        fields("Rain on a tin roof", "", "", ""),
        fields("\xd0\x9c\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb metal hit",
               "door"), // not plain: read from the texts
        fields("", "", "", ""),
    };
    std::vector<NativeSearchEntry> entries;
    for (const NativeSearchFields& sound : sounds) {
        NativeSearchEntry entry = ranking_test::entry("Pack/Sound.wav");
        entry.fields = sound;
        entries.push_back(std::move(entry));
    }
    // The table is built from the entries in the order of sounds, so one index serves both in the
    // loops below.
    const auto table = NativeSearchTable::make(entries);
    std::size_t fromAnswers = 0;
    std::size_t unanswered = 0;
    for (const Case& c : cases) {
        const NativeSearchScorer scorer(c.plan);
        // The index answers the questions of one scorer's plan, so it is built anew for each case,
        // while the table is shared by all of them.
        const NativeSearchWordIndex index(*table, scorer.wordQuestions());
        for (std::size_t at = 0; at < sounds.size(); ++at) {
            const NativeSearchWordAnswers answers = index.answersOf(*table, at);
            fromAnswers += answers.plain ? 1 : 0;
            // Gathers the five kinds of answer over the four columns. answersSomething has to
            // report exactly whether any bit is set, because the next check relies on it to tell
            // which sounds can be left out.
            std::uint32_t any = 0;
            for (std::size_t column = 0; column < 4; ++column) {
                any |= answers.close[column] | answers.pattern[column] | answers.begins[column] |
                       answers.part[column] | answers.covers[column];
            }
            EXPECT_EQ(index.answersSomething(at), any != 0) << c.what << ", sound " << at;
            // With 0 as trait bits no trait can help. A plain sound without word answers may then
            // be skipped, provided that scoring it in full would give no more than 0.
            if (answers.plain && any == 0 && !scorer.mayScoreWithoutWords(0)) {
                ++unanswered;
                EXPECT_LE(scorer.scoreBits(sounds[at], nullptr, 0, true).score, 0)
                    << c.what << ", sound " << at << " scores without any word answer";
            }
            for (const bool requireText : {true, false}) {
                SearchWordHits textHits;
                SearchWordHits answerHits;
                const SearchMatchBits fromTexts =
                    scorer.scoreBits(sounds[at], nullptr, 0.4, requireText, &textHits);
                // The answers are passed for the sound that is not plain as well. The scorer then
                // has to go by the texts, and the results must still agree.
                const SearchMatchBits answered =
                    scorer.scoreBits(sounds[at], nullptr, 0.4, requireText, &answerHits, &answers);
                EXPECT_EQ(answered.score, fromTexts.score) << c.what << ", sound " << at;
                EXPECT_EQ(answered.reasons, fromTexts.reasons) << c.what << ", sound " << at;
                EXPECT_EQ(answerHits, textHits) << c.what << ", sound " << at;
            }
        }
        EXPECT_EQ(index.closeAnswersOf(*table, 2), index.answersOf(*table, 2).close) << c.what;
    }
    // With 11 cases and 8 sounds, 7 of them plain, 77 scorings can draw on answers. The count
    // guards against the comparison passing merely because no sound was taken as plain.
    EXPECT_EQ(fromAnswers, cases.size() * (sounds.size() - 1)) << "every sound but one is plain";
    // The sound with empty texts can add at most one per case, 11 in all. Asking for more proves
    // that sounds with texts are told apart too.
    EXPECT_GT(unanswered, cases.size()) << "sounds without word answers are told apart";
}

TEST(NativeMatchScoring, aPlainSoundWithoutWordAnswersScoresOnlyByItsTraits) {
    // A plain sound none of whose words answers the query scores nothing above 0, unless a trait of the
    // query stands in its measurement (outside name and keyword mode, without a source word to find).
    const NativeSearchMeasurement darkShort = NativeSearchMeasurement::fromLiteral({{"c", 500}, {"s", 0.3}});
    const NativeSearchMeasurement neither = NativeSearchMeasurement::fromLiteral({{"c", 1500}, {"s", 2}});
    const NativeSearchFields wood = fields("wood crate", "creak", "foley", "");
    struct Case {
        const char* what;
        NativeSearchPlan plan;
        bool byWordsAlone;
    };
    NativeSearchPlan traits = plan({"door"});
    traits.traits = {"dark", "short"};
    NativeSearchPlan named = plan({"door"}, "name");
    named.traits = {"dark"};
    NativeSearchPlan sourced = traits;
    sourced.sourceWords = {"door"};
    NativeSearchPlan phrase = plan({"door"});
    phrase.exact = {"door"};
    const std::vector<Case> cases = {
        {"words", plan({"door", "slam"}), true},
        {"traits", traits, false},
        {"name mode", named, true},
        {"a source word", sourced, true},
    };
    const std::vector<NativeSearchEntry> entries = {[&] {
        NativeSearchEntry entry = ranking_test::entry("Pack/Wood.wav");
        entry.fields = wood;
        return entry;
    }()};
    const auto table = NativeSearchTable::make(entries);
    for (const Case& c : cases) {
        const NativeSearchScorer scorer(c.plan);
        const NativeSearchWordIndex index(*table, scorer.wordQuestions());
        ASSERT_FALSE(index.answersSomething(0)) << c.what;
        EXPECT_EQ(scorer.scoresByWordsAlone(), c.byWordsAlone) << c.what;
        // The list type is written out because the compiler cannot deduce one from pointers mixed
        // with nullptr. The three stand for both traits met, neither met and no measurement.
        for (const NativeSearchMeasurement* measurement :
             std::initializer_list<const NativeSearchMeasurement*>{&darkShort, &neither, nullptr}) {
            const int scored = scorer.scoreBits(wood, measurement, 0, true).score;
            EXPECT_EQ(scorer.mayScoreWithoutWords(searchTraitBits(measurement)), scored > 0)
                << c.what << " " << scored;
        }
        // A scorer that reads no measurement scores a sound the same with and without one.
        const NativeSearchFields door = fields("door slam", "dark", "doors", "");
        // Reading measurements and scoring by words alone are separate answers. The plan with a
        // source word cannot score without words, yet once "door" is found its traits change the
        // score.
        const bool differs = scorer.scoreBits(door, &darkShort, 0, true).score !=
                             scorer.scoreBits(door, nullptr, 0, true).score;
        EXPECT_EQ(scorer.readsMeasurements(), differs) << c.what;
    }
    // The word answers say nothing about phrases, so a plan with an exact phrase must not skip
    // sounds on their account.
    EXPECT_TRUE(NativeSearchScorer(phrase).mayScoreWithoutWords(0)) << "a phrase is not a word answer";
}
} // namespace
} // namespace zav
