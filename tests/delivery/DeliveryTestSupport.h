#pragma once

#include "TemporaryFolder.h"

#include "platform/BackgroundFileWriter.h"
#include "platform/TestRun.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace zav::testing {

// Writes `text` to `file`, creating its folders, once what the program saved in the background is on disk
// (a change made from outside comes after it).
inline void writeText(const std::filesystem::path& file, const std::string& text) {
    BackgroundFileWriter::shared().flush();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("could not write " + file.string());
    }
}

// A running application as the workspace reports it.
inline RunningApplication application(std::string name, std::optional<std::string> bundleIdentifier,
                                      std::int32_t pid, ActivationPolicy policy = ActivationPolicy::regular,
                                      bool terminated = false) {
    RunningApplication running;
    running.localizedName = std::move(name);
    running.bundleIdentifier = std::move(bundleIdentifier);
    running.pid = pid;
    running.activationPolicy = policy;
    running.terminated = terminated;
    return running;
}

} // namespace zav::testing
