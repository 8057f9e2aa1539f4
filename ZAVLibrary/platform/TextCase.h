#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace zav {

// Every byte through std::tolower: the ASCII letters in lower case; in the C and UTF-8 locales every other
// byte (UTF-8 sequences among them) stays as it is. For protocol words, extensions and ASCII keys.
inline std::string lowercasedBytes(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// `text` in lower case by the root locale's Unicode rules; ill-formed bytes become U+FFFD. For names and
// tags that people type.
std::string unicodeLowercased(std::string_view text);

} // namespace zav
