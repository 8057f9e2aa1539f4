#pragma once

#include <string>
#include <string_view>

// Clean file-name stems made from outside text (a link's last path piece, a cloud file's name). Pure; any
// thread.
namespace zav::repositoryNames {

inline constexpr std::size_t kMostStemCharacters = 80;
// A stem must also leave room in a 255-byte file name for " <n>." and an extension, and for a sidecar's
// ".provenance.json".
inline constexpr std::size_t kMostStemBytes = 200;

// `text` trimmed of blanks and line breaks; split at slash, colon, backslash, question mark, percent sign,
// asterisk, vertical bar, double quotation mark, less-than and greater-than sign, control and format
// characters and bytes that are not UTF-8 (with `numberSign`, also at "#"); the non-empty pieces joined
// with "-"; leading dots and blanks removed (a hidden file is never scanned); then at most 80
// characters and 200 bytes, cut between characters. Empty when nothing usable is left.
std::string cleanedStem(std::string_view text, bool numberSign);

} // namespace zav::repositoryNames
