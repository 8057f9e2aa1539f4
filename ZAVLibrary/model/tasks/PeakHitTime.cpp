/*
 * Finds a sound's hit by narrowing the stored bins to the region, taking the loudest, weighing it
 * against the median of those same bins and turning its place back into seconds. Each check that
 * fails ends the search with none.
 */
#include "model/tasks/PeakHitTime.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zav {

std::optional<double> peakHitTime(const PeakSnapshot& peaks, std::optional<PeakHitRegion> region) {
    const std::vector<std::uint8_t>& values = peaks.p;
    const double duration = peaks.d;
    const std::size_t count = values.size();
    if (count < 2 || !std::isfinite(duration) || !(duration > 0)) {
        return std::nullopt;
    }
    const double n = static_cast<double>(count);
    const double lastIndex = n - 1;
    std::size_t first = 0;
    std::size_t last = count - 1;
    if (region) {
        if (std::isnan(region->start) || std::isnan(region->end)) {
            return std::nullopt;
        }
        // Clamped as reals first, so an infinite or huge bound never reaches an integer conversion.
        const double from = std::clamp(std::trunc(region->start / duration * n), 0.0, lastIndex);
        // With 10 bins over 2 s, the region 0.5 to 1.0 gives trunc(2.5) = 2 and ceil(5) - 1 = 4,
        // so bins 2 to 4. The bin that merely begins at the region's end stays out.
        const double to = std::min(std::ceil(region->end / duration * n) - 1, lastIndex);
        first = static_cast<std::size_t>(from);
        // An end at or before 0 makes `to` negative, which must not reach the unsigned conversion;
        // a reversed region shrinks to one bin.
        last = static_cast<std::size_t>(std::max(to, from));
        const std::size_t chosen = last - first + 1;
        if (chosen < count && chosen < 2) {
            return std::nullopt;
        }
    }
    const auto begin = values.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = values.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    const auto loudest = std::max_element(begin, end); // the first of equal maxima
    if (*loudest == 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> sorted(begin, end);
    const std::size_t middle = sorted.size() / 2;
    // Works on the copy, because it reorders the bins and `loudest` must keep pointing at its
    // original place. For an even count this is the upper of the two middle values.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(middle), sorted.end());
    const int median = std::max<int>(sorted[middle], 1);
    if (2 * median > *loudest) {
        return std::nullopt;
    }
    const auto position = static_cast<double>(loudest - values.begin()); // first + its place among the chosen
    // The half moves to the bin's middle: bin 3 of 10 over 2 s lies at 0.7 s.
    const double time = duration * (position + 0.5) / n;
    const double after = region ? region->start : 0.0;
    if (!(time > after + 0.03)) {
        return std::nullopt;
    }
    return time;
}

} // namespace zav
