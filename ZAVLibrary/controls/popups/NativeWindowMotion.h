#pragma once

#include "platform/MainQueue.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class QWidget;

// How secondary windows and panels appear and go: they fade in while settling into place from a few
// pixels toward the control they came from, and fade out while drifting back toward it. Present and
// dismiss may overlap (a panel closed and opened again quickly); every present or dismiss gives the
// window a new generation, and a dismissal finishes only while its generation is still the window's.
//
// The motion animates the window's opacity and position, which needs a compositor; where window motion
// is not allowed (test runs), windows are shown and closed at once, without activation. Frames and the
// source rectangle are in global (screen) coordinates. Main thread only.
namespace zav {

// The window's current generation: none before it was first presented or dismissed, and again once a
// dismissal has finished. It goes when the window goes.
std::optional<int> presentationGeneration(const QWidget& window);

// Replaces the window's generation by the previous one plus 1 (the first is 1) and returns it; a
// dismissal still running then finds a newer generation and does nothing.
int nextPresentationGeneration(QWidget& window);

// The drift of a window with `frame` toward `source`: 8 pixels along the line between their centres
// (the distance taken as at least 1); zero without a source or under Reduce Motion.
QPointF windowDrift(const QRectF& frame, const std::optional<QRectF>& source, bool reduceMotion);

// 0.25 s to present and 0.15 s to dismiss; 0.1 s for both under Reduce Motion.
double windowPresentationDuration(bool reduceMotion);
double windowDismissalDuration(bool reduceMotion);

// A non-activating panel (a tool window shown without activating, or one that takes no focus) is
// shown and raised but never activated.
bool isNonActivatingPanel(const QWidget& window);

// Shows `window` (by `show`, when given, e.g. a controller's own way of showing it; then it is raised
// and made active), brings it forward and fades it in: from alpha 0 and 8 pixels toward `source` when
// it was hidden, or from where a running dismissal left it, without a new drift. A window that is
// visible and settled is only made active again. Re-assertions of the active window are queued on
// `queue`.
void presentWindowWithMotion(QWidget& window, const std::optional<QRectF>& source, MainQueue& queue,
                             const std::function<void()>& show = {});

// Lets the window ignore the pointer and fades it out while drifting toward `source`; when the fade
// completes (at once where window motion is not allowed or the application is hidden),
// `finishWindowDismissal` runs on `queue` with this dismissal's generation.
void dismissWindowWithMotion(QWidget& window, const std::optional<QRectF>& source, MainQueue& queue);

// When `generation` is still the window's: forgets its generation, closes it, and gives it back alpha 1,
// the pointer and `origin` (its place before the dismissal), so a later presentation starts there.
// Otherwise nothing: the window was presented or dismissed again meanwhile.
void finishWindowDismissal(QWidget& window, int generation, QPoint origin);

// Activates the application and the window, and re-asserts it at the next turn of `queue` and 0.3 s
// later. Nothing where window motion is not allowed, nor for a non-activating panel.
void bringWindowForward(QWidget& window, MainQueue& queue);

// Makes the window active again only when it is visible, the application is active, it is not active
// already, and the active window is none or a normal window (not a panel or dialog) without an open
// sheet (a window-modal dialog): it never takes the focus from another panel or from a sheet.
void reassertKeyWindow(QWidget& window);

// Whether the window lets pointer events through to nothing (while it is being dismissed).
bool windowIgnoresMouseEvents(const QWidget& window);

// Whether a present or dismiss animation runs on the window.
bool hasWindowMotion(const QWidget& window);

// Whether windows animate now: `windowMotionAllowed`, unless a `ScopedWindowMotion` says otherwise.
bool windowMotionEnabled();

// Lets a test run the window motion as outside tests, for the life of the object.
class ScopedWindowMotion {
public:
    explicit ScopedWindowMotion(bool allowed);
    ~ScopedWindowMotion();
    ScopedWindowMotion(const ScopedWindowMotion&) = delete;
    ScopedWindowMotion& operator=(const ScopedWindowMotion&) = delete;

private:
    std::optional<bool> previous_;
};

} // namespace zav
