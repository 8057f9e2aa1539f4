/*
 * Checks the compact containers that hold search data: a list of words, a set of group numbers and
 * a byte string. Each is built from ordinary standard containers, read back in the ways it offers,
 * and compared with the original, with sizes chosen around the points where a word list needs
 * wider offsets. The last test builds whole search entries twice from the same inputs and shows
 * that equality follows the words held, not the storage they sit in.
 */
#include "search/SearchWordList.h"
#include "SearchLibraryFixture.h"
#include "search/NativeSearchEntry.h"
#include "search/SearchBytes.h"
#include "search/SearchGroupSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zav {
namespace {

using namespace std::string_literals;

// Every way of reading a list gives back exactly the words it was made from.
void expectHolds(const SearchWordList& list, const std::vector<std::string>& words) {
    // The size must agree before the loop below may index both lists. A failed ASSERT leaves only
    // this helper, so the calling test goes on with its next step.
    ASSERT_EQ(list.size(), words.size());
    EXPECT_EQ(list.empty(), words.empty());
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(list[i], words[i]) << "word " << i;
    }
    // The form with four iterators compares the lengths too, so an iterator range that ends early
    // or late fails here even though size was right.
    EXPECT_TRUE(std::equal(list.begin(), list.end(), words.begin(), words.end()));
    EXPECT_EQ(std::distance(list.begin(), list.end()), static_cast<std::ptrdiff_t>(words.size()));
    EXPECT_EQ(list.toVector(), words);
    EXPECT_TRUE(list == words);
    // An empty list has no first or last word, so front and back are not called on it.
    if (!words.empty()) {
        EXPECT_EQ(list.front(), words.front());
        EXPECT_EQ(list.back(), words.back());
    }
}

// Multiplying by 7919 and reducing modulo 100003 scatters the numbers: the words start w0, w7919,
// w15838, and the fourteenth is w2944, as 13 * 7919 = 102947. They are unsorted, differ in length
// and do not repeat within the first 100003.
std::vector<std::string> manyWords(std::size_t count) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        words.push_back("w" + std::to_string(i * 7919 % 100003));
    }
    return words;
}

// The sizes sit on both sides of each limit: 200 + 55 = 255 bytes still fit one-byte offsets, 200
// + 56 = 256 do not, and 65535 is the largest number two bytes can hold.
TEST(SearchWordList, holdsExactlyTheWordsItIsMadeFromAcrossEveryOffsetWidth) {
    // The explicit length keeps the part after the NUL; built from the bare literal, the string
    // would end at the first letter.
    const std::string nul("a\0b", 3);
    const std::string invalid = "\xff\xfe\xc3"s; // not UTF-8, and a lead byte with nothing after it
    struct Case {
        const char* what;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"no words", {}},
        {"one empty word", {""}},
        {"empty words around others", {"", "door", "", "", "slam", ""}},
        {"NUL bytes inside and as a whole word", {nul, std::string(1, '\0'), "x"}},
        {"invalid UTF-8", {invalid, "caf\xc3\xa9", invalid}},
        {"exactly 255 bytes (one-byte offsets)", {std::string(200, 'a'), std::string(55, 'b')}},
        {"256 bytes (two-byte offsets)", {std::string(200, 'a'), std::string(56, 'b')}},
        {"a 64 KB word", {"before", std::string(65536, 'z'), "after"}},
        {"exactly 65,535 bytes", {std::string(65535, 'q')}},
        {"10,000 words", manyWords(10000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SearchWordList list(c.words);
        expectHolds(list, c.words);
        const SearchWordList copy = list;
        expectHolds(copy, c.words);
        EXPECT_EQ(copy, list);
        // The target already holds other words, so the assignment has to replace existing contents
        // and not just fill an empty list.
        SearchWordList assigned{"something", "else"};
        assigned = list;
        expectHolds(assigned, c.words);
        // The moved-from list is not read again; the words are checked in their new owner.
        SearchWordList moved = std::move(assigned);
        expectHolds(moved, c.words);
    }
}

// Equality has to look at where words end as well as at the bytes: doors + lam and door + slam
// both join to doorslam but are different lists.
TEST(SearchWordList, listsAreEqualExactlyWhenTheirWordsAre) {
    const SearchWordList base{"door", "slam", "metal"};
    EXPECT_EQ(base, (SearchWordList{"door", "slam", "metal"}));
    struct Case {
        const char* what;
        SearchWordList other;
    };
    const std::vector<Case> cases = {
        {"one word differs", {"door", "slap", "metal"}},
        {"same bytes split elsewhere", {"doors", "lam", "metal"}},
        {"one word fewer", {"door", "slam"}},
        {"one empty word more", {"door", "slam", "metal", ""}},
        {"another order", {"slam", "door", "metal"}},
        {"no words", {}},
    };
    for (const Case& c : cases) {
        // Comparing in both directions catches an equality that looks only as far as the left or
        // the right list reaches.
        EXPECT_NE(base, c.other) << c.what;
        EXPECT_NE(c.other, base) << c.what;
    }
    EXPECT_NE(SearchWordList{}, SearchWordList{""});
    // Lists whose offsets have different widths never compare equal by accident.
    const std::string longWord(300, 'x');
    // The lengths are picked so that their low bytes agree: 300 - 256 = 44. A comparison that read
    // just one byte of each offset would take the two for the same.
    EXPECT_NE(SearchWordList({std::string_view(longWord)}),
              SearchWordList({std::string_view(longWord).substr(0, 44)}));
}

// The 300-byte word takes the total past 255 bytes, so the offsets of the words already held must
// be rewritten in a wider form while the list grows. Checking after each step shows that the
// earlier words survive this.
TEST(SearchWordList, wordsAddedOneByOneEqualTheListMadeAtOnce) {
    SearchWordList grown;
    std::vector<std::string> words;
    for (const std::string& word : {"a"s, ""s, std::string(300, 'b'), "c"s}) {
        grown.push_back(word);
        words.push_back(word);
        expectHolds(grown, words);
    }
    EXPECT_EQ(grown, SearchWordList(words));
    grown.clear();
    expectHolds(grown, {});
    EXPECT_EQ(grown.blockBytes(), 0u);
}

TEST(SearchWordList, holdsItsWordsInOneSmallBlock) {
    // Four-byte header, one byte per offset, the bytes: "door" "slam" is 4 + 2 + 8.
    EXPECT_EQ(SearchWordList({"door", "slam"}).blockBytes(), 14u);
    EXPECT_EQ(SearchWordList().blockBytes(), 0u);
    // The list object is nothing but one pointer, so entries holding many lists stay small. Adding
    // a data member would fail here.
    EXPECT_EQ(sizeof(SearchWordList), sizeof(void*));
}

// Four numbers with 1 given twice leave three groups. Comparing with std::set from both sides, and
// with negative numbers, shows that neither input order nor sign upsets the ordering.
TEST(SearchGroupSet, holdsItsGroupsOnceInAscendingOrder) {
    const SearchGroupSet groups{5, 1, 3, 1};
    EXPECT_EQ(groups, (std::set<int>{1, 3, 5}));
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_TRUE(groups.contains(3));
    EXPECT_FALSE(groups.contains(2));
    EXPECT_EQ(groups.toSet(), (std::set<int>{1, 3, 5}));
    EXPECT_EQ(SearchGroupSet(std::set<int>{-4, 0, 9}), (SearchGroupSet{9, 0, -4}));
    EXPECT_NE(groups, (SearchGroupSet{1, 3}));
    EXPECT_NE(groups, SearchGroupSet{});
    EXPECT_TRUE(SearchGroupSet{}.empty());
    EXPECT_FALSE(SearchGroupSet{}.contains(0));
    EXPECT_EQ(SearchGroupSet{}.toSet(), std::set<int>{});
    SearchGroupSet copy = groups;
    EXPECT_EQ(copy, groups);
    copy = SearchGroupSet{7};
    EXPECT_EQ(copy, (std::set<int>{7}));
}

TEST(SearchBytes, holdsAnyBytesAndComparesByThem) {
    const std::string nul("k\0y", 3);
    // The view must keep bytes after a NUL and bytes that are not UTF-8, and 70000 is a length
    // that no longer fits in 16 bits.
    for (const std::string& bytes : {""s, nul, "\xff\x01"s, std::string(70000, '\x7f')}) {
        const SearchBytes held(bytes);
        EXPECT_EQ(held.view(), bytes);
        EXPECT_EQ(held.size(), bytes.size());
        const SearchBytes copy = held;
        EXPECT_EQ(copy, held);
        EXPECT_EQ(std::string_view(copy), bytes);
    }
    EXPECT_NE(SearchBytes("ab"s), SearchBytes("ac"s));
    EXPECT_EQ(SearchBytes(""s), SearchBytes());
}

TEST(SearchWordList, entriesBuiltAgainCompareEqualAndOneChangedWordMakesThemDiffer) {
    std::vector<NativeSearchInput> inputs = search_fixture::makeInputs(300, 7);
    // Hard texts on top of the generated ones: a 64 KB title, NUL bytes and invalid UTF-8, many tags.
    inputs[0].title = std::string(65536, 'd');
    inputs[1].title = "door\0slam\xff\xfe"s;
    inputs[1].savedTags = {"m\xc3", "a\0b"s};
    inputs[2].savedTags = manyWords(10000);
    const NativeSearchCatalog catalog = search_fixture::catalog();
    NativeSearchEntryBuild build;
    build.vocabulary = &search_fixture::vocabulary();
    // Two builds from the same inputs own separate storage, so an equality that compared pointers
    // would fail the check below.
    const std::vector<NativeSearchEntry> first = makeSearchEntries(inputs, catalog, build);
    const std::vector<NativeSearchEntry> again = makeSearchEntries(inputs, catalog, build);
    ASSERT_EQ(first, again);
    EXPECT_EQ(first[2].savedTags, inputs[2].savedTags);
    EXPECT_EQ(first[1].savedTags, inputs[1].savedTags);

    // Rebuilds the list with one letter added to its last word. The list must not be empty,
    // because back on an empty vector is undefined.
    const auto changedWord = [](const SearchWordList& list) {
        std::vector<std::string> words = list.toVector();
        words.back() += "x";
        return SearchWordList(words);
    };
    // Entry 1 has NUL bytes and invalid UTF-8, entry 2 has ten thousand tags, and entry 150 is
    // left as generated.
    for (std::size_t index : {std::size_t{1}, std::size_t{2}, std::size_t{150}}) {
        const NativeSearchEntry& entry = first[index];
        // Going through pointers to members applies the same change to each of the three word
        // lists in turn.
        for (SearchWordList NativeSearchFields::*member :
             {&NativeSearchFields::nameWords, &NativeSearchFields::tagWords,
              &NativeSearchFields::categoryWords}) {
            NativeSearchEntry changed = entry;
            ASSERT_FALSE((changed.fields.*member).empty());
            changed.fields.*member = changedWord(changed.fields.*member);
            EXPECT_NE(changed, entry) << "entry " << index;
            // Putting the old list back must make the entries equal again, which proves that this
            // one field caused the difference.
            changed.fields.*member = entry.fields.*member;
            EXPECT_EQ(changed, entry) << "entry " << index;
        }
        NativeSearchEntry changed = entry;
        changed.tags = changedWord(changed.tags);
        EXPECT_NE(changed, entry) << "entry " << index;
    }
}

} // namespace
} // namespace zav
