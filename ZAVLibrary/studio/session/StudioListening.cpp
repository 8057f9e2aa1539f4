/*
 * Folds stereo by handing over to averageToMono, and orders moments by a strict comparison, under
 * which two at 1.5 s are equal and stay put.
 */
#include "studio/session/StudioListening.h"

#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>

namespace zav {

std::vector<float> monoMix(std::span<const float> left, std::span<const float> right) {
    return averageToMono(left, right, 0);
}

void sortMomentsByTime(std::vector<StudioMoment>& moments) {
    std::stable_sort(moments.begin(), moments.end(),
                     [](const StudioMoment& a, const StudioMoment& b) { return a.time < b.time; });
}

} // namespace zav
