#pragma once

#include <optional>
#include <vector>

class QWheelEvent;
class QWidget;

// Utilities every Studio view uses: redrawing only the strips around a moving playhead, the staggered
// appear animation of a new row of views, and one reading of the scroll wheel. Main thread only.
namespace zav {

// Asks `view` to repaint only the 8-point strips, over its whole height, around the old and the new
// horizontal position (each when given and finite).
void redrawPlayheadStrips(QWidget& view, std::optional<double> oldX, std::optional<double> newX);

// The layer keys of the appear animation.
inline constexpr const char* kStudioAppearKey = "studioAppear";
inline constexpr const char* kStudioAppearFadeKey = "studioAppearFade";

// Brings new views in: each slides down from 8 points above and fades in over 0.25 s on the entry curve,
// the view at position i starting i × stagger later (the ninth and later with the eighth), invisible
// until its start. Under Reduce Motion nothing happens at all. Views that are gone are passed over.
void animateAppear(const std::vector<QWidget*>& views, double stagger);

// What a wheel or trackpad event scrolls by: the pixel delta when the device gives one (precise), else
// one unit per 120 angle units (a wheel's notch), with the signs the event reports.
struct StudioWheelDeltas {
    double x = 0;
    double y = 0;
    bool precise = false;
};
StudioWheelDeltas studioWheelDeltas(const QWheelEvent& event);

} // namespace zav
