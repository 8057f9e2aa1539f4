/*
 * Checks how a control's position becomes a stepped value, a visible text and an accessibility
 * text. Each table row carries the function it calls, so one loop covers all the controls listed;
 * the frequency and region formatters are then called directly.
 */
#include "player/SoundFXValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace zav {
namespace {

// One row: `handler` is called with `position`, and the other fields are what it must return.
// `name` only labels a failure.
struct HandlerCase {
    const char* name;
    std::function<FXControlValue(double)> handler;
    double position;
    double value;
    std::string text;
    std::string accessibility;
};

// Each control's stepping and texts, at the positions where the rules turn.
TEST(SoundFXValuesTest, ControlsStepTheirValuesAndWriteTheirTexts) {
    // Speed positions are base-2 logarithms: log2(1.37) means 1.37, which steps to 1.35 while the
    // accessibility text keeps 1.37. A cut that is off has the value 0, whether its position was
    // too low (15) or too high (19,800). The peak level is not stepped: -1.25 stays, and only its
    // text is shortened to -1.2.
    const HandlerCase cases[] = {
        {"pitch rounds halves away from zero", fxPitchValue, 2.5, 3, "+3 st", "+3 semitones"},
        {"negative pitch half", fxPitchValue, -2.5, -3, "-3 st", "-3 semitones"},
        {"pitch just below zero shows no minus", fxPitchValue, -0.4, 0, "+0 st", "+0 semitones"},
        {"speed within 3 % is exactly 1", fxSpeedValue, std::log2(1.02), 1, "1.00×", "1.02 times speed"},
        {"speed to the nearest 0.05", fxSpeedValue, std::log2(1.37), 1.35, "1.35×", "1.37 times speed"},
        {"slow speed", fxSpeedValue, -1, 0.5, "0.50×", "0.50 times speed"},
        {"small gain is none", fxGainValue, -0.2, 0, "+0.0 dB", "+0.0 decibels"},
        {"gain in half decibels", fxGainValue, 3.3, 3.5, "+3.5 dB", "+3.5 decibels"},
        {"gain half step away from zero", fxGainValue, -3.25, -3.5, "-3.5 dB", "-3.5 decibels"},
        {"peak level as it is", fxPeakLevelValue, -1.25, -1.25, "-1.2 dB", "-1.2 decibels"},
        {"fade length", fxFadeLengthValue, 40, 40, "40 ms", "40 milliseconds"},
        {"low cut below 20 is off", fxLowCutValue, 15, 0, "Off", "Off"},
        {"low cut in steps of 10", fxLowCutValue, 254, 250, "250 Hz", "250 hertz"},
        {"low cut at its top", fxLowCutValue, 1000, 1000, "1.0 kHz", "1000 hertz"},
        {"high cut above 19,500 is off", fxHighCutValue, 19'800, 0, "Off", "Off"},
        {"high cut in steps of 100", fxHighCutValue, 12'449, 12'400, "12.4 kHz", "12400 hertz"},
        {"room amount", fxRoomAmountValue, 30.5, 31, "31 %", "31 percent"},
        {"echo time in hundredths", fxEchoTimeValue, 0.333, 0.33, "0.33 s", "0.33 seconds"},
        {"repeats have no accessibility value", fxRepeatsValue, 89.6, 90, "90 %", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FXControlValue result = c.handler(c.position);
        // Steps such as 0.05 have no exact binary form, hence the tolerance; the texts must match
        // exactly.
        EXPECT_NEAR(result.value, c.value, 1e-9);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.accessibility, c.accessibility);
    }
}

TEST(SoundFXValuesTest, FrequencyTextsTurnOffAtZeroAndToKilohertzAtOneThousand) {
    // 999 and 1000 sit on either side of the change of unit, and negative input reads as off, like
    // 0.
    const std::pair<double, const char*> cases[] = {
        {0, "Off"}, {-5, "Off"}, {20, "20 Hz"}, {999, "999 Hz"}, {1000, "1.0 kHz"}, {12'500, "12.5 kHz"},
    };
    for (const auto& [hertz, text] : cases) {
        EXPECT_EQ(formatFrequency(hertz), text) << hertz;
    }
    // Region times are rounded to three decimals, not cut: 1.23456 becomes 1.235.
    EXPECT_EQ(fxRegionText(1.23456), "1.235 s");
    EXPECT_EQ(fxRegionAccessibility(0), "0.000 seconds");
}

} // namespace
} // namespace zav
