/*
 * Checks how completion words are gathered from sound names and a JSON catalog's synonym groups,
 * and how they are ranked. Most tests compare the complete returned list, so a missing, extra or
 * misplaced word fails them. The last one calls the comparison directly with a hand-made count
 * map, which pins down pairs the list tests don't reach.
 */
#include "search/CompletionWords.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using Words = std::vector<std::string>;

TEST(CompletionWords, nameWordsCountOncePerSoundAndSynonymsOncePerOccurrence) {
    // Mixed case and the underscore matter here: "Wind Gust" and "wind_02" both feed "wind", while
    // "cd" and "02" must not appear in the result.
    const Words names{"Door Door Slam", "door creak", "Big Door", "ab cd", "Wind Gust", "wind_02"};
    const json catalog = json::parse(R"({"synonyms": [["wind", "gust", "ab"], ["gust", "breeze"]]})");
    // door 3 (once per sound), wind 2 + 1, gust 1 + 2, creak/slam/big 1, breeze 1, ab 1 (from the group
    // only).
    EXPECT_EQ(completionWords(names, catalog),
              (Words{"door", "gust", "wind", "ab", "big", "breeze", "creak", "slam"}));
}

TEST(CompletionWords, shortNameWordsAreNeverOfferedButShortSynonymsAre) {
    EXPECT_EQ(completionWords({"ab xy"}, json::object()), Words{});
    // The same name gave nothing above, so this "ab" comes from the synonym group alone.
    EXPECT_EQ(completionWords({"ab xy"}, json::parse(R"({"synonyms": [["ab"]]})")), Words{"ab"});
}

TEST(CompletionWords, equalCountsComeInAscendingOrder) {
    // "alpha" and "zebra" both reach 3 and "mid" only 1, so "mid" comes last although it sorts
    // before "zebra" alphabetically.
    const Words names{"zebra alpha", "alpha zebra", "zebra alpha mid"};
    EXPECT_EQ(completionWords(names, json::object()), (Words{"alpha", "zebra", "mid"}));
}

TEST(CompletionWords, nothingToCountGivesNothing) {
    EXPECT_EQ(completionWords({}, json::object()), Words{});
    // The number spoils the whole group: even the valid string "a" beside it is not offered.
    EXPECT_EQ(completionWords({}, json::parse(R"({"synonyms": [["a", 1]]})")), Words{})
        << "a synonym list of another shape counts as none";
}

TEST(CompletionWords, orderOfTwoWordsByCount) {
    const std::map<std::string, int, std::less<>> counts{{"door", 3}, {"slam", 3}, {"wind", 1}, {"zero", 0}};
    struct Case {
        const char* a;
        const char* b;
        bool before;
    };
    // "door" and "slam" tie at 3, so the alphabet decides. "door" against itself must be false,
    // because sorting needs a strict order. "gone" has no entry in the map and still has to rank
    // behind "wind" with its 1.
    const Case cases[] = {
        {"door", "wind", true},  {"wind", "door", false}, {"door", "slam", true},  {"slam", "door", false},
        {"door", "door", false}, {"wind", "gone", true},  {"gone", "wind", false}, {"gone", "lost", true},
        {"lost", "gone", false}, {"zero", "gone", false}, {"gone", "zero", false},
    };
    for (const Case& c : cases) {
        // The message names the pair, since every row fails at this same line.
        EXPECT_EQ(completionWordOrder(c.a, c.b, counts), c.before) << c.a << " before " << c.b;
    }
}

} // namespace
} // namespace zav
