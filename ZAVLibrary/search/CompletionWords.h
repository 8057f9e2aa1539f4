#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The words the search field offers while the user types: words of the library's sound names and of
// the catalogue's synonym groups, most frequent first.
//
// A name word counts once per sound whose name holds it, and only with more than 2 characters; each
// word of each synonym group (as written, any length) counts once per occurrence. The result is
// ordered by completionWordOrder. `itemNames` are the library items' `name`s in library order.
std::vector<std::string> completionWords(const std::vector<std::string>& itemNames,
                                         const nlohmann::json& catalog);

// True when `a` comes before `b`: the higher count first; equal counts (or both missing) in ascending
// plain string order; a missing count counts as 0.
bool completionWordOrder(std::string_view a, std::string_view b,
                         const std::map<std::string, int, std::less<>>& counts);

} // namespace zav
