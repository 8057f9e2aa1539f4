#pragma once

#include "platform/ChildProcess.h"

#include <filesystem>
#include <string>
#include <vector>

// Short movies the tests make with the ffmpeg tool from its lavfi sources (test patterns, colours,
// tones), so that no movie is stored with the tests.
namespace zav::testing {

inline bool haveFfmpegTool() {
    return findExecutable("ffmpeg").has_value();
}

// Runs the ffmpeg tool with `arguments` (inputs, filters and codecs) and `file` as its output. False when
// it fails.
inline bool makeClip(const std::filesystem::path& file, std::vector<std::string> arguments) {
    std::vector<std::string> all{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(file.string());
    try {
        return runChildProcess("ffmpeg", all, {}, ChildProcess::Seconds(120)).succeeded();
    } catch (const std::exception&) {
        return false;
    }
}

// A lavfi video source made into `file` with libx264 (mpeg4 when `fast`), without sound.
inline bool makeVideoClip(const std::filesystem::path& file, const std::string& graph, bool fast = true) {
    std::vector<std::string> arguments{"-f", "lavfi", "-i", graph};
    if (fast) {
        arguments.insert(arguments.end(), {"-c:v", "mpeg4", "-q:v", "2"});
    } else {
        arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "veryfast"});
    }
    arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p"});
    return makeClip(file, arguments);
}

} // namespace zav::testing

// Tests that need the ffmpeg tool say so and step aside where it is missing.
#define ZAV_SKIP_WITHOUT_FFMPEG()                                                                            \
    if (!::zav::testing::haveFfmpegTool()) {                                                                 \
        GTEST_SKIP() << "the ffmpeg tool is not installed (scripts/setup installs it)";                      \
    }
