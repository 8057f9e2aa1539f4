#include "search/SearchSubstring.h"

#include "SearchLibraryFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace zav {
namespace {

bool reference(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

TEST(SearchSubstring, answersAsAPlainSearchOnTrickyTexts) {
    struct Case {
        std::string_view text;
        std::string_view part;
    };
    const std::string withNul("door\0slam", 9);
    const Case cases[] = {
        {"", ""},
        {"", "a"},
        {"a", ""},
        {"a", "a"},
        {"a", "b"},
        {"ab", "ab"},
        {"ab", "abc"},
        {"ab", "b"},
        {"aab", "ab"},
        {"metal door", "door"},
        {"metal door", "doors"},
        {"metal door", "metal door"},
        {"metal door", "metal door "},
        {"metal doo", "door"},
        {"dododoor", "door"},
        // Texts around the length of one wide step (16 and 17 bytes), matches at the very end.
        {"0123456789abcdef", "ef"},
        {"0123456789abcdef", "f"},
        {"0123456789abcdefg", "fg"},
        {"0123456789abcdefg", "efg"},
        {"0123456789abcdefgh", "gh"},
        {"0123456789abcdefgh", "hx"},
        {"xxxxxxxxxxxxxxxxdoor", "door"},
        {"xxxxxxxxxxxxxxxdoo", "door"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxdoo", "door"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxdoor", "door"},
        // The first two bytes found often, the rest not (and then once).
        {"dodododododododododododododododododo", "dox"},
        {"dodododododododododododododododododox", "dox"},
        // Non-ASCII bytes, both in the text and in the part, and a part cut inside a character.
        {"caf\u00e9 door", "\u00e9"},
        {"caf\u00e9 door", "\u00e9 d"},
        {"caf\u00e9", "\xc3"},
        {"caf\u00e9", "\xa9"},
        {"\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fcber", "\u00fcber"},
        {"\u6728\u9580\u6728\u9580\u6728\u9580", "\u9580\u6728"},
        {"\xff\xfe\xff\xfe\xff\xfe\xff\xfe\xff\xfe\xff\xfe\xff\xfe\xff\xfe\xff", "\xfe\xff\xfe"},
        {withNul, std::string_view("\0s", 2)},
        {withNul, std::string_view("r\0", 2)},
        {withNul, std::string_view("\0x", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchTextContains(c.text, c.part), reference(c.text, c.part))
            << "\"" << c.text << "\" / \"" << c.part << "\"";
    }
}

TEST(SearchSubstring, answersAsAPlainSearchForEveryPieceOfTheFixtureTexts) {
    // Every piece of every folded name of the fixture library is found in its own name at every place it
    // stands, and pieces with their last byte changed are found exactly when a plain search finds them;
    // the same pieces are also looked for in the next sound's tags, which hold most of them nowhere.
    const std::vector<NativeSearchEntry> entries = search_fixture::makeEntries(600, 11);
    std::size_t found = 0;
    std::size_t missed = 0;
    for (std::size_t index = 0; index + 1 < entries.size(); ++index) {
        const std::string& text = entries[index].fields.name;
        const std::string& other = entries[index + 1].fields.tags;
        for (std::size_t at = 0; at < text.size(); ++at) {
            for (std::size_t length = 1; at + length <= text.size() && length <= 24; ++length) {
                std::string part = text.substr(at, length);
                ASSERT_TRUE(searchTextContains(text, part)) << text << " / " << part;
                const bool inOther = searchTextContains(other, part);
                EXPECT_EQ(inOther, reference(other, part)) << other << " / " << part;
                part.back() = static_cast<char>(part.back() ^ 0x01);
                const bool changed = searchTextContains(text, part);
                EXPECT_EQ(changed, reference(text, part)) << text << " / " << part;
                found += (inOther ? 1 : 0) + (changed ? 1 : 0);
                missed += (inOther ? 0 : 1) + (changed ? 0 : 1);
            }
        }
    }
    EXPECT_GT(found, 1'000u);
    EXPECT_GT(missed, 1'000u);
}

} // namespace
} // namespace zav
