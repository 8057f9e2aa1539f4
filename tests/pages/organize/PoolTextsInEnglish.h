#pragma once

#include "platform/NumberFormat.h"

namespace zav::testing {

// Counts in the United States' style (1,234) for the life of the guard, whatever the test before set.
struct PoolTextsInEnglish {
    PoolTextsInEnglish() { setFormattingLocale("en_US"); }
    ~PoolTextsInEnglish() { setFormattingLocale(""); }
    PoolTextsInEnglish(const PoolTextsInEnglish&) = delete;
    PoolTextsInEnglish& operator=(const PoolTextsInEnglish&) = delete;
};

} // namespace zav::testing
