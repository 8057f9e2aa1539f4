#pragma once

#include "controls/layout/NativeContentScrollView.h"

#include <optional>

class QTreeView;
class QWheelEvent;

namespace zav {

// One wheel event as the scroll views read it: its phase (no phase for a classic mouse wheel), whether
// it carries precise pixel deltas (a trackpad) or notches, and its deltas (pixels, or notches of a
// wheel; not-a-number counts as 0); positive deltas scroll toward the top and the left.
struct WheelSample {
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    bool precise = false;
    double dx = 0;
    double dy = 0;
    bool shift = false;
};
WheelSample wheelSample(const QWheelEvent& event);

// The delta a board scrolls sideways by for `sample`, or none when the event is the platform's: a
// trackpad only Shift-scrolls vertically-moving gestures sideways, a mouse wheel uses its sideways
// notches or, with Shift, its vertical ones.
std::optional<double> sidewaysWheelDelta(const WheelSample& sample);
// The new left edge: `origin` − `step` × `delta`, kept within 0 … `limit`.
double sidewaysScrollTarget(double origin, double step, double delta, double limit);

// The sideways-scrolling pool board. Each gesture is locked to one axis by its first moving event (a
// mouse-wheel notch is decided by itself); a Shift-held mouse wheel scrolls sideways; lists inside
// the board hand it their sideways gestures. Main thread only.
class NativeHorizontalScrollView final : public NativeContentScrollView {
public:
    enum class Axis { horizontal, vertical };

    explicit NativeHorizontalScrollView(QWidget* parent = nullptr);

    std::optional<Axis> gestureAxis() const { return gestureAxis_; }
    // Updates the locked axis for `sample`; true when the event belongs to a sideways gesture.
    bool lockGestureAxis(const WheelSample& sample);
    // Scrolls sideways for `sample`; false when the event is left to the platform.
    bool scrollSideways(const WheelSample& sample);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    std::optional<Axis> gestureAxis_;
};

// The sidebar's scroll view: the outline inside it is always exactly as wide as the sidebar, never
// scrolls sideways, and scrolls its rows up and down with a hidden scroller and faded edges, like every
// other list. Main thread only.
class NativeSidebarScrollView final : public NativeContentScrollView {
public:
    explicit NativeSidebarScrollView(QWidget* parent = nullptr);

    // Takes `outline` as its document; once.
    void setOutline(QTreeView& outline);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitOutline();
};

} // namespace zav
