/*
 * Checks how JSON is written for the wire and how incoming lines are read. Writing has to give one
 * exact form, with sorted keys, escaped slashes and plain UTF-8, and falls back to an empty object
 * for values JSON cannot express. Reading accepts one object per line up to a nesting limit and
 * turns numbers beyond a double's range into null. For a line that is not read at all, the request
 * id can still be taken from its last bytes.
 */
#include "ai/StudioMCPJSON.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace zav {
namespace {

using nlohmann::json;

TEST(StudioMCPJSON, writesCompactSortedJsonWithEscapedSlashesAndPlainUtf8) {
    struct Case {
        const char* name;
        json value;
        std::string expected;
    };
    // Whole doubles lose their fraction, so 3.0 is written as 3, while 1e21 keeps its exponent. In
    // the last case each ill-formed byte, in a key as well as in a value, becomes U+FFFD, whose
    // UTF-8 bytes are EF BF BD.
    const Case cases[] = {
        {"keys sorted at every level", json{{"b", 1}, {"a", json{{"z", true}, {"m", nullptr}}}},
         R"({"a":{"m":null,"z":true},"b":1})"},
        {"slashes escaped", json{{"uri", "studio://playbook/words"}},
         R"({"uri":"studio:\/\/playbook\/words"})"},
        {"typographic characters as UTF-8", json{{"t", "0–1 · −14 ±24 ▸ “q”"}},
         "{\"t\":\"0–1 · −14 ±24 ▸ “q”\"}"},
        {"quotes, backslashes, control characters", json{{"t", std::string("a\"b\\c\n\t\x01\x1f")}},
         R"({"t":"a\"b\\c\n\t\u0001\u001f"})"},
        {"whole doubles without fraction", json{{"a", 3.0}, {"b", -0.5}, {"c", 1e21}, {"d", 0.1}},
         R"({"a":3,"b":-0.5,"c":1e+21,"d":0.1})"},
        {"shortest round-trip double", json{{"x", 0.30000000000000004}}, R"({"x":0.30000000000000004})"},
        {"64-bit integers exactly",
         json{{"max", std::numeric_limits<std::uint64_t>::max()},
              {"min", std::numeric_limits<std::int64_t>::min()}},
         R"({"max":18446744073709551615,"min":-9223372036854775808})"},
        {"empty containers", json{{"a", json::array()}, {"o", json::object()}}, R"({"a":[],"o":{}})"},
        {"ill-formed bytes mended", json{{std::string("k\xff"), std::string("v\xc3")}},
         "{\"k\xef\xbf\xbd\":\"v\xef\xbf\xbd\"}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioMCPJSONData(c.value), c.expected) << c.name;
    }
}

TEST(StudioMCPJSON, aValueJsonCannotCarryGivesAnEmptyObject) {
    for (const double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // One bad number two levels down discards the whole document, including the good member
        // "ok", so no partial output is sent.
        EXPECT_EQ(studioMCPJSONData(json{{"ok", 1}, {"deep", json::array({json{{"x", bad}}})}}), "{}");
    }
    EXPECT_EQ(studioMCPJSONData(json::binary({1, 2})), "{}");
}

TEST(StudioMCPJSON, theToolResultOfHelloIsSixtyOneBytesInKeyOrder) {
    const std::string bytes = studioMCPJSONData(studioMCPToolResult("Hello.", false));
    EXPECT_EQ(bytes, R"({"content":[{"text":"Hello.","type":"text"}],"isError":false})");
    EXPECT_EQ(bytes.size(), 61u);
    EXPECT_EQ(studioMCPToolResult("No.", true)["isError"], true);
}

TEST(StudioMCPJSON, aLineIsReadOnlyWhenItIsAJsonObjectWithinTheNestingLimit) {
    // The enclosing object counts as a level too. With a limit of 4, the object and 3 arrays make
    // 4 and are read, while the object and 4 arrays make 5 and are refused.
    const std::string nestedAtLimit =
        std::string(kDeepestStudioMCPNesting - 1, '[') + "1" + std::string(kDeepestStudioMCPNesting - 1, ']');
    EXPECT_TRUE(parseStudioMCPLine(R"({"a":)" + nestedAtLimit + "}"));
    const std::string tooDeep =
        std::string(kDeepestStudioMCPNesting, '[') + std::string(kDeepestStudioMCPNesting, ']');
    EXPECT_FALSE(parseStudioMCPLine(R"({"a":)" + tooDeep + "}"));
    EXPECT_FALSE(parseStudioMCPLine(std::string(100000, '[') + std::string(100000, ']')));
    EXPECT_FALSE(parseStudioMCPLine(std::string(100000, '[')));
    // Brackets inside strings do not count.
    EXPECT_TRUE(parseStudioMCPLine(R"({"a":")" + std::string(1000, '[') + R"(\""})"));

    // The string with the zero byte is built with its length of 8, because building it from the
    // literal alone would stop at that byte. The last entry shows that a second object after the
    // first one spoils the line.
    for (const std::string& refused :
         {std::string(), std::string("[]"), std::string(R"([{"id":1}])"), std::string("42"),
          std::string(R"("text")"), std::string("{"), std::string("{\"a\":\"\xff\"}"),
          std::string("{\"a\"\0:1}", 8), std::string("null"), std::string("{} {}")}) {
        EXPECT_FALSE(parseStudioMCPLine(refused)) << refused;
    }
    // Blanks around the object are allowed, and an id that is not a whole number keeps its value.
    const auto read = parseStudioMCPLine(R"( {"id":1.5,"method":"ping"} )");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["id"], 1.5);
}

TEST(StudioMCPJSON, aNumberNoDoubleHoldsIsReadAsNullAndTheRestAsGiven) {
    struct Case {
        std::string line;
        nlohmann::json expected;
    };
    // A 1 followed by 400 zeros has no exponent but is still far above the largest double, about
    // 1.8e308.
    const std::string huge = "1" + std::string(400, '0');
    // Only numbers outside strings are replaced. The quoted "1e309" stays text, and in the third
    // case the escaped quote must not be taken for the end of the string, or the 1e999 after it
    // would be changed.
    const std::vector<Case> cases = {
        {R"({"id":3,"params":{"arguments":{"bpm":1e309}}})",
         {{"id", 3}, {"params", {{"arguments", {{"bpm", nullptr}}}}}}},
        {R"({"id":4,"a":[-1E+400, 2.5, "1e309"]})", {{"id", 4}, {"a", {nullptr, 2.5, "1e309"}}}},
        {R"({"id":5,"a":)" + huge + R"(,"b":"x\"1e999"})", {{"id", 5}, {"a", nullptr}, {"b", "x\"1e999"}}},
        // Underflow reads as zero, as the parser reads it anyway.
        {R"({"id":6,"a":1e-400})", {{"id", 6}, {"a", 0.0}}},
    };
    for (const Case& c : cases) {
        const auto read = parseStudioMCPLine(c.line);
        ASSERT_TRUE(read) << c.line.substr(0, 80);
        EXPECT_EQ(*read, c.expected) << c.line.substr(0, 80);
    }
    // Still not JSON once the number is set aside.
    EXPECT_FALSE(parseStudioMCPLine(R"({"a":1e309,})"));
    // Replacing the number does not relax the other rules: a line that is an array is still
    // refused.
    EXPECT_FALSE(parseStudioMCPLine(R"([1e309])"));
}

TEST(StudioMCPJSON, theIdOfAnUnreadLineIsTakenFromItsLastMemberOnly) {
    struct Case {
        std::string end;
        std::optional<nlohmann::json> id;
    };
    // The function sees only the end of a line, so most cases start in the middle of a string. The
    // id counts only as the last member, with the exact name "id" and a string or a number that a
    // double can hold. In the "pad" case the quotes are escaped, so what looks like an id is text
    // inside a string. In the case 7}) the name was cut off, so the number proves nothing.
    const std::vector<Case> cases = {
        {R"(xxxx"}},"jsonrpc":"2.0","id":7})", 7},
        {R"(xxxx"}},"jsonrpc":"2.0","id" : 7 }  )"
         "\r\n",
         7},
        {R"(x"}},"id":"a-b \"c\""})", "a-b \"c\""},
        {R"({"id":-2.5})", -2.5},
        {R"(x"}},"id":7,"method":"ping"})", std::nullopt},
        {R"(x"}},"jsonrpc":"2.0","xid":7})", std::nullopt},
        {R"(x"}},"id":null})", std::nullopt},
        {R"(x"}},"id":[7]})", std::nullopt},
        {R"(x"}},"id":1e309})", std::nullopt},
        {R"(x"}},"pad":"\",\"id\":9})", std::nullopt},
        {R"(xxxxxxxx)", std::nullopt},
        {R"(7})", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trailingStudioMCPRequestID(c.end), c.id) << c.end;
    }
}

} // namespace
} // namespace zav
