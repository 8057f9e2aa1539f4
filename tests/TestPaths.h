#pragma once

#include <filesystem>

namespace zav::test {

// tests/fixtures of the source tree.
std::filesystem::path fixturesFolder();
// NativeResources of the source tree (what $ZAV_RESOURCES_DIR names under ctest).
std::filesystem::path sourceResourcesFolder();

} // namespace zav::test
