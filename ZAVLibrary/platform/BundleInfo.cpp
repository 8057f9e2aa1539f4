/*
 * Gives the rest of the program its information dictionary and the folder of its data files. The
 * dictionary is made from build-time values on the first request and kept for the life of the
 * process, while the folder is worked out again on each call.
 */
#include "platform/BundleInfo.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#ifndef ZAV_VERSION
#error "ZAV_VERSION must be defined by the build"
#endif
#ifndef ZAV_SOURCE_RESOURCES_DIR
#define ZAV_SOURCE_RESOURCES_DIR ""
#endif
#ifndef ZAV_COMPARISON_BUILD
#define ZAV_COMPARISON_BUILD ""
#endif

namespace zav {
namespace {

nlohmann::json makeInfo() {
    nlohmann::json info = nlohmann::json::object();
    info["CFBundleIdentifier"] = "com.zavlib.mac";
    info["CFBundleVersion"] = ZAV_VERSION;
    info["CFBundleShortVersionString"] = ZAV_VERSION;
    info["NSMicrophoneUsageDescription"] = "Studio records sounds from your microphone, up to 30 seconds at a time.";
    constexpr std::string_view comparison = ZAV_COMPARISON_BUILD;
    if (!comparison.empty()) {
        info["ZAVComparisonBuild"] = std::string(comparison);
    }
    return info;
}

} // namespace

const nlohmann::json& mainBundleInfo() {
    static const nlohmann::json info = makeInfo();
    return info;
}

std::filesystem::path resourcesFolder() {
    // A variable set to an empty string counts as unset.
    if (const char* variable = std::getenv("ZAV_RESOURCES_DIR"); variable != nullptr && variable[0] != '\0') {
        return std::filesystem::path(variable);
    }
    std::error_code error;
    const std::filesystem::path source = ZAV_SOURCE_RESOURCES_DIR;
    if (!source.empty() && std::filesystem::is_directory(source, error)) {
        return source;
    }
    // The link names the running program's file: /opt/zav/bin/app gives
    // /opt/zav/bin/../share/zav-library/NativeResources, normalised to
    // /opt/zav/share/zav-library/NativeResources. If the link can't be read, the current folder
    // stands in for the program's.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path base =
        error ? std::filesystem::current_path(error) : executable.parent_path();
    return (base / ".." / "share" / "zav-library" / "NativeResources").lexically_normal();
}

} // namespace zav
