/*
 * Formats numbers through snprintf: one floating-point value by a given format, and a time span as
 * a clock reading.
 */
#include "voice/VoiceFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zav {

std::string formatDouble(const char* format, double value) {
    char buffer[128];
    const int written = std::snprintf(buffer, sizeof buffer, format, value);
    if (written < 0) {
        return {};
    }
    // snprintf returns the full length without the terminating zero, so 127 characters fit here,
    // while 128 were cut and are printed again below.
    if (static_cast<std::size_t>(written) < sizeof buffer) {
        return buffer;
    }
    std::string text(static_cast<std::size_t>(written) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string formatElapsed(double seconds) {
    // The cap keeps llround within its range, and NaN becomes 0.
    const double kept = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 1e12) : 0.0;
    // Whole seconds, halves away from zero: 59.6 s has been running for a minute.
    const auto whole = static_cast<std::int64_t>(std::llround(kept));
    char buffer[64];
    // Tested after rounding, so 3599.5 s shows as "1:00:00" and not "60:00".
    if (whole < 3600) {
        std::snprintf(buffer, sizeof buffer, "%d:%02d", static_cast<int>(whole / 60),
                      static_cast<int>(whole % 60));
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02d:%02d", static_cast<long long>(whole / 3600),
                      static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
    }
    return buffer;
}

} // namespace zav
