/*
 * Decides which views are hovered by combining Qt's enter and leave events with checks of where
 * the pointer really is. Each tracker enters itself in one shared registry, and `enter` and
 * `clear` change its flag, the shared hovered list and the view's callback together. Calls arrive
 * from the view's own events, from an application-wide event filter or from an enclosing router.
 * Hover that no longer holds ends at once, while hover found without an enter event begins only
 * after a queued second check.
 */
#include "controls/events/NativeHoverTracker.h"

#include "platform/StoredCallback.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>

namespace zav {
namespace {

// Schedules a sweep whenever any widget moves, resizes, shows or hides: content that scrolls under a
// resting pointer moves its rows without sending them enter or leave. And as the pointer moves over or
// out of a window, ends the hover it left: Qt sends leave only to widgets it saw the pointer enter, and
// a view that gained hover from a sweep was not one of them.
class SweepTrigger final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Leave:
            // The native window object gets a pointer event before any widget does. Reacting to
            // that one alone handles a move once, not again for each widget it is passed to.
            if (watched->isWindowType()) {
                NativeHoverTracker::revalidateHovered(false);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched->isWidgetType()) {
                NativeHoverTracker::scheduleSweep();
            }
            break;
        default:
            break;
        }
        return false;
    }
};

// Holds plain tracker pointers in `byView` and `hovered`; they stay valid because the tracker's
// destructor takes itself out of both. `trigger` turns null when the application object deletes
// it, which lets a later tracker install a new one.
struct Registry {
    QHash<const QWidget*, NativeHoverTracker*> byView;
    std::vector<NativeHoverTracker*> hovered;
    bool sweepScheduled = false;
    QPointer<SweepTrigger> trigger;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Runs for every new tracker but installs one filter per application object. With no application
// yet it does nothing, and the next tracker tries again.
void installSweepTrigger() {
    Registry& r = registry();
    if (r.trigger.isNull() && QCoreApplication::instance() != nullptr) {
        r.trigger = new SweepTrigger(QCoreApplication::instance()); // owned by the application object
        QCoreApplication::instance()->installEventFilter(r.trigger);
    }
}

// Starts at the parent, so a view that is itself a router is not its own router. The window is
// still tested before the walk stops there. `routerView` is written only when a router is found.
NativeHoverRouter* nearestRouter(const QWidget& view, QWidget** routerView) {
    for (QWidget* ancestor = view.parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* router = dynamic_cast<NativeHoverRouter*>(ancestor)) {
            *routerView = ancestor;
            return router;
        }
        if (ancestor->isWindow()) {
            break;
        }
    }
    return nullptr;
}

} // namespace

// Walks up the parents, moving each one's rectangle into the view's coordinates and intersecting.
// Example: a 100x50 view at (0, -30) in a 100x200 parent gives origin (0, 30), so the parent
// covers y from 30 on and the bottom 20 rows of the view stay visible.
QRect visibleRect(const QWidget& view) {
    QRect visible = view.rect();
    QPoint origin(0, 0); // the current ancestor's origin in the view's coordinates
    for (const QWidget* widget = &view; !widget->isWindow() && widget->parentWidget() != nullptr;) {
        origin -= widget->pos();
        widget = widget->parentWidget();
        visible &= QRect(origin, widget->size());
    }
    return visible;
}

QWidget* widgetAt(QWidget& window, QPoint windowPoint) {
    if (QWidget* child = window.childAt(windowPoint)) {
        return child;
    }
    return window.rect().contains(windowPoint) ? &window : nullptr;
}

NativeHoverTracker::NativeHoverTracker(QWidget& view, Changed changed)
    : view_(&view)
    , changed_(std::move(changed))
    , key_(&view) {
    // `key_` keeps the view's address after `view_` has turned null, so the destructor can still
    // find this entry. Inserting for a view that already has a tracker replaces the older entry.
    registry().byView.insert(key_, this);
    installSweepTrigger();
    view.installEventFilter(this);
}

NativeHoverTracker::~NativeHoverTracker() {
    Registry& r = registry();
    // The entry may by now belong to a newer tracker of the same view, which must stay registered.
    if (r.byView.value(key_) == this) {
        r.byView.remove(key_);
    }
    std::erase(r.hovered, this);
    // The guarded pointers in the router's list still point here at this stage, as they are
    // cleared later by the QObject destructor, so the comparison finds this tracker. A hovered
    // tracker goes without a last call to `changed`.
    if (NativeHoverRouter* router = this->router()) {
        std::erase_if(router->routed_, [this](const QPointer<NativeHoverTracker>& t) { return t == this; });
    }
}

NativeHoverTracker* NativeHoverTracker::trackerFor(const QWidget* view) {
    return registry().byView.value(view, nullptr);
}

// Returns a copy, so that callers can loop over it while `clear` erases from the shared list.
std::vector<NativeHoverTracker*> NativeHoverTracker::hoveredTrackers() {
    return registry().hovered;
}

// `router_` is a plain pointer and may be used only while the router's `alive_` token exists, so
// other code goes through this method.
NativeHoverRouter* NativeHoverTracker::router() const {
    return routerAlive_.expired() ? nullptr : router_;
}

void NativeHoverTracker::setTracksPointer(bool on) {
    tracksPointer_ = on;
    // While the tracker does not take its own events the wish is only stored; `setTracking`
    // applies it when it takes them over.
    if (ownEvents_ && view_) {
        view_->setMouseTracking(on);
    }
}

void NativeHoverTracker::enter() {
    if (hovered_) {
        return;
    }
    // The flag and the list are set before the callback, so code that it runs already sees the new
    // state. The early return above reports each change once.
    hovered_ = true;
    registry().hovered.push_back(this);
    callStored(changed_, true);
}

void NativeHoverTracker::clear() {
    if (!hovered_) {
        return;
    }
    hovered_ = false;
    std::erase(registry().hovered, this);
    callStored(changed_, false);
}

// Called for the owner's switch and again on each move, resize, show, hide or parent change while
// enabled, so repeated calls with the same value must be harmless.
void NativeHoverTracker::setTracking(bool enabled) {
    enabled_ = enabled;
    QWidget* view = view_.data();
    if (view == nullptr) {
        return;
    }
    // The router is looked up once, when the view is first in a real window.
    if (!routerChecked_ && view->window()->windowHandle() != nullptr) {
        // Set even when no router is found, so the parents are not searched again on every move.
        // Waiting for a native window keeps a view that is still being put together from settling
        // this too early.
        routerChecked_ = true;
        QWidget* routerView = nullptr;
        if (NativeHoverRouter* router = nearestRouter(*view, &routerView)) {
            router_ = router;
            routerAlive_ = router->alive_;
        }
    }
    if (NativeHoverRouter* router = this->router()) {
        ownEvents_ = false;
        if (enabled) {
            router->addRoutedTracker(*this);
        } else {
            router->removeRoutedTracker(*this);
            clear();
        }
        // The view may have moved away from a resting pointer. Starting hover is left to the
        // router.
        if (hovered_ && !pointerIsInside()) {
            clear();
        }
        return;
    }
    // Tracking was already on, so this is a repeat after a change of geometry. The sweep, rather
    // than a direct `enter`, lets a run of moves settle before hover begins.
    if (enabled && ownEvents_) {
        if (hovered_) {
            if (!pointerIsInside()) {
                clear();
            }
        } else {
            scheduleSweep();
        }
        return;
    }
    // Switching on does not start hover even if the pointer already rests on the view; an enter
    // event or a confirmed sweep does that.
    ownEvents_ = enabled;
    if (enabled) {
        view->setMouseTracking(tracksPointer_);
        windowChanged();
    } else {
        windowChanged();
        clear();
    }
}

void NativeHoverTracker::windowChanged() {
    if (hovered_ && !pointerIsInside()) {
        clear();
    }
}

void NativeHoverTracker::pointerEntered() {
    QWidget* view = view_.data();
    if (view != nullptr && view->window() == QApplication::activeWindow()) {
        QWidget* window = view->window();
        // Uses the pointer's present position, not the event's, since the two can differ by now.
        // An open menu over the view is a top-level window of its own, so `topLevelAt` returns the
        // menu and the enter is ignored.
        const QPoint global = QCursor::pos();
        if (!visibleRect(*view).contains(view->mapFromGlobal(global)) ||
            QApplication::topLevelAt(global) != window || !ownsPoint(*view, window->mapFromGlobal(global))) {
            return;
        }
    }
    enter();
}

bool NativeHoverTracker::pointerIsInside() const {
    const QWidget* view = view_.data();
    if (view == nullptr) {
        return false;
    }
    QWidget* window = view->window();
    if (!window->isVisible() || QApplication::activeWindow() != window || !view->isVisible()) {
        return false;
    }
    // The rectangle finds clipping by ancestors, `topLevelAt` finds another window in front, and
    // `ownsPoint` finds a sibling on top. Each catches a case the others miss, and the cheaper
    // geometry comes first.
    const QRect visible = visibleRect(*view);
    const QPoint global = QCursor::pos();
    if (visible.isEmpty() || !visible.contains(view->mapFromGlobal(global))) {
        return false;
    }
    return QApplication::topLevelAt(global) == window && ownsPoint(*view, window->mapFromGlobal(global));
}

// A hit on a child, such as a label in a button, counts as the view; a hit on a sibling covering
// it does not.
bool NativeHoverTracker::ownsPoint(const QWidget& view, QPoint windowPoint) {
    QWidget* hit = widgetAt(*view.window(), windowPoint);
    return hit != nullptr && (hit == &view || view.isAncestorOf(hit));
}

void NativeHoverTracker::queueConfirmation() {
    // Set before queueing so that `recheck` and `sweep` do not queue a second one. With `this` as
    // context, Qt drops the call if the tracker is destroyed first.
    confirming_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            confirming_ = false;
            if (!hovered_ && pointerIsInside()) {
                enter();
            }
        },
        Qt::QueuedConnection);
}

void NativeHoverTracker::recheck(bool confirm) {
    if (!pointerIsInside()) {
        clear();
        return;
    }
    if (confirm && !hovered_ && !confirming_) {
        queueConfirmation();
    }
}

// When scrolling moves 40 rows, the first move queues the sweep and the other 39 return at the
// flag.
void NativeHoverTracker::scheduleSweep() {
    Registry& r = registry();
    QCoreApplication* application = QCoreApplication::instance();
    if (r.sweepScheduled || application == nullptr || QCoreApplication::closingDown() || r.byView.isEmpty()) {
        return;
    }
    r.sweepScheduled = true;
    QMetaObject::invokeMethod(
        application, [] { sweep(); }, Qt::QueuedConnection);
}

void NativeHoverTracker::sweep() {
    // Reset first, so that a widget moved by a `changed` callback during this sweep can queue
    // another.
    registry().sweepScheduled = false;
    for (NativeHoverTracker* tracker : hoveredTrackers()) {
        if (!tracker->pointerIsInside()) {
            tracker->clear();
        }
    }
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        return;
    }
    // Goes through all ancestors without stopping at the first tracker, because nested views can
    // be hovered together.
    for (QWidget* widget = widgetAt(*window, window->mapFromGlobal(QCursor::pos())); widget != nullptr;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        NativeHoverTracker* tracker = trackerFor(widget);
        if (tracker != nullptr && tracker->enabled_ && !tracker->hovered_ && !tracker->confirming_ &&
            tracker->pointerIsInside()) {
            tracker->queueConfirmation();
        }
    }
}

void NativeHoverTracker::revalidateHovered(bool resumeUnderPointer) {
    for (NativeHoverTracker* tracker : hoveredTrackers()) {
        if (!tracker->pointerIsInside()) {
            tracker->clear();
        }
    }
    QWidget* window = QApplication::activeWindow();
    if (!resumeUnderPointer || window == nullptr) {
        return;
    }
    // Unlike `sweep`, stops at the nearest tracker that resumes, so one view at most gets its
    // hover back here.
    for (QWidget* widget = widgetAt(*window, window->mapFromGlobal(QCursor::pos())); widget != nullptr;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        NativeHoverTracker* tracker = trackerFor(widget);
        if (tracker != nullptr && tracker->resumesUnderPointer_) {
            tracker->recheck(true);
            return;
        }
    }
}

bool NativeHoverTracker::eventFilter(QObject* watched, QEvent* event) {
    // Also returns when the view is gone, which is why `view_` can be used below without a check.
    if (watched != view_.data()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        // Like a tracking area that is active in the key window only.
        if (ownEvents_ && view_->window() == QApplication::activeWindow()) {
            pointerEntered();
        }
        break;
    case QEvent::Leave:
        if (ownEvents_) {
            clear();
        }
        break;
    case QEvent::WindowActivate:
        if (hovered_ && !pointerIsInside()) {
            clear(); // becoming active never begins hover by itself
        }
        break;
    case QEvent::WindowDeactivate:
        clear();
        break;
    case QEvent::ParentChange:
        // Ends a hover that is wrong under the new parent, even for a tracker that is switched
        // off; only an enabled one is then set up again.
        windowChanged();
        if (enabled_) {
            setTracking(true);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (enabled_) {
            setTracking(true);
        }
        break;
    default:
        break;
    }
    return false;
}

// Destroying the router releases `alive_`, so `router()` gives null for its trackers, and their
// next `setTracking(true)` falls back to their own events.
NativeHoverRouter::~NativeHoverRouter() = default;

void NativeHoverRouter::addRoutedTracker(NativeHoverTracker& tracker) {
    // `setTracking` joins again on every move of the view, so duplicates are refused here.
    if (std::none_of(routed_.begin(), routed_.end(), [&](const auto& t) { return t == &tracker; })) {
        routed_.emplace_back(&tracker);
    }
}

void NativeHoverRouter::removeRoutedTracker(NativeHoverTracker& tracker) {
    std::erase_if(routed_, [&](const auto& t) { return t == &tracker; });
}

std::vector<NativeHoverTracker*> NativeHoverRouter::routedTrackers() const {
    std::vector<NativeHoverTracker*> trackers;
    for (const auto& tracker : routed_) {
        if (!tracker.isNull()) {
            trackers.push_back(tracker.data());
        }
    }
    return trackers;
}

// Goes in the order of joining, so a newly hovered view may enter before the old one is cleared.
// Trackers in the list that are not routed here are ignored.
void NativeHoverRouter::routeHover(const std::vector<NativeHoverTracker*>& underPointer) {
    for (NativeHoverTracker* tracker : routedTrackers()) {
        const bool under = std::find(underPointer.begin(), underPointer.end(), tracker) != underPointer.end();
        if (under && !tracker->isHovered()) {
            tracker->pointerEntered();
        } else if (!under && tracker->isHovered()) {
            tracker->clear();
        }
    }
}

void NativeHoverRouter::routeHoverUnderPointer(QWidget& self) {
    std::vector<NativeHoverTracker*> underPointer;
    QWidget* window = self.window();
    const QPoint global = QCursor::pos();
    QWidget* hit =
        window == QApplication::activeWindow() && visibleRect(self).contains(self.mapFromGlobal(global))
            ? widgetAt(*window, window->mapFromGlobal(global))
            : nullptr;
    // A widget is not its own ancestor, so a pointer on the router's bare surface leaves the list
    // empty and clears every routed hover.
    if (hit != nullptr && self.isAncestorOf(hit)) {
        for (QWidget* widget = hit; widget != nullptr && widget != &self; widget = widget->parentWidget()) {
            if (NativeHoverTracker* tracker = NativeHoverTracker::trackerFor(widget)) {
                underPointer.push_back(tracker);
            }
        }
    }
    routeHover(underPointer);
}

} // namespace zav
