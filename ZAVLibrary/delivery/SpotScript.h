#pragma once

#include "delivery/SpotTarget.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The text that goes into editor scripts and what comes back out of them. Pure functions, any thread.
namespace zav {

// `text` for the inside of a double-quoted script string: tab, line feed and carriage return as \t, \n
// and \r, the double quote and the backslash behind a backslash, U+2028 and U+2029 as \u2028 and
// \u2029. Nothing else changes (single quotes and other control characters stay).
std::string escapeForScript(std::string_view text);

// A number as scripts read it back exactly: the shortest digits that give the same double, whole numbers
// with ".0" (3.0), exponent form below 1e-4 and from 1e16 (1e-05, 1e+16).
std::string scriptNumber(double value);

// The template with its placeholders filled for `job`: "/*###UPDATE###*/false" by the update flag,
// "/*###KEEP###*/false" by the quoted keep-as name or false, "/*###EDIT###*/null" by the edit's JSON or
// null, "###OUT###" by the escaped `resultFile`, "/*###AT###*/null" by the anchor literal or null and
// "###PATH###" by the escaped sound path. One pass over the template's own text: what a value brings
// in is never searched again, so a name that holds a placeholder arrives as it is.
std::string fillSpotTemplate(std::string_view templateText, const SpotJob& job, bool update,
                             const std::filesystem::path& resultFile);

// The result object a placing script wrote, as one sentence for the user ("placed in “Main” with its
// hit on 1:12f"); the script's "error" text wins, `label` + " failed" when it neither succeeded nor
// said why.
SpotResult parseSpotResult(const nlohmann::json& output, const SpotTarget& target);

// The result object of the comp-information script. Missing or malformed fields take their defaults;
// this never fails.
SpotComp parseSpotComp(const nlohmann::json& output);

} // namespace zav
