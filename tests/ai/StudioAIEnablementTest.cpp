/*
 * Pins the helpers behind Studio's AI switch: reading the enabled flag and the mode from a JSON
 * state, and turning an executable path into a shell command and a JSON setup text. The tests pass
 * literal values to plain functions and share no state, so they can run in any order.
 */
#include "ai/StudioAIEnablement.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using nlohmann::json;

TEST(StudioAIEnablement, theStoredFlagAndModeWithTheirDefaults) {
    EXPECT_TRUE(isStudioAIEnabled(json{{"native:studio-ai-enabled", true}}));
    // Only a JSON true enables the feature: 1 and "true" are not converted, and an empty object or
    // a null state reads as off.
    for (const json& state : {json{{"native:studio-ai-enabled", false}}, json{{"native:studio-ai-enabled", 1}},
                              json{{"native:studio-ai-enabled", "true"}}, json::object(), json()}) {
        EXPECT_FALSE(isStudioAIEnabled(state)) << state.dump();
    }
    // A stored string comes back as written, yet only the exact "free" counts as chosen; "Free"
    // and a trailing newline do not. A number or a missing key reads as "guided".
    const std::vector<std::tuple<json, std::string, bool>> modes = {
        {json{{"native:studio-ai-mode", "free"}}, "free", true},
        {json{{"native:studio-ai-mode", "guided"}}, "guided", false},
        {json{{"native:studio-ai-mode", "Free"}}, "Free", false},
        {json{{"native:studio-ai-mode", "free\n"}}, "free\n", false},
        {json{{"native:studio-ai-mode", 3}}, "guided", false},
        {json::object(), "guided", false},
    };
    for (const auto& [state, written, free] : modes) {
        EXPECT_EQ(storedStudioAIMode(state), written) << state.dump();
        EXPECT_EQ(isStudioAIFreeChosen(state), free) << state.dump();
    }
}

TEST(StudioAIEnablement, theCommandLineQuotesThePathForTheShell) {
    EXPECT_EQ(studioAICommandLine("/usr/bin/zav-library"), "'/usr/bin/zav-library' --mcp");
    // Nothing can be escaped inside single quotes, so an apostrophe closes the quote, adds \' and
    // opens it again.
    EXPECT_EQ(studioAICommandLine("/home/o'neil/zav"), "'/home/o'\\''neil/zav' --mcp");
    EXPECT_EQ(studioAICommandLine(""), "'' --mcp");
    EXPECT_FALSE(studioAIExecutablePath().empty());
}

TEST(StudioAIEnablement, theSetupTextIsEightLinesWithThePathEscapedOnlyWhereJSONNeedsIt) {
    const std::string text = studioAISetupText("/opt/ZAV Library/zav-library");
    EXPECT_EQ(text, "{\n"
                    "  \"mcpServers\": {\n"
                    "    \"zav-vorlek\": {\n"
                    "      \"command\": \"/opt/ZAV Library/zav-library\",\n"
                    "      \"args\": [\"--mcp\"]\n"
                    "    }\n"
                    "  }\n"
                    "}");
    // The second path needs its explicit length of 9, because a plain C string would end at the
    // NUL before z.
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"/a\\b\"c/é'd", "/a\\\\b\\\"c/é'd"},
        {std::string("/a\nb\tc\x01\0z", 9), "/a\\u000Ab\\u0009c\\u0001\\u0000z"},
        {"", ""},
    };
    for (const auto& [path, escaped] : paths) {
        const std::string setup = studioAISetupText(path);
        EXPECT_NE(setup.find("\"command\": \"" + escaped + "\",\n"), std::string::npos) << setup;
        // Eight lines without a final newline hold seven breaks; a raw newline from the path would
        // make it eight.
        EXPECT_EQ(std::count(setup.begin(), setup.end(), '\n'), 7);
        const json parsed = json::parse(setup);
        // Parsing must give back the raw path, control characters and NUL included.
        EXPECT_EQ(parsed.at("mcpServers").at("zav-vorlek").at("command"), path);
        EXPECT_EQ(parsed.at("mcpServers").at("zav-vorlek").at("args"), json::array({"--mcp"}));
    }
}

} // namespace
} // namespace zav
