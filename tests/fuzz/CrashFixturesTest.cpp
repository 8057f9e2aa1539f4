#include "FuzzEntries.h"

#include "TestPaths.h"
#include "platform/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace zav {
namespace {

namespace fs = std::filesystem;

const fs::path kCrashes = test::fixturesFolder() / "crashes";

// Each input that once stopped the process (an abort in a library, a hang, a sanitizer report) goes
// through the same entry the fuzzer drove; reaching the end of the loop is the test.
TEST(CrashFixtures, everyInputThatOnceCrashedAReaderIsNowRefusedOrRead) {
    ASSERT_TRUE(fs::is_directory(kCrashes)) << kCrashes;
    std::size_t replayed = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(kCrashes)) {
        const std::string name = folder.path().filename().string();
        const fuzz::Entry entry = fuzz::entryNamed(name);
        ASSERT_NE(entry, nullptr) << "a fixture folder without a fuzz entry: " << name;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            SCOPED_TRACE(file.path().string());
            const std::string bytes = readFile(file.path());
            entry({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}

TEST(CrashFixtures, everyEntryHasAUniqueNameAndTakesEmptyInput) {
    std::set<std::string_view> names;
    for (const fuzz::NamedEntry& named : fuzz::entries()) {
        EXPECT_TRUE(names.insert(named.name).second) << named.name;
        EXPECT_EQ(fuzz::entryNamed(named.name), named.entry);
        named.entry({});
    }
    EXPECT_EQ(fuzz::entryNamed("no such reader"), nullptr);
}

} // namespace
} // namespace zav
