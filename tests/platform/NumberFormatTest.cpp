/*
 * Checks how whole numbers and file sizes are written for a given locale, and that a locale set
 * once for the program also holds on other threads. The first two tests pass the locale with each
 * call and do not depend on the shared setting; the last one changes that setting.
 */
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace zav {
namespace {

TEST(NumberFormatTest, writesWholeNumbersWithTheLocalesGrouping) {
    struct Case {
        const char* locale;
        std::int64_t value;
        std::string text;
    };
    const Case cases[] = {
        {"en_US", 0, "0"},
        {"en_US", 1, "1"},
        {"en_US", 999, "999"},
        {"en_US", 1000, "1,000"},
        {"en_US", 1240, "1,240"},
        {"en_US", 1234567, "1,234,567"},
        {"en_US", -1234, "-1,234"},
        {"en_US", std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {"en_US", std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
        {"de_DE", 1240, "1.240"},
        {"fr_FR", 1240, "1\u202f240"},
        {"de_CH", 1234567, "1\u2019234\u2019567"},
        // Indian grouping: thousands, then pairs.
        {"en_IN", 12345678, "1,23,45,678"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDecimal(c.value, c.locale), c.text) << c.locale << " " << c.value;
    }
}

TEST(NumberFormatTest, sizesUseDecimalUnitsWithMoreDecimalsForLargerUnits) {
    struct Case {
        const char* locale;
        std::int64_t bytes;
        std::string text;
    };
    // Kilobytes have no decimals, megabytes up to one and larger units up to two, with zeros at
    // the end dropped: 1250000 is 1.25 MB and becomes 1.3, while 1048576 becomes 1.0 and is
    // written as 1.
    const Case cases[] = {
        {"en_US", 0, "Zero KB"},
        {"en_US", 1, "1 byte"},
        {"en_US", 999, "999 bytes"},
        {"en_US", 1000, "1 KB"},
        {"en_US", 2048, "2 KB"},
        {"en_US", 1500, "2 KB"},         // whole kilobytes, halves up
        {"en_US", 999499, "999 KB"},
        {"en_US", 999500, "1 MB"},       // rounding reaches the next unit
        {"en_US", 1048576, "1 MB"},
        {"en_US", 1250000, "1.3 MB"},
        {"en_US", 1000000000, "1 GB"},
        {"en_US", 2345678901, "2.35 GB"},
        {"en_US", 5000000000000, "5 TB"},
        {"en_US", 123456789012, "123.46 GB"},
        {"de_DE", 1536000, "1,5 MB"},
        {"en_US", -2048, "-2 KB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatByteCount(c.bytes, c.locale), c.text) << c.locale << " " << c.bytes;
    }
}

TEST(NumberFormatTest, thePinnedLocaleHoldsForEveryThreadUntilReleased) {
    setFormattingLocale("de_DE");
    EXPECT_EQ(formatDecimal(1240), "1.240");
    std::string fromThread;
    // The thread is joined within this statement, so its text is complete before it is compared.
    std::thread([&] { fromThread = formatDecimal(25000); }).join();
    EXPECT_EQ(fromThread, "25.000");
    setFormattingLocale("en_US");
    EXPECT_EQ(formatDecimal(1240), "1,240");
    // The setting outlives the test, so it is released here for whatever runs later in the same
    // process.
    setFormattingLocale("");
    // The user's locale again: whatever it is, the digits are all there.
    EXPECT_NE(formatDecimal(7), "");
}

} // namespace
} // namespace zav
