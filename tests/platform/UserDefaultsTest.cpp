#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

fs::path freshDefaultsFile() {
    static std::atomic<int> counter{0};
    return testRunFolder() / ("defaults-" + std::to_string(counter++)) / "user-defaults.json";
}

TEST(UserDefaultsTest, theStandardFileLiesInTheTestRunFolder) {
    const fs::path file = UserDefaults::standardFile();
    EXPECT_EQ(file.filename(), "user-defaults.json");
    EXPECT_EQ(file.parent_path().filename(), "ZAV Library");
    EXPECT_TRUE(file.string().starts_with(testRunFolder().string())) << file;
}

TEST(UserDefaultsTest, valuesSurviveIntoANewInstanceThroughTheFile) {
    const fs::path file = freshDefaultsFile();
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("zav.library.securityScopedBookmark"));
        EXPECT_TRUE(defaults.set("zav.library.securityScopedBookmark", "data"));
        EXPECT_TRUE(defaults.set("window", nlohmann::json{{"x", 10}}));
        EXPECT_TRUE(defaults.set("gone", 1));
        EXPECT_TRUE(defaults.remove("gone"));
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.string("zav.library.securityScopedBookmark"), "data");
    EXPECT_EQ(reread.value("window"), (nlohmann::json{{"x", 10}}));
    EXPECT_FALSE(reread.value("gone"));
    EXPECT_FALSE(reread.string("window")) << "a value of another type is no text";
    EXPECT_TRUE(nlohmann::json::parse(readFile(file)).is_object());
}

TEST(UserDefaultsTest, aFileThatIsNotAnObjectReadsAsEmptyAndIsReplacedOnTheNextChange) {
    for (const std::string text : {"", "[1,2]", "{broken", "\"text\""}) {
        const fs::path file = freshDefaultsFile();
        writeFileAtomically(file, text);
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("anything")) << text;
        EXPECT_TRUE(defaults.set("key", true));
        EXPECT_EQ(nlohmann::json::parse(readFile(file)), (nlohmann::json{{"key", true}})) << text;
    }
}

TEST(UserDefaultsTest, concurrentWritersLoseNoKey) {
    const fs::path file = freshDefaultsFile();
    UserDefaults defaults(file);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&defaults, t] {
            for (int i = 0; i < 20; ++i) {
                defaults.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(nlohmann::json::parse(readFile(file)).size(), 80u);
}

} // namespace
} // namespace zav
