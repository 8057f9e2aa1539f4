/*
 * Turns a control's position into the number to store and the texts that describe it. Where a
 * control has steps, the position is snapped with `roundToStep` first and the label is formatted
 * from the snapped number, so label and stored value agree. `formatNumber` writes the numeric
 * texts. No state is kept between calls, so they may come in any order.
 */
#include "player/SoundFXValues.h"

#include <cmath>
#include <cstdio>

namespace zav {

// `step` is a divisor and must not be 0. With step 0.5, 0.25 gives the quotient 0.5, which rounds
// to 1 and returns 0.5.
double roundToStep(double value, double step) {
    // std::round takes halves away from zero; adding 0 turns -0 into +0 so that texts never show "-0".
    return std::round(value / step) * step + 0.0;
}

std::string formatNumber(const char* format, double value) {
    char buffer[64];
    // `format` must take exactly one double. Output beyond 63 characters is cut, and the decimal
    // sign follows the C locale.
    std::snprintf(buffer, sizeof buffer, format, value + 0.0);
    return buffer;
}

FXControlValue fxPitchValue(double position) {
    const double pitch = roundToStep(position, 1);
    return {pitch, formatNumber("%+.0f st", pitch), formatNumber("%+.0f semitones", pitch)};
}

FXControlValue fxSpeedValue(double position) {
    const double factor = std::exp2(position);
    // Position 0.04 gives 1.028, which snaps to 1; position 0.5 gives 1.414, stored as 1.40 but
    // spoken as 1.41.
    const double speed = std::abs(factor - 1) < 0.03 ? 1.0 : roundToStep(factor, 0.05);
    return {speed, formatNumber("%.2f×", speed), formatNumber("%.2f times speed", factor)};
}

FXControlValue fxGainValue(double position) {
    const double gain = std::abs(position) < 0.25 ? 0.0 : roundToStep(position, 0.5);
    return {gain, formatNumber("%+.1f dB", gain), formatNumber("%+.1f decibels", gain)};
}

FXControlValue fxPeakLevelValue(double position) {
    return {position, formatNumber("%.1f dB", position), formatNumber("%.1f decibels", position)};
}

FXControlValue fxFadeLengthValue(double position) {
    return {position, formatNumber("%.0f ms", position), formatNumber("%.0f milliseconds", position)};
}

FXControlValue fxLowCutValue(double position) {
    // 0 stands for off, and `formatFrequency` turns it into the same "Off" as the accessibility
    // text.
    const double cut = position < 20 ? 0.0 : roundToStep(position, 10);
    return {cut, formatFrequency(cut), position < 20 ? "Off" : formatNumber("%.0f hertz", cut)};
}

FXControlValue fxHighCutValue(double position) {
    const double cut = position > 19'500 ? 0.0 : roundToStep(position, 100);
    return {cut, formatFrequency(cut), position > 19'500 ? "Off" : formatNumber("%.0f hertz", cut)};
}

FXControlValue fxRoomAmountValue(double position) {
    const double mix = roundToStep(position, 1);
    return {mix, formatNumber("%.0f %%", mix), formatNumber("%.0f percent", mix)};
}

FXControlValue fxEchoTimeValue(double position) {
    const double time = roundToStep(position, 0.01);
    return {time, formatNumber("%.2f s", time), formatNumber("%.2f seconds", time)};
}

FXControlValue fxRepeatsValue(double position) {
    const double feedback = roundToStep(position, 1);
    return {feedback, formatNumber("%.0f %%", feedback), {}};
}

std::string formatFrequency(double hertz) {
    // Written as a negation so that a not-a-number also yields "Off".
    if (!(hertz > 0)) {
        return "Off";
    }
    return hertz >= 1000 ? formatNumber("%.1f kHz", hertz / 1000) : formatNumber("%.0f Hz", hertz);
}

std::string fxRegionText(double seconds) {
    return formatNumber("%.3f s", seconds);
}

std::string fxRegionAccessibility(double seconds) {
    return formatNumber("%.3f seconds", seconds);
}

} // namespace zav
