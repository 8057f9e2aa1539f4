#pragma once

#include "search/NativeSearchPlan.h"
#include "search/SearchRegex.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// How one query word meets one folded text. Characters, not bytes, are counted throughout.
namespace zav {

// Pattern pieces of a whole-word match: no letter or digit of any script right before, or right after.
inline constexpr std::string_view kNoLetterBefore = "(?<![\\p{L}\\p{N}])";
inline constexpr std::string_view kNoLetterAfter = "(?![\\p{L}\\p{N}])";

// The prefilter stem of a query word: a final "s" goes when the word has at least 5 characters and
// does not end in "ss"; then a final "e" goes when more than 3 characters remain.
// "doors" -> "door", "glass" -> "glass", "closes" -> "clos", "tree" -> "tre", "axe" -> "axe".
std::string searchStem(std::string_view word);

// The whole-word pattern of a query word: the word (final "s" rule only), escaped, with its usual
// inflections and an optional run of digits, and no letter or digit of any script right before or
// after. "door" finds "door", "doors", "door2", "door-frame" but not "doorbell" or "indoor".
// None when the expression does not compile.
std::optional<std::pair<std::string, SearchRegex>> wordPattern(std::string_view word);

// The pattern text that wordPattern compiles, exposed for tests and diagnostics.
std::string wordPatternSource(std::string_view word);

// Whether `word` occurs in the folded `text` under the plan's mode: a plain substring in "keyword"
// mode; otherwise the stem must occur as a substring and the word's pattern in the plan must match.
// A word without a pattern never matches outside keyword mode. Reads only `mode` and `wordPatterns`.
bool fieldMatchesWord(std::string_view word, std::string_view text, const NativeSearchPlan& plan);

} // namespace zav
