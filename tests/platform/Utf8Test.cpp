#include "platform/Utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace zav {
namespace {

TEST(Utf8Test, wellFormedTextStaysAndEachIllFormedPartBecomesOneReplacement) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"door slam", "door slam"},
        {"b\xC3\xA9ta \xE2\x82\xAC \xF0\x9F\x94\x8A", "b\xC3\xA9ta \xE2\x82\xAC \xF0\x9F\x94\x8A"},
        {"bad\xFF", "bad" + replacement},
        {"\x80", replacement},
        {"end\xC3", "end" + replacement},                          // cut off at the end
        {"a\xE2\x82z", "a" + replacement + "z"},                   // one maximal part, one replacement
        {"\xED\xA0\x80", replacement + replacement + replacement}, // a surrogate is no character
        {"\xC0\xAF", replacement + replacement},                   // overlong
    };
    for (const auto& each : cases) {
        EXPECT_EQ(wellFormedUtf8(each.text), each.expected);
    }
}

TEST(Utf8Test, trimmingRemovesUnicodeWhiteSpaceAndLineBreaksAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  Boom \n", "Boom"},
        {"\t\r\n", ""},
        {"", ""},
        {"\xC2\xA0" "Door" "\xE2\x80\xA8\xC2\x85", "Door"}, // no-break space, line separator, next line
        {" Big  Door ", "Big  Door"},
        {" \xFF" "bad\xFE ", "\xFF" "bad\xFE"}, // ill-formed bytes are not white space
        {"\xE3\x80\x80x", "x"},              // ideographic space
    };
    for (const auto& each : cases) {
        EXPECT_EQ(trimmedWhitespaceAndNewlines(each.text), each.expected);
    }
}

} // namespace
} // namespace zav
