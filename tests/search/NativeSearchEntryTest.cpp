/*
 * Checks how library sounds become search entries: which pool a sound gets, the texts it is
 * searched by, its tags, folders and kind, and how the work is cut into chunks. Cases about one
 * sound go through entryOf, which sees no other sound; a kind depends on neighbouring folders, so
 * those cases go through entriesOf, which builds a whole list with a small vocabulary. Both
 * helpers read one shared constant catalog. The build cases compare lists made with and without
 * thread pools, and expect a cancelled build to throw instead of returning some of the entries.
 */
#include "search/NativeSearchEntry.h"

#include "SearchLibraryFixture.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/SearchText.h"
#include "search/SoundClassVocabulary.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace zav {
namespace {

using Words = std::vector<std::string>;
using search_fixture::makeInput;
using search_fixture::makeItem;

const NativeSearchCatalog& fixtureCatalog() {
    // Made once, on the first call, and kept until the program ends, so the references handed out
    // stay valid across tests.
    static const NativeSearchCatalog catalog = search_fixture::catalog();
    return catalog;
}

NativeSearchEntry entryOf(const NativeSearchInput& input) {
    // The entry is built from the sound's own data plus the catalog's pools, keywords and names.
    // No neighbours are passed in, which is why its kind stays empty.
    const NativeSearchCatalog& catalog = fixtureCatalog();
    return makeSearchEntry(input, catalog.inferencePools, catalog.keywords, catalog.names);
}

// A vocabulary where "metal"/"steel" and "wood"/"timber" are kinds of sound, "glass" is unknown.
const SoundClassVocabulary& kindVocabulary() {
    // The order of the groups matters: the numbers expected in kindFamily are positions in this
    // list, so metal and steel are 0, wood and timber 1, dog and bark 2.
    static const SoundClassVocabulary vocabulary(
        std::vector<SoundClassVocabulary::Group>{{"metal", "steel"}, {"wood", "timber"}, {"dog", "bark"}});
    return vocabulary;
}

std::vector<NativeSearchEntry> entriesOf(const std::vector<NativeSearchInput>& inputs,
                                         NativeSearchEntryBuild build = {}) {
    // The build arrives by value, so this sets the vocabulary on a private copy. A vocabulary
    // chosen by the caller would be overwritten.
    build.vocabulary = &kindVocabulary();
    return makeSearchEntries(inputs, fixtureCatalog(), build);
}

NativeSearchEntryBuild buildWith(ThreadPool* pool, std::stop_token stop = {}, std::size_t processors = 0) {
    // The vocabulary is not set here; entriesOf adds it. The pool is only pointed at, so it has to
    // outlive the build that uses the result.
    NativeSearchEntryBuild build;
    build.stop = std::move(stop);
    build.pool = pool;
    build.processors = processors;
    return build;
}

// A decided pool beats a saved one, and a saved one beats anything inferred. The pool heard in the
// audio counts only when the words of the path lead to nothing better than "misc": "Laser Gun"
// stays in weapons although the audio says whooshes.
TEST(SearchEntry, effectivePoolIsDecidedThenSavedThenInferred) {
    struct Case {
        const char* what;
        const char* rel;
        std::optional<std::string> decided;
        std::optional<std::string> saved;
        std::optional<std::string> audio;
        const char* pool;
        const char* poolName;
    };
    // Each row gives the path, the decided, saved and audio pools, then the expected pool and its
    // display name. "folder:Pack" has no name in the catalog, so its id serves as the name too.
    const Case cases[] = {
        {"decided wins", "Pack/Zzz 01.wav", "voices", "impacts", "whooshes", "voices", "Voices"},
        {"then saved", "Pack/Zzz 01.wav", std::nullopt, "impacts", "whooshes", "impacts", "Impacts"},
        {"inferred misc yields to audio", "Pack/Zzz 01.wav", std::nullopt, std::nullopt, "whooshes",
         "whooshes", "Whooshes"},
        {"inferred misc without audio", "Pack/Zzz 01.wav", std::nullopt, std::nullopt, std::nullopt, "misc",
         "Misc"},
        {"a word match beats audio", "Pack/Laser Gun 01.wav", std::nullopt, std::nullopt, "whooshes",
         "weapons", "Weapons"},
        {"an unnamed pool names itself", "Pack/x.wav", "folder:Pack", std::nullopt, std::nullopt,
         "folder:Pack", "folder:Pack"},
    };
    for (const Case& c : cases) {
        NativeSearchInput input = makeInput(c.rel);
        // The optional values are assigned even when empty, so a row with nullopt leaves that
        // source of the pool unset.
        input.decidedPool = c.decided;
        input.savedPool = c.saved;
        input.audioPool = c.audio;
        const NativeSearchEntry entry = entryOf(input);
        EXPECT_EQ(entry.pool, c.pool) << c.what;
        EXPECT_EQ(entry.poolName, c.poolName) << c.what;
    }
}

// The pool name has its own place between the pack and the folders. With a decided pool alone that
// place stays empty, which is why the first expected text has two blanks before "cutlery".
TEST(SearchEntry, poolNameEntersTheCategoryTextOnlyForASavedPool) {
    NativeSearchInput input = makeInput("Kitchen Pack/Cutlery/Fork Drop 01.wav");
    input.decidedPool = "foley";
    EXPECT_EQ(entryOf(input).fields.category, "kitchen pack kitchen pack  cutlery");

    // The decided pool is cleared so that the saved one alone has to bring "foley" into the text
    // and into the word list.
    input.decidedPool.reset();
    input.savedPool = "foley";
    const NativeSearchEntry saved = entryOf(input);
    EXPECT_EQ(saved.fields.category, "kitchen pack kitchen pack foley cutlery");
    EXPECT_EQ(saved.fields.categoryWords, (Words{"kitchen", "pack", "kitchen", "pack", "foley", "cutlery"}));

    // A decided pool beside a saved one: the effective pool's name is the one written.
    input.decidedPool = "impacts";
    // The saved pool opens the place, but the decided pool fills it: "impacts" is written and
    // "foley" is gone.
    EXPECT_EQ(entryOf(input).fields.category, "kitchen pack kitchen pack impacts cutlery");
}

TEST(SearchEntry, nameTextAddsTheFileNameWhenTheTitleIsTheItemName) {
    NativeSearchInput input;
    input.item = makeItem("Pack/door_slam_03.wav");
    input.item.name = "Door Slam";
    input.title = "Door Slam";
    // The title equals the item name, so the file name without its extension follows it. The text
    // keeps "door_slam_03" whole, while the word list splits it at the underscores and drops the
    // number.
    EXPECT_EQ(entryOf(input).fields.name, "door slam door_slam_03");
    EXPECT_EQ(entryOf(input).fields.nameWords, (Words{"door", "slam", "door", "slam"}));

    // A title of its own stands alone; the file name is no longer added.
    input.title = "My Favourite Slam";
    EXPECT_EQ(entryOf(input).fields.name, "my favourite slam");

    // Only the last extension is removed, so "Archive.tar.gz" becomes "Archive.tar", equals the
    // title and appears twice.
    input.item = makeItem("Pack/Archive.tar.gz");
    input.title = input.item.name; // "Archive.tar"
    EXPECT_EQ(entryOf(input).fields.name, "archive.tar archive.tar");
}

// Up to four words are taken from the texts, and the markers for length and loops come after them
// without counting towards the four. In the first row "loop" is cut as the fifth word and then
// returns as the marker, behind "short".
TEST(SearchEntry, automaticTags) {
    struct Case {
        const char* what;
        const char* name;
        const char* category;
        const char* pool;
        double duration;
        Words tags;
    };
    // Leaving out pool keywords happens before the four are counted: with pool "doors" the word
    // "door" goes, "loop" moves up to fourth place, and the marker adds a second "loop". The
    // duration rows pin the limits: 0.3 s is short while 0 and 0.4 are not, and 8.01 s is long
    // while 8 is not.
    const Case cases[] = {
        {"the fifth word is cut",
         "Big Metal Door Slam Loop",
         "",
         "misc",
         0.3,
         {"big", "metal", "door", "slam", "short", "loop"}},
        {"pool keywords are left out",
         "Big Metal Door Slam Loop",
         "",
         "doors",
         1,
         {"big", "metal", "slam", "loop", "loop"}},
        {"stop words and short words", "ZAV Sound Effect FX of a Boom wav mp3", "", "misc", 1, {"boom"}},
        {"duplicates once, category after name", "Hit hit HIT", "Foley", "misc", 1, {"hit", "foley"}},
        {"folded and split", "DoorSlam_Été2", "", "misc", 1, {"door", "slam", "ete"}},
        {"0 s is not short", "Tick", "", "misc", 0, {"tick"}},
        {"0.4 s is not short", "Tick", "", "misc", 0.4, {"tick"}},
        {"8 s is not long", "Tick", "", "misc", 8, {"tick"}},
        {"above 8 s is long", "Tick", "", "misc", 8.01, {"tick", "long"}},
        {"loop in any case inside a word",
         "Engine IDLELOOPED",
         "",
         "misc",
         1,
         {"engine", "idlelooped", "loop"}},
        {"loop only in the category does not count", "Rain", "Loops", "misc", 1, {"rain", "loops"}},
    };
    const NativeSearchPoolKeywords& keywords = fixtureCatalog().keywords;
    for (const Case& c : cases) {
        LibrarySnapshot::Item item;
        item.name = c.name;
        item.category = c.category;
        EXPECT_EQ(automaticSoundTags(item, c.pool, keywords, c.duration), c.tags) << c.what;
    }
    // A pool the catalog does not know has no keywords, so nothing is left out. Under "doors" both
    // words are keywords, and the list ends up empty.
    LibrarySnapshot::Item item;
    item.name = "Door Hinge";
    EXPECT_EQ(automaticSoundTags(item, "unknown-pool", keywords, 1), (Words{"door", "hinge"}));
    EXPECT_EQ(automaticSoundTags(item, "doors", keywords, 1), Words{});
}

TEST(SearchEntry, tagsAreSavedThenAutomaticAndHeardLeavesOutSavedTags) {
    NativeSearchInput input = makeInput("Pack/Metal Door Slam.wav", 2);
    // "favorite" and "door" are saved and also detected, "slam" is detected only, and "music" is
    // detected twice, so one entry shows both what is left out and what is kept.
    input.savedTags = {"door", "favorite"};
    input.detectedTags = {"door", "slam", "music", "favorite", "music"};
    const NativeSearchEntry entry = entryOf(input);
    // Inferred pool: "door" (doors) and "slam" (impacts) tie; impacts comes first in the catalogue, so
    // "slam" is no automatic tag while "door" is.
    EXPECT_EQ(entry.pool, "impacts");
    // The saved tags come first and the automatic ones are simply appended, so "door" is listed
    // twice. "pack" is there because the category adds its words too.
    EXPECT_EQ(entry.tags, (Words{"door", "favorite", "metal", "door", "pack"}));
    // Only saved tags are taken out of the detected ones. "music" stays twice, so repeats among
    // the detected tags are kept.
    EXPECT_EQ(entry.heard, (Words{"slam", "music", "music"}));
    EXPECT_EQ(entry.fields.tags, "door favorite metal door pack");
    EXPECT_EQ(entry.fields.heard, "slam music music");
    EXPECT_EQ(entry.fields.heardWords, (Words{"slam", "music", "music"}));
}

TEST(SearchEntry, copiesTheInputAndLeavesKindsToTheWholeLibrary) {
    NativeSearchInput input = makeInput("Foley/Impacts/metal/hit.wav", 1.25);
    input.title = "Hit";
    input.measurement = decodeSearchMeasurement({{"c", 500}, {"s", 1.25}});
    const NativeSearchEntry entry = entryOf(input);
    EXPECT_EQ(entry.item, input.item);
    EXPECT_EQ(entry.id(), input.item.id);
    EXPECT_EQ(entry.title, "Hit");
    EXPECT_EQ(entry.duration, 1.25);
    EXPECT_EQ(entry.measurement, input.measurement);
    // The first folder is the pack and the last piece is the file, so only the two folders between
    // them remain.
    EXPECT_EQ(entry.folders, (Words{"Impacts", "metal"}));
    // The sound lies in a folder called "metal", yet an entry built alone has no kind, because a
    // kind needs sibling folders to compare with.
    EXPECT_FALSE(entry.kind.has_value());
    EXPECT_TRUE(entry.kindFamily.empty());
}

TEST(SearchEntry, foldersDropEmptyPiecesAndThoseNamedLikeThePack) {
    // Each folder named like the pack is dropped, not just the leading one. The third line shows
    // that case counts: "pack" stays under "Pack".
    EXPECT_EQ(searchEntryFolders("Pack/Impacts/Pack/hit.wav", "Pack"), (Words{"Impacts"}));
    EXPECT_EQ(searchEntryFolders("Pack//A///B/hit.wav", "Pack"), (Words{"A", "B"}));
    EXPECT_EQ(searchEntryFolders("Pack/pack/hit.wav", "Pack"), (Words{"pack"}));
    EXPECT_EQ(searchEntryFolders("hit.wav", "(root)"), Words{});
    EXPECT_EQ(searchEntryFolders("", "(root)"), Words{});
}

TEST(SearchEntry, kindsNeedThreeSiblingKindFolders) {
    // Impacts holds three different kind folders, as "glass" and "Glass" count as one. Under Doors
    // only "metal" and "wood" qualify, which makes two, so none of its sounds gets a kind.
    const std::vector<NativeSearchInput> inputs{
        makeInput("Foley/Impacts/metal/hit.wav"),             // 0
        makeInput("Foley/Impacts/wood/hit.wav"),              // 1
        makeInput("Foley/Impacts/glass/hit.wav"),             // 2
        makeInput("Foley/Impacts/Glass/hit 2.wav"),           // 3: same kind folder in another case
        makeInput("Foley/Impacts/hit.wav"),                   // 4: not in a kind folder
        makeInput("Foley/Doors/metal/creak.wav"),             // 5: alone under Doors
        makeInput("Foley/Doors/wood/creak.wav"),              // 6
        makeInput("Foley/Doors/Metal 01/x.wav"),              // 7: not letters only
        makeInput("Foley/Doors/new/x.wav"),                   // 8: stop word
        makeInput("Foley/Doors/ab/x.wav"),                    // 9: too short
        makeInput("Foley/Doors/abcdefghijklmnopqrstu/x.wav"), // 10: 21 letters
        makeInput("hit.wav"),                                 // 11: root
    };
    const std::vector<NativeSearchEntry> entries = entriesOf(inputs);
    // The loops below index both lists by position, so a wrong size has to stop the test here.
    ASSERT_EQ(entries.size(), inputs.size());
    const std::optional<std::string> none;
    const std::vector<std::optional<std::string>> kinds{"metal", "wood", "glass", "glass", none, none,
                                                        none,    none,   none,    none,    none, none};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].kind, kinds[i]) << inputs[i].item.rel;
        // Kind and family go together: the family is empty exactly where no kind was given.
        EXPECT_EQ(entries[i].kindFamily.empty(), !kinds[i].has_value()) << inputs[i].item.rel;
    }
    EXPECT_EQ(entries[0].kindFamily, (std::set<int>{0}));
    EXPECT_EQ(entries[1].kindFamily, (std::set<int>{1}));
    // "glass" names no group of its own, so it takes the family of its siblings.
    EXPECT_EQ(entries[2].kindFamily, (std::set<int>{0, 1}));
    EXPECT_EQ(entries[3].kindFamily, (std::set<int>{0, 1}));
}

TEST(SearchEntry, kindGroupsAreTheGrandparentFolders) {
    // Three kind folders, but under three different parents: no group holds three.
    std::vector<NativeSearchInput> apart{makeInput("A/metal/x.wav"), makeInput("B/wood/x.wav"),
                                         makeInput("C/glass/x.wav")};
    // The vector returned by the call lives as long as the loop, so the entry references stay
    // valid.
    for (const NativeSearchEntry& entry : entriesOf(apart)) {
        EXPECT_FALSE(entry.kind.has_value()) << entry.item.rel;
    }
    // Directly under the root of the library: the group is the empty path.
    std::vector<NativeSearchInput> top{makeInput("metal/x.wav"), makeInput("wood/x.wav"),
                                       makeInput("stone/x.wav")};
    const std::vector<NativeSearchEntry> entries = entriesOf(top);
    EXPECT_EQ(entries[0].kind, "metal");
    EXPECT_EQ(entries[2].kind, "stone");
    // "stone" is in no vocabulary group, so like "glass" above it takes the groups of its
    // siblings: metal gives 0 and wood gives 1.
    EXPECT_EQ(entries[2].kindFamily, (std::set<int>{0, 1}));
    // Groups compare in lower case: "Foley/metal" and "FOLEY/wood" are siblings.
    std::vector<NativeSearchInput> cased{makeInput("Foley/metal/x.wav"), makeInput("FOLEY/wood/x.wav"),
                                         makeInput("foley/dogs/x.wav")};
    // Only when the three spellings of the parent are joined does the group reach three; "dogs" is
    // the third folder.
    const std::vector<NativeSearchEntry> casedEntries = entriesOf(cased);
    EXPECT_EQ(casedEntries[1].kind, "wood");
    EXPECT_EQ(casedEntries[2].kind, "dogs");
}

TEST(SearchEntry, chunkingRule) {
    struct Case {
        std::size_t entries;
        std::size_t processors;
        SearchChunking chunking;
    };
    // A chunk holds at least 256 entries unless there is just one, and there are at most two
    // chunks per processor. So 511 entries stay whole, 512 make 2 of 256, and 10001 on eight make
    // 16 of 626, the last with 611. Without a processor count all goes into one chunk.
    const Case cases[] = {
        {0, 8, {1, 0}},          {1, 8, {1, 1}},           {300, 8, {1, 300}},       {511, 8, {1, 511}},
        {512, 8, {2, 256}},      {513, 8, {2, 257}},       {10000, 8, {16, 625}},    {10001, 8, {16, 626}},
        {100000, 1, {2, 50000}}, {100000, 0, {1, 100000}}, {250000, 8, {16, 15625}}, {4096, 8, {16, 256}},
    };
    for (const Case& c : cases) {
        const SearchChunking chunking = searchChunking(c.entries, c.processors);
        EXPECT_EQ(chunking, c.chunking) << c.entries << " on " << c.processors;
        // Every entry is in exactly one chunk and only the last may be shorter.
        EXPECT_GE(chunking.count * chunking.size, c.entries);
        // With no entries the one chunk has size 0, and the strict comparison would be 0 < 0.
        if (c.entries > 0) {
            EXPECT_LT((chunking.count - 1) * chunking.size, c.entries);
        }
    }
}

TEST(SearchEntry, entriesAreTheSameOnOneThreadEightThreadsOrNone) {
    const std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(6000, 42);
    // Built without a pool, this list is the reference for the parallel builds.
    const std::vector<NativeSearchEntry> sequential = entriesOf(inputs);
    ASSERT_EQ(sequential.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ASSERT_EQ(sequential[i].item, inputs[i].item); // input order kept
    }
    ThreadPool one(1);
    ThreadPool eight(8);
    EXPECT_EQ(entriesOf(inputs, buildWith(&one)), sequential);
    EXPECT_EQ(entriesOf(inputs, buildWith(&eight)), sequential);
    EXPECT_EQ(entriesOf(inputs, buildWith(&eight, {}, 3)), sequential);

    // The library has kinds, and the entry built alone differs from the library's only by its kind.
    std::size_t withKind = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        NativeSearchEntry alone = entryOf(inputs[i]);
        // Only the two kind fields are copied over, so a difference in any other field fails the
        // comparison.
        alone.kind = sequential[i].kind;
        alone.kindFamily = sequential[i].kindFamily;
        ASSERT_EQ(alone, sequential[i]) << inputs[i].item.rel;
        withKind += sequential[i].kind.has_value() ? 1 : 0;
    }
    // Between a quarter and all of the sounds must have a kind; otherwise the comparison above
    // would cover just one of the two cases.
    EXPECT_GT(withKind, inputs.size() / 4);
    EXPECT_LT(withKind, inputs.size());
}

TEST(SearchEntry, cancelledBuildThrowsAndReturnsNothing) {
    const std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(1000, 7);
    std::stop_source source;
    // The stop is requested before any build starts, so the result does not depend on timing.
    source.request_stop();
    ThreadPool pool(4);
    EXPECT_THROW(entriesOf(inputs, buildWith(nullptr, source.get_token())), CancellationError);
    EXPECT_THROW(entriesOf(inputs, buildWith(&pool, source.get_token())), CancellationError);
    // No input: the check after the loop still sees the cancellation.
    EXPECT_THROW(entriesOf({}, buildWith(nullptr, source.get_token())), CancellationError);
    // A default stop token can never be stopped, so the same empty input now gives an empty list.
    EXPECT_TRUE(entriesOf({}).empty());
}

TEST(SearchEntry, cancellationDuringAParallelBuildFailsTheWholeBuild) {
    // Stop while chunks are running: whatever the timing, the build either finished before the
    // request (all entries) or fails; it never returns a part.
    const std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(20000, 3);
    ThreadPool pool(4);
    ThreadPool stopper(1);
    std::stop_source source;
    stopper.post(TaskPriority::userInitiated, [&source] { source.request_stop(); });
    try {
        const std::vector<NativeSearchEntry> entries =
            entriesOf(inputs, buildWith(&pool, source.get_token()));
        EXPECT_EQ(entries.size(), inputs.size());
    } catch (const CancellationError&) {
        SUCCEED();
    }
}

TEST(SearchEntry, generatedLibraryIsReproducibleAndRealistic) {
    const std::vector<NativeSearchInput> a = search_fixture::makeInputs(2000, 11);
    // The same count and seed must give the same library, since other tests rely on its contents;
    // another seed must change it.
    EXPECT_EQ(a, search_fixture::makeInputs(2000, 11));
    EXPECT_NE(a, search_fixture::makeInputs(2000, 12));
    std::set<std::string> ids;
    std::size_t tagged = 0;
    std::size_t measured = 0;
    for (const NativeSearchInput& input : a) {
        ids.insert(input.item.id);
        EXPECT_EQ(input.item.id.size(), 64u);
        tagged += input.savedTags.empty() ? 0 : 1;
        measured += input.measurement ? 1 : 0;
    }
    EXPECT_EQ(ids.size(), a.size());
    // At least a fifth of the 2000 sounds need saved tags and seven tenths a measurement, so that
    // both paths are exercised.
    EXPECT_GT(tagged, 400u);
    EXPECT_GT(measured, 1400u);
}

} // namespace
} // namespace zav
