#include "studio/viewcore/StudioVideoSync.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// A time that is not a number asks for nothing; the offset is the document's and may be anything.
std::optional<double> syncVideoTimeOf(double soundTime, double offset) {
    const double target = soundTime - (std::isfinite(offset) ? offset : 0);
    if (std::isnan(target)) {
        return std::nullopt;
    }
    return target;
}

} // namespace

std::optional<StudioVideoSeek> StudioVideoSync::seek(bool hasFile, bool playing, double soundTime, double offset) {
    const auto target = syncVideoTimeOf(soundTime, offset);
    if (!hasFile || playing || !target) {
        return std::nullopt;
    }
    return StudioVideoSeek{std::max(*target, 0.0), kScrubTolerance};
}

std::optional<StudioVideoSeek> StudioVideoSync::play(bool hasFile, double soundTime, double offset) {
    const auto target = syncVideoTimeOf(soundTime, offset);
    if (!hasFile || !target) {
        return std::nullopt;
    }
    return StudioVideoSeek{std::max(*target, 0.0), 0};
}

std::optional<StudioVideoSeek> StudioVideoSync::sync(bool hasFile, bool playing, double videoTime, double soundTime,
                                                     double offset) {
    const auto target = syncVideoTimeOf(soundTime, offset);
    if (!hasFile || !playing || !target) {
        return std::nullopt;
    }
    // A player that reports no time is as far off as it can be.
    if (std::isfinite(videoTime) && !(std::abs(videoTime - *target) > kLargestDrift)) {
        return std::nullopt;
    }
    return StudioVideoSeek{std::max(*target, 0.0), 0};
}

} // namespace zav
