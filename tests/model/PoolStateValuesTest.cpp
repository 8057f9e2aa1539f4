/*
 * Checks how stored pool data is read and how new pools are suggested from sound categories. The
 * first tests feed hand-written JSON to the readers and hold two policies apart: a plain read
 * gives nothing when the outer shape is wrong, while an editable read keeps each well-formed entry
 * and drops the rest. The hash test recomputes its longest case with a loop of its own. The
 * suggestion tests follow one path: pool words remove categories, a sound is matched to one of the
 * kept categories, and categories with enough sounds become proposals. The tests share no state
 * and can run in any order.
 */
#include "model/PoolStateValues.h"
#include "model/PoolSuggestions.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
namespace values = pool_values;

// A faulty entry that is still a list costs only itself: ["custom-2"] has no name and [5, "Bad"]
// has no text id, so both are skipped. The repeated id custom-3 stays twice in the pool list, but
// has one keyword entry, because that result is a map.
TEST(PoolStateValues, CustomPoolsReadOnlyAWholeListOfLists) {
    const json stored =
        json::parse(R"([["custom-1", "Rain"], ["custom-2"], [5, "Bad"], ["custom-3", "Hits", ["hit", "slam"]],
                                        ["custom-4", "Empty", []], ["custom-3", "Again", ["boom"]]])");
    EXPECT_EQ(values::customPools(&stored),
              (std::vector<std::pair<std::string, std::string>>{
                  {"custom-1", "Rain"}, {"custom-3", "Hits"}, {"custom-4", "Empty"}, {"custom-3", "Again"}}));
    // Keywords need a non-empty list of texts; a later entry of an id replaces an earlier one.
    EXPECT_EQ(values::customPoolKeywords(&stored),
              (std::map<std::string, std::vector<std::string>>{{"custom-3", {"boom"}}}));

    // The first value holds a good pair next to a bare text, and the bare text alone makes the
    // whole list read as empty. The others fail at the root, being a text and an object.
    for (const json& other :
         {json::parse(R"([["custom-1", "Rain"], "custom-2"])"), json("custom-1"), json::object()}) {
        EXPECT_TRUE(values::customPools(&other).empty()) << other.dump();
        EXPECT_TRUE(values::customPoolKeywords(&other).empty()) << other.dump();
    }
    EXPECT_TRUE(values::customPools(nullptr).empty());
}

TEST(PoolStateValues, DeletedPoolsAndEditsReadAsEmptyWhenOneEntryIsOfAnotherKind) {
    const json deleted = json::parse(R"(["weapons", "doors"])");
    EXPECT_EQ(values::deletedPools(&deleted), (std::set<std::string>{"doors", "weapons"}));
    EXPECT_TRUE(values::isDeletedPool(&deleted, "doors"));
    // Ids are compared whole, so the beginning of a deleted id does not count as deleted.
    EXPECT_FALSE(values::isDeletedPool(&deleted, "door"));
    const json mixed = json::parse(R"(["weapons", 3])");
    // Unlike the custom pools above, one number here hides its valid neighbour too: "weapons" no
    // longer reads as deleted.
    EXPECT_TRUE(values::deletedPools(&mixed).empty());
    EXPECT_FALSE(values::isDeletedPool(&mixed, "weapons"));

    const json edits =
        json::parse(R"({"impacts": {"name": "Hits", "color": "#ff0000"}, "doors": {"description": ""}})");
    EXPECT_EQ(values::poolEditEntry(&edits, "impacts", "name"), "Hits");
    // A stored empty text is a value of its own and must stay distinct from a field that was not
    // stored, which gives nullopt on the next check.
    EXPECT_EQ(values::poolEditEntry(&edits, "doors", "description"), "");
    EXPECT_EQ(values::poolEditEntry(&edits, "doors", "name"), std::nullopt);
    const json numberInside = json::parse(R"({"impacts": {"name": "Hits"}, "doors": {"color": 5}})");
    // The number sits in the entry for doors, yet the good name under impacts is lost as well: the
    // edits are accepted or refused as one object.
    EXPECT_EQ(values::poolEditEntry(&numberInside, "impacts", "name"), std::nullopt);
    const json notAnEdit = json::parse(R"({"impacts": {"name": "Hits"}, "doors": "red"})");
    EXPECT_EQ(values::poolEdits(&notAnEdit), nullptr);
}

TEST(PoolStateValues, EditsStartFromTheWellFormedEntries) {
    const json custom =
        json::parse(R"([["custom-1", "Rain", ["rain"]], ["custom-2"], 7, [1, "x"], ["custom-3", "Hits"]])");
    // The bare 7 would make customPools() return nothing. Here it is dropped by itself, so an edit
    // written back keeps Rain with its keywords, and Hits.
    EXPECT_EQ(values::editableCustomPools(&custom),
              json::parse(R"([["custom-1", "Rain", ["rain"]], ["custom-3", "Hits"]])"));
    // Nothing stored gives an empty list rather than null, so a caller can append to the result
    // straight away.
    EXPECT_EQ(values::editableCustomPools(nullptr), json::array());

    const json deleted = json::parse(R"(["weapons", 3, "doors", null])");
    EXPECT_EQ(values::editableDeletedPools(&deleted), (std::set<std::string>{"doors", "weapons"}));

    const json edits =
        json::parse(R"({"impacts": {"name": "Hits", "color": 5}, "doors": 3, "ui": {"color": null}})");
    // Filtering goes down to the fields: impacts loses its numeric color and keeps its name, doors
    // is no object, and ui disappears because its only field was null and nothing is left of it.
    EXPECT_EQ(values::editablePoolEdits(&edits), json::parse(R"({"impacts": {"name": "Hits"}})"));
}

TEST(PoolStateValues, CatalogueValuesNeedTheirWholeShape) {
    // Only the outer shape is checked here: ["misc"] passes because it is a list, though it has
    // neither name nor keywords, while the bare "misc" on the next line refuses the whole
    // catalogue.
    EXPECT_NE(values::catalogPools(json::parse(R"({"pools": [["a", "A", []], ["misc"]]})")), nullptr);
    EXPECT_EQ(values::catalogPools(json::parse(R"({"pools": [["a", "A", []], "misc"]})")), nullptr);
    EXPECT_EQ(values::catalogPools(json::array()), nullptr);
    EXPECT_NE(values::catalogPoolColors(json::parse(R"({"poolColors": {"a": "#000000"}})")), nullptr);
    EXPECT_EQ(values::catalogPoolColors(json::parse(R"({"poolColors": {"a": 0}})")), nullptr);
}

// The hash starts at the seed and takes h * 31 + scalar for each scalar, kept to 16 bits. From
// seed 0, "ab" gives 97 * 31 + 98 = 3105; from seed 1, "a" gives 31 + 97 = 128. Running over bytes
// instead would change the result for the two-byte and four-byte cases.
TEST(PoolStateValues, NameColorHashRunsOverUnicodeScalars) {
    struct Case {
        std::uint16_t seed;
        std::string text;
        std::uint16_t hash;
    };
    const std::vector<Case> cases{
        {0, "", 0},
        {0, "a", 97},
        {0, "ab", 97 * 31 + 98},
        {5, "", 5},
        {1, "a", 31 + 97},
        {0, "\xC3\xA9", 0xE9},                    // one scalar, two bytes
        {0, "\xF0\x9F\x8E\xB5", 0x1F3B5 % 65536}, // one scalar above the 16-bit range
        {0, "\xFF", 0xFFFD},                      // an ill-formed byte counts as U+FFFD
        {0, std::string(10'000, 'z'), 0},
    };
    for (const Case& c : cases) {
        // The 0 in the table is not the expected value for the long text; it is computed here.
        // Reducing at each step keeps h below 65536, so h * 31 + 'z' stays far inside 32 bits.
        if (c.text.size() == 10'000) {
            std::uint32_t h = 0;
            for (int i = 0; i < 10'000; ++i) {
                h = (h * 31 + 'z') % 65536;
            }
            EXPECT_EQ(values::nameColorHash(c.seed, c.text), h);
            continue;
        }
        EXPECT_EQ(values::nameColorHash(c.seed, c.text), c.hash) << c.text;
    }
    EXPECT_STREQ(values::automaticPoolColors()[0], "#FF3B30");
    // 97 is the hash of "a" from seed 0, as in the table above, so this is the color at index 7.
    EXPECT_STREQ(values::automaticPoolColors()[97 % 10], "#5856D6");
}

// ---- Suggestions ----------------------------------------------------------------------------------------

std::vector<std::string> names(const std::vector<const SoundCategory*>& categories) {
    std::vector<std::string> result;
    for (const auto* category : categories) {
        result.push_back(category->name);
    }
    return result;
}

TEST(PoolSuggestions, CategoriesWhoseNameWordsArePoolWordsAreLeftOut) {
    EXPECT_EQ(soundCategories().size(), 14u);
    // No taken words means that nothing is removed, which makes 14 the baseline for the cases
    // below.
    EXPECT_EQ(names(keptSoundCategories({})).size(), 14u);

    struct Case {
        const char* name;
        std::vector<std::string> poolNames;
        std::map<std::string, SearchWordSet> keywords;
        std::vector<std::string> gone;
    };
    const std::vector<Case> cases{
        {"a pool name word", {"Vehicles"}, {}, {"Vehicles"}},
        {"a keyword", {}, {{"p", {"horror"}}}, {"Horror"}},
        {"plural of a taken word", {}, {{"p", {"animal"}}}, {"Animals"}},
        {"plural of a keyword", {}, {{"p", {"bell"}}}, {"Bells & Chimes"}},
        {"a pool named like the category", {"Synths & Instruments"}, {}, {"Synths & Instruments"}},
        {"one taken word is enough", {"Drums"}, {}, {"Drums & Percussion"}},
        {"short pool-name words are not taken", {"UI"}, {{"p", {"ui"}}}, {}},
    };
    for (const Case& c : cases) {
        const auto kept = names(keptSoundCategories(takenPoolWords(c.poolNames, c.keywords)));
        std::vector<std::string> gone;
        // Walking the full table yields the missing categories in table order, so the expected
        // lists must be written in that order too.
        for (const auto& category : soundCategories()) {
            if (std::find(kept.begin(), kept.end(), category.name) == kept.end()) {
                gone.push_back(category.name);
            }
        }
        EXPECT_EQ(gone, c.gone) << c.name;
    }
    // A pool's keyword "bells" takes the name word itself.
    EXPECT_EQ(names(keptSoundCategories(takenPoolWords({}, {{"p", {"bells"}}}))).size(), 13u);
}

TEST(PoolSuggestions, WhereOneSoundGoes) {
    // The expected category numbers below are positions in this list, not in the full table: 0 is
    // Animals and 1 is Horror.
    const std::vector<const SoundCategory*> kept{&soundCategories()[2],
                                                 &soundCategories()[9]}; // Animals, Horror
    const std::vector<std::string> dogWords{"dog", "bark"};
    const std::vector<std::string> none{"thing"};
    const auto scores = [](std::vector<float> values) { return values; };
    struct Case {
        const char* name;
        int top;
        std::vector<std::string> words;
        std::optional<std::vector<float>> audio; // 1 existing prompt, then Animals, Horror
        std::optional<std::size_t> category;
    };
    // With no fitting pool the best audio score must reach 2 and lead clearly: 2.0 against 1.25 is
    // enough, 2.0 against 1.3 is not. A top of 1 raises the bar to 3, and a top of 2 keeps the
    // sound even against a 9. The dog words win over a top of 3 but not over 4.
    const std::vector<Case> cases{
        {"keywords beat a weaker pool", 3, dogWords, std::nullopt, 0},
        {"keywords must beat the pool", 4, dogWords, std::nullopt, std::nullopt},
        {"one keyword point is not enough", 0, {"dogs"}, std::nullopt, std::nullopt},
        {"a fitting pool keeps the sound", 2, none, scores({0, 9, 0}), std::nullopt},
        {"audio without a keyword match", 0, none, scores({0, 2.0f, 1.25f}), 0},
        {"audio lead too small", 0, none, scores({0, 2.0f, 1.3f}), std::nullopt},
        {"audio below 2", 0, none, scores({0, 1.9f, 0}), std::nullopt},
        {"a weak pool raises the bar to 3", 1, none, scores({0, 2.9f, 0}), std::nullopt},
        {"a weak pool and a clear 3", 1, none, scores({0, 0, 3.0f}), 1},
        {"the existing pool's prompt wins", 0, none, scores({5, 2.5f, 0}), std::nullopt},
        {"a tie at the top is no lead", 0, none, scores({0, 3, 3}), std::nullopt},
        {"scores of another count are not used", 0, none, scores({0, 9}), std::nullopt},
    };
    for (const Case& c : cases) {
        // A null pointer means that no audio scores exist, which differs from scores that are all
        // zero. The pointer reaches into the case, which outlives the call.
        const std::vector<float>* audio = c.audio ? &*c.audio : nullptr;
        // The last argument is the number of existing prompts at the front of the scores. With two
        // kept categories, 1 + 2 = 3 scores are expected, so a list of two is ignored.
        EXPECT_EQ(suggestedCategory(c.top, c.words, kept, audio, 1), c.category) << c.name;
    }
}

TEST(PoolSuggestions, OnlyCategoriesWithEightSoundsAreProposedMostFirst) {
    const std::vector<const SoundCategory*> kept{&soundCategories()[0], &soundCategories()[1],
                                                 &soundCategories()[2]};
    const auto sounds = [](std::size_t count, char tag) {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < count; ++i) {
            ids.push_back(std::string(1, tag) + std::to_string(i));
        }
        return ids;
    };
    // Eight sounds are just enough and seven are not, so the second category drops out; the third
    // comes first with nine.
    const auto proposals =
        poolProposals(kept, {{0, sounds(8, 'a')}, {1, sounds(7, 'b')}, {2, sounds(9, 'c')}});
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[0], (PoolProposal{"Animals", soundCategories()[2].description,
                                          soundCategories()[2].keywords, sounds(9, 'c')}));
    EXPECT_EQ(proposals[1].name, "Synths & Instruments");
    EXPECT_EQ(proposals[1].soundIDs, sounds(8, 'a'));
    // Equal counts keep table order.
    const auto tied = poolProposals(kept, {{2, sounds(8, 'c')}, {0, sounds(8, 'a')}});
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0].name, "Synths & Instruments");
    EXPECT_TRUE(poolProposals(kept, {}).empty());
}

} // namespace
} // namespace zav
