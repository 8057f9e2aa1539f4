#pragma once

#include <functional>
#include <set>
#include <string>

namespace zav {

// A set of folded words that can be asked with a std::string_view.
using SearchWordSet = std::set<std::string, std::less<>>;

} // namespace zav
