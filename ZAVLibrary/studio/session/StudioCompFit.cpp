/*
 * Works out how a sound sits in a comp, in one pass that changes nothing outside its result. The
 * units are settled first, since every later rounding and text depends on the rate. Then the comp
 * time of the sound's start is chosen, from the playhead or early enough for the hit to reach the
 * selected keyframe. Markers, other keyframes and the work area's end are shifted to that start,
 * and the sentence is put together last from the same numbers.
 */
#include "studio/session/StudioCompFit.h"

#include "composition/model/StudioLimits.h"
#include "composition/model/StudioTimeUnits.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace zav {
namespace {

constexpr double kCompNear = 0.001;
constexpr double kCompHalfMillisecond = 0.0005;

double compFiniteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

std::string compCounted(std::size_t count, const char* one, const char* many) {
    return formatDecimal(static_cast<std::int64_t>(count)) + " " + (count == 1 ? one : many);
}

// Whether a time of the ascending `sorted` lies within 0.001 s of `time`.
bool nearCompTime(const std::vector<double>& sorted, double time) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), time - kCompNear);
    return at != sorted.end() && std::abs(*at - time) < kCompNear;
}

} // namespace

StudioCompFit studioCompFit(const SpotComp& comp, double earliest, std::optional<double> mixHit,
                            std::optional<double> unitsRate) {
    StudioCompFit fit;
    // The comp's own rate when it is a video's; else the units stay as they are.
    if (const auto snapped = snapFrameRate(comp.fps); snapped && *snapped <= kStudioHighestCompRate) {
        fit.rate = snapped;
        unitsRate = snapped;
    }
    // Stays empty for a rate that is absent, zero, negative or not finite, and then times are
    // neither rounded nor shown in frames.
    std::optional<double> rate;
    if (unitsRate && std::isfinite(*unitsRate) && *unitsRate > 0) {
        rate = unitsRate;
    }
    // Whole frames, halves away from zero (dividing by the rate keeps whole seconds exact).
    const auto toFrames = [&rate](double time) { return rate ? std::round(time * *rate) / *rate : time; };
    const auto text = [&rate](double time) { return StudioTimeUnits::formatTime(true, rate, time); };

    const double playhead = compFiniteOr(comp.time, 0);
    earliest = compFiniteOr(earliest, 0);
    // The keyframe and the hit as plain values: a keyframe counts only with a known hit.
    const bool keyed = comp.keyframe && std::isfinite(*comp.keyframe) && mixHit && std::isfinite(*mixHit);
    const double k = keyed ? *comp.keyframe : 0;
    const double hit = keyed ? *mixHit : 0;

    fit.base = playhead;
    if (keyed) {
        // The lead-in is the time from the first layer's start to the hit. Only one longer than
        // the gap from playhead to keyframe needs an earlier start; otherwise the base stays at
        // the playhead.
        double lead = hit - earliest;
        if (lead > kCompHalfMillisecond && lead - kCompHalfMillisecond > k - playhead) {
            if (rate) {
                // Rounds the lead-in up to whole frames, so that the start is not later than the
                // hit needs. The 0.001 of a frame keeps a tiny floating-point excess from adding
                // one. At 25 fps, 0.9 s is 22.5 frames and becomes 23, or 0.92 s.
                lead = std::ceil(lead * *rate - 0.001) / *rate;
            }
            // A keyframe further before the playhead than the whole lead-in does not pull the
            // sound back: with playhead 5, lead-in 1 and keyframe 3, the base stays 5. With the
            // keyframe at 4.5 it becomes 3.5.
            if (!(k < playhead - lead - kCompHalfMillisecond)) {
                fit.base = std::max(0.0, k - lead);
                // The comp has no time before 0, so what does not fit is cut from the lead-in:
                // keyframe 0.5 with lead-in 0.92 gives base 0 and 0.42 shortened.
                fit.shortened = std::max(0.0, lead - k);
                fit.startsBefore = fit.base < playhead - kCompHalfMillisecond;
            }
        }
    }
    const double base = fit.base;
    if (!comp.name.empty()) {
        fit.anchor = SpotAnchor{comp.name, base, 0, comp.id, 0};
    }

    const double workEnd = compFiniteOr(comp.workStart, 0) + compFiniteOr(comp.workDuration, 0);
    const double span = workEnd - base;
    // A work area that ends at or before the base still leaves room for a marker at the very
    // start.
    const double last = std::min(span > 0 ? span + kCompNear : kCompNear, kStudioLongestMix);
    std::vector<double> kept;
    std::size_t before = 0;
    for (const double marker : comp.markers) {
        if (!std::isfinite(marker)) {
            continue;
        }
        // Rounding comes before the sign test, so a marker less than half a frame before the base
        // lands on 0 and is kept.
        const double t = toFrames(marker - base);
        if (t < 0) {
            ++before;
        } else if (t <= last) {
            kept.push_back(t);
        }
    }
    // A sorted copy of the comp's markers alone, because the search needs ascending order while
    // keyframes are being appended to the other list.
    std::vector<double> sortedKept = kept;
    std::sort(sortedKept.begin(), sortedKept.end());
    std::vector<double> times = std::move(kept);
    std::size_t keys = 0;
    for (const double other : comp.otherKeyframes) {
        if (!std::isfinite(other)) {
            continue;
        }
        const double t = toFrames(other - base);
        // Other keyframes may lie past the work area; only the longest mix bounds them. One that
        // falls on a comp marker adds nothing.
        if (t >= 0 && t <= kStudioLongestMix && !nearCompTime(sortedKept, t)) {
            times.push_back(t);
            ++keys;
        }
    }
    const double end = toFrames(span);
    const bool hasEnd = end > kCompNear && end <= kStudioLongestMix;
    std::sort(times.begin(), times.end());
    // An end that meets a listed time is not added twice.
    if (hasEnd && !nearCompTime(times, end)) {
        times.insert(std::upper_bound(times.begin(), times.end(), end), end);
    }
    // Taken before the list is moved into the result, after which its size cannot be relied on.
    const std::size_t listed = times.size();
    if (!times.empty()) {
        fit.markers = std::move(times);
    }

    std::vector<std::string> parts;
    parts.push_back((rate ? StudioTimeUnits::frames(*rate) : StudioTimeUnits::seconds()).label());
    if (hasEnd) {
        parts.push_back("ends at " + text(end));
    }
    // Signed, as the difference can drop below zero: a lone keyframe at the work area's end gives
    // 1 - 1 - 1 = -1.
    const auto markerCount = static_cast<std::int64_t>(listed) - (hasEnd ? 1 : 0) - static_cast<std::int64_t>(keys);
    if (markerCount >= 1) {
        parts.push_back(compCounted(static_cast<std::size_t>(markerCount), "marker", "markers"));
    }
    if (keys >= 1) {
        parts.push_back(compCounted(keys, "more keyframe", "more keyframes") +
                        " as markers (right-click the ruler to put the sound on each)");
    }
    if (before >= 1) {
        parts.push_back(compCounted(before, "marker", "markers") + " before the playhead left out");
    }
    // A sound without a hit (nothing heard yet) has no hit to put on the keyframe.
    if (keyed) {
        // The keyframe on the sound's own clock: keyframe 2.5 and base 1.58 put the hit at 0.92.
        const double r = k - base;
        if (r >= 0) {
            const double target = toFrames(r);
            fit.hitTarget = target;
            parts.push_back("hit on the keyframe at " + text(target));
            if (fit.startsBefore) {
                parts.push_back("the sound starts " + text(playhead - base) + " before the playhead");
            }
            if (fit.shortened > kCompHalfMillisecond) {
                parts.push_back("lead-in shortened by " + text(fit.shortened) + ": the comp begins only " +
                                text(std::max(k, 0.0)) + " before the keyframe");
            }
        } else {
            parts.push_back("the selected keyframe is before the sound can start, so the hit stays");
        }
    }
    std::string joined;
    for (const std::string& part : parts) {
        joined += joined.empty() ? part : ", " + part;
    }
    fit.sentence = "From \u201C" + (comp.name.empty() ? std::string("the comp") : comp.name) + "\u201D: " + joined;
    return fit;
}

} // namespace zav
