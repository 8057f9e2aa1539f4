#pragma once

#include <string>
#include <string_view>

namespace zav {

// The file and sound name made from a spoken text: characters a file name cannot carry (/ : * ? " < > |),
// line ends, tabs and other control characters become blanks; the first six blank-separated words are
// joined by one blank, leading dots dropped (a take is never a hidden file); at most 48 user-perceived
// characters, the cut not trimmed again; "Voice" when nothing is left. A backslash stays.
std::string voiceNameFromText(std::string_view text);

} // namespace zav
