#include "TestPaths.h"

// The source tree's paths are compiled into this one file only: every other test file compiles the same in
// any clone, so a compiler cache filled by one clone serves another.
namespace zav::test {

std::filesystem::path fixturesFolder() {
    return ZAV_FIXTURES_DIR;
}

std::filesystem::path sourceResourcesFolder() {
    return ZAV_RESOURCES_DIR;
}

} // namespace zav::test
