#pragma once

#include "TemporaryFolder.h"

#include "platform/TestRun.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace zav::testing {

// Writes `text` to `file`, creating its folders.
inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("could not write " + file.string());
    }
}

} // namespace zav::testing
