// Writes the starting inputs of the package's own fuzz target alone (zav-fuzz-seeds writes every target's):
//   zav-fuzz-package-seeds <folder>
// makes <folder>/project-package/.
#include "PackageEntries.h"

#include "platform/TestRun.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zav-fuzz-package-seeds <folder>\n");
        return 2;
    }
    zav::markAsTestRun();
    zav::fuzz::writeProjectPackageSeeds(std::filesystem::path(argv[1]) / "project-package");
    zav::removeTestRunFolder();
    return 0;
}
