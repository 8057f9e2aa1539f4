#pragma once

#include <string>
#include <string_view>

namespace zav {

// A file-name stem made from a title shown to users: the title trimmed of white space (`fallback` when
// nothing is left); every character but letters, digits, "-" and "_" becomes "-"; runs of "-" collapse
// to one; "-" is trimmed from both ends; `fallback` when no letter or digit is left; at most 80
// characters. Characters are user-perceived (a letter with its combining marks counts once and stays
// whole). Ill-formed UTF-8 counts as a replacement character. Pure; any thread.
std::string safeFileStem(std::string_view title, std::string_view fallback);

} // namespace zav
