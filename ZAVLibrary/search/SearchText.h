#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Folded text and user-perceived characters, the ground every text comparison of search stands on.
//
// Folding is fixed (the "en_US_POSIX" rules, never the user's locale): full Unicode case folding,
// then the combining diacritical marks of a canonical decomposition are removed, then the text is
// composed again. Spaces, digits and punctuation stay. Bytes that are not valid UTF-8 become U+FFFD,
// so folded text is always valid UTF-8. Every function here is pure and safe from any thread.
namespace zav {

// "Pássaro" gives "passaro", "Straße" gives "strasse"; "" gives "".
std::string foldSearchText(std::string_view text);

// The user-perceived characters (grapheme clusters) of UTF-8 text, each a view into `text`, in order.
// Plain ASCII takes a fast path (one byte, one character; a CR LF pair counts as one character).
std::vector<std::string_view> searchCharacters(std::string_view text);

// The number of user-perceived characters of `text`.
std::size_t searchCharacterCount(std::string_view text);

// True when every byte is below 0x80.
bool isAsciiText(std::string_view text);

} // namespace zav
