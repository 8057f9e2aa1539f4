/*
 * Compares the tools, instructions, playbook and prompts that the server offers with the texts
 * they have to match. Whole outputs are run through studioMCPJSONData and compared with fixture
 * files or literals, so even a changed blank or key order fails. Further tests look into the
 * structure: the schemas agree with themselves, the tool order is fixed at some positions, and
 * typographic characters are written as they are. The last test asks for the catalogue from
 * several threads and expects the same object each time.
 */
#include "TestPaths.h"
#include "ai/StudioMCPGuidance.h"
#include "ai/StudioMCPJSON.h"
#include "ai/StudioMCPTools.h"
#include "platform/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;

const std::filesystem::path kFixtures = test::fixturesFolder() / "ai";

// The fixtures hold the texts and the whole tool list exactly as they are to be served.
TEST(StudioMCPCatalogue, theToolListIsServedByteForByte) {
    // A deliberate change to any tool description needs the same change in tools-list.json,
    // because the comparison covers the whole serialised list, including its enclosing object.
    EXPECT_EQ(studioMCPJSONData(json{{"tools", studioMCPTools()}}), readFile(kFixtures / "tools-list.json"));
}

TEST(StudioMCPCatalogue, everyGuidanceTextIsServedByteForByte) {
    EXPECT_EQ(studioMCPGuidedInstructions(), readFile(kFixtures / "guided-instructions.txt"));
    EXPECT_EQ(studioMCPFreeInstructions(), readFile(kFixtures / "free-instructions.txt"));
    const std::vector<std::pair<std::string, std::string>> playbook = {
        {"studio://playbook/workflow", "workflow.txt"},
        {"studio://playbook/words", "words.txt"},
        {"studio://playbook/lengths", "lengths.txt"},
        {"studio://playbook/layers-and-mix", "layers-and-mix.txt"},
        {"studio://playbook/video", "video.txt"}};
    // Stops the test on a different count, since the loop below indexes the served playbook by the
    // positions of the expected one.
    ASSERT_EQ(studioMCPPlaybook().size(), playbook.size());
    for (std::size_t i = 0; i < playbook.size(); ++i) {
        EXPECT_EQ(studioMCPPlaybook()[i].uri, playbook[i].first);
        EXPECT_EQ(studioMCPPlaybook()[i].text, readFile(kFixtures / playbook[i].second)) << playbook[i].first;
    }
    EXPECT_EQ(
        studioMCPJSONData(studioMCPPrompts()),
        R"([{"arguments":[{"description":"What the sound is for (optional).","name":"brief","required":false}],)"
        R"("description":"Have your AI compose sound for the open Studio sound or its reference video, as an )"
        R"(experienced sound designer.","name":"sound-designer","title":"Sound designer"}])");
}

TEST(StudioMCPCatalogue, typographicCharactersStayUnescapedOnTheWire) {
    // Entry 2 is the lengths text, so this index depends on the playbook order checked above.
    const std::string lengths = studioMCPJSONData(json(std::string(studioMCPPlaybook()[2].text)));
    EXPECT_NE(lengths.find("0.03–0.1 s · hover"), std::string::npos);
    EXPECT_EQ(lengths.find("\\u"), std::string::npos);
    const std::string tools = studioMCPJSONData(studioMCPTools());
    // The last pattern holds backslashes because the search runs over serialised JSON, where a
    // quote inside a description is written as \".
    for (const char* character : {"–", "−14", "±24", R"(\"Logo lands\")"}) {
        EXPECT_NE(tools.find(character), std::string::npos) << character;
    }
}

TEST(StudioMCPCatalogue, theListHasTwentySevenDistinctToolsWithFullObjectSchemas) {
    const json& tools = studioMCPTools();
    ASSERT_EQ(tools.size(), 27u);
    std::set<std::string> names;
    for (const json& tool : tools) {
        EXPECT_EQ(tool.size(), 3u);
        names.insert(tool["name"].get<std::string>());
        const json& schema = tool["inputSchema"];
        EXPECT_EQ(schema["type"], "object");
        EXPECT_EQ(schema["additionalProperties"], false);
        EXPECT_TRUE(schema["properties"].is_object());
        // Clients may reject a schema that requires an undeclared argument, so each required name
        // has to be among the properties.
        for (const json& required : schema["required"]) {
            EXPECT_TRUE(schema["properties"].contains(required.get<std::string>())) << tool["name"];
        }
    }
    EXPECT_EQ(names.size(), 27u);
    EXPECT_EQ(tools.front()["name"], "get_project");
    EXPECT_EQ(tools.back()["name"], "ask_user");
    EXPECT_EQ(studioMCPObjectSchema(json::object(), json::array()), tools[0]["inputSchema"]);
    // Tools 4 and 5 both take notes and have to describe a note in the same way; moving tools in
    // the list shifts these indexes.
    EXPECT_EQ(tools[4]["inputSchema"]["properties"]["notes"]["items"], studioMCPNoteSchema());
    EXPECT_EQ(tools[5]["inputSchema"]["properties"]["notes"]["items"], studioMCPNoteSchema());
}

TEST(StudioMCPCatalogue, theCatalogueIsBuiltOnceAlsoWhenFirstAskedFromSeveralThreads) {
    std::vector<const json*> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own element and the vector is never resized meanwhile, so no
        // lock is needed. The addresses are read after all joins.
        threads.emplace_back([&seen, i] { seen[i] = &studioMCPTools(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const json* tools : seen) {
        EXPECT_EQ(tools, seen[0]);
    }
}

} // namespace
} // namespace zav
