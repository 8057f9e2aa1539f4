/*
 * Checks the bundle description of this build and how the resources folder is chosen from an
 * environment variable or the source tree.
 */
#include "platform/BundleInfo.h"
#include "TestPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace zav {
namespace {

TEST(BundleInfo, describesThisBuild) {
    const auto& info = mainBundleInfo();
    ASSERT_TRUE(info.is_object());
    EXPECT_EQ(info.value("CFBundleIdentifier", ""), "com.zavlib.mac");
    ASSERT_TRUE(info["CFBundleVersion"].is_string());
    const std::string version = info["CFBundleVersion"];
    EXPECT_FALSE(version.empty());
    // Only digits and dots may appear: "1.2" passes, while "1.2b" fails at the b.
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_EQ(info.value("CFBundleShortVersionString", ""), version);
    if (info.contains("ZAVComparisonBuild")) {
        EXPECT_FALSE(info["ZAVComparisonBuild"].get<std::string>().empty())
            << "an ordinary build has no comparison key at all";
    }
    // Comparing addresses shows that a second call returns the same object, not an equal copy.
    EXPECT_EQ(&mainBundleInfo(), &info) << "built once";
}

TEST(BundleInfo, resourcesComeFromTheVariableElseTheSourceTree) {
    const char* current = std::getenv("ZAV_RESOURCES_DIR");
    // Copied because the setenv and unsetenv calls below may invalidate the pointer from getenv.
    const std::optional<std::string> saved = current ? std::optional<std::string>(current) : std::nullopt;

    ::setenv("ZAV_RESOURCES_DIR", "/opt/zav/resources", 1);
    EXPECT_EQ(resourcesFolder(), std::filesystem::path("/opt/zav/resources"));

    ::unsetenv("ZAV_RESOURCES_DIR");
    EXPECT_EQ(resourcesFolder(), test::sourceResourcesFolder());
    ::setenv("ZAV_RESOURCES_DIR", "", 1);
    EXPECT_EQ(resourcesFolder(), test::sourceResourcesFolder()) << "an empty value is no value";

    // The environment is shared by the whole process, so later tests need the old state back.
    // EXPECT checks continue after a failure, so this is still reached.
    if (saved) {
        ::setenv("ZAV_RESOURCES_DIR", saved->c_str(), 1);
    } else {
        ::unsetenv("ZAV_RESOURCES_DIR");
    }
}

} // namespace
} // namespace zav
