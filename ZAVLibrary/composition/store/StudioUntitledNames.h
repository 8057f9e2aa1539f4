#pragma once

#include "composition/model/StudioMix.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Names of new Studio sounds: "Untitled " and the smallest number from 1 up that no stored sound and not
// the open sound uses. Names are compared exactly; only a space separates the number.
namespace zav {

inline constexpr std::string_view kUntitledPrefix = "Untitled ";

// A decimal integer: an optional sign and at least one digit, nothing else, within 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text);
// The number after the untitled prefix ("Untitled -1" is -1, "Untitled 007" is 7), none otherwise.
std::optional<std::int64_t> untitledNumber(std::string_view name);
// The smallest integer n ≥ 1 not in `used`.
std::int64_t smallestFreeNumber(const std::set<std::int64_t>& used);
// "Untitled n" for the smallest n ≥ 1 that none of `names` carries.
std::string nextUntitledName(const std::vector<std::string>& names);

// The names of the catalogue's kinds and "Recording" and "Untitled sound": names a sound keeps from the
// template it was made from.
const std::set<std::string, std::less<>>& studioTemplateNames();

// Renames, from the last (oldest) to the first, every sound without a saved path whose name is a template
// name, or a template name, a space and a decimal integer, to the next free untitled name. True when one
// was renamed.
bool renameTemplateNamedMixes(std::vector<StudioMix>& newestFirst,
                              const std::set<std::string, std::less<>>& templateNames);

} // namespace zav
