/*
 * Checks how entries are ranked for a query. The first cases use a few hand-made entries and pin
 * order, tiers, counts and reasons, mostly through rank, which calls computeSearchRows with a
 * small vocabulary. The later cases run many queries over a generated library and demand that each
 * faster way, such as more threads, pair sets, the scorer's hits, prepared word tests or stored
 * title keys, gives exactly what the plain way gives. Counters at their ends make sure that enough
 * sounds took the path in question.
 */
#include "search/NativeSearchRanking.h"

#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/CatalogResource.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchTable.h"
#include "search/RankingWordQuery.h"
#include "search/RankingWordTests.h"
#include "search/SearchPairBits.h"
#include "search/SearchPrefilter.h"
#include "search/SearchTokenizer.h"
#include "search/SoundClassVocabulary.h"

#include "RankingTestSupport.h"
#include "SearchLibraryFixture.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace zav {
namespace {

using ranking_test::entry;
using ranking_test::plan;
using ranking_test::subjectPlan;
using IDs = std::vector<std::string>;

// Groups: animals, weapons.
const SoundClassVocabulary& testVocabulary() {
    // The words "dog", "bark" and "growl" share one group, "rifle" and "gun" the other. Conflicts
    // below come from a query in one group and a sound in the other.
    static const SoundClassVocabulary vocabulary(
        {{"animal", "dog", "bark", "growl"}, {"weapons", "rifle", "gun"}});
    return vocabulary;
}

NativeSearchRankingEnvironment environment() {
    NativeSearchRankingEnvironment result;
    // The vocabulary is held by pointer, which works because testVocabulary returns a static
    // object. No pool, shared entries or table are set, so these rankings use the plain path.
    result.vocabulary = &testVocabulary();
    return result;
}

NativeSearchRows rank(const std::vector<NativeSearchEntry>& entries, const NativeSearchPlan& plan,
                      const NativeSearchScores& meaning = {}, const NativeSearchSelection& selection = {},
                      const NativeAudioSearch::Assessment* assessment = nullptr,
                      const std::unordered_set<std::string>& audioScope = {}, bool separates = true) {
    // The set of ids becomes a shared list. It is kept in a local variable because the ranking
    // takes a reference to it.
    const auto scope = SoundIDList::of(std::vector<std::string>(audioScope.begin(), audioScope.end()));
    return computeSearchRows(entries, plan, meaning, selection, assessment, *scope, separates, {},
                             environment());
}

// Row ids as names ("Door 3" for an entry made from "Pack/Door 3.wav").
IDs names(const NativeSearchRows& rows) {
    // The names follow the order of the rows, so comparing this list checks order and membership
    // at once.
    IDs result;
    for (const auto& item : rows.rows) {
        result.push_back(item.name);
    }
    return result;
}

const NativeSearchEntry& named(const std::vector<NativeSearchEntry>& entries, const std::string& name) {
    // The first entry with the name wins. The result refers into the given vector, so it is valid
    // only until that vector changes.
    for (const auto& e : entries) {
        if (e.item.name == name) {
            return e;
        }
    }
    // A misspelled name in a test ends that test here instead of letting it check some other
    // sound.
    throw std::runtime_error("no entry " + name);
}

TEST(NativeSearchRanking, noEntriesGiveEmptyRowsWithoutACloseMatch) {
    // The two plans differ in having subject words: the first is ranked plainly, the second
    // blended.
    for (const NativeSearchPlan& p : {plan({"door"}), subjectPlan({"door"})}) {
        const NativeSearchRows rows = rank({}, p);
        EXPECT_TRUE(rows.rows.empty());
        EXPECT_EQ(rows.packCount, 0);
        EXPECT_FALSE(rows.closeMatch);
        // An empty result may come without a matches object at all, so both forms are accepted.
        EXPECT_TRUE(rows.matches == nullptr || rows.matches->pools.empty());
    }
    // A blended ranking reports a count of 0, whereas a plain one leaves the count unset.
    EXPECT_EQ(rank({}, subjectPlan({"door"})).matchCount, 0) << "the subject plan is blended";
}

TEST(NativeSearchRanking, unblendedRowsFollowTheMatchScore) {
    const std::vector<NativeSearchEntry> entries = {
        entry("Pack/Creak.wav"),         entry("Pack/Doorway.wav"), entry("Other/Door Slam.wav"),
        entry("Pack/Hinge.wav", "door"), entry("Pack/Door.wav"),
    };
    const NativeSearchRows rows = rank(entries, plan({"door", "slam"}));
    // "Door Slam" has both words, "Door" one of them in its name, "Hinge" one as a tag, and
    // "Doorway" only as part of a word. "Creak" has neither and is left out.
    EXPECT_EQ(names(rows), (IDs{"Door Slam", "Door", "Hinge", "Doorway"}));
    EXPECT_TRUE(rows.closeMatch) << "without subject words any row is a close match";
    // Both counts belong to blended rankings, so here they stay unset instead of being 0.
    EXPECT_FALSE(rows.matchCount.has_value());
    EXPECT_FALSE(rows.similarCount.has_value());
    EXPECT_EQ(rows.packCount, 2);
    // Positions count from 0, so the second row is at 1.
    EXPECT_EQ(rows.positionsByID.at(named(entries, "Door").id()), 1);
    EXPECT_EQ(rows.reasons.at(named(entries, "Doorway").id()), (IDs{"Name", "Partial word"}));
    EXPECT_FALSE(rows.reasons.contains(named(entries, "Creak").id()));
    ASSERT_TRUE(rows.matches && rows.matches->pools.contains("misc"));
    EXPECT_EQ(rows.poolItems("misc", entries).size(), 4u);
    // "Creak" comes first in the entries but did not match, so the pool starts with "Doorway",
    // although that is the last row of the ranking.
    EXPECT_EQ(rows.poolItems("misc", entries)[0].name, "Doorway") << "pools keep entry order";
}

TEST(NativeSearchRanking, keywordModeIsNeverBlended) {
    const std::vector<NativeSearchEntry> entries = {entry("Pack/Indoor.wav"), entry("Pack/Door Door.wav")};
    // The plan has subject words and would be blended in another mode; keyword mode alone turns
    // that off, as the unset count shows.
    NativeSearchPlan p = subjectPlan({"door"}, "keyword");
    const NativeSearchRows rows = rank(entries, p);
    EXPECT_EQ(names(rows), (IDs{"Door Door", "Indoor"})) << "equal scores go by title";
    EXPECT_FALSE(rows.matchCount.has_value());
}

TEST(NativeSearchRanking, meaningCandidatesAloneAreNoCloseMatch) {
    const std::vector<NativeSearchEntry> entries = {entry("Pack/Low Drone.wav"), entry("Pack/Rumble.wav"),
                                                    entry("Pack/Bird.wav")};
    NativeSearchPlan p = subjectPlan({"rumble"});
    NativeSearchSelection byName;
    // Ordering by title instead of relevance is what keeps this ranking plain, even though the
    // plan has subject words.
    byName.ordering = "az"; // not blended
    const NativeSearchScores meaning{{named(entries, "Low Drone").id(), 0.4}};

    NativeSearchRows rows = rank(entries, p, meaning, byName);
    // "Low Drone" is listed because of its meaning score alone. "Bird" has neither a matching word
    // nor a score and is left out.
    EXPECT_EQ(names(rows), (IDs{"Low Drone", "Rumble"}));
    EXPECT_TRUE(rows.closeMatch);
    EXPECT_EQ(rows.reasons.at(named(entries, "Low Drone").id()), IDs{"Meaning"});

    // "Rumble" was the only sound holding the query word. Without it the remaining row is still
    // shown, but no longer as a close match.
    const std::vector<NativeSearchEntry> onlyMeaning = {entries[0], entries[2]};
    rows = rank(onlyMeaning, p, meaning, byName);
    EXPECT_EQ(names(rows), IDs{"Low Drone"});
    EXPECT_FALSE(rows.closeMatch);
}

// In a blended ranking a sound that only the meaning index answered with (no word of the query in its
// texts, no sound evidence) is listed after the close matches, as a similar sound.
TEST(NativeSearchRanking, blendedMeaningAnswersAreSimilarSounds) {
    const std::vector<NativeSearchEntry> entries = {entry("Pack/Bee.wav"), entry("Pack/Door Slam.wav"),
                                                    entry("Pack/Insect Wings.wav"), entry("Pack/Rain.wav")};
    const NativeSearchPlan p = subjectPlan({"insect"});
    // The score is given to "Bee", which does not hold the query word; "Door Slam" and "Rain" get
    // none and must not appear.
    const NativeSearchScores meaning{{named(entries, "Bee").id(), 0.45}};
    NativeSearchRows rows = rank(entries, p, meaning);
    EXPECT_EQ(names(rows), (IDs{"Insect Wings", "Bee"})) << "the named sound first, then the meaning's";
    EXPECT_EQ(rows.matchCount, 1);
    EXPECT_EQ(rows.similarCount, 1);
    EXPECT_EQ(rows.reasons.at(named(entries, "Bee").id()), IDs{"Meaning"});

    // Alone, it is listed without a close match; a sound of another kind by the vocabulary stays out.
    const std::vector<NativeSearchEntry> alone = {entries[0], entries[1], entries[3]};
    rows = rank(alone, p, meaning);
    EXPECT_EQ(names(rows), IDs{"Bee"});
    EXPECT_FALSE(rows.closeMatch);
    EXPECT_EQ(rows.similarCount, 1);
    // Both sounds have the same score and neither holds the word "gun", so only the vocabulary can
    // tell them apart: "rifle" is in the group of "gun", "dog" is not.
    const std::vector<NativeSearchEntry> dogs = {entry("Pack/Dog Bark.wav"), entry("Pack/Rifle.wav")};
    const NativeSearchScores dogMeaning{{dogs[0].id(), 0.5}, {dogs[1].id(), 0.5}};
    EXPECT_EQ(names(rank(dogs, subjectPlan({"gun"}), dogMeaning)), IDs{"Rifle"})
        << "the dog's words name another kind than the query's";
}

// The vocabulary may put a word and its synonym in different groups; a sound named by a synonym of the
// query word is not of another kind.
TEST(NativeSearchRanking, aSynonymOfTheQueryWordIsNoVocabularyConflict) {
    // "laughter" stands alone in its group, while "laugh" is in the two others and "scream" in the
    // last. Going by groups alone, both sounds conflict with the query.
    static const SoundClassVocabulary vocabulary({{"laughter"}, {"belly", "laugh"}, {"voice", "laugh", "scream"}});
    const std::vector<NativeSearchEntry> entries = {entry("Voices/Laugh.wav"), entry("Voices/Scream.wav")};
    NativeSearchPlan p = subjectPlan({"laughter"});
    const NativeSearchScores meaning{{entries[0].id(), 0.3}, {entries[1].id(), 0.3}};
    NativeSearchRankingEnvironment withVocabulary;
    withVocabulary.vocabulary = &vocabulary;
    // The plan is captured by reference, so the second call sees the synonym added in between.
    auto ranked = [&] {
        return names(computeSearchRows(entries, p, meaning, {}, nullptr, *SoundIDList::of({}), true, {},
                                       withVocabulary));
    };
    EXPECT_EQ(ranked(), IDs{}) << "without the synonym both sounds' words name other kinds";
    // The synonym saves only the sound whose own words hold it. "Scream" shares a group with
    // "laugh", but that is not enough, and it stays out.
    p.alternatives["laughter"] = {"laugh"};
    EXPECT_EQ(ranked(), IDs{"Laugh"});
}

TEST(NativeSearchRanking, nameModeKeepsOnlySoundsWithEveryWordInTheName) {
    // "Trapdoor Slam" holds "door" only inside a longer word, and that counts. "Slam" has "door"
    // merely as a tag and "Door" lacks "slam", so both drop out.
    const std::vector<NativeSearchEntry> entries = {entry("Pack/Trapdoor Slam.wav"),
                                                    entry("Pack/Slam.wav", "door"), entry("Pack/Door.wav")};
    const NativeSearchRows rows = rank(entries, plan({"door", "slam"}, "name"));
    EXPECT_EQ(names(rows), IDs{"Trapdoor Slam"});
}

TEST(NativeSearchRanking, scopesFilterRowsButNotPoolsOrReasons) {
    const std::vector<NativeSearchEntry> entries = {entry("Foley/Impacts/Door.wav"),
                                                    entry("Foley/Impacts/Metal/Door Hit.wav")};
    NativeSearchSelection selection;
    // The folder filter takes the sounds lying directly in that folder; the one in the Metal
    // folder below it is out of scope.
    selection.filter = "folder:Foley/Impacts";
    const NativeSearchRows rows = rank(entries, plan({"door"}), {}, selection);
    EXPECT_EQ(names(rows), IDs{"Door"});
    ASSERT_TRUE(rows.matches);
    // These numbers are positions in the entries, and both sounds are there because matching is
    // decided before the scope is applied to the rows.
    EXPECT_EQ(rows.matches->entries, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_NE(rows.matches->reasonsOf(1), nullptr) << "the sound outside the scope keeps its reasons";
    EXPECT_EQ(*rows.matches->reasonsOf(1), IDs{"Name"});
    EXPECT_EQ(rows.reasons.size(), 2u) << "reasons are kept for every matched sound, in scope or not";
    EXPECT_EQ(rows.reasons.at(entries[1].id()), IDs{"Name"});
    EXPECT_EQ(rows.poolItems("misc", entries).size(), 2u);
}

TEST(NativeSearchRanking, recentScopeFollowsTheRecentList) {
    const std::vector<NativeSearchEntry> entries = {entry("Pack/Door A.wav"), entry("Pack/Door B.wav"),
                                                    entry("Pack/Door C.wav")};
    NativeSearchSelection selection;
    selection.filter = "recent";
    // The rows follow this list, newest choice or not, and not the scores: C comes before A, and B
    // is missing because the list does not name it.
    selection.recent = {entries[2].id(), entries[0].id()};
    const NativeSearchRows rows = rank(entries, subjectPlan({"door"}), {}, selection);
    EXPECT_EQ(names(rows), (IDs{"Door C", "Door A"}));
    // Subject words are present, yet a scope that brings its own order is ranked plainly.
    EXPECT_FALSE(rows.matchCount.has_value()) << "not blended";
}

// `count` sounds only the meaning index brought in, each heard with a z-score of 4.6 outside the audio
// scope: tier 1 in a blended ranking.
std::vector<NativeSearchEntry> similarSounds(int count, NativeSearchScores& meaning,
                                             NativeAudioSearch::Assessment& assessment) {
    std::vector<NativeSearchEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(entry("Similar/Texture " + std::to_string(i) + ".wav"));
        // Scores rise with the number, so the last sound made is the best. The map entries are
        // added to the caller's, keyed by the id of the entry just stored.
        meaning[entries.back().id()] = 0.2 + 0.001 * i;
        // Tests that call this leave these sounds out of the audio scope. The value lies just
        // above the 4.5 that tier 1 asks for, and the names hold no query word.
        assessment.z[entries.back().id()] = 4.6;
    }
    return entries;
}

TEST(NativeSearchRanking, blendedWithoutCloseMatchesKeepsThirtySimilarSounds) {
    NativeSearchScores meaning;
    NativeAudioSearch::Assessment assessment;
    const std::vector<NativeSearchEntry> entries = similarSounds(50, meaning, assessment);
    const NativeSearchRows rows = rank(entries, subjectPlan({"door"}), meaning, {}, &assessment);
    // The scores run from 0.2 for "Texture 0" to 0.249 for "Texture 49", so a limit of 30 keeps
    // numbers 49 down to 20.
    EXPECT_EQ(rows.rows.size(), 30u);
    EXPECT_FALSE(rows.closeMatch);
    // A count of 0 rather than an unset one shows that the ranking was blended and found no close
    // match.
    EXPECT_EQ(rows.matchCount, 0);
    EXPECT_EQ(rows.similarCount, 30);
    EXPECT_EQ(rows.rows[0].name, "Texture 49") << "the best meaning score first";
    ASSERT_TRUE(rows.matches);
    // The limit applies to the rows only. Matches and reasons still cover all 50 sounds.
    EXPECT_EQ(rows.matches->entries.size(), 50u) << "every kept sound, also those cut";
    EXPECT_EQ(rows.matches->reasons.size(), 50u) << "reasons for every kept sound, also those cut";
    EXPECT_EQ(rows.reasons.size(), 50u) << "also the sounds the cut left out";
}

// Thousands of similar sounds, judged in many chunks: the thirty best of all are kept whether the
// scores at the cut are spread over the chunks or tie across all of them.
TEST(NativeSearchRanking, blendedThirtySimilarSoundsAcrossManyChunks) {
    struct Case {
        const char* name;
        double every;     // the meaning score of most sounds
        double hundredth; // that of every hundredth sound (0, 100, ...)
        IDs first;        // the first rows expected
    };
    // In the first row exactly thirty sounds, 0, 100 and so on up to 2900, score 0.5, so they fill
    // the list. In the second, 3000 equal scores leave the choice to the titles, which gives 0 to
    // 29.
    const Case cases[] = {
        {"thirty better ones spread over the chunks", 0.3, 0.5, {"Texture 0", "Texture 100", "Texture 200"}},
        {"all tied at the cut", 0.3, 0.3, {"Texture 0", "Texture 1", "Texture 2"}},
    };
    for (const Case& one : cases) {
        NativeSearchScores meaning;
        NativeAudioSearch::Assessment assessment;
        const std::vector<NativeSearchEntry> entries = similarSounds(3000, meaning, assessment);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Replaces the rising scores made by similarSounds, which would always favour the
            // highest numbers.
            meaning[entries[i].id()] = i % 100 == 0 ? one.hundredth : one.every;
        }
        const NativeSearchRows rows = rank(entries, subjectPlan({"door"}), meaning, {}, &assessment);
        ASSERT_EQ(rows.rows.size(), 30u) << one.name;
        EXPECT_EQ(rows.similarCount, 30) << one.name;
        const IDs shown = names(rows);
        // The size was asserted above, so taking the first three names stays within the list.
        EXPECT_EQ(IDs(shown.begin(), shown.begin() + 3), one.first) << one.name;
        if (one.hundredth > one.every) {
            // With thirty better sounds the last row is the thirtieth of them, number 2900, which
            // lies near the end of the entries.
            EXPECT_EQ(shown.back(), "Texture 2900") << one.name;
        } else {
            EXPECT_EQ(shown.back(), "Texture 29") << one.name << ": ties go by title";
        }
        ASSERT_TRUE(rows.matches);
        // The limit of thirty shortens the rows, not the set of matches, even when the work was
        // split up.
        EXPECT_EQ(rows.matches->entries.size(), 3000u) << one.name;
    }
}

TEST(NativeSearchRanking, blendedCloseMatchesLeadAndThirtySimilarSoundsFollow) {
    NativeSearchScores meaning;
    NativeAudioSearch::Assessment assessment;
    std::vector<NativeSearchEntry> entries = similarSounds(100, meaning, assessment);
    for (int i = 0; i < 12; ++i) {
        // Twelve doors are appended after the similar sounds, so their lead in the rows cannot
        // come from entry order.
        entries.push_back(entry("Doors/Door " + std::to_string(i) + ".wav"));
    }
    const NativeSearchRows rows = rank(entries, subjectPlan({"door"}), meaning, {}, &assessment);
    // 12 close matches and the 30 best of the 100 similar sounds make 42: the limit does not touch
    // the close matches, nor do they use up places.
    ASSERT_EQ(rows.rows.size(), 42u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rows.rows[i].pack, "Doors") << i;
    }
    // Position 12 is the first one after the doors and must already be a similar sound.
    EXPECT_EQ(rows.rows[12].pack, "Similar");
    EXPECT_TRUE(rows.closeMatch);
    EXPECT_EQ(rows.matchCount, 12);
    EXPECT_EQ(rows.similarCount, 30);
    EXPECT_EQ(names(rows)[0], "Door 0") << "equal tiers and scores go by title";
    EXPECT_EQ(names(rows)[1], "Door 1");
    EXPECT_EQ(names(rows)[2], "Door 2") << "numbers by value: Door 2 before Door 10";
}

TEST(NativeSearchRanking, soundsTheAudioContradictsGoAfterTheSimilarSounds) {
    NativeSearchScores meaning;
    NativeAudioSearch::Assessment assessment;
    std::vector<NativeSearchEntry> entries = similarSounds(1, meaning, assessment);
    entries.push_back(entry("Pack/Dog Bark.wav")); // heard as the query: standing 6, z 6
    entries.push_back(entry("Pack/Dog Toy.wav"));  // named, but heard as something else: z 0.4
    const std::string bark = named(entries, "Dog Bark").id();
    const std::string toy = named(entries, "Dog Toy").id();
    // Only the bark has a standing. The toy gets a low z-score and is in the scope, so it counts
    // as listened to and found to be something else.
    assessment.standing = {{bark, 6}};
    assessment.z[bark] = 6;
    assessment.z[toy] = 0.4;
    const std::unordered_set<std::string> scope{bark, toy};
    const NativeSearchPlan p = subjectPlan({"dog"});

    NativeSearchRows rows = rank(entries, p, meaning, {}, &assessment, scope, true);
    // The toy has the query word in its name, yet it ends up behind a sound that was merely
    // similar.
    EXPECT_EQ(names(rows), (IDs{"Dog Bark", "Texture 0", "Dog Toy"}));
    // One close match and one similar sound are counted for three rows; the contradicted sound
    // belongs to neither count.
    EXPECT_EQ(rows.matchCount, 1);
    EXPECT_EQ(rows.similarCount, 1) << "the contradicted sound is not a similar sound";
    EXPECT_EQ(rows.reasons.at(bark), (IDs{"Name", "Sounds like"}));

    // The same when the rows are positions into entries shared with them, ranked from the entries alone
    // and from their table.
    const auto sharedEntries = std::make_shared<const std::vector<NativeSearchEntry>>(entries);
    // The table is made from the very vector that is ranked, because its rows are found by
    // position in it.
    const auto table = NativeSearchTable::make(*sharedEntries);
    const auto scopeList = SoundIDList::of(std::vector<std::string>{bark, toy});
    // Both settings must agree with the plain call above, so the table may change how facts are
    // read but not the order.
    for (const bool withTable : {false, true}) {
        NativeSearchRankingEnvironment shared = environment();
        shared.entries = sharedEntries;
        shared.table = withTable ? table.get() : nullptr;
        const NativeSearchRows sharedRows =
            computeSearchRows(*sharedEntries, p, meaning, {}, &assessment, *scopeList, true, {}, shared);
        EXPECT_EQ(names(sharedRows), (IDs{"Dog Bark", "Texture 0", "Dog Toy"})) << "table " << withTable;
        EXPECT_EQ(sharedRows.similarCount, 1) << "table " << withTable;
    }

    // The last argument says that the audio cannot tell the sounds apart well. The toy's low
    // z-score then no longer counts against it, and it joins the similar sounds.
    rows = rank(entries, p, meaning, {}, &assessment, scope, false);
    EXPECT_EQ(rows.matchCount, 1);
    EXPECT_EQ(rows.similarCount, 2);
    // Only the first place is checked, as both remaining sounds are now in the same group.
    EXPECT_EQ(names(rows)[0], "Dog Bark");
}

TEST(NativeSearchRanking, strongSoundWithoutTextIsTierFourUnlessItsKindOrWordsObject) {
    NativeAudioSearch::Assessment assessment;
    NativeSearchEntry heard = entry("Pack/Texture.wav");
    NativeSearchEntry other = entry("Pack/Other.wav");
    // A z-score of 5.2 within the scope makes this sound a close match with no help from its
    // texts. The other one, 4.6 and outside the scope, stays a similar sound.
    assessment.z[heard.id()] = 5.2;
    const NativeSearchScores meaning{{heard.id(), 0.3}, {other.id(), 0.2}};
    assessment.z[other.id()] = 4.6;
    const std::unordered_set<std::string> scope{heard.id()};
    const NativeSearchPlan p = subjectPlan({"dog"});

    // "other" is given first so that the expected order has to come from the ranking.
    NativeSearchRows rows = rank({other, heard}, p, meaning, {}, &assessment, scope);
    EXPECT_EQ(names(rows), (IDs{"Texture", "Other"}));
    EXPECT_EQ(rows.matchCount, 1) << "tier 4 is a close match";

    NativeSearchEntry weapon = heard;
    // Only the kind differs from the first sound. Its group is that of "rifle" and not that of
    // "dog", so the sound is no longer a close match but is still listed.
    weapon.kind = "weapons";
    rows = rank({other, weapon}, p, meaning, {}, &assessment, scope);
    EXPECT_EQ(rows.matchCount, 0) << "a kind conflict leaves tier 1 (z at least 4.5)";
    EXPECT_EQ(rows.rows.size(), 2u);

    // Here the name itself holds a word of the weapons group. A conflict of words removes the
    // sound altogether, where a conflict of kind only lowered it.
    NativeSearchEntry rifle = entry("Guns/Rifle.wav");
    assessment.z[rifle.id()] = 5.2;
    NativeSearchScores rifleMeaning = meaning;
    rifleMeaning[rifle.id()] = 0.3;
    rows = rank({other, rifle}, p, rifleMeaning, {}, &assessment, {rifle.id()});
    EXPECT_EQ(names(rows), IDs{"Other"}) << "its words belong to another kind of sound";

    // The same sound with a stronger value is now listed first: from 7.5 on the audio outweighs
    // the words.
    assessment.z[rifle.id()] = 8;
    rows = rank({other, rifle}, p, rifleMeaning, {}, &assessment, {rifle.id()});
    EXPECT_EQ(names(rows), (IDs{"Rifle", "Other"})) << "a z-score of 7.5 or more skips the word test";
}

TEST(NativeSearchRanking, tiersOfNamedAndPooledMatches) {
    const NativeSearchPlan p = subjectPlan({"dog"});
    // The arguments after the path are the tags, the category and the heard tags, so each entry
    // holds "dog" in a different column.
    NativeSearchEntry inName = entry("Pack/Dog.wav");
    NativeSearchEntry inCategory = entry("Pack/Bark.wav", "", "Dog Pack");
    NativeSearchEntry inHeard = entry("Pack/Noise.wav", "", "", "dog");
    NativeSearchSelection selection;
    // The entries go in from weakest to strongest, the reverse of the expected rows.
    const NativeSearchRows rows = rank({inHeard, inCategory, inName}, p, {}, selection);
    // Name: tier 3; category only: tier 2; the heard column alone: text score above 0, tier 1.
    EXPECT_EQ(names(rows), (IDs{"Dog", "Bark", "Noise"}));
    // Tiers 2 and 3 are close matches, while tier 1 is only similar. The word in the heard column
    // therefore does not make a close match.
    EXPECT_EQ(rows.matchCount, 2);
    EXPECT_EQ(rows.similarCount, 1);
}

TEST(NativeSearchRanking, fusionOfTextMeaningAndSoundRanks) {
    // Text list: "Door" first. Sound list: A 9, B 8, then "Door" 7 (third).
    std::vector<NativeSearchEntry> entries = {entry("Pack/A.wav"), entry("Pack/B.wav"),
                                              entry("Pack/Thing.wav", "door"), entry("Pack/Door.wav")};
    const NativeSearchPlan p = subjectPlan({"door"});
    const NativeSearchScores standing{{entries[0].id(), 9}, {entries[1].id(), 8}, {entries[2].id(), 7}};
    // One slot per entry, in entry order. The blending below reads slots and entries side by side,
    // so both lists must be changed together.
    std::vector<SearchMatchSlot> slots = matchEntriesConcurrently(entries, p, {}, environment());
    // The two scores show that a word in the name is worth more than the same word as a tag, which
    // puts "Door" ahead in the text list.
    ASSERT_EQ(slots[2].score, 1100);
    ASSERT_EQ(slots[3].score, 1600);

    // "Thing" (tags only) ranks second in the text list; make the tag match the only one.
    entries.pop_back();
    slots.pop_back();
    const auto fused = blendMeaningAndSound(entries, p, {}, standing, true, slots);
    // Each list adds its weight divided by 60 plus the rank. Text and sound weigh 2, so 2/61 +
    // 2/63 = 0.064533, which times 100,000 and cut to a whole number is 6453.
    EXPECT_EQ(fused.at(entries[2].id()).score, 6453) << "first in text, third in sound";
    EXPECT_EQ(fused.at(entries[2].id()).reasons, (IDs{"Sounds like", "Tag"}));
    // Only the sound list names this entry, in first place, so it gets 2/61 and nothing else:
    // 3278.
    EXPECT_EQ(fused.at(entries[0].id()).score, static_cast<int>(2.0 / 61 * 100000));

    // The new entry has another path, so the standings and the slots are made again for it. It
    // keeps its ranks, and the difference from 6453 is the 5,000 alone.
    entries[2] = entry("Pack/Door.wav");
    const NativeSearchScores standingByName{{entries[0].id(), 9}, {entries[1].id(), 8}, {entries[2].id(), 7}};
    slots = matchEntriesConcurrently(entries, p, {}, environment());
    const auto strong = blendMeaningAndSound(entries, p, {}, standingByName, true, slots);
    EXPECT_EQ(strong.at(entries[2].id()).score, 11453) << "a strong name match adds 5,000";

    // The meaning list puts B first and this sound second. Meaning weighs 1, so the sum grows by
    // 1/62.
    const NativeSearchScores meaning{{entries[1].id(), 0.9}, {entries[2].id(), 0.5}};
    const auto withMeaning = blendMeaningAndSound(entries, p, meaning, standingByName, true, slots);
    EXPECT_EQ(withMeaning.at(entries[2].id()).score,
              static_cast<int>((2.0 / 61 + 1.0 / 62 + 2.0 / 63) * 100000) + 5000);
    // The reasons of all three lists are joined, and the expected order is alphabetical.
    EXPECT_EQ(withMeaning.at(entries[2].id()).reasons, (IDs{"Meaning", "Name", "Sounds like"}));
}

TEST(NativeSearchRanking, fusionLeavesOutExcludedSoundsAndUnblendedWeakSounds) {
    const std::vector<NativeSearchEntry> entries = {entry("Pack/Glass Hit.wav"), entry("Pack/Wood Hit.wav"),
                                                    entry("Pack/Texture.wav")};
    NativeSearchPlan p = subjectPlan({"rumble"});
    // "glass" is excluded and is in the name of the sound with the highest standing.
    p.exclude = {"glass"};
    const NativeSearchScores standing{{entries[0].id(), 9}, {entries[1].id(), 3}, {entries[2].id(), 6}};
    // Empty slots mean that no sound matched by text, so whatever is in the results came from the
    // sound list.
    const std::vector<SearchMatchSlot> slots(entries.size());

    const auto blended = blendMeaningAndSound(entries, p, {}, standing, true, slots);
    EXPECT_FALSE(blended.contains(entries[0].id())) << "an excluded word keeps a heard sound out";
    EXPECT_TRUE(blended.contains(entries[1].id()));
    // The excluded sound does not use up a rank: this one has the second highest standing but is
    // scored as first, 2/61.
    EXPECT_EQ(blended.at(entries[2].id()).score, static_cast<int>(2.0 / 61 * 100000));

    const auto unblended = blendMeaningAndSound(entries, p, {}, standing, false, slots);
    // The standing of 6 reaches the limit of 5, so in a plain ranking the sound at 3 is dropped.
    // The blended one above kept it.
    EXPECT_FALSE(unblended.contains(entries[1].id())) << "with a standing of 5 or more, weaker sounds go";
    EXPECT_TRUE(unblended.contains(entries[2].id()));
}

// A library of the shapes the application sees, for whole-ranking properties.
std::vector<NativeSearchEntry> fixtureLibrary(std::size_t count) {
    // The seed is constant, so each call with the same count gives the same library, and the
    // numbers checked below are repeatable.
    return makeSearchEntries(search_fixture::makeInputs(count, 7), search_fixture::catalog());
}

NativeSearchPlan interpreted(const std::string& query) {
    // The catalog is read once and reused, as this helper runs for many queries.
    static const NativeSearchConfiguration configuration =
        readSearchConfiguration(nlohmann::json::object(), loadCatalog());
    return interpretSearchQuery(query, configuration).plan;
}

// Ranking environments over a pool of one thread and a pool of eight.
struct OneAndEightThreads {
    // The pools come before the environments because those store pointers to them. The pointers
    // refer to the members of this very object, so it has to be used in place and not copied.
    ThreadPool one{1};
    ThreadPool eight{8};
    // No vocabulary is set in either environment, so both rank under the same conditions and
    // differ only in threads.
    NativeSearchRankingEnvironment single{.pool = &one, .processors = 1};
    NativeSearchRankingEnvironment parallel{.pool = &eight, .processors = 8};
};

TEST(NativeSearchRanking, resultsAreTheSameOnOneThreadAndOnEight) {
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(4000);
    OneAndEightThreads threads;
    const NativeSearchRankingEnvironment& single = threads.single;
    const NativeSearchRankingEnvironment& parallel = threads.parallel;

    NativeAudioSearch::Assessment assessment;
    NativeSearchScores meaning;
    std::unordered_set<std::string> scope;
    // Every 37th sound gets audio and meaning data, and every fifth of those a standing too, so
    // that all the lists have entries but most sounds rest on text alone.
    for (std::size_t i = 0; i < entries.size(); i += 37) {
        assessment.z[entries[i].id()] = static_cast<double>(i % 9);
        if (i % 5 == 0) {
            assessment.standing[entries[i].id()] = 2.5 + static_cast<double>(i % 7);
        }
        meaning[entries[i].id()] = 0.1 + static_cast<double>(i % 11) / 20;
        scope.insert(entries[i].id());
    }

    for (const char* query :
         {"metal door slam", "heavy hit", "dog bark", "whoosh", "footstep gravel", "explosoin"}) {
        const NativeSearchPlan p = interpreted(query);
        // The reference is a plain loop that scores one entry after the other, with no chunks and
        // no prefilter of its own.
        const std::vector<SearchMatchSlot> sequential = [&] {
            std::vector<SearchMatchSlot> slots;
            const NativeSearchPlan prepared = markSpelledRight(p, entries);
            for (const auto& e : entries) {
                slots.push_back(scoreSearchFields(e.fields, e.measurement ? &*e.measurement : nullptr, 0,
                                                  true, prepared));
            }
            return slots;
        }();
        // The concurrent matching is given a plan already marked for spelling. computeSearchRows
        // below gets the unmarked one and must still arrive at the same reasons, also for
        // "explosoin".
        const NativeSearchPlan prepared = markSpelledRight(p, entries);
        EXPECT_EQ(matchEntriesConcurrently(entries, prepared, {}, parallel), sequential) << query;

        const auto list = SoundIDList::of(std::vector<std::string>(scope.begin(), scope.end()));
        // First comparison: text, meaning and sound together, on one thread and on eight.
        const NativeSearchRows a =
            computeSearchRows(entries, p, meaning, {}, &assessment, *list, true, {}, single);
        const NativeSearchRows b =
            computeSearchRows(entries, p, meaning, {}, &assessment, *list, true, {}, parallel);
        EXPECT_EQ(a, b) << query;
        EXPECT_FALSE(a.rows.empty()) << query;
        // Second comparison: text only. The checks below need this one, because blending would add
        // reasons that are not in the text slots.
        const NativeSearchRows c = computeSearchRows(entries, p, {}, {}, nullptr, {}, true, {}, single);
        const NativeSearchRows d = computeSearchRows(entries, p, {}, {}, nullptr, {}, true, {}, parallel);
        EXPECT_EQ(c, d) << query;

        // Text matches alone: every kept sound's reasons are its own slot's, and the pools list the
        // kept sounds' items in entry order.
        ASSERT_TRUE(d.matches) << query;
        std::map<std::string, std::vector<LibrarySnapshot::Item>> pools;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // A null result means that the sound was not kept. The position in the entries is the
            // key, so no id is looked up.
            const std::vector<std::string>* reasons = d.matches->reasonsOf(static_cast<std::uint32_t>(i));
            if (reasons != nullptr) {
                EXPECT_EQ(*reasons, sequential[i].reasons) << query << " " << entries[i].item.name;
                // Walking the entries in order builds the pools in entry order, which is the order
                // the result must have.
                pools[entries[i].pool].push_back(entries[i].item);
            }
        }
        for (const auto& [pool, items] : pools) {
            EXPECT_EQ(d.poolItems(pool, entries), items) << query << " " << pool;
        }
        // The loop above only visits the expected pools; comparing the numbers rules out
        // additional ones.
        EXPECT_EQ(d.matches->pools.size(), pools.size()) << query;
        // The reasons by id are the matches' reasons, for every matched sound.
        std::size_t matched = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (const std::vector<std::string>* reasons =
                    d.matches->reasonsOf(static_cast<std::uint32_t>(i))) {
                EXPECT_EQ(d.reasons.at(entries[i].id()), *reasons) << query << " " << entries[i].item.name;
                ++matched;
            } else {
                EXPECT_FALSE(d.reasons.contains(entries[i].id())) << query << " " << entries[i].item.name;
            }
        }
        // Together with the two branches above, this shows that the map by id holds the matched
        // sounds and nothing besides.
        EXPECT_EQ(d.reasons.size(), matched) << query;
    }
}

TEST(NativeSearchRanking, wordCoverageIsTheSameWithAndWithoutPairSets) {
    // The pair sets only pass over texts that cannot hold a word; every coverage over the fixture
    // library must be what the texts alone give.
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(4000);
    std::size_t covered = 0;
    for (const char* query : {"metal door slam", "doors", "heavy explosoin", "foot steps", "gunshot shot",
                              "whooshes", "dog growl"}) {
        for (const bool keyword : {false, true}) {
            // Marking needs the whole library, as a word counts as spelled right by what the
            // entries hold. The mode is changed afterwards and leaves that untouched.
            NativeSearchPlan p = markSpelledRight(interpreted(query), entries);
            if (keyword) {
                p.mode = "keyword";
            }
            for (const NativeSearchEntry& e : entries) {
                // If the sets were not computed, both sides would go the same way and the
                // comparison would show nothing.
                ASSERT_TRUE(e.fields.pairs.computed);
                NativeSearchFields bare = e.fields;
                // Works on a copy of the fields, so the entry keeps its pair sets for the next
                // query.
                bare.pairs = {};
                const SearchWordCoverage withPairs = wordCoverage(e.fields, p);
                EXPECT_EQ(withPairs, wordCoverage(bare, p)) << query << " " << e.item.name;
                covered += withPairs.matched > 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(covered, 100u) << "the queries cover many sounds";
}

TEST(NativeSearchRanking, wordCoverageFromTheScorersHitsIsTheSameAsFromTheTexts) {
    // The judging takes the pattern hits the scorer found instead of searching the texts again; over the
    // fixture library every coverage must be what the texts alone give, in every mode and column choice,
    // including sounds the scorer turned away and words it could not look for in all three texts.
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(4000);
    std::size_t known = 0;
    std::size_t complete = 0;
    for (const char* query : {"metal door slam", "doors", "heavy explosoin", "foot steps", "gunshot shot",
                              "whooshes", "dog growl", "-metal door", "\"wooden door\" creak"}) {
        // An empty string leaves the mode that the interpretation chose; the others replace it.
        for (const char* mode : {"", "keyword", "name"}) {
            for (const char* columns : {"all", "name", "tags", "category"}) {
                NativeSearchPlan p = markSpelledRight(interpreted(query), entries);
                if (*mode != '\0') {
                    p.mode = mode;
                }
                p.columns = columns;
                // The scorer is made once per plan, after mode and columns are set, and then used
                // for the whole library.
                const NativeSearchScorer scorer(p);
                for (const NativeSearchEntry& e : entries) {
                    SearchWordHits hits;
                    // All bits set would claim that each word was found. If the scorer turned a
                    // sound away without writing its answer, the coverage from the hits would come
                    // out too high and the comparison would fail.
                    hits.found = ~std::uint64_t{0}; // must be replaced, whatever the scorer decides
                    scorer.score(e.fields, e.measurement ? &*e.measurement : nullptr, 0, true, &hits);
                    const SearchWordCoverage fromTexts = wordCoverage(e.fields, p);
                    EXPECT_EQ(wordCoverage(e.fields, p, hits), fromTexts)
                        << query << " " << mode << " " << columns << " " << e.item.name;
                    // A word is known when the scorer could say either found or absent. With
                    // neither, the coverage has to come from the texts.
                    known += (hits.found | hits.absent) != 0 ? 1 : 0;
                    complete += fromTexts.complete() ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(known, 10'000u) << "the scorer's hits answer most words";
    EXPECT_GT(complete, 1'000u) << "the queries cover many sounds completely";
}

// The words the plain vocabulary test is given for an entry: its folder names' words, then its name words.
std::vector<std::string> folderAndNameWords(const NativeSearchEntry& e) {
    std::vector<std::string> words;
    // Folder names are tokenized here, while the name words are already split in the entry. The
    // order, folders first, is part of what the plain test is given.
    for (const std::string_view folder : e.folders) {
        const std::vector<std::string> folderWords = tokenizeForSearch(folder);
        words.insert(words.end(), folderWords.begin(), folderWords.end());
    }
    words.insert(words.end(), e.fields.nameWords.begin(), e.fields.nameWords.end());
    return words;
}

TEST(NativeSearchRanking, theWordTestsPreparedForAQueryAnswerAsThePlainOnes) {
    // The judging asks the word tests through a query prepared once per keystroke; over the fixture library,
    // in every mode and column choice and with two vocabularies, every answer must be the plain function's.
    // The vocabulary memo is kept across all sounds of one query, as one thread of the ranking keeps it.
    // Read from the entries' table, the vocabulary facts are kept per slice by the memo or, shared, by the
    // query itself.
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(4000);
    // The table is built once for the library, and its positions equal those in the entries, which
    // the checks below rely on.
    const auto table = NativeSearchTable::make(entries);
    const std::vector<const SoundClassVocabulary*> vocabularies = {&SoundClassVocabulary::shared(),
                                                                   &search_fixture::vocabulary()};
    std::size_t anyWord = 0;
    std::size_t incomplete = 0;
    std::size_t kindConflicts = 0;
    std::size_t kindAgreements = 0;
    std::size_t vocabularyConflicts = 0;
    std::size_t manyWords = 0;
    for (const char* query : {"metal door slam", "doors", "heavy explosoin", "foot steps", "gunshot shot",
                              "animal growl", "impact metal", "weapon shot", "vehicle engine", "dog growl",
                              "-metal door", "\"wooden door\" creak",
                              // More than eight counted words: more than 64 compounds of two of them.
                              "door metal wood glass gun dog bird car water fire"}) {
        for (const char* mode : {"", "keyword", "name"}) {
            for (const char* columns : {"all", "name"}) {
                NativeSearchPlan p = markSpelledRight(interpreted(query), entries);
                if (*mode != '\0') {
                    p.mode = mode;
                }
                p.columns = columns;
                // The words that count are the subject words, or the primary words where a plan
                // has no subject. The long query has ten, which takes it past the limit of eight.
                const SearchWordSet& counted = p.subjectWords.empty() ? p.primaryWords : p.subjectWords;
                manyWords += counted.size() > 8 ? 1 : 0;
                const NativeSearchScorer scorer(p);
                // One prepared query per vocabulary, made after mode and columns have been set,
                // since the plan is read at this point.
                const RankingWordQuery prepared(p, *vocabularies[0]);
                const RankingWordQuery preparedWithFixtureGroups(p, *vocabularies[1]);
                const RankingWordQuery* queries[] = {&prepared, &preparedWithFixtureGroups};
                // Each memo serves one vocabulary and one way of reading. They are declared inside
                // the loops, so nothing learned under one plan is carried into the next.
                RankingWordQuery::Memo memos[2];
                RankingWordQuery sharing[] = {{p, *vocabularies[0]}, {p, *vocabularies[1]}};
                RankingWordQuery::Memo tableMemos[2];
                RankingWordQuery::Memo sharingMemos[2];
                for (RankingWordQuery& one : sharing) {
                    // Has to come before the questions below: from here on these two queries keep
                    // the facts of the table themselves, while the other two leave them to the
                    // memo.
                    one.shareFactsOf(*table);
                }
                for (const NativeSearchEntry& e : entries) {
                    // Made only for a failure's message.
                    auto where = [&] {
                        return std::string(query) + " " + mode + " " + columns + " " + e.item.name;
                    };
                    SearchWordHits hits;
                    scorer.score(e.fields, e.measurement ? &*e.measurement : nullptr, 0, true, &hits);
                    const SearchWordCoverage coverage = wordCoverage(e.fields, p);
                    // Asked with and without the scorer's hits, the coverage must be the same, so
                    // the hits may only save work.
                    EXPECT_EQ(prepared.coverage(e.fields, nullptr), coverage) << where();
                    EXPECT_EQ(prepared.coverage(e.fields, &hits), coverage) << where();
                    const bool matches = matchesAnyWord(e.fields, p);
                    EXPECT_EQ(prepared.matchesAnyWord(e.fields, nullptr), matches) << where();
                    EXPECT_EQ(prepared.matchesAnyWord(e.fields, &hits), matches) << where();
                    anyWord += matches ? 1 : 0;
                    incomplete += coverage.complete() ? 0 : 1;
                    for (std::size_t v = 0; v < vocabularies.size(); ++v) {
                        const SoundClassVocabulary& vocabulary = *vocabularies[v];
                        const RankingWordQuery& words = *queries[v];
                        // The plain function is the reference. The prepared query is asked both
                        // with and without its memo.
                        const bool conflict = kindConflictsWithQuery(e.kind, e.kindFamily, p, vocabulary);
                        EXPECT_EQ(words.kindConflicts(e.kind, e.kindFamily), conflict) << where();
                        EXPECT_EQ(words.kindConflicts(e.kind, e.kindFamily, memos[v]), conflict) << where();
                        // The same kind without its family is a separate question, because a kind
                        // unknown to the vocabulary is judged by the groups in the family.
                        EXPECT_EQ(words.kindConflicts(e.kind, {}),
                                  kindConflictsWithQuery(e.kind, {}, p, vocabulary))
                            << where();
                        // A word that is a synonym of a subject word counts as the subject word.
                        const std::vector<std::string> soundWords = folderAndNameWords(e);
                        // The plain vocabulary test knows nothing of synonyms, so the exception is
                        // worked out here: one sound word listed as an alternative of a subject
                        // word is enough to rule out a conflict.
                        const bool namesASynonym =
                            std::any_of(soundWords.begin(), soundWords.end(), [&](const std::string& word) {
                                return std::any_of(p.subjectWords.begin(), p.subjectWords.end(),
                                                   [&](const std::string& subject) {
                                                       const auto found = p.alternatives.find(subject);
                                                       return found != p.alternatives.end() &&
                                                              found->second.contains(word);
                                                   });
                            });
                        const bool vocabularyConflict =
                            !namesASynonym && vocabulary.vocabularyConflict(soundWords, p.subjectWords);
                        EXPECT_EQ(words.vocabularyConflict(e, memos[v]), vocabularyConflict) << where();
                        // The loop variable refers to an element of the vector, so its distance
                        // from the start is its index and thus its row in the table.
                        const auto position = static_cast<std::size_t>(&e - entries.data());
                        // The same answer is asked for three times: from the entry, from the table
                        // with facts in the memo, and from the table with facts shared by the
                        // query.
                        EXPECT_EQ(words.vocabularyConflict(tableMemos[v], *table, position),
                                  vocabularyConflict)
                            << where();
                        EXPECT_EQ(sharing[v].vocabularyConflict(sharingMemos[v], *table, position),
                                  vocabularyConflict)
                            << where();
                        kindConflicts += conflict ? 1 : 0;
                        // Sounds without a kind cannot conflict, so they are not counted as
                        // agreeing.
                        kindAgreements += (e.kind && !conflict) ? 1 : 0;
                        vocabularyConflicts += vocabularyConflict ? 1 : 0;
                    }
                }
            }
        }
    }
    // The table must reach both answers of every test, or it would prove nothing.
    EXPECT_GT(anyWord, 10'000u);
    EXPECT_GT(incomplete, 10'000u);
    EXPECT_GT(kindConflicts, 1'000u);
    EXPECT_GT(kindAgreements, 1'000u);
    EXPECT_GT(vocabularyConflicts, 1'000u);
    EXPECT_GT(manyWords, 0u);
}

// Queries for the prefilter: plain words, plurals, a typo, an exclusion, an exact phrase, a trait,
// one-letter and non-ASCII words, and words no sound holds.
constexpr const char* kPrefilterQueries[] = {"metal door",  "metal door slam",
                                             "doors",       "heavy explosoin",
                                             "-metal door", "\"wooden door\" creak",
                                             "loud impact", "a",
                                             "x door",      "café door",
                                             "über bass",   "whooshes",
                                             "dog growl",   "zzqx",
                                             "foot steps",  "ab"};

TEST(NativeSearchRanking, thePrefilterRulesOutOnlySoundsTheScorerGivesNoScore) {
    // Over the fixture library, in every mode and column choice: a sound the pair sets rule out gets no
    // text score. The table must also rule out many sounds, or the test would prove nothing.
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(4000);
    std::size_t ruledOut = 0;
    std::size_t inactive = 0;
    for (const char* query : kPrefilterQueries) {
        for (const char* mode : {"", "keyword", "name", "describe"}) {
            for (const char* columns : {"all", "name", "tags", "category"}) {
                NativeSearchPlan p = markSpelledRight(interpreted(query), entries);
                if (*mode != '\0') {
                    p.mode = mode;
                }
                p.columns = columns;
                // Prefilter and scorer are made from the same finished plan; with different modes
                // or columns their answers could not be compared.
                const SearchPrefilter prefilter(p);
                inactive += prefilter.active() ? 0 : 1;
                const NativeSearchScorer scorer(p);
                for (const NativeSearchEntry& e : entries) {
                    ASSERT_TRUE(e.fields.pairs.computed);
                    NativeSearchPairs notComputed = e.fields.pairs;
                    // The bits stay as they are and only the flag is cleared, so this shows that
                    // the flag alone makes the prefilter let a sound pass.
                    notComputed.computed = false;
                    EXPECT_TRUE(prefilter.mayMatch(notComputed)) << "pairs not computed are never trusted";
                    // A sound that is let through may still score 0, so it proves nothing. Only a
                    // sound that is ruled out and yet has a score would be wrong.
                    if (prefilter.mayMatch(e.fields.pairs)) {
                        continue;
                    }
                    ++ruledOut;
                    EXPECT_EQ(
                        scorer.score(e.fields, e.measurement ? &*e.measurement : nullptr, 0, true).score, 0)
                        << query << " " << mode << " " << columns << " " << e.item.name;
                }
            }
        }
    }
    // 16 queries in 4 modes and 4 column choices over 4000 sounds make 1,024,000 questions, of
    // which more than 300,000 have to be ruled out.
    EXPECT_GT(ruledOut, 300'000u) << "most sounds are ruled out for most queries";

    // The prefilter tells ASCII texts by their pair sets.
    for (const std::string_view text : {"metal door", "ab", "x", "", "door 12 b-side", "~{}|\x7f "}) {
        EXPECT_EQ(searchBytePairs(text) & kSearchNonAsciiPairBit, 0u) << text;
    }
    // The bit must be set wherever such a character stands: at the end, at the start, alone, in
    // the middle, or throughout.
    for (const std::string_view text :
         {"caf\u00e9", "\u00fcber", "\u00e9", "door \u2014 slam", "\u6728\u9580"}) {
        EXPECT_NE(searchBytePairs(text) & kSearchNonAsciiPairBit, 0u) << text;
    }
    EXPECT_GT(inactive, 10u) << "typos and phrases leave every sound to the scorer";
}

TEST(NativeSearchRanking, resultsAreTheSameWithAndWithoutThePrefilter) {
    // Entries whose pair sets are not computed pass the prefilter, so the same library without them
    // ranks every sound the long way: rows, reasons and pools must be identical, on one thread and on
    // eight, with meaning scores for sounds the prefilter rules out too.
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(4000);
    std::vector<NativeSearchEntry> unfiltered = entries;
    for (NativeSearchEntry& e : unfiltered) {
        // Resetting the pair sets also clears the flag that says they were computed, so the
        // prefilter lets each of these sounds through.
        e.fields.pairs = {};
    }
    OneAndEightThreads threads;
    const NativeSearchRankingEnvironment& single = threads.single;
    const NativeSearchRankingEnvironment& parallel = threads.parallel;
    NativeSearchScores meaning;
    // The scores are spread without regard to the query, so some go to sounds that the prefilter
    // rules out. Those must still be listed for their meaning.
    for (std::size_t i = 0; i < entries.size(); i += 41) {
        meaning[entries[i].id()] = 0.1 + static_cast<double>(i % 13) / 20;
    }

    std::size_t matched = 0;
    for (const char* query : kPrefilterQueries) {
        for (const char* mode : {"", "keyword", "name"}) {
            for (const char* columns : {"all", "name", "tags"}) {
                NativeSearchPlan p = interpreted(query);
                if (*mode != '\0') {
                    p.mode = mode;
                }
                p.columns = columns;
                for (const bool withMeaning : {true, false}) {
                    // A named empty map lets the line below choose between two references without
                    // copying the scores.
                    static const NativeSearchScores none;
                    const NativeSearchScores& given = withMeaning ? meaning : none;
                    // The reference is made once per setting, on one thread and from the library
                    // without pair sets, and both filtered rankings are held against it.
                    const NativeSearchRows reference =
                        computeSearchRows(unfiltered, p, given, {}, nullptr, {}, true, {}, single);
                    // Within this loop the name hides the environment() helper above; the two
                    // environments used here have no vocabulary.
                    for (const NativeSearchRankingEnvironment* environment : {&single, &parallel}) {
                        const NativeSearchRows filtered =
                            computeSearchRows(entries, p, given, {}, nullptr, {}, true, {}, *environment);
                        EXPECT_EQ(filtered, reference)
                            << query << " " << mode << " " << columns << " " << environment->processors;
                        ASSERT_TRUE(filtered.matches);
                        EXPECT_EQ(filtered.matches->reasons, reference.matches->reasons) << query;
                    }
                    matched += reference.matches->entries.size();
                }
            }
        }
    }
    EXPECT_GT(matched, 10'000u) << "the queries match many sounds";
}

TEST(NativeSearchRanking, resultsAreTheSameWithStoredAndWithMadeTitleKeys) {
    // Built entries order their rows by the title keys stored with them; the same library without the
    // keys makes one per row. Rows, reasons and pools must be identical under every title ordering, in
    // blended and plain modes, on one thread and on eight.
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(4000);
    std::vector<NativeSearchEntry> unkeyed = entries;
    for (NativeSearchEntry& e : unkeyed) {
        // Checked before the key is cleared: if the built entries had no keys, both libraries
        // would be the same.
        ASSERT_TRUE(e.titleKey.computed);
        e.titleKey = {};
    }
    OneAndEightThreads threads;
    std::size_t rows = 0;
    for (const char* query : kPrefilterQueries) {
        for (const char* mode : {"", "keyword", "name"}) {
            NativeSearchPlan p = interpreted(query);
            if (*mode != '\0') {
                p.mode = mode;
            }
            // The titles decide the whole order under "az" and "za". Under "relevance" they only
            // settle equal scores, so stored and made keys have to agree there too.
            for (const char* ordering : {"relevance", "az", "za"}) {
                NativeSearchSelection selection;
                selection.ordering = ordering;
                const NativeSearchRows reference =
                    computeSearchRows(unkeyed, p, {}, selection, nullptr, {}, true, {}, threads.single);
                for (const NativeSearchRankingEnvironment* environment :
                     {&threads.single, &threads.parallel}) {
                    const NativeSearchRows keyed =
                        computeSearchRows(entries, p, {}, selection, nullptr, {}, true, {}, *environment);
                    EXPECT_EQ(keyed, reference) << query << " " << mode << " " << ordering;
                }
                // Counts the rows of the reference, because empty results would be equal whatever
                // the keys did.
                rows += reference.rows.size();
            }
        }
    }
    EXPECT_GT(rows, 10'000u) << "the queries show many rows";
}

TEST(NativeSearchRanking, cancelledSearchesReturnNothing) {
    const std::vector<NativeSearchEntry> entries = fixtureLibrary(1000);
    std::stop_source stop;
    // Stopped before the first call, so each ranking function meets the request from the start.
    stop.request_stop();
    const NativeSearchPlan p = interpreted("metal hit");
    EXPECT_THROW(computeSearchRows(entries, p, {}, {}, nullptr, {}, true, stop.get_token(), environment()),
                 CancellationError);
    EXPECT_THROW(matchEntriesConcurrently(entries, p, stop.get_token(), environment()), CancellationError);
    // The one heard sound gives the blending something to work on; the slots are empty because the
    // stop comes before they matter.
    EXPECT_THROW(blendMeaningAndSound(entries, p, {}, {{entries[0].id(), 6.0}}, true, {}, stop.get_token()),
                 CancellationError);
    EXPECT_THROW(browseSearchRows(entries, {}, stop.get_token()), CancellationError);
    // Matching no entries returns at once in spite of the stop, unlike the building of entries and
    // documents, which throws even for empty input.
    EXPECT_TRUE(matchEntriesConcurrently({}, p, stop.get_token(), environment()).empty())
        << "nothing to match: nothing to cancel";
}

TEST(NativeSearchRanking, browsingKeepsLibraryOrderUnlessTheScopeOrdersIt) {
    const std::vector<NativeSearchEntry> entries = {entry("B/Hit 10.wav"), entry("A/Hit 2.wav"),
                                                    entry("A/Boom.wav")};
    // Without a query there are no scores, so the rows keep the order of the entries and carry no
    // reasons.
    NativeSearchRows rows = browseSearchRows(entries, {});
    EXPECT_EQ(names(rows), (IDs{"Hit 10", "Hit 2", "Boom"}));
    EXPECT_TRUE(rows.reasons.empty());
    EXPECT_EQ(rows.packCount, 2);
    EXPECT_TRUE(rows.closeMatch);

    NativeSearchSelection sorted;
    // The second value asks for ascending order. Numbers in the names are compared by value, which
    // puts "Hit 2" before "Hit 10".
    sorted.tableSort = NativeSearchSort{"name", true};
    EXPECT_EQ(names(browseSearchRows(entries, sorted)), (IDs{"Boom", "Hit 2", "Hit 10"}));

    NativeSearchSelection folder;
    folder.filter = "folder:A";
    rows = browseSearchRows(entries, folder);
    // The scope removes the sound of pack B and leaves the others in library order.
    EXPECT_EQ(names(rows), (IDs{"Hit 2", "Boom"}));
    EXPECT_EQ(rows.poolItems("misc", entries).size(), 3u) << "pools hold every sound, in or out of scope";
}

} // namespace
} // namespace zav
