// The registry of the package's own fuzz target: that one entry alone (FuzzEntries.cpp holds all of them).
#include "FuzzEntries.h"
#include "PackageEntries.h"

#include <array>

namespace zav::fuzz {
namespace {

constexpr std::array<NamedEntry, 1> kEntries = {{{"project-package", projectPackage}}};

} // namespace

std::span<const NamedEntry> entries() {
    return kEntries;
}

Entry entryNamed(std::string_view name) {
    return name == kEntries[0].name ? kEntries[0].entry : nullptr;
}

} // namespace zav::fuzz
