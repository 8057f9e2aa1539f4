#include "platform/FfmpegLibrary.h"

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/version.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>

#include <cstdlib>

namespace zav {
namespace {

bool ffmpegIsLoaded() {
    void* handle = ::dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

// A process starts without FFmpeg's libraries and has them once something asks for them. Checked in a
// fresh run of this test program, since another test of this process may already have loaded them.
TEST(FfmpegLibrary, isLoadedOnlyWhenFirstNeeded) {
    if (std::getenv("ZAV_FFMPEG_LOAD_CHECK") != nullptr) {
        ASSERT_FALSE(ffmpegIsLoaded()) << "FFmpeg was loaded at start";
        EXPECT_EQ(ffmpeg::loadProblem(), std::nullopt);
        EXPECT_TRUE(ffmpegIsLoaded());
        EXPECT_EQ(ffmpeg::loadProblem(), std::nullopt);
        return;
    }
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    options.environment = {{"ZAV_FFMPEG_LOAD_CHECK", "1"}};
    const auto result = runChildProcess("/proc/self/exe", {"--gtest_filter=FfmpegLibrary.isLoadedOnlyWhenFirstNeeded"},
                                        options, ChildProcess::Seconds(60));
    EXPECT_TRUE(result.succeeded()) << result.standardOutput << result.standardError;
}

} // namespace
} // namespace zav
