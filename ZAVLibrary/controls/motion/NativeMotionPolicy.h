#pragma once

#include <QEasingCurve>

class QWidget;

// How an animated change may run right now. Every animation asks first: a view nobody can see changes
// at once; under Reduce Motion only opacity changes, in a short crossfade; otherwise the change runs in
// full with its kind's duration and one of two fixed curves. Main thread only.
namespace zav {

// The four kinds of motion, with their full-motion durations.
enum class NativeMotionKind {
    feedback, // 0.14 s: press, hover, image and state changes of controls
    reveal,   // 0.25 s: pages, dropdowns and panels coming into view
    exit,     // 0.15 s: fade-outs and lift-outs (the one exiting kind)
    layout,   // 0.3 s: layout changes, morphs and segment moves
};

double motionDuration(NativeMotionKind kind);

// Seconds of an animation as whole milliseconds for Qt's animations (never below 0).
int motionMilliseconds(double seconds);

// True while the application is hidden: animations then end at once.
bool applicationHidden();

struct NativeMotionPolicy {
    enum class Mode {
        immediate, // apply the end state at once, removing running animations
        crossfade, // only opacity animates, for 0.1 s
        full,      // everything animates with the kind's duration
    };

    Mode mode = Mode::immediate;
    double duration = 0;  // seconds; 0 for immediate
    bool exiting = false; // the change takes something away: the exit curve

    friend bool operator==(const NativeMotionPolicy&, const NativeMotionPolicy&) = default;

    // The policy for `view` (none allowed) and `kind`, reading Reduce Motion now.
    static NativeMotionPolicy resolve(const QWidget* view, NativeMotionKind kind);

    // The rule itself: off screen gives immediate (0 s), else Reduce Motion gives crossfade (0.1 s), else
    // full with the kind's duration; exiting exactly for the exit kind, in every mode.
    static NativeMotionPolicy decide(bool onScreen, bool reduceMotion, NativeMotionKind kind);
};

// True only when all hold, in this order: the view is given; its window exists as a window; the window
// is visible, exposed and not minimised; neither the view nor an ancestor is hidden; the application
// is not hidden.
bool isOnScreen(const QWidget* view);

// The view is on screen and Reduce Motion is off.
bool allowsFullMotion(const QWidget* view);

// Whether windows may animate at all: not in a test run, where Qt's own interface effects are also
// switched off. Decided on first call, fixed for the process.
bool windowMotionAllowed();

// The entry curve (0.22, 1, 0.36, 1) or, when exiting, the exit curve (0.42, 0, 1, 1), as cubic Béziers
// from (0, 0) to (1, 1).
QEasingCurve motionCurve(bool exiting);

} // namespace zav
