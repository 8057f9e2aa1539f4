#pragma once

#include "studio/viewcore/StudioRect.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zav {

struct StudioSound;

// The maths of Studio's tiles and of the peak bars the tiles, lanes and canvas draw: geometry, the bar
// buckets, the loudness samples of a sound without peaks, the loudest hit, the length and hit texts, and
// the fitting of a name to a width. Coordinates are y-down points. Pure, any thread.

// One bar: its centre line at `x`, reaching `halfHeight` above and below the rectangle's middle.
struct StudioPeakBar {
    double x = 0;
    double halfHeight = 0;
    friend bool operator==(const StudioPeakBar&, const StudioPeakBar&) = default;
};

struct StudioPeakBarLayout {
    std::vector<StudioPeakBar> bars;
    double lineWidth = 1;
};

// The bars of `peaks` in `rect`: count = whole part of width / 2.6 (compact) or / 1.8, at least 1 and at
// most the number of peaks; bar j the loudest peak of its bucket, clamped to 0…1 (not a number counts
// as 0); line width min(max(slot × 0.62, 0.8), 1.6 compact or 1.3). No bars and width 1 with fewer than
// 2 peaks or a rectangle not larger than 2 × 2.
StudioPeakBarLayout studioPeakBars(std::span<const float> peaks, bool compact, const StudioRect& rect);

// Where the played part of a bar row ends: the rectangle's left + the fraction clamped to 0…1 (a
// fraction that is not a number counts as 0) × its width.
double studioPlayedEdge(double playedFraction, const StudioRect& rect);

// `count` values of the sound's loudness curve at i / (count − 1), the curve repeated round(repeats ×
// 11) + 1 times across; the last value of a repeated curve is the curve's value at 0.
std::vector<float> tileLoudnessSamples(const StudioSound& sound, int count);

// The position of the loudest peak as a fraction of the list (the first on a tie); none with fewer than
// 2 peaks. Peaks that are not numbers are passed over.
std::optional<double> hitFraction(std::span<const float> peaks);

// A tile's length text: "%g s" of the length rounded to hundredths below 10 s, else "%.1f s"; "–" for
// a length that is not a number. Written the same in every locale.
std::string tileLengthText(double seconds);

// "Open " + title, and with a hit fraction " · hit at " + the hit time ("%.2f s" below 10 s, else
// "%.1f s").
std::string tileOpenToolTip(const std::string& title);
std::string tileHitToolTip(const std::string& title, double fraction, double lengthSeconds);

// The title unchanged when `measure` says it fits `width`; otherwise the longest cut of its end, trimmed
// of blanks, followed by "…", that fits; "…" when none does. Cuts whole UTF-8 characters.
std::string fitTitle(const std::string& title, double width, const std::function<double(const std::string&)>& measure);

// Where a tile of `width` × `height` puts its parts. `ascender` and `descender` are the title font's
// (the descender as a positive depth).
struct StudioTileGeometry {
    bool showsPicture = false; // wider and taller than 40
    StudioRect art;            // the picture's well
    StudioRect inner;          // where bars or art are drawn
    double textTop = 0;        // the title line's top, on a half point
    StudioRect previewBox;     // the round preview button
    StudioRect previewTarget;  // its click target, 4 points larger on every side
};
StudioTileGeometry studioTileGeometry(double width, double height, bool compact, double ascender, double descender);

// A tile's hover lift and press shrink: lift 1 point up while hovered and not pressed, scale 0.98
// while pressed; 0.08 s when pressed, else 0.15 s.
struct StudioTileFeel {
    double lift = 0; // y-down: −1 is one point up
    double scale = 1;
    double duration = 0.15;
    friend bool operator==(const StudioTileFeel&, const StudioTileFeel&) = default;
};
StudioTileFeel studioTileFeel(bool hovering, bool pressed);

} // namespace zav
