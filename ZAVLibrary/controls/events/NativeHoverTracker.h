#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace zav {

class NativeHoverRouter;

// The one source of hover state ("the pointer is over this view") of a view that shows hover. The view
// owns its tracker as a member (std::unique_ptr), so the tracker goes before the widget's own teardown
// could call `changed` on a half-destroyed owner; the view reacts only to `changed`. Hover is kept right
// while the user scrolls, switches windows and opens and closes the application's menus, and while views move
// under a resting pointer: Qt sends no enter or leave then, so every move, resize, show or hide of a
// widget schedules one sweep on the next turn of the event loop that ends hover where the pointer left
// and confirms it where it now rests.
//
// A tracker watches its view's events itself: entering and leaving (only while its window is the
// active one, unless a router routes it), window activation, and the view moving, which re-runs
// `setTracking`. Inside a `NativeHoverRouter` (a table), the router delivers enter and leave instead.
// Every tracker is in one registry (view to tracker) and every hovered one in one shared set, so one
// pass can correct every hover state. Main thread only.
class NativeHoverTracker final : public QObject {
    Q_OBJECT

public:
    using Changed = std::function<void(bool hovered)>;

    NativeHoverTracker(QWidget& view, Changed changed);
    ~NativeHoverTracker() override;

    // The tracker of `view`, if it has one.
    static NativeHoverTracker* trackerFor(const QWidget* view);
    // The trackers that are hovered now.
    static std::vector<NativeHoverTracker*> hoveredTrackers();

    QWidget* view() const { return view_.data(); }
    bool isHovered() const { return hovered_; }
    NativeHoverRouter* router() const;

    // Also ask for pointer moves (mouse tracking on the view); the control kit's button does.
    void setTracksPointer(bool on);
    bool tracksPointer() const { return tracksPointer_; }

    // Whether closing a dropdown over this view gives it back its hover (`revalidateHovered` with
    // resume): set by the control kit's button.
    void setResumesUnderPointer(bool on) { resumesUnderPointer_ = on; }
    bool resumesUnderPointer() const { return resumesUnderPointer_; }

    // Turns tracking on or off. The first time while the view is in a window, the nearest enclosing
    // router is found and kept; a routed tracker joins or leaves that router's trackers. Otherwise the
    // tracker takes its own enter and leave events; when they are already taken, a hovered tracker
    // whose pointer left is cleared and one that is not hovered schedules a sweep.
    void setTracking(bool enabled);

    // The view moved to another parent or window: clears hover when the pointer is not inside.
    void windowChanged();

    // The pointer entered the view: in the active window, accepted only when the pointer lies in the
    // view's visible rectangle, its window is the frontmost at the pointer and the view owns the point.
    void pointerEntered();

    // Ends hover, calling `changed` with false; nothing when not hovered.
    void clear();

    // The view exists, its window is visible and active, the view and its ancestors are shown, its
    // visible rectangle is not empty and holds the pointer, its window is frontmost at the pointer, and
    // nothing covers the view there.
    bool pointerIsInside() const;

    // Clears hover when the pointer is not inside; otherwise, with `confirm`, queues one confirmation
    // for the next turn that enters when the pointer is still inside.
    void recheck(bool confirm);

    // Queues one hover sweep for the next turn (several requests make one sweep).
    static void scheduleSweep();

    // Clears every hovered tracker whose pointer is no longer inside; with `resumeUnderPointer`, then
    // rechecks (with confirmation) the nearest tracker that resumes under the pointer, from the widget
    // under the pointer in the active window upward.
    static void revalidateHovered(bool resumeUnderPointer);

    // Whether the widget hit at `windowPoint` (in the view's window) is the view or inside it.
    static bool ownsPoint(const QWidget& view, QPoint windowPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class NativeHoverRouter;

    void enter();
    void queueConfirmation();
    static void sweep();

    QPointer<QWidget> view_;
    Changed changed_;
    bool hovered_ = false;
    bool enabled_ = false;
    bool ownEvents_ = false;
    bool tracksPointer_ = false;
    bool resumesUnderPointer_ = false;
    bool routerChecked_ = false;
    bool confirming_ = false;
    const QWidget* key_;
    NativeHoverRouter* router_ = nullptr;
    std::weak_ptr<void> routerAlive_;
};

// A view that routes hover for the trackers of the views inside it (the application's table, whose rows
// are recycled under a resting pointer). Trackers join it while their tracking is on. The router calls
// `routeHoverUnderPointer` from its own enter, move and leave handling and once per turn after it
// scrolled.
class NativeHoverRouter {
public:
    virtual ~NativeHoverRouter();

    void addRoutedTracker(NativeHoverTracker& tracker);
    void removeRoutedTracker(NativeHoverTracker& tracker);
    std::vector<NativeHoverTracker*> routedTrackers() const;

    // Routed trackers in `underPointer` that are not hovered get `pointerEntered`; routed trackers
    // outside it that are hovered are cleared. An empty list (the pointer left) clears them all.
    void routeHover(const std::vector<NativeHoverTracker*>& underPointer);

    // The trackers of the widgets from the one under the pointer up to `self` (this router's widget),
    // when `self`'s window is active and the pointer lies in its visible rectangle; else none. Then
    // routes them.
    void routeHoverUnderPointer(QWidget& self);

private:
    friend class NativeHoverTracker;

    std::vector<QPointer<NativeHoverTracker>> routed_;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0); // trackers outlive routers safely
};

// The part of `view`'s rectangle (in its own coordinates) that its ancestors up to its window do not
// clip away. Siblings that cover it are not taken off: the hit test deals with those.
QRect visibleRect(const QWidget& view);

// The widget at `windowPoint` of `window`, the window itself where no child is; none outside it.
QWidget* widgetAt(QWidget& window, QPoint windowPoint);

} // namespace zav
