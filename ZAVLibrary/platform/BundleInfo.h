#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

// The application's identity and its shipped data files.
namespace zav {

// The application's information dictionary, fixed when the program is built: "CFBundleIdentifier"
// ("com.zavlib.mac"), "CFBundleVersion" and "CFBundleShortVersionString" (the project version),
// "NSMicrophoneUsageDescription" (why Studio records; a build without it offers no recording), and
// "ZAVComparisonBuild" only in a comparison build (CMake option ZAV_COMPARISON_BUILD, e.g. "A-251").
// Built once; safe from any thread.
const nlohmann::json& mainBundleInfo();

// The folder of NativeResources: $ZAV_RESOURCES_DIR when set, else the source tree's folder when it
// exists (a build run from its build folder), else "<executable folder>/../share/zav-library/
// NativeResources" (an installed build). Never fails; the folder may be missing. Any thread.
std::filesystem::path resourcesFolder();

} // namespace zav
