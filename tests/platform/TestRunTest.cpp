/*
 * Checks that the harness marks the process as a test run and gives it one folder that stays the
 * same and that only its owner can open.
 */
#include "platform/TestRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zav {
namespace {

TEST(TestRun, theHarnessMarksTheProcessAndGetsAPrivateFolder) {
    EXPECT_TRUE(isTestRun());
    const auto folder = testRunFolder();
    EXPECT_EQ(folder, testRunFolder()) << "the folder is decided once per process";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(folder.filename().string().find("zav-test-run-"), std::string::npos);
}

} // namespace
} // namespace zav
