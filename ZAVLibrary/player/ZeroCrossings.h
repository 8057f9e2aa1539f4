#pragma once

#include <filesystem>

// Moving a region's bounds outward to the nearest sign changes of the sound, so that a cut there makes
// no click. Reads the file only; any thread.
namespace zav {

struct ZeroCrossingRegion {
    double start = 0; // seconds
    double end = 0;
    friend bool operator==(const ZeroCrossingRegion&, const ZeroCrossingRegion&) = default;
};

// Looks at most 50 ms (at least one frame) before `start` and after `end` for a pair of neighbouring
// frames that differ and lie on different sides of zero; a frame's value is its first channel plus its
// second when it has one. The start moves back to the later frame of the nearest such pair, the end
// forward to the earlier one; a bound without one stays. The start never moves later and the end never
// earlier. A file without frames, or a region that starts past the end of the sound, comes back as it
// is. Throws `AudioFileError` when the file cannot be opened or decoded.
ZeroCrossingRegion expandToZeroCrossings(const std::filesystem::path& file, double start, double end);

} // namespace zav
