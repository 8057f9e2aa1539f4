/*
 * Checks the functions that turn a stored JSON value into a C++ one. The setting readers convert
 * between kinds and return a given fallback when they cannot; the stored readers take their own
 * kind, with Booleans and numbers interchangeable, and otherwise give nothing. Both get a pointer,
 * and null stands for no value.
 */
#include "model/NativeStateValues.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;

struct BooleanCase {
    json value;
    bool fallback;
    bool expected;
};

TEST(NativeStateValuesTest, booleansReadNumbersAndTextsWithoutTrimming) {
    // In the rows with a Boolean, number or text, the fallback is the opposite of the expected
    // result, so returning it would fail. Arrays, objects and null have no truth value here and
    // give it back. The number 0.0 is false, but the text "0.0" is true.
    const std::vector<BooleanCase> cases = {
        {true, false, true},
        {false, true, false},
        {0, true, false},
        {2, false, true},
        {-1, false, true},
        {0.0, true, false},
        {0.5, false, true},
        {"Off", true, false},
        {"OFF", true, false},
        {"FALSE", true, false},
        {"0", true, false},
        {"no", false, true},
        {" off", false, true}, // no trimming
        {"off ", false, true},
        {"", false, true},
        {"0.0", false, true}, // only the exact texts are false
        {json::array({1}), false, false},
        {json::array({1}), true, true},
        {json::object(), true, true},
        {nullptr, false, false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(readBooleanSetting(&test.value, test.fallback), test.expected) << test.value.dump();
    }
    EXPECT_TRUE(readBooleanSetting(nullptr, true));
    EXPECT_FALSE(readBooleanSetting(nullptr, false));
}

struct RealCase {
    json value;
    double expected;
};

TEST(NativeStateValuesTest, realsReadNumbersBooleansAndWholeDecimalTexts) {
    // No row converts to -7, so seeing it proves the fallback was used.
    const double fallback = -7;
    // A text must be a number to its end: "1e" and "0x10" begin with valid digits and are still
    // refused.
    const std::vector<RealCase> cases = {
        {0.25, 0.25},
        {3, 3},
        {true, 1},
        {false, 0},
        {"0.25", 0.25},
        {"-2", -2},
        {"+1.5", 1.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"abc", fallback},
        {" 0.5", fallback}, // no trimming
        {"0.5 ", fallback},
        {"", fallback},
        {".", fallback},
        {"1e", fallback},
        {"--1", fallback},
        {"inf", fallback},
        {"nan", fallback},
        {"0x10", fallback},
        {"1,5", fallback},
        {json::array(), fallback},
        {nullptr, fallback},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(readRealSetting(&test.value, fallback), test.expected) << test.value.dump();
    }
    EXPECT_EQ(readRealSetting(nullptr, 0.8), 0.8);
    // Out of range: the value the text rounds to.
    const json huge = "1e999";
    // Rounds to negative zero, which equals 0.0. The fallbacks below differ from the expected
    // values, so neither can pass by falling back.
    const json tiny = "-1e-999";
    EXPECT_EQ(readRealSetting(&huge, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readRealSetting(&tiny, 1), 0.0);
}

TEST(NativeStateValuesTest, typedReadersTakeOnlyTheirKindButBooleansAndNumbersAreOne) {
    const json text = "after-effects";
    const json integer = 42;
    const json wholeReal = 7.0;
    const json fraction = 7.5;
    const json yes = true;
    const json list = json::array({"a"});
    const json object = json::object({{"sent", 1}});
    // 2^64 - 1 and 1e19 both exceed the signed 64-bit maximum of about 9.22e18. Since 1e19 is
    // whole, a check for fractions alone would not stop it.
    const json tooLarge = std::numeric_limits<std::uint64_t>::max();
    const json hugeReal = 1e19;

    EXPECT_EQ(storedString(&text), "after-effects");
    EXPECT_FALSE(storedString(&integer));
    EXPECT_FALSE(storedString(&list));
    EXPECT_FALSE(storedString(nullptr));

    EXPECT_EQ(storedInteger(&integer), 42);
    EXPECT_EQ(storedInteger(&wholeReal), 7);
    EXPECT_FALSE(storedInteger(&fraction));
    EXPECT_EQ(storedInteger(&yes), 1);
    EXPECT_FALSE(storedInteger(&tooLarge));
    EXPECT_FALSE(storedInteger(&hugeReal));
    EXPECT_FALSE(storedInteger(&text));

    EXPECT_EQ(storedBoolean(&yes), true);
    EXPECT_EQ(storedBoolean(&integer), true);
    EXPECT_FALSE(storedBoolean(&text)); // texts are read only by the Boolean setting reader

    EXPECT_EQ(storedNumber(&fraction), 7.5);
    EXPECT_EQ(storedNumber(&yes), 1.0);
    EXPECT_FALSE(storedNumber(&text));

    // Returned is the address of the value passed in, not a copy, so it lives as long as that
    // value.
    EXPECT_EQ(storedArray(&list), &list);
    EXPECT_EQ(storedArray(&object), nullptr);
    EXPECT_EQ(storedObject(&object), &object);
    EXPECT_EQ(storedObject(&list), nullptr);
    EXPECT_EQ(storedObject(nullptr), nullptr);
}

} // namespace
} // namespace zav
