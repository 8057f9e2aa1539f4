#pragma once

#include <string>

// How the Sound FX panel's controls turn a control position into a settings value, and the texts shown
// beside the controls and read to assistive technologies. Pure functions; any thread.
namespace zav {

// `value` to the nearest multiple of `step`, halves away from zero; never a negative zero.
double roundToStep(double value, double step);

// A control's written value with its value text and its accessibility value (empty when the control
// has none).
struct FXControlValue {
    double value = 0;
    std::string text;
    std::string accessibility;
};

// Pitch in semitones: whole numbers; "%+.0f st", "%+.0f semitones".
FXControlValue fxPitchValue(double position);
// Speed from the slider's base-2 logarithm: 1 within 3 % of 1, else 2^x in steps of 0.05; "%.2f×", and
// "%.2f times speed" of 2^x itself.
FXControlValue fxSpeedValue(double position);
// Gain: 0 below a quarter decibel, else half-decibel steps; "%+.1f dB", "%+.1f decibels".
FXControlValue fxGainValue(double position);
// Normalize target: unchanged; "%.1f dB", "%.1f decibels".
FXControlValue fxPeakLevelValue(double position);
// Fade length: unchanged; "%.0f ms", "%.0f milliseconds".
FXControlValue fxFadeLengthValue(double position);
// Low cut: off below 20 Hz, else steps of 10; the frequency text, "Off" or "%.0f hertz".
FXControlValue fxLowCutValue(double position);
// High cut: off above 19,500 Hz, else steps of 100; the frequency text, "Off" or "%.0f hertz".
FXControlValue fxHighCutValue(double position);
// Room amount: whole percent; "%.0f %", "%.0f percent".
FXControlValue fxRoomAmountValue(double position);
// Echo time: steps of 0.01 s; "%.2f s", "%.2f seconds".
FXControlValue fxEchoTimeValue(double position);
// Echo repeats: whole percent; "%.0f %" and no accessibility value of its own.
FXControlValue fxRepeatsValue(double position);

// "Off" for 0 or less, "%.1f kHz" from 1,000 Hz, else "%.0f Hz".
std::string formatFrequency(double hertz);

// A region bound: "%.3f s", and "%.3f seconds" for assistive technologies.
std::string fxRegionText(double seconds);
std::string fxRegionAccessibility(double seconds);

// printf-style formatting of one number into a string.
std::string formatNumber(const char* format, double value);

} // namespace zav
