#pragma once

#include <cstdint>
#include <string>

namespace zav {

// Whole numbers as the user's locale writes them, with its grouping separators: 1240 is "1,240" in
// en_US, "1.240" in de_DE and "1 240" (a narrow no-break space) in fr_FR. ICU's decimal style. Safe
// from any thread.
std::string formatDecimal(std::int64_t value);

// The same in the locale named by `localeID` (an ICU or POSIX locale name such as "en_US"); an unknown
// name gives the root locale's style.
std::string formatDecimal(std::int64_t value, const std::string& localeID);

// The locale `formatDecimal(value)` uses from now on; empty (the default) follows the user's locale
// (ICU's default locale, from the environment). Tests pin a locale with it.
void setFormattingLocale(std::string localeID);

} // namespace zav
