/*
 * Rounds once to whole hundredths and splits that integer, so a carry reaches every field: 59.999
 * becomes 6000 hundredths and reads "1:00.00", not sixty seconds. The range test comes first
 * because llround needs a result that fits.
 */
#include "controls/waveform/PlaybackTime.h"

#include <cmath>
#include <cstdio>

namespace zav {

std::string formatPlaybackTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 46116860184273880.0)
        return "--:--";
    const long long hundredthsTotal = std::llround(seconds * 100); // halves away from zero
    const long long minutes = hundredthsTotal / 6000;
    const long long wholeSeconds = hundredthsTotal / 100 - minutes * 60;
    const long long hundredths = hundredthsTotal % 100;
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", minutes, wholeSeconds, hundredths);
    return text;
}

} // namespace zav
