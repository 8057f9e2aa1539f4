/*
 * Makes throwaway folders under the test run's folder and parses JSON files for the model tests.
 */
#pragma once

#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace zav::testing {

// A new private folder inside the test run's folder.
inline std::filesystem::path makeTemporaryFolder(const std::string& prefix) {
    std::string pattern = (testRunFolder() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

inline nlohmann::json readJSONFile(const std::filesystem::path& file) {
    return nlohmann::json::parse(readFile(file));
}

} // namespace zav::testing
