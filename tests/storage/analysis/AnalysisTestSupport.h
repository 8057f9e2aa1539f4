#pragma once

#include "platform/TestRun.h"

#include <filesystem>
#include <string>

// Helpers shared by the analysis tests.
namespace zav::analysis_test {

// A path named `name` in a new, empty folder of the test run's folder: every call gets a folder of its own.
inline std::filesystem::path scratch(const std::string& name) {
    static int counter = 0;
    const auto folder = testRunFolder() / ("analysis-" + std::to_string(++counter));
    std::filesystem::create_directories(folder);
    return folder / name;
}

} // namespace zav::analysis_test
