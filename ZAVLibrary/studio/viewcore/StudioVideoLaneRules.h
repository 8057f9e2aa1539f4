#pragma once

#include "studio/viewcore/StudioRect.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The video lane's rules apart from its widget: the one-line caption, the header's chips and which of
// them fit, where a sound time lies on the track, which thumbnail goes where, and when the film strip's
// thumbnails are taken. Pure, any thread.
namespace zav {

struct StudioVideo;

// "%d:%02d" of whole seconds (truncated); 0:00 for anything not a positive number.
std::string studioVideoDurationText(double seconds);
// The frame rate rounded to a whole number, halves away from zero; 0 for a rate that is not a number.
long studioVideoRoundedRate(double frameRate);

// "Missing · right-click to replace" when missing; else "30 fps · 2:05 · 3 cuts · 2 hits",
// "… · 1 cut · no sound" without sound, "… · finding cuts…" before the analysis.
std::string studioVideoCaption(const StudioVideo& video, bool missing);
// The chips' texts in order: the missing chip alone, else the rate, then the counts (or "No sound") once
// analysed, else "Finding cuts…".
std::vector<std::string> studioVideoChipTexts(const StudioVideo& video, bool missing);

struct StudioVideoLaneLayout {
    static constexpr double kHeight = 52;
    static constexpr double kHeaderX = 12;
    static constexpr double kHeaderWidth = 200;
    static constexpr double kHeaderRight = 212;
    static constexpr double kDividerX = 208;
    static constexpr double kTrackX = 220;
    static constexpr double kTrackInset = 4;
    static constexpr double kContentX = 32;
    static constexpr double kChipPadding = 10;
    static constexpr double kChipSpacing = 4;
    static constexpr double kHitSide = 5;
};

// The chips' rectangles on the row at `y`, from x 32, each ceil(text width) + 10 wide: a chip that would
// end right of x 212 is left out with every later one, never cut.
std::vector<StudioRect> studioVideoChipFrames(const std::vector<double>& textWidths, double y, double chipHeight);

// The lane's track and its time mapping, for a lane `width` × `height` showing `span` (fractions of
// `total` seconds).
struct StudioVideoLaneTrack {
    StudioVideoLaneTrack(double width, double height, double total, double spanStart, double spanEnd);

    StudioRect track; // x 220, width max(w − 236, 1), 4 in from the top and bottom
    double total = 1;
    double spanStart = 0;
    double spanEnd = 1;

    // trackX + trackWidth × (t / max(total, 0.001) − start) / max(end − start, 0.0001).
    double xForTime(double seconds) const;
    // The sound time under x (the inverse, with trackWidth at least 1).
    double timeForX(double x) const;
};

// One thumbnail drawn on the track: where it goes and which of the strip's frames it shows.
struct StudioVideoThumbnail {
    double x = 0;
    double width = 0;
    std::size_t frame = 0;
};

// The thumbnails for a video starting at `offset` and lasting `duration`, each `thumbWidth` wide: from the
// video's start while left of min(track's right edge, the video's end); those that do not reach into the
// track are skipped, the last is cut at the video's end. Each shows the frame (by `frameTimes`, video
// time) nearest to the video time under its middle, the first of equally near ones. None without frames,
// with a width that is not above 0, or with numbers that are not finite; at most 4,096.
std::vector<StudioVideoThumbnail> studioVideoThumbnails(const StudioVideoLaneTrack& lane, double offset, double duration,
                                                        double thumbWidth, const std::vector<double>& frameTimes);

// A thumbnail's width on a track `trackHeight` high for an image `width` × `height` pixels.
double studioVideoThumbnailWidth(double trackHeight, double width, double height);

// Hit dots: the 5 × 5 rectangle of each hit (video time) whose left edge lies at (x of hit + offset) − 2.5
// and whose top lies 7 above the track's bottom; hits that are not finite are left out.
std::vector<StudioRect> studioVideoHitDots(const StudioVideoLaneTrack& lane, double offset,
                                           const std::vector<double>& hits);

// The times of the film strip's 40 thumbnails: (i + 0.5) × duration / 40; none for a duration that is not
// a positive finite number.
std::vector<double> studioFilmStripTimes(double duration);
inline constexpr std::size_t kStudioFilmStripFrames = 40;
inline constexpr int kStudioFilmStripWidth = 192;
inline constexpr int kStudioFilmStripHeight = 64;

} // namespace zav
