#pragma once

#include <filesystem>

namespace zav {

// The environment variable that marks a process as a test run. Only the test harness's main sets it
// (before anything reads it); its value is not looked at.
inline constexpr const char* kTestRunVariable = "ZAV_TEST_RUN";

// True when the process runs under the test harness. Decided on first use and fixed from then on;
// safe from any thread.
bool isTestRun();

// The private per-run folder of a test run: a new folder "zav-test-run-<pid>-XXXXXX" in the system's
// temporary directory, created on first use with mode 0700 so that no other user can reach into it.
// Every application folder lies inside it during a test run. Cached for the process.
std::filesystem::path testRunFolder();

// For the test harness's main only: marks the process as a test run.
void markAsTestRun();

// For the test harness's main only: removes the per-run folder when one was made.
void removeTestRunFolder();

} // namespace zav
