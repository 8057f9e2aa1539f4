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

// A count with its noun: "1 sound", "1,240 sounds" (`one` for exactly 1, else `many`), in the locale
// `formatDecimal(value)` uses.
std::string formatCounted(std::int64_t count, const char* one, const char* many);

// A size in bytes as a file manager shows it, in decimal units (1 KB = 1,000 bytes): "Zero KB", "1 byte",
// "512 bytes", "12 KB" (whole kilobytes), "1.5 MB" (one decimal), "2.35 GB" (two decimals from GB on),
// trailing zeros dropped and the locale's separators used. Rounding that reaches 1,000 of a unit moves to
// the next unit ("1 MB", not "1,000 KB"). Safe from any thread.
std::string formatByteCount(std::int64_t bytes);
std::string formatByteCount(std::int64_t bytes, const std::string& localeID);

// The locale `formatDecimal(value)` uses from now on; empty (the default) follows the user's locale
// (ICU's default locale, from the environment). Tests pin a locale with it.
void setFormattingLocale(std::string localeID);
// The locale set last (empty: the user's locale); dates and other texts shown to the user follow it too.
std::string currentFormattingLocale();

} // namespace zav
