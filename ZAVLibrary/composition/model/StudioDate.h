#pragma once

#include <chrono>
#include <compare>

namespace zav {

// A moment as Studio documents store it: seconds (with fractions) since 1 January 2001 00:00:00 UTC.
// Kept as that number so a written date reads back exactly equal.
struct StudioDate {
    double secondsSinceReferenceDate = 0;

    // Seconds from the Unix epoch to the reference date.
    static constexpr double kUnixOffset = 978307200.0;

    static StudioDate now() { return fromTimePoint(std::chrono::system_clock::now()); }

    static StudioDate fromTimePoint(std::chrono::system_clock::time_point point) {
        const std::chrono::duration<double> sinceUnix = point.time_since_epoch();
        return {sinceUnix.count() - kUnixOffset};
    }

    std::chrono::system_clock::time_point timePoint() const {
        const std::chrono::duration<double> sinceUnix(secondsSinceReferenceDate + kUnixOffset);
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceUnix));
    }

    friend bool operator==(const StudioDate&, const StudioDate&) = default;
    friend auto operator<=>(const StudioDate&, const StudioDate&) = default;
};

} // namespace zav
