/*
 * Runs opacity and position animations on top-level windows and keeps the bookkeeping for each
 * window in a state object that is its direct child. Presenting and dismissing both take a new
 * generation first, then put one animation group in that state, replacing the group that ran
 * before. When a dismissal's group ends, it posts the closing step to the queue, and that step
 * acts only if the generation it carries is still current. Read-only questions about a window look
 * the state up without creating it. One override shared by all windows can replace the platform's
 * answer on whether motion is allowed.
 */
#include "controls/popups/NativeWindowMotion.h"

#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// Empty means no override, so the platform's answer holds; true and false each replace it.
std::optional<bool> motionOverride;

bool motionAllowed() {
    return motionOverride.value_or(windowMotionAllowed());
}

bool reduceMotion() {
    return SystemAccessibility::shared().reduceMotion();
}

// What the motion keeps per window: its generation, whether it lets the pointer through, and the
// animation running on it. A child of the window, so it goes with it (and the generation with it).
class WindowMotionState final : public QObject {
public:
    explicit WindowMotionState(QWidget& window)
        : QObject(&window)
        , window_(window) {
        // The class has no meta-object of its own, so this name is what tells it apart in
        // `existing`; no other direct child of the window may carry it.
        setObjectName(QStringLiteral("zavWindowMotion"));
    }

    ~WindowMotionState() override { setIgnoresMouse(false); }

    static WindowMotionState* existing(const QWidget& window) {
        return window.findChild<WindowMotionState*>(QStringLiteral("zavWindowMotion"),
                                                    Qt::FindDirectChildrenOnly);
    }

    static WindowMotionState& of(QWidget& window) {
        WindowMotionState* state = existing(window);
        return state != nullptr ? *state : *new WindowMotionState(window); // owned by the window
    }

    std::optional<int> generation;

    bool ignoresMouse() const { return ignoresMouse_; }

    // The filter sits on the application because pointer events go to the window's native handle
    // and to its child widgets, not just to the window itself. The early return keeps the flag and
    // the installed filter in step.
    void setIgnoresMouse(bool on) {
        if (on == ignoresMouse_)
            return;
        ignoresMouse_ = on;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    // Replaces whatever runs on the window by `group` (owned from here).
    void run(QParallelAnimationGroup* group) {
        // Two groups must not write the same opacity and position, so the old one goes before the
        // new one starts.
        stop();
        group->setParent(this);
        running_ = group;
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Clears the pointer and cuts the group's connections to this state before stopping it, so an
    // interrupted dismissal cannot report itself finished. Window opacity and position stay where
    // the last step put them, which lets the next animation go on from there.
    void stop() {
        if (running_ != nullptr) {
            QParallelAnimationGroup* group = running_;
            running_ = nullptr;
            group->disconnect(this);
            group->stop(); // deletes it
        }
    }

    // The state is checked as well as the pointer because a group that ended by itself is deleted
    // later, from the event loop, and the pointer stays set until then.
    bool isRunning() const { return running_ != nullptr && running_->state() == QAbstractAnimation::Running; }
    bool isDismissing() const { return isRunning() && dismissing_; }
    // The flag is not cleared when the animation ends; it means something only together with
    // `isRunning`.
    void setDismissing(bool on) { dismissing_ = on; }

protected:
    // Sees the events of every object in the application, so it sorts by type first and lets
    // keyboard, paint and the rest through. Pointer events are swallowed for the native handle and
    // for widgets whose `window()` is this one; a popup opened from it is a window of its own and
    // keeps its events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            break;
        default:
            return false;
        }
        if (watched == window_.windowHandle())
            return true;
        const auto* widget = qobject_cast<const QWidget*>(watched);
        return widget != nullptr && widget->window() == &window_;
    }

private:
    QWidget& window_; // the parent
    bool ignoresMouse_ = false;
    bool dismissing_ = false;
    QPointer<QParallelAnimationGroup> running_;
};

// Sets no start value, so the animation begins at the property's value when it starts: a window
// caught at opacity 0.4 rises from 0.4 and not from 0.
QPropertyAnimation* propertyAnimation(QWidget& window, const QByteArray& property, const QVariant& to,
                                      double duration, bool exiting) {
    auto* animation = new QPropertyAnimation(&window, property); // owned by its group
    animation->setEndValue(to);
    animation->setDuration(motionMilliseconds(duration));
    animation->setEasingCurve(motionCurve(exiting));
    return animation;
}

QPoint rounded(const QPointF& point) {
    return {static_cast<int>(std::lround(point.x())), static_cast<int>(std::lround(point.y()))};
}

void makeKeyAndOrderFront(QWidget& window) {
    window.show();
    window.raise();
    if (!isNonActivatingPanel(window))
        window.activateWindow();
}

// A sheet of `window`: a visible window-modal dialog that belongs to it.
bool hasAttachedSheet(const QWidget& window) {
    // The dialog's parent may be a widget deep inside the window, so the parent's `window()` is
    // compared and not the parent itself.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&](const QWidget* candidate) {
        return candidate != &window && candidate->isVisible() &&
               candidate->windowModality() == Qt::WindowModal && candidate->parentWidget() != nullptr &&
               candidate->parentWidget()->window() == &window;
    });
}

} // namespace

std::optional<int> presentationGeneration(const QWidget& window) {
    const WindowMotionState* state = WindowMotionState::existing(window);
    return state != nullptr ? state->generation : std::nullopt;
}

int nextPresentationGeneration(QWidget& window) {
    WindowMotionState& state = WindowMotionState::of(window);
    // With no generation, either at first or after a finished dismissal, the count starts again at
    // 1.
    state.generation = state.generation.value_or(0) + 1;
    return *state.generation;
}

QPointF windowDrift(const QRectF& frame, const std::optional<QRectF>& source, bool reduceMotion) {
    if (!source.has_value() || reduceMotion)
        return {};
    const QPointF delta = source->center() - frame.center();
    // Rounding a non-finite number to an integer gives no usable result, so such a source counts
    // as no drift.
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y()))
        return {};
    // A source centre 30 right and 40 down is 50 away and gives (4.8, 6.4), later rounded to (5,
    // 6). The minimum of 1 avoids dividing by zero when the centres coincide.
    const double distance = std::max(std::hypot(delta.x(), delta.y()), 1.0);
    return {8 * delta.x() / distance, 8 * delta.y() / distance};
}

double windowPresentationDuration(bool reduceMotion) {
    return reduceMotion ? 0.1 : 0.25;
}

double windowDismissalDuration(bool reduceMotion) {
    return reduceMotion ? 0.1 : 0.15;
}

bool isNonActivatingPanel(const QWidget& window) {
    return window.testAttribute(Qt::WA_ShowWithoutActivating) ||
           window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

void presentWindowWithMotion(QWidget& window, const std::optional<QRectF>& source, MainQueue& queue,
                             const std::function<void()>& show) {
    // Taken before anything else, so a closing step already waiting in the queue finds itself
    // outdated.
    nextPresentationGeneration(window);
    WindowMotionState& state = WindowMotionState::of(window);
    // A dismissal that has not stepped yet still counts as fading out.
    const bool fadingOut =
        window.isVisible() && state.ignoresMouse() && (window.windowOpacity() < 1 || state.isDismissing());
    // Must follow the `fadingOut` test, which reads this flag. The opacity part of that test also
    // covers a fade that has ended while its closing step is still queued.
    state.setIgnoresMouse(false);
    const bool wasVisible = window.isVisible();
    // A window still fading in counts as settled too, so presenting it again leaves its animation
    // running.
    const bool settled = wasVisible && !fadingOut;
    const bool animate = !settled && !applicationHidden();
    const bool reduce = reduceMotion();
    const double duration = windowPresentationDuration(reduce);
    if (!wasVisible) {
        state.stop();
        // Set before the window is shown, or it would flash at full opacity ahead of the fade.
        window.setWindowOpacity(animate ? 0 : 1);
        layOutSubtree(window);
    }

    callStored(show);
    makeKeyAndOrderFront(window);
    bringWindowForward(window, queue);

    if (animate && window.isVisible() && motionAllowed()) {
        // Read after `show`, which may have placed the window.
        const QPoint target = window.pos();
        if (!wasVisible && !reduce) {
            const QPoint drift = rounded(windowDrift(window.frameGeometry(), source, false));
            if (!drift.isNull())
                window.move(target + drift);
        }
        auto* group = new QParallelAnimationGroup; // owned by the state from `run`
        group->addAnimation(propertyAnimation(window, "windowOpacity", 1.0, duration, false));
        if (window.pos() != target)
            group->addAnimation(propertyAnimation(window, "pos", target, duration, false));
        state.setDismissing(false);
        state.run(group);
        return;
    }
    // Without an animation the opacity 0 set above, or a half-finished fade, would remain, so full
    // opacity is restored here.
    if (!settled) {
        state.stop();
        window.setWindowOpacity(1);
    }
}

void dismissWindowWithMotion(QWidget& window, const std::optional<QRectF>& source, MainQueue& queue) {
    const int generation = nextPresentationGeneration(window);
    WindowMotionState& state = WindowMotionState::of(window);
    state.setIgnoresMouse(true);
    // Taken before the drift moves the window, as the place to return it to once closed.
    const QPoint origin = window.pos();
    if (!window.isVisible() || applicationHidden() || !motionAllowed()) {
        state.stop();
        // Closes the window before returning, without going through the queue.
        finishWindowDismissal(window, generation, origin);
        return;
    }
    const bool reduce = reduceMotion();
    const QPoint drift = rounded(windowDrift(window.frameGeometry(), source, reduce));
    const double duration = windowDismissalDuration(reduce);
    auto* group = new QParallelAnimationGroup; // owned by the state from `run`
    group->addAnimation(propertyAnimation(window, "windowOpacity", 0.0, duration, true));
    if (!drift.isNull())
        group->addAnimation(propertyAnimation(window, "pos", origin + drift, duration, true));
    // The state is the connection's receiver, which is what lets `stop` cut it. The queue is held
    // by reference and must outlive the animation; the window is held by a guarded pointer because
    // it may be destroyed before the posted step runs.
    QObject::connect(group, &QAbstractAnimation::finished, &state,
                     [&queue, target = QPointer<QWidget>(&window), generation, origin] {
                         queue.post([target, generation, origin] {
                             if (target != nullptr)
                                 finishWindowDismissal(*target, generation, origin);
                         });
                     });
    // Set before the animation starts, since opacity is still 1 until its first step.
    state.setDismissing(true);
    state.run(group);
}

void finishWindowDismissal(QWidget& window, int generation, QPoint origin) {
    WindowMotionState* state = WindowMotionState::existing(window);
    if (state == nullptr || state->generation != generation)
        return;
    // Forgotten first, so a second call with the same generation does nothing.
    state->generation.reset();
    state->stop();
    state->setDismissing(false);
    window.close();
    // Opacity and position are restored only after closing, so the window does not reappear or
    // jump on screen.
    window.setWindowOpacity(1);
    state->setIgnoresMouse(false);
    window.move(origin);
}

void bringWindowForward(QWidget& window, MainQueue& queue) {
    if (!motionAllowed() || isNonActivatingPanel(window))
        return;
    window.raise();
    window.activateWindow();
    const QPointer<QWidget> target(&window);
    // The window may be destroyed before either queued call runs, hence the guarded pointer.
    queue.post([target] {
        if (target != nullptr)
            reassertKeyWindow(*target);
    });
    queue.after(MainQueue::Seconds(0.3), [target] {
        if (target != nullptr)
            reassertKeyWindow(*target);
    });
}

void reassertKeyWindow(QWidget& window) {
    if (!window.isVisible() || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    QWidget* key = QApplication::activeWindow();
    if (key == &window)
        return;
    // No active window at all passes this test, and the window is then activated.
    if (key != nullptr && (key->windowType() != Qt::Window || hasAttachedSheet(*key)))
        return;
    window.raise();
    window.activateWindow();
}

bool windowIgnoresMouseEvents(const QWidget& window) {
    const WindowMotionState* state = WindowMotionState::existing(window);
    return state != nullptr && state->ignoresMouse();
}

bool hasWindowMotion(const QWidget& window) {
    const WindowMotionState* state = WindowMotionState::existing(window);
    return state != nullptr && state->isRunning();
}

bool windowMotionEnabled() {
    return motionAllowed();
}

// Saves the override in force, so scopes can be nested; they must end in reverse order for each to
// restore the right value.
ScopedWindowMotion::ScopedWindowMotion(bool allowed)
    : previous_(motionOverride) {
    motionOverride = allowed;
}

ScopedWindowMotion::~ScopedWindowMotion() {
    motionOverride = previous_;
}

} // namespace zav
