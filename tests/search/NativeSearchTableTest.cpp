#include "search/NativeSearchTable.h"

#include "platform/ThreadPool.h"
#include "search/CatalogResource.h"
#include "search/NativeMatchScoring.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchRanking.h"
#include "search/NativeSearchTraits.h"
#include "search/RankingWordTests.h"
#include "search/SearchTokenizer.h"

#include "SearchLibraryFixture.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zav::search_table_test {

NativeSearchPlan interpreted(const std::string& query) {
    static const NativeSearchConfiguration configuration =
        readSearchConfiguration(nlohmann::json::object(), loadCatalog());
    return interpretSearchQuery(query, configuration).plan;
}

// Sounds of the shapes a scan can bring besides the fixture's: a 64 KB title, 10,000 tags on one sound,
// NUL bytes and invalid UTF-8 in a name, and a name of nothing but marks.
std::vector<NativeSearchInput> oddInputs() {
    std::vector<NativeSearchInput> inputs;
    NativeSearchInput longTitle = search_fixture::makeInput("Odd/Impacts/Long Title Hit.wav");
    for (std::size_t i = 0; longTitle.title.size() < 64 * 1024; ++i) {
        longTitle.title += i % 7 == 0 ? " metal" : " hit";
    }
    inputs.push_back(std::move(longTitle));
    NativeSearchInput manyTags = search_fixture::makeInput("Odd/Doors/Many Tags Door.wav");
    for (int i = 0; i < 10'000; ++i) {
        manyTags.savedTags.push_back("tag" + std::to_string(i % 2500) + (i % 3 == 0 ? "door" : ""));
    }
    inputs.push_back(std::move(manyTags));
    inputs.push_back(search_fixture::makeInput(std::string("Odd/Doors/Door\0Slam\xff\xfe Hit.wav", 30)));
    NativeSearchInput marks = search_fixture::makeInput("Odd/Misc/--- ... !!!.wav");
    marks.title = "\xc3\x28 \xe2\x82 metl";
    inputs.push_back(std::move(marks));
    // Digits glued to words, other scripts and a combining mark inside a word.
    inputs.push_back(search_fixture::makeInput("Odd/Impacts/Hit2go Metal808 hits22 a808 808 Door2.wav"));
    NativeSearchInput scripts = search_fixture::makeInput("Odd/Impacts/Metal Hit Cyrillic.wav");
    scripts.title = "\xd0\x9c\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb\xd0\xbb metal hit\xd2\x89metal door";
    inputs.push_back(std::move(scripts));
    return inputs;
}

// A sound whose words are not the pieces of its texts, as a caller may assemble fields member by member:
// its name says "metal hit" and its words say "wood".
NativeSearchEntry assembledEntry(NativeSearchEntry entry) {
    entry.fields.name = "metal hit";
    entry.fields.nameWords = {"wood", "creak"};
    entry.fields.pairs = searchPairsOf(entry.fields);
    return entry;
}

// The fixture library with the odd sounds spread over it: more than two slices of the table.
std::vector<NativeSearchEntry> library() {
    std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(9'500, 11);
    std::vector<NativeSearchInput> odd = oddInputs();
    for (std::size_t i = 0; i < odd.size(); ++i) {
        inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(i * 1'500 + 17), std::move(odd[i]));
    }
    std::vector<NativeSearchEntry> entries = makeSearchEntries(inputs, search_fixture::catalog());
    entries[5'000] = assembledEntry(entries[5'000]);
    return entries;
}

} // namespace zav::search_table_test

namespace zav {
namespace {

namespace t = search_table_test;

TEST(NativeSearchTable, rankingReadsTheSameFromTheTableAsFromTheEntries) {
    // Over the fixture library with odd sounds in it, 200 generated queries (and a few odd ones) in every
    // mode and column choice, some sounds with meaning scores: the rows, their order, reasons, counts and
    // every matched sound's reasons are the same whether the ranking reads the table or the entries.
    const std::vector<NativeSearchEntry> entries = t::library();
    ThreadPool pool(8);
    const auto table = NativeSearchTable::make(entries, &pool);
    ASSERT_EQ(table->size(), entries.size());
    ASSERT_EQ(table->sliceCount(), 3u);
    NativeSearchRankingEnvironment plain{.pool = &pool, .processors = 8};
    NativeSearchRankingEnvironment withTable = plain;
    withTable.table = table.get();
    NativeSearchScores meaning;
    for (std::size_t i = 0; i < entries.size(); i += 37) {
        meaning[entries[i].id()] = 0.1 + static_cast<double>(i % 11) / 15;
    }
    const char* const modes[] = {"", "keyword", "name", "describe"};
    const char* const columns[] = {"all", "name", "tags", "category"};
    std::size_t rows = 0;
    std::size_t typoRows = 0;
    std::size_t index = 0;
    for (const std::string& query : search_fixture::generatedQueries()) {
        NativeSearchPlan p = t::interpreted(query);
        const char* mode = modes[index % 4];
        if (*mode != '\0') {
            p.mode = mode;
        }
        p.columns = columns[(index / 4) % 4];
        static const NativeSearchScores none;
        const NativeSearchScores& given = index % 5 == 0 ? meaning : none;
        ++index;
        const NativeSearchRows reference =
            computeSearchRows(entries, p, given, {}, nullptr, {}, true, {}, plain);
        const NativeSearchRows fromTable =
            computeSearchRows(entries, p, given, {}, nullptr, {}, true, {}, withTable);
        ASSERT_EQ(fromTable, reference) << query << " " << mode << " " << p.columns;
        ASSERT_TRUE(fromTable.matches);
        EXPECT_EQ(fromTable.matches->reasons, reference.matches->reasons) << query;
        rows += reference.rows.size();
        for (const auto& [id, reasons] : reference.reasons) {
            typoRows += std::find(reasons.begin(), reasons.end(), "Typo match") != reasons.end() ? 1 : 0;
        }
    }
    EXPECT_GT(rows, 20'000u) << "the queries show many rows";
    EXPECT_GT(typoRows, 1'000u) << "many rows match by typo";
}

TEST(NativeSearchTable, wordsAnsweredSliceBySliceFromManyThreadsAnswerAsAllAtOnce) {
    // Each slice answered by whichever of eight threads asks first, every slice asked for by several
    // threads at once: every sound's answers are those of an index answered whole.
    const std::vector<NativeSearchEntry> entries = t::library();
    const auto table = NativeSearchTable::make(entries);
    ThreadPool pool(8);
    std::size_t answered = 0;
    for (const char* query : {"metal door", "metl", "heavy explosoin", "glass", "m", "\"glass bottle\""}) {
        const NativeSearchPlan plan = t::interpreted(query); // the scorer's questions point into it
        const NativeSearchScorer scorer(plan);
        const NativeSearchWordIndex whole(*table, scorer.wordQuestions());
        NativeSearchWordIndex bySlice(*table, scorer.wordQuestions(), nullptr,
                                      NativeSearchWordIndex::Answering::bySlice);
        pool.parallelFor(8 * table->sliceCount(),
                         [&](std::size_t turn) { bySlice.answerSlice(turn % table->sliceCount()); });
        for (std::size_t at = 0; at < entries.size(); ++at) {
            const NativeSearchWordAnswers a = whole.answersOf(*table, at);
            const NativeSearchWordAnswers b = bySlice.answersOf(*table, at);
            ASSERT_EQ(std::tie(a.close, a.pattern, a.begins, a.part, a.covers, a.plain),
                      std::tie(b.close, b.pattern, b.begins, b.part, b.covers, b.plain))
                << query << ", sound " << at;
            ASSERT_EQ(bySlice.answersSomething(at), whole.answersSomething(at)) << query << ", sound " << at;
            answered += whole.answersSomething(at) ? 1 : 0;
        }
    }
    EXPECT_GT(answered, 1'000u) << "many sounds have answers";
}

TEST(NativeSearchTable, wordsBeginnersAndPatternsAreFoundAsInTheEntries) {
    // Which query words some sound holds (so that they never match by typo): the same from the table.
    const std::vector<NativeSearchEntry> entries = t::library();
    const auto table = NativeSearchTable::make(entries);
    std::size_t spelled = 0;
    for (const std::string& query : search_fixture::generatedQueries()) {
        for (const char* mode : {"", "name"}) {
            NativeSearchPlan p = t::interpreted(query);
            if (*mode != '\0') {
                p.mode = mode;
            }
            const NativeSearchPlan reference = markSpelledRight(p, entries);
            EXPECT_EQ(markSpelledRight(p, entries, *table).spelledRight, reference.spelledRight) << query;
            spelled += reference.spelledRight.size();
        }
    }
    EXPECT_GT(spelled, 100u);
}

TEST(NativeSearchTable, plainPiecesAreTheTokenizersOwnOnLowerCaseAsciiTextsAlone) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
        bool plain;
    };
    const Case cases[] = {
        {"", {}, true},
        {"metal hit", {"metal", "hit"}, true},
        {"  door--slam2 , 808 hit22x ", {"door", "slam", "hit22x"}, true},
        {"metal hit", {"metal"}, false},
        {"metal hit", {"metal", "hit", "door"}, false},
        {"metal hit", {"hit", "metal"}, false},
        {"Metal hit", {"metal", "hit"}, false},
        {"caf\xc3\xa9 hit", {"caf\xc3\xa9", "hit"}, false},
        {std::string("door\0slam", 9), {"door", "slam"}, true},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(searchWordsArePlainPieces(one.text, one.words), one.plain) << one.text;
    }
    // Every ASCII text the tokenizer cuts is plain with its own words.
    for (const std::string text : {"wood creak 02", "a1 b2c3 4d", "x--y__z..", "hit2go metal808"}) {
        EXPECT_TRUE(searchWordsArePlainPieces(text, tokenizeForSearch(text))) << text;
    }
}

TEST(NativeSearchTable, anUpdateRebuildsOnlyTheSlicesOfTheChangedSounds) {
    std::vector<NativeSearchEntry> entries = t::library();
    const auto before = NativeSearchTable::make(entries);
    // A new tag on one sound of the second slice, and the same list again.
    const std::size_t changed = NativeSearchTable::kSliceSize + 5;
    std::vector<NativeSearchInput> input{search_fixture::makeInput(entries[changed].item.rel)};
    input.front().savedTags = {"zebra"};
    entries[changed] = makeSearchEntries(input, search_fixture::catalog()).front();
    const std::uint32_t positions[] = {static_cast<std::uint32_t>(changed)};
    const auto after = NativeSearchTable::update(before, entries, positions);
    const auto fresh = NativeSearchTable::make(entries);
    ASSERT_EQ(after->sliceCount(), fresh->sliceCount());
    for (std::size_t slice = 0; slice < fresh->sliceCount(); ++slice) {
        EXPECT_EQ(after->slice(slice).words, fresh->slice(slice).words) << slice;
        EXPECT_EQ(after->slice(slice).wordIDs, fresh->slice(slice).wordIDs) << slice;
        EXPECT_EQ(after->slice(slice).narrowWordIDs, fresh->slice(slice).narrowWordIDs) << slice;
        EXPECT_EQ(after->slice(slice).starts, fresh->slice(slice).starts) << slice;
        EXPECT_EQ(&after->slice(slice) == &before->slice(slice), slice != 1) << "only slice 1 is rebuilt";
    }
    EXPECT_NE(std::find(after->slice(1).words.begin(), after->slice(1).words.end(), "zebra"),
              after->slice(1).words.end());
    // Another count is another list: a new table.
    entries.pop_back();
    const auto shorter = NativeSearchTable::update(after, entries, positions);
    EXPECT_EQ(shorter->size(), entries.size());
    EXPECT_NE(&shorter->slice(0), &after->slice(0));
}

// Rankings group their matches by the table's pool numbers: every number must name its sound's own pool,
// in every slice, and an update that brings a pool no sound had before must number it too.
TEST(NativeSearchTable, poolNumbersNameEachSoundsPoolAcrossSlicesAndUpdates) {
    std::vector<NativeSearchEntry> entries = t::library();
    ASSERT_GT(entries.size(), 2 * NativeSearchTable::kSliceSize);
    const auto before = NativeSearchTable::make(entries);
    const std::size_t changed = 2 * NativeSearchTable::kSliceSize + 3;
    const std::string oldPool = entries[changed].pool;
    entries[changed].pool = "aaa new pool"; // first in byte order: every other number moves up
    const std::uint32_t positions[] = {static_cast<std::uint32_t>(changed)};
    const auto after = NativeSearchTable::update(before, entries, positions);
    for (const auto* table : {before.get(), after.get()}) {
        const std::vector<std::string_view>& ids = table->poolIDs();
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "each pool once";
    }
    auto poolAt = [](const NativeSearchTable& table, std::size_t position) {
        const std::size_t slice = position / NativeSearchTable::kSliceSize;
        return table.poolIDs()[table.poolNumber(
            slice, table.slice(slice).poolOf[position % NativeSearchTable::kSliceSize])];
    };
    EXPECT_EQ(poolAt(*before, changed), oldPool);
    for (std::size_t position = 0; position < entries.size(); ++position) {
        ASSERT_EQ(poolAt(*after, position), entries[position].pool) << position;
    }
    // The ranking's pool lists from the updated table, as from the entries alone.
    NativeSearchRankingEnvironment environment{.table = after.get()};
    const std::string ownWord(entries[changed].fields.nameWords[0]);
    for (const std::string& query : {std::string("metal"), std::string("m"), std::string("dor"), ownWord}) {
        const NativeSearchRows fromTable =
            computeSearchRows(entries, t::interpreted(query), {}, {}, nullptr, {}, true, {}, environment);
        const NativeSearchRows reference =
            computeSearchRows(entries, t::interpreted(query), {}, {}, nullptr, {}, true, {}, {});
        ASSERT_TRUE(fromTable.matches && reference.matches) << query;
        EXPECT_EQ(fromTable.matches->pools, reference.matches->pools) << query;
    }
    const NativeSearchRows own =
        computeSearchRows(entries, t::interpreted(ownWord), {}, {}, nullptr, {}, true, {}, environment);
    EXPECT_TRUE(own.matches->pools.contains("aaa new pool")) << ownWord;
}

TEST(NativeSearchTable, emptyAndOneSoundLibraries) {
    const std::vector<NativeSearchEntry> none;
    const auto empty = NativeSearchTable::make(none);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->sliceCount(), 0u);
    NativeSearchRankingEnvironment environment{.table = empty.get()};
    EXPECT_TRUE(computeSearchRows(none, t::interpreted("metl"), {}, {}, nullptr, {}, true, {}, environment)
                    .rows.empty());

    const std::vector<NativeSearchEntry> one = makeSearchEntries(
        {search_fixture::makeInput("Pack/Impacts/Metal Hit.wav")}, search_fixture::catalog());
    const auto table = NativeSearchTable::make(one);
    environment.table = table.get();
    for (const char* query : {"metal", "metl", "hiit", "zzqx", "met"}) {
        const NativeSearchRows reference =
            computeSearchRows(one, t::interpreted(query), {}, {}, nullptr, {}, true, {}, {});
        EXPECT_EQ(computeSearchRows(one, t::interpreted(query), {}, {}, nullptr, {}, true, {}, environment),
                  reference)
            << query;
    }
    EXPECT_EQ(computeSearchRows(one, t::interpreted("metl"), {}, {}, nullptr, {}, true, {}, environment)
                  .rows.size(),
              1u);
}

TEST(NativeSearchTable, eachSoundKeepsTheTraitsOfItsMeasurement) {
    const std::vector<NativeSearchEntry> entries = t::library();
    const auto table = NativeSearchTable::make(entries);
    std::size_t measured = 0;
    std::size_t withTraits = 0;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const NativeSearchEntry& entry = entries[at];
        const std::uint16_t traits =
            table->slice(at / NativeSearchTable::kSliceSize).traits[at % NativeSearchTable::kSliceSize];
        ASSERT_EQ(traits, searchTraitBits(entry.measurement ? &*entry.measurement : nullptr)) << at;
        measured += entry.measurement ? 1 : 0;
        withTraits += traits != 0 ? 1 : 0;
    }
    EXPECT_GT(measured, entries.size() / 4) << "many sounds are measured";
    EXPECT_LT(measured, entries.size()) << "some are not";
    EXPECT_GT(withTraits, measured / 4);
}

TEST(NativeSearchTable, eachWordListsTheSoundsHoldingItOnceInOrder) {
    // Over the fixture library with its odd sounds (a word in two columns of one sound, a word repeated
    // among 10,000 tags): each word's sounds are exactly those whose lists hold it, ascending, each once.
    const std::vector<NativeSearchEntry> entries = t::library();
    const auto table = NativeSearchTable::make(entries);
    std::size_t repeated = 0;
    for (std::size_t index = 0; index < table->sliceCount(); ++index) {
        const NativeSearchTable::Slice& slice = table->slice(index);
        ASSERT_EQ(slice.soundStarts.size(), slice.words.size() + 1);
        std::vector<std::vector<std::uint16_t>> expected(slice.words.size());
        for (std::size_t sound = 0; sound < slice.count(); ++sound) {
            std::size_t mentions = 0;
            for (std::size_t column = 0; column < NativeSearchTable::kColumns; ++column) {
                slice.forEachWordOf(sound, column, [&](std::uint32_t id) {
                    ++mentions;
                    if (expected[id].empty() || expected[id].back() != sound) {
                        expected[id].push_back(static_cast<std::uint16_t>(sound));
                    }
                });
            }
            std::size_t listed = 0;
            for (const auto& sounds : expected) {
                listed += !sounds.empty() && sounds.back() == sound ? 1 : 0;
            }
            repeated += mentions > listed ? 1 : 0;
        }
        for (std::size_t word = 0; word < slice.words.size(); ++word) {
            const std::vector<std::uint16_t> listed(slice.soundsOfWord.begin() + slice.soundStarts[word],
                                                    slice.soundsOfWord.begin() + slice.soundStarts[word + 1]);
            ASSERT_EQ(listed, expected[word]) << "slice " << index << ", word " << slice.words[word];
        }
    }
    EXPECT_GT(repeated, 100u) << "many sounds hold a word more than once";
}

TEST(NativeSearchTable, aSliceOfMoreThan65536DistinctWordsNumbersThemWide) {
    // One sound with 70,000 distinct tags beside ordinary ones: the slice's word numbers no longer fit in
    // 16 bits, and what the ranking reads through them is still what the entries say.
    std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(200, 3);
    NativeSearchInput crowded = search_fixture::makeInput("Odd/Doors/Crowded Door.wav");
    for (int i = 0; i < 70'000; ++i) {
        std::string tag = "w";
        for (int rest = i; rest > 0; rest /= 26) {
            tag += static_cast<char>('a' + rest % 26);
        }
        crowded.savedTags.push_back(tag + (i == 69'999 ? "clank" : ""));
    }
    inputs.push_back(std::move(crowded));
    const std::vector<NativeSearchEntry> entries = makeSearchEntries(inputs, search_fixture::catalog());
    const auto table = NativeSearchTable::make(entries);
    ASSERT_GT(table->slice(0).words.size(), std::size_t{1} << 16);
    EXPECT_TRUE(table->slice(0).narrowWordIDs.empty());
    NativeSearchRankingEnvironment environment{.table = table.get()};
    for (const char* query : {"door", "clank", "wbcdclank", "wbcdclnk", "metal hit"}) {
        const NativeSearchRows reference =
            computeSearchRows(entries, t::interpreted(query), {}, {}, nullptr, {}, true, {}, {});
        EXPECT_EQ(
            computeSearchRows(entries, t::interpreted(query), {}, {}, nullptr, {}, true, {}, environment),
            reference)
            << query;
    }
}

} // namespace
} // namespace zav

namespace zav {
namespace {

// A digest of everything a ranking answers: the rows in order, the counts, and every matched sound with
// its reasons and pool.
std::uint64_t digestOf(const NativeSearchRows& rows) {
    std::uint64_t digest = 14695981039346656037ull;
    const auto add = [&](std::string_view bytes) {
        for (const char c : bytes) {
            digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        digest = (digest ^ 0xFFu) * 1099511628211ull;
    };
    for (const LibrarySnapshot::Item& item : rows.rows) {
        add(item.id);
    }
    add(std::to_string(rows.matchCount.value_or(-1)) + "/" + std::to_string(rows.similarCount.value_or(-1)) +
        "/" + std::to_string(rows.closeMatch) + "/" + std::to_string(rows.packCount));
    if (rows.matches) {
        for (std::size_t at = 0; at < rows.matches->entries.size(); ++at) {
            add(std::to_string(rows.matches->entries[at]));
            for (const std::string& label : rows.matches->reasonsAt(at)) {
                add(label);
            }
        }
        for (const auto& [pool, entries] : rows.matches->pools) {
            add(pool + ":" + std::to_string(entries.size()));
        }
    }
    return digest;
}

// One query of each kind people type, ranked from the table over the fixture library as the model ranks a
// keystroke, answers exactly as it did before the ranking's joins were reworked (the digests were taken
// then), on one thread and on eight.
TEST(NativeSearchTable, everyKindOfQueryRanksAsBefore) {
    const std::vector<NativeSearchEntry> entries =
        makeSearchEntries(search_fixture::makeInputs(20'000, 2026), search_fixture::catalog());
    ThreadPool pool(8);
    const auto table = NativeSearchTable::make(entries, &pool);
    const auto shared = std::make_shared<const std::vector<NativeSearchEntry>>(entries);
    struct Case {
        const char* query;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"metal door", 11354485278038578348ull},
        {"dragon", 9439553604780894324ull},
        {"heavy explosoin", 15908919341489365738ull},
        {"metal do", 17937516309894219125ull},
        {"m", 9914400975245039862ull},
        {"carro", 3874323932505727711ull},
        {"\"glass bottle\"", 2028055654837619247ull},
        {"cinematic", 11617691632942794280ull},
        {"dog growl", 8600675850073459830ull},
    };
    for (const Case& c : cases) {
        std::uint64_t first = 0;
        for (const std::size_t threads : {1u, 8u}) {
            NativeSearchRankingEnvironment environment{.pool = &pool, .processors = threads};
            environment.table = table.get();
            environment.entries = shared;
            const NativeSearchRows rows = computeSearchRows(*shared, t::interpreted(c.query), {}, {}, nullptr,
                                                            {}, true, {}, environment);
            const std::uint64_t digest = digestOf(rows);
            if (threads == 1) {
                first = digest;
            }
            EXPECT_EQ(digest, first) << c.query << " on " << threads << " threads";
            EXPECT_EQ(digest, c.digest) << c.query << " on " << threads << " threads";
        }
    }
}

} // namespace
} // namespace zav
