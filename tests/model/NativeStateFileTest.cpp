/*
 * Writes state files into fresh temporary folders, reads them with readStateFile, and checks
 * whether the bytes become the state or the file is moved aside under a timestamped name. The
 * fixed kNow makes those names predictable. The last cases turn to encodeCompactState, whose
 * nesting limit has to fit the reader's, since a state that loads must also save.
 */
#include "model/NativeStateFile.h"

#include "ModelTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/JSONShape.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::makeTemporaryFolder;

// 2025-03-01 14:05:09 UTC.
const std::chrono::system_clock::time_point kNow = std::chrono::system_clock::from_time_t(1740837909);

// Directory iteration has no specified order, hence the sort.
std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NativeStateFileTest, anObjectBecomesTheStateAndAMissingOrEmptyFileAnEmptyOne) {
    const fs::path folder = makeTemporaryFolder("state-file");
    const fs::path file = folder / kStateFileName;

    auto missing = readStateFile(file, kNow);
    EXPECT_EQ(missing.state, json::object());
    EXPECT_FALSE(missing.keptAside);

    // Zero bytes are not valid JSON, yet this must not count as unreadable.
    writeFileAtomically(file, "");
    auto empty = readStateFile(file, kNow);
    EXPECT_EQ(empty.state, json::object());
    EXPECT_FALSE(empty.keptAside); // nothing in it to keep

    writeFileAtomically(file, R"({"native:volume": 0.5, "zavlib:tags": {"a": ["door"]}})");
    auto read = readStateFile(file, kNow);
    EXPECT_EQ(read.state["native:volume"], 0.5);
    EXPECT_EQ(read.state["zavlib:tags"]["a"][0], "door");
    EXPECT_FALSE(read.keptAside);
    EXPECT_TRUE(fs::exists(file));
}

TEST(NativeStateFileTest, aFileThatIsNoStateIsKeptAsideAndTheStateStartsEmpty) {
    const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
    // The first two parse but are no object; 1e999 fits the JSON grammar but no double; the lone
    // byte E9 is not UTF-8.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"an array", "[1, 2, 3]"},
        {"a number", "42"},
        {"cut off", R"({"native:volume": 0.5, "zavlib:tags": {"a": [)"},
        {"not UTF-8", "{\"zavlib:name:x\": \"caf\xE9\"}"},
        {"nested 10,000 deep", "{\"x\": " + deep + "}"},
        {"too large a number", R"({"native:volume": 1e999})"},
        {"not JSON", "volume = 0.5"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A new folder keeps the expected name free: with the same kNow, a file left by the
        // previous case would add -2 to it.
        const fs::path folder = makeTemporaryFolder("state-file");
        const fs::path file = folder / kStateFileName;
        writeFileAtomically(file, bytes);

        auto content = readStateFile(file, kNow);
        EXPECT_EQ(content.state, json::object());
        // ASSERT, because the lines below dereference keptAside.
        ASSERT_TRUE(content.keptAside);
        EXPECT_EQ(content.keptAside->filename(), "native-state.json.unreadable-20250301T140509Z");
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(readFile(*content.keptAside), bytes); // byte for byte
    }
}

TEST(NativeStateFileTest, aSecondUnreadableFileInTheSameSecondGetsItsOwnName) {
    const fs::path folder = makeTemporaryFolder("state-file");
    const fs::path file = folder / kStateFileName;
    writeFileAtomically(file, "[1]");
    readStateFile(file, kNow);
    writeFileAtomically(file, "[2]");
    auto second = readStateFile(file, kNow);
    ASSERT_TRUE(second.keptAside);
    // The full listing also shows that the original name is gone and the first file still there.
    EXPECT_EQ(folderNames(folder),
              (std::vector<std::string>{"native-state.json.unreadable-20250301T140509Z",
                                        "native-state.json.unreadable-20250301T140509Z-2"}));
    EXPECT_EQ(readFile(*second.keptAside), "[2]");
}

TEST(NativeStateFileTest, aFolderInThePlaceOfTheFileIsMovedAsideToo) {
    const fs::path folder = makeTemporaryFolder("state-file");
    const fs::path file = folder / kStateFileName;
    fs::create_directory(file);
    auto content = readStateFile(file, kNow);
    EXPECT_EQ(content.state, json::object());
    ASSERT_TRUE(content.keptAside);
    EXPECT_TRUE(fs::is_directory(*content.keptAside));
    EXPECT_FALSE(fs::exists(file));
}

// With 510 arrays and the object, 511 containers are open: read, and encoded again. With 511
// arrays it is 512, and the file is kept aside. Change one side's limit and the other must follow.
TEST(NativeStateFileTest, nestingUpToWhatTheWriterAcceptsIsRead) {
    const fs::path folder = makeTemporaryFolder("state-file");
    const fs::path file = folder / kStateFileName;
    // The top object and 510 arrays: the innermost value sits at level 511.
    writeFileAtomically(file, "{\"x\": " + std::string(510, '[') + "1" + std::string(510, ']') + "}");
    auto content = readStateFile(file, kNow);
    EXPECT_FALSE(content.keptAside);
    EXPECT_NO_THROW(encodeCompactState(content.state));

    writeFileAtomically(file, "{\"x\": " + std::string(511, '[') + "1" + std::string(511, ']') + "}");
    EXPECT_TRUE(readStateFile(file, kNow).keptAside);
}

// Object, array, array makes 3, over the limit of 2; siblings stay at 2. The escaped quote must
// not end its string, or the four brackets after it would count. In the last text a depth allowed
// to fall to -4 would end at -1, not 3.
TEST(NativeStateFileTest, bracketsInsideTextsDoNotCountAsNesting) {
    EXPECT_FALSE(nestsDeeperThan(R"({"a": "[[[[[[", "b": "\"[[[["})", 2));
    EXPECT_TRUE(nestsDeeperThan(R"({"a": [[1]]})", 2));
    EXPECT_FALSE(nestsDeeperThan(R"({"a": [1], "b": {"c": 2}})", 2));
    // A closing bracket with nothing open does not lower the depth of what follows.
    EXPECT_TRUE(nestsDeeperThan("]]]][[[", 2));
}

TEST(NativeStateFileTest, aLargeStateIsReadWhole) {
    const fs::path folder = makeTemporaryFolder("state-file");
    const fs::path file = folder / kStateFileName;
    json state = json::object();
    const std::string name(400, 'n');
    // An entry takes 418 bytes plus the digits of its index, about 50.8 million bytes in all, just
    // over the size asserted below.
    for (int i = 0; i < 120'000; ++i) {
        state["zavlib:name:" + std::to_string(i)] = name;
    }
    const std::string bytes = state.dump();
    ASSERT_GT(bytes.size(), 50'000'000u);
    writeFileAtomically(file, bytes);
    auto content = readStateFile(file, kNow);
    EXPECT_FALSE(content.keptAside);
    EXPECT_EQ(content.state.size(), 120'000u);
}

TEST(NativeStateFileTest, compactSavesAreSortedAndRefuseValuesWithoutAJSONForm) {
    json state = {{"zeta", 1}, {"alpha", {{"b", true}, {"a", "x/y"}}}, {"mid", json::array({1.5, nullptr})}};
    EXPECT_EQ(encodeCompactState(state), R"({"alpha":{"a":"x/y","b":true},"mid":[1.5,null],"zeta":1})");

    // A save repairs what the reader refuses: the lone E9 becomes U+FFFD, the bytes EF BF BD.
    json broken = {{"name", std::string("caf\xE9")}};
    EXPECT_EQ(encodeCompactState(broken), "{\"name\":\"caf\xEF\xBF\xBD\"}");

    // JSON has no NaN or infinity, and nlohmann's dump would write null for them, losing the value
    // silently.
    EXPECT_THROW(encodeCompactState(json{{"native:volume", std::nan("")}}), Failure);
    EXPECT_THROW(encodeCompactState(json{{"x", std::numeric_limits<double>::infinity()}}), Failure);
    json deep = 1;
    for (int i = 0; i < 600; ++i) {
        deep = json::array({deep});
    }
    EXPECT_THROW(encodeCompactState(json{{"x", deep}}), Failure);
    EXPECT_THROW(encodeCompactState(json::array()), Failure);
}

} // namespace
} // namespace zav
