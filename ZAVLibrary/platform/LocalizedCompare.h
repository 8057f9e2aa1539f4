#pragma once

#include <string>
#include <string_view>

namespace zav {

// The ordering file browsers use for names: case-insensitive, runs of digits compared by their value
// ("Hit 2" before "Hit 10"), accents significant. An ICU collator with fixed root rules (never the
// user's locale) and numeric ordering. Returns a negative number when a comes first, 0 when the two
// are equal under this ordering, a positive number when b comes first. Safe from any thread.
int localizedStandardCompare(std::string_view a, std::string_view b);

// The same ordering as a byte string: comparing two keys with plain byte order gives the sign of
// localizedStandardCompare of their texts. For sorting many texts, where one key per text is cheaper
// than a collation per comparison. Safe from any thread.
std::string localizedStandardSortKey(std::string_view text);

// Whether `text` contains `part`, ignoring case as the user's language does (full Unicode case folding,
// with the Turkic rules for the dotted and dotless i when the user's locale is Turkish or Azerbaijani),
// after canonical composition of both. An empty part is contained in every text. Safe from any thread.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view part);

// `text` folded as that containment test folds it, in UTF-8: for many tests against one text, fold it
// once; localizedCaseInsensitiveContains(text, part) is then folded(text) containing folded(part) as
// bytes. Safe from any thread.
std::string foldedForContains(std::string_view text);

} // namespace zav
