/*
 * Checks how slider positions from 0 to 1 become text and values, with positions beyond that range
 * and NaN among the input. The first test runs a table of fixed formatters; the second uses effect
 * parameters, where the position is first mapped onto the parameter's range and the result then
 * written as text.
 */
#include "studio/viewcore/StudioSliderText.h"

#include "composition/model/StudioEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

TEST(StudioSliderText, eachFactoryWritesItsValue) {
    using Text = std::function<std::string(double)>;
    struct Case {
        Text text;
        double value;
        std::string expected;
    };
    // Holding the functions as std::function gives them one type, so a single table can cover them
    // all.
    const Text percent = percentSliderText, seconds = secondsSliderText, reduction = levelReductionSliderText,
               balance = balanceSliderText, tempo = tempoSliderText, bars = barsSliderText,
               semitones = semitonesSliderText;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Seconds follow twice the square of the position: 0.05 gives 0.005, written as 0.01, while
    // 0.04 gives 0.0032 and reads Off. Semitones run from −12 to 12, so 0.7 gives 4.8, rounded to
    // +5. NaN reads like position 0. The decibel texts use the minus sign U+2212, the semitone
    // texts a plain hyphen.
    const std::vector<Case> cases{
        {percent, 0.355, "36%"},      {percent, 0, "0%"},          {percent, 1, "100%"},
        {percent, nan, "0%"},         {seconds, 0, "Off"},         {seconds, 0.04, "Off"},
        {seconds, 0.05, "0.01 s"},    {seconds, 0.5, "0.50 s"},    {seconds, 1, "2.00 s"},
        {seconds, 3, "2.00 s"},       {reduction, 0.004, "Off"},   {reduction, 0.5, "\u221212 dB"},
        {reduction, 1, "\u221224 dB"}, {balance, 0.5, "Centre"},   {balance, 0.509, "Centre"},
        {balance, 0.25, "L 50"},      {balance, 1, "R 100"},       {balance, 0, "L 100"},
        {tempo, 0, "60 BPM"},         {tempo, 0.5, "120 BPM"},     {tempo, 1, "180 BPM"},
        {bars, 0, "1 bar"},           {bars, 0.16, "1 bar"},        {bars, 0.34, "2 bars"},
        {bars, 1, "4 bars"},          {semitones, 0.5, "0 st"},    {semitones, 0.7, "+5 st"},
        {semitones, 0.375, "-3 st"},  {semitones, 1, "+12 st"},    {semitones, nan, "-12 st"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text(c.value), c.expected) << c.value;
    }
}

std::string hertz(double value) {
    return std::to_string(static_cast<long long>(std::lround(value * 100))) + " cHz";
}

TEST(StudioSliderText, parameterSlidersMapTheirPositionOntoTheRange) {
    StudioEffectParameter frequency;
    frequency.lower = 20;
    frequency.upper = 20000;
    frequency.logarithmic = true;
    frequency.format = hertz;
    // Halfway on a logarithmic range is the geometric mean: 20 × √1000 ≈ 632.456. The format
    // function gets this value, not the position, hence 63246 hundredths.
    EXPECT_NEAR(parameterSliderValue(frequency, 0.5), 632.456, 0.001);
    EXPECT_EQ(parameterSliderText(frequency, 0.5), "63246 cHz");
    EXPECT_DOUBLE_EQ(parameterSliderValue(frequency, 0), 20);
    EXPECT_DOUBLE_EQ(parameterSliderValue(frequency, 2), 20000); // positions clamp to 0…1

    StudioEffectParameter mix;
    mix.lower = -1;
    mix.upper = 3;
    // The range is 4 wide, so a quarter of the way is −1 + 1 = 0.
    EXPECT_DOUBLE_EQ(parameterSliderValue(mix, 0.25), 0);
    EXPECT_EQ(parameterSliderText(mix, 0.75), "2"); // no format: the number itself

    mix.logarithmic = true; // a range through 0 has no ratio: it stays a straight line
    EXPECT_DOUBLE_EQ(parameterSliderValue(mix, 0.5), 1);
}

} // namespace
} // namespace zav
