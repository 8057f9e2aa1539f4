#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <optional>

namespace zav {

// A closed range of seconds from the start of a sound.
struct PeakHitRegion {
    double start = 0;
    double end = 0;
};

// Where a sound's hit lies, in seconds from its start, read from its stored waveform only: the middle
// of the loudest bin (the earlier of equal ones) among the whole sound's bins or the region's, when it
// stands out (at least twice the bins' median, a median of 0 counting as 1) and lies more than 0.03 s
// after the sound's start (or the region's). None without a hit: no peaks or one, a duration that is
// not a positive finite number, a region of fewer than two bins (unless that is every bin), a region
// bound that is not a number, all-silent bins, or a loudest moment that does not stand out. Pure.
std::optional<double> peakHitTime(const PeakSnapshot& peaks,
                                  std::optional<PeakHitRegion> region = std::nullopt);

} // namespace zav
