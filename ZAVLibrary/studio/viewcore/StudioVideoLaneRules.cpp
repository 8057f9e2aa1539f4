/*
 * Turns a reference video's facts into the texts and rectangles of its timeline lane.
 * StudioVideoLaneTrack holds the mapping between sound time and x that both the thumbnails and the
 * hit dots go through; hits and frame times are in video time, so the offset is added or taken
 * away around it. The chip texts and chip frames match by index, and the frames may be fewer.
 */
#include "studio/viewcore/StudioVideoLaneRules.h"

#include "composition/model/StudioVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zav {

namespace {

std::string videoCountText(std::size_t count, const char* one, const char* many) {
    return count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
}

// Caps the thumbnails returned; twice this number caps the loop's steps.
constexpr std::size_t kMostVideoThumbnails = 4096;

} // namespace

std::string studioVideoDurationText(double seconds) {
    // Past a day the minutes still count on; the limit only keeps the cast defined.
    const double whole = seconds > 0 && std::isfinite(seconds) ? std::floor(std::min(seconds, 1e9)) : 0;
    const long total = static_cast<long>(whole);
    char text[32];
    // 125.9 seconds are cut to 125 and read 2:05; an hour reads 60:00.
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

long studioVideoRoundedRate(double frameRate) {
    if (!std::isfinite(frameRate)) {
        return 0;
    }
    // The clamp keeps the result within a 32-bit long, beyond which std::lround has no defined
    // value. 29.97 gives 30.
    return std::lround(std::clamp(frameRate, -1e9, 1e9));
}

std::string studioVideoCaption(const StudioVideo& video, bool missing) {
    if (missing) {
        return "Missing \u00b7 right-click to replace";
    }
    std::string caption = std::to_string(studioVideoRoundedRate(video.frameRate)) + " fps \u00b7 " +
                          studioVideoDurationText(video.duration);
    // The counts are left out until the analysis is done, so that no premature "0 cuts" shows.
    if (!video.analysed) {
        return caption + " \u00b7 finding cuts\u2026";
    }
    caption += " \u00b7 " + videoCountText(video.cuts.size(), "cut", "cuts");
    caption += video.hasAudio ? " \u00b7 " + videoCountText(video.hits.size(), "hit", "hits") : " \u00b7 no sound";
    return caption;
}

std::vector<std::string> studioVideoChipTexts(const StudioVideo& video, bool missing) {
    if (missing) {
        return {"Missing \u00b7 right-click to replace"};
    }
    std::vector<std::string> chips{std::to_string(studioVideoRoundedRate(video.frameRate)) + " fps"};
    if (!video.analysed) {
        chips.emplace_back("Finding cuts\u2026");
        return chips;
    }
    chips.push_back(videoCountText(video.cuts.size(), "cut", "cuts"));
    chips.push_back(video.hasAudio ? videoCountText(video.hits.size(), "hit", "hits") : std::string("No sound"));
    return chips;
}

std::vector<StudioRect> studioVideoChipFrames(const std::vector<double>& textWidths, double y, double chipHeight) {
    using L = StudioVideoLaneLayout;
    std::vector<StudioRect> frames;
    double x = L::kContentX;
    for (const double textWidth : textWidths) {
        // A text 40.3 wide makes a chip of 41 + 10 = 51, from x 32 to 83, and the next one starts
        // at 87. A width that is not finite counts as 0.
        const double width = std::ceil(std::isfinite(textWidth) ? std::max(textWidth, 0.0) : 0) + L::kChipPadding;
        // Stopping here, rather than skipping one chip, keeps frame i paired with text i.
        if (x + width > L::kHeaderRight) {
            break;
        }
        frames.push_back({x, y, width, chipHeight});
        x += width + L::kChipSpacing;
    }
    return frames;
}

StudioVideoLaneTrack::StudioVideoLaneTrack(double width, double height, double total, double spanStart,
                                           double spanEnd)
    : total(total)
    , spanStart(spanStart)
    , spanEnd(spanEnd) {
    using L = StudioVideoLaneLayout;
    // 236 is the track's x of 220 plus 16 left free on the right: a lane 1000 wide gets a track of
    // 764, ending at 984.
    track = {L::kTrackX, L::kTrackInset, std::max(width - 236, 1.0), std::max(height - 2 * L::kTrackInset, 0.0)};
}

double StudioVideoLaneTrack::xForTime(double seconds) const {
    // Not clamped, so times outside the span land off the track. With a total of 60, a span of
    // 0.25 to 0.75 and a track 764 wide, 30 s lies halfway, at 220 + 382 = 602.
    return track.x + track.width * (seconds / std::max(total, 0.001) - spanStart) / std::max(spanEnd - spanStart, 0.0001);
}

double StudioVideoLaneTrack::timeForX(double x) const {
    return std::max(total, 0.001) * (spanStart + (spanEnd - spanStart) * (x - track.x) / std::max(track.width, 1.0));
}

double studioVideoThumbnailWidth(double trackHeight, double width, double height) {
    return trackHeight * (width / std::max(height, 1.0));
}

std::vector<StudioVideoThumbnail> studioVideoThumbnails(const StudioVideoLaneTrack& lane, double offset, double duration,
                                                        double thumbWidth, const std::vector<double>& frameTimes) {
    std::vector<StudioVideoThumbnail> thumbnails;
    if (frameTimes.empty() || !(thumbWidth > 0) || !std::isfinite(thumbWidth) || !std::isfinite(offset) ||
        !std::isfinite(duration)) {
        return thumbnails;
    }
    const double endX = lane.xForTime(offset + duration);
    // endX stays unclipped because it also sets the last thumbnail's width; `right` only ends the
    // loop.
    const double right = std::min(lane.track.maxX(), endX);
    double x = lane.xForTime(offset);
    if (!std::isfinite(x) || !std::isfinite(right)) {
        return thumbnails;
    }
    // A start far left of the track skips whole thumbnails at once rather than stepping through them.
    if (x + thumbWidth < lane.track.x) {
        // Moving by whole widths keeps the thumbnails anchored to the video's start. From x -1000
        // with width 78 and the track at 220, 15 widths are skipped, leaving x at 170, whose
        // thumbnail reaches into the track.
        x += std::floor((lane.track.x - x) / thumbWidth) * thumbWidth;
    }
    // Bounded by steps, not by thumbnails drawn: far off the track, a tiny width may not even move x.
    for (std::size_t step = 0; x < right && step < 2 * kMostVideoThumbnails && thumbnails.size() < kMostVideoThumbnails; ++step) {
        if (x + thumbWidth >= lane.track.x) {
            // The middle of the full width is used even when the thumbnail is cut short below.
            const double videoTime = lane.timeForX(x + thumbWidth / 2) - offset;
            std::size_t nearest = 0;
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < frameTimes.size(); ++i) {
                const double distance = std::abs(frameTimes[i] - videoTime);
                // A NaN frame time never compares as nearer, and the times need not be sorted.
                if (distance < best) {
                    best = distance;
                    nearest = i;
                }
            }
            // Cut only at the video's end; a thumbnail crossing the track's right edge keeps its
            // full width.
            thumbnails.push_back({x, std::min(endX - x, thumbWidth), nearest});
        }
        x += thumbWidth;
    }
    return thumbnails;
}

std::vector<StudioRect> studioVideoHitDots(const StudioVideoLaneTrack& lane, double offset,
                                           const std::vector<double>& hits) {
    using L = StudioVideoLaneLayout;
    std::vector<StudioRect> dots;
    for (const double hit : hits) {
        const double x = lane.xForTime(hit + offset);
        if (!std::isfinite(x)) {
            continue;
        }
        // 7 up with a side of 5 leaves 2 points under the dot. Dots beyond the track's sides are
        // returned as well.
        dots.push_back({x - L::kHitSide / 2, lane.track.maxY() - 7, L::kHitSide, L::kHitSide});
    }
    return dots;
}

std::vector<double> studioFilmStripTimes(double duration) {
    std::vector<double> times;
    if (!(duration > 0) || !std::isfinite(duration)) {
        return times;
    }
    times.reserve(kStudioFilmStripFrames);
    for (std::size_t i = 0; i < kStudioFilmStripFrames; ++i) {
        // The middle of each of 40 equal slices: a duration of 80 gives 1, 3, 5 and so on up to
        // 79, never the very first or last instant.
        times.push_back((static_cast<double>(i) + 0.5) * duration / static_cast<double>(kStudioFilmStripFrames));
    }
    return times;
}

} // namespace zav
