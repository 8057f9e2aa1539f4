/*
 * Shows a placeholder skeleton over content that is loading, and tells assistive technology that
 * loading began and how it ended. A new state hides the view and restarts a delay; only when that
 * has passed does presentIfDue() show the view and announce the load, so a load that ends sooner
 * is neither shown nor announced. Changes of the window, the application state and the
 * accessibility settings lead back to presentIfDue() and updateShimmer(), which check their
 * conditions afresh and can be called repeatedly. The shapes are cached as a path on layout, and
 * the shimmer animation moves a highlight across it.
 */
#include "controls/motion/NativeLoadingView.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "design/DynamicColour.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// A progress indicator without children, exposed only while it loads and is not hidden.
class LoadingAccessible final : public QAccessibleWidget {
public:
    explicit LoadingAccessible(NativeLoadingView& view)
        : QAccessibleWidget(&view, QAccessible::ProgressBar) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = !static_cast<const NativeLoadingView*>(widget())->isAccessibilityElement();
        state.busy = !state.invisible;
        return state;
    }
};

// Qt tries the class names up an object's inheritance chain; null leaves the object to other
// factories.
QAccessibleInterface* loadingAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeLoadingView"))
        return nullptr;
    auto* view = qobject_cast<NativeLoadingView*>(object);
    return view != nullptr ? new LoadingAccessible(*view) : nullptr;
}

} // namespace

// Idle gives an empty text, which setState() takes as nothing to announce.
QString NativeLoadingView::outcomeAnnouncement(const State& state) {
    switch (state.kind) {
    case State::Kind::ready:
    case State::Kind::error:
        return state.text;
    case State::Kind::empty:
        return QStringLiteral("No results");
    case State::Kind::cancelled:
        return QStringLiteral("Loading cancelled");
    case State::Kind::idle:
    case State::Kind::loading:
        break;
    }
    return {};
}

NativeLoadingView::NativeLoadingView(Style style, MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , style_(style)
    , queue_(queue) {
    // Factories are installed for the whole process, so this runs with the first view only.
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&loadingAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks reach the list below
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the view from appearing along with its parent.
    hide();
    connect(&SystemAccessibility::shared(), &SystemAccessibility::changed, this,
            &NativeLoadingView::visibilityChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &NativeLoadingView::visibilityChanged);
    watchWindow();
}

NativeLoadingView::~NativeLoadingView() {
    delayedPresentation_.cancel();
    if (watchedWindow_ != nullptr)
        watchedWindow_->removeEventFilter(this);
}

void NativeLoadingView::setRowHeight(double height) {
    if (height == rowHeight_)
        return;
    rowHeight_ = height;
    layoutPlaceholders();
}

void NativeLoadingView::setState(const State& state, double delay) {
    // An equal state leaves a delay in progress running and ignores the new `delay`.
    if (state == state_)
        return;
    const bool wasLoading = state_.isLoading();
    const bool hadAnnounced = announcedLoading_;
    state_ = state;
    hide();
    removeShimmer();
    callStored(stateDidChange_, state_);
    delayedPresentation_.cancel();
    delayedPresentation_ = TimerHandle();
    delayElapsed_ = false;

    if (!state_.isLoading()) {
        announcedLoading_ = false;
        // The outcome is announced only after an announced start: with a delay of 0.3 s, a load
        // that ends after 0.1 s stays silent.
        if (wasLoading && hadAnnounced) {
            const QString outcome = outcomeAnnouncement(state_);
            if (!outcome.isEmpty())
                postAnnouncement(outcome);
        }
        return;
    }
    setAccessibleName(state_.text);
    // From one loading state to another the flag stays, so a changed text is not announced a
    // second time in the same load.
    if (!wasLoading)
        announcedLoading_ = false;
    const double wait = std::isfinite(delay) ? std::max(delay, 0.0) : 0.0;
    const QPointer<NativeLoadingView> view(this);
    const State presented = state_;
    delayedPresentation_ = queue_.after(MainQueue::Seconds(wait), [view, presented] {
        // The view may be gone or its state may have moved on, so only the load this delay was
        // started for is presented.
        if (view == nullptr || !view->state_.isLoading() || !(view->state_ == presented))
            return;
        view->delayElapsed_ = true;
        view->delayedPresentation_ = TimerHandle();
        view->presentIfDue();
    });
}

void NativeLoadingView::presentIfDue() {
    // `presenting_` stops re-entry: setVisible() can send a show event, whose handler calls this
    // method again before the announcement is recorded.
    if (!state_.isLoading() || !delayElapsed_ || presenting_)
        return;
    presenting_ = true;
    setVisible(!state_.quiet);
    // A quiet load stays hidden but is still announced. If the window cannot be seen, the flag
    // stays unset and the announcement follows when a later call finds it visible.
    if (!announcedLoading_ && isReallyVisible()) {
        postAnnouncement(state_.text);
        announcedLoading_ = true;
    }
    presenting_ = false;
    layoutPlaceholders();
}

// Asks about the parent and the window, not this view, because quiet loads and outcomes are
// announced while the view itself is hidden.
bool NativeLoadingView::isReallyVisible() const {
    const QWidget* parent = parentWidget();
    if (parent == nullptr || applicationHidden())
        return false;
    const QWidget* host = window();
    if (host == this || !host->isVisible() || host->isMinimized())
        return false;
    return parent->isVisible(); // neither hidden nor inside a hidden view
}

void NativeLoadingView::postAnnouncement(const QString& text) {
    if (!isReallyVisible())
        return;
    if (announce_) {
        announce_(text);
        return;
    }
    if (accessibleName() != text) {
        setAccessibleName(text); // notifies the name change
        return;
    }
    // After setState() the name is usually this text already, and setting an equal name is no
    // change to report, so the event is sent directly.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

bool NativeLoadingView::isAccessibilityElement() const {
    if (!state_.isLoading())
        return false;
    // Walks the explicit hidden flags up to the window, so a minimised window does not make the
    // indicator count as invisible.
    for (const QWidget* widget = this; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->isHidden())
            return false;
        if (widget->isWindow())
            break;
    }
    return true;
}

bool NativeLoadingView::isShimmering() const {
    return shimmer_ != nullptr && shimmer_->state() == QAbstractAnimation::Running;
}

double NativeLoadingView::shimmerOffset() const {
    return isShimmering() ? shimmer_->currentValue().toDouble() : 0;
}

QPainterPath NativeLoadingView::placeholderPath() const {
    return loadingSkeletonPath(style_, size(), rowHeight_);
}

void NativeLoadingView::updateShimmer() {
    const bool runs = state_.isLoading() && delayElapsed_ && !isHidden() && allowsFullMotion(this) &&
                      !visibleRegion().isEmpty() && !SystemAccessibility::shared().reduceMotion() &&
                      width() > 0;
    if (!runs) {
        removeShimmer();
        return;
    }
    // A running shimmer is left alone, so repeated calls do not send the highlight back to its
    // start.
    if (shimmer_ != nullptr)
        return;
    auto* animation = new QVariantAnimation(this); // owned by the view
    animation->setObjectName(kShimmerKey);
    animation->setStartValue(0.0);
    animation->setEndValue(2.0 * width());
    animation->setDuration(1600);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    shimmer_ = animation;
    animation->start();
}

void NativeLoadingView::removeShimmer() {
    if (shimmer_ == nullptr)
        return;
    // Deleted at once rather than later: this clears the guarded pointer, and updateShimmer()
    // starts a new animation only when it is null.
    delete shimmer_.data();
    update();
}

void NativeLoadingView::layoutPlaceholders() {
    if (shimmerWidth_ != width()) {
        removeShimmer(); // it starts again with the new travel distance
        shimmerWidth_ = width();
    }
    path_ = placeholderPath();
    update();
    updateShimmer();
}

void NativeLoadingView::visibilityChanged() {
    presentIfDue();
    updateShimmer();
}

void NativeLoadingView::watchWindow() {
    // Without a parent, window() would be the view itself, so nothing is watched. A window state
    // change is sent to the window and not to its children, hence the filter.
    QWidget* host = parentWidget() != nullptr ? window() : nullptr;
    if (host == watchedWindow_)
        return;
    if (watchedWindow_ != nullptr)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = host;
    if (host != nullptr)
        host->installEventFilter(this);
}

bool NativeLoadingView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    // Qt makes a widget invisible when its parent changes, so a load that is due is presented
    // again under the new one.
    case QEvent::ParentChange:
        watchWindow();
        if (parentWidget() != nullptr)
            visibilityChanged();
        else
            removeShimmer();
        break;
    case QEvent::Show:
        presentIfDue();
        break;
    case QEvent::Hide:
        updateShimmer();
        break;
    default:
        break;
    }
    return handled;
}

bool NativeLoadingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            visibilityChanged();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeLoadingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPlaceholders();
}

void NativeLoadingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = NativePalette::currentAppearance();
    if (style_ == Style::rows)
        painter.fillRect(rect(), NativePalette::surfaceFill().resolve(appearance));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path_, withAlpha(NativePalette::textSecondary().resolve(appearance), 0.08));
    if (!isShimmering())
        return;
    const double w = width();
    const double offset = shimmerOffset();
    const QColor ink = NativePalette::textPrimary().resolve(appearance);
    // At width 200 the peak starts at x 100 and reaches the right edge at offset 100; at offset
    // 400 the gradient begins at x 200, past the view.
    QLinearGradient highlight(QPointF(-w + offset, 0), QPointF(2 * w + offset, 0));
    highlight.setColorAt(0, withAlpha(ink, 0));
    highlight.setColorAt(0.5, withAlpha(ink, 0.10));
    highlight.setColorAt(1, withAlpha(ink, 0));
    painter.fillPath(path_, highlight);
}

} // namespace zav
