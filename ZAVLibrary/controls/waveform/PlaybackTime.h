#pragma once

#include <string>

namespace zav {

// Seconds as the transport and cue lists show them, "m:ss.hh": hundredths rounded half away from zero,
// minutes counting on past 59 ("60:00.00" for an hour). Negative, non-finite and absurdly large values
// (above 46,116,860,184,273,880 s, where the hundredths would overflow) read "--:--".
std::string formatPlaybackTime(double seconds);

} // namespace zav
