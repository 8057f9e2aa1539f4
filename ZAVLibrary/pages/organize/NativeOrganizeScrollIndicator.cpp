#include "pages/organize/NativeOrganizeScrollIndicator.h"

#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr double kBumpWidth = 0.031;
constexpr double kFullSpeed = 1400; // points per second of board movement for the full bump
constexpr double kSettleDelay = 0.45;
constexpr double kRelaxDuration = 1.1;
constexpr double kMotionDuration = 0.07;

QEasingCurve scrollerMarkCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QColor blendScrollerShade(const QColor& from, const QColor& to, double fraction) {
    const auto mix = [fraction](float a, float b) { return static_cast<float>(a + (b - a) * fraction); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QString percentDescription(double position) {
    return QString::number(std::lround(position * 100)) + QStringLiteral(" percent");
}

} // namespace

NativeOrganizeScrollIndicator::NativeOrganizeScrollIndicator(MainQueue& queue, QWidget* parent)
    : QAbstractSlider(parent)
    , queue_(queue) {
    setObjectName(QStringLiteral("organizeHorizontalPosition"));
    setAccessibleName(QStringLiteral("Horizontal scroll position"));
    setToolTip(QStringLiteral(
        "Click or drag to move across the board. Arrow keys move; Home and End reach either end."));
    setOrientation(Qt::Horizontal);
    setRange(0, kValueScale);
    setSingleStep(kValueScale / 50); // 0.02, the accessibility increment
    setPageStep(kValueScale / 10);
    setTracking(true);
    setFixedHeight(20);
    setEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    targetShades_.fill(-1);
    rebuildPalette();
}

NativeOrganizeScrollIndicator::~NativeOrganizeScrollIndicator() {
    settling_.cancel();
}

// ---- Palette and marks ----------------------------------------------------------------------------------

void NativeOrganizeScrollIndicator::rebuildPalette() {
    const Appearance appearance = NativePalette::currentAppearance();
    const double base = appearance.dark ? 0.32 : 0.45;
    QColor secondary = NativePalette::textSecondary().resolve(appearance).toRgb();
    QColor primary = NativePalette::textPrimary().resolve(appearance).toRgb();
    if (!secondary.isValid()) {
        secondary = QColor(Qt::gray);
    }
    if (!primary.isValid()) {
        primary = QColor(Qt::black);
    }
    palette_.clear();
    palette_.reserve(kShades);
    for (int shade = 0; shade < kShades; ++shade) {
        const double fraction = static_cast<double>(shade) / (kShades - 1);
        QColor colour = blendScrollerShade(secondary, primary, fraction * 0.8);
        colour.setAlphaF(static_cast<float>(base + (1 - base) * fraction));
        palette_.push_back(colour);
    }
    targetShades_.fill(-1);
}

bool NativeOrganizeScrollIndicator::animates(double duration) const {
    if (duration <= 0 || !isVisible() || !window()->isVisible()) {
        return false;
    }
    return !(reduceMotion ? reduceMotion() : SystemAccessibility::shared().reduceMotion());
}

QRectF NativeOrganizeScrollIndicator::shownRect(int mark) const {
    const QRectF& to = targetRects_[static_cast<std::size_t>(mark)];
    if (progress_ >= 1) {
        return to;
    }
    const QRectF& from = fromRects_[static_cast<std::size_t>(mark)];
    const auto mix = [this](double a, double b) { return a + (b - a) * progress_; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

QColor NativeOrganizeScrollIndicator::shownColour(int mark) const {
    const int shade = targetShades_[static_cast<std::size_t>(mark)];
    const QColor to = shade >= 0 && shade < static_cast<int>(palette_.size()) ? palette_[static_cast<std::size_t>(shade)]
                                                                               : QColor(Qt::transparent);
    if (progress_ >= 1) {
        return to;
    }
    const QColor& from = fromColours_[static_cast<std::size_t>(mark)];
    return from.isValid() ? blendScrollerShade(from, to, progress_) : to;
}

void NativeOrganizeScrollIndicator::renderMarks(double duration) {
    // 1.
    if (palette_.empty()) {
        return;
    }
    // 2. What is shown now is where an animated change starts.
    const bool animated = animates(duration);
    if (animated) {
        for (int mark = 0; mark < kMarks; ++mark) {
            fromRects_[static_cast<std::size_t>(mark)] = shownRect(mark);
            fromColours_[static_cast<std::size_t>(mark)] = shownColour(mark);
        }
    }
    // 3. Focus and gain.
    double focus = position_;
    double gain = dragging_ ? std::max(strength_, 0.6) : strength_;
    if (hovering_) {
        focus = *hovering_;
        gain = std::max(strength_, 0.6);
    }
    // 4.
    const int current = currentMark();
    const double width = this->width();
    const double track = std::max(width - 2, 0.0);
    // 5.
    bool changed = false;
    for (int mark = 0; mark < kMarks; ++mark) {
        const double u = static_cast<double>(mark) / std::max(kMarks - 1, 1);
        double bump = std::exp(-std::pow((u - focus) / kBumpWidth, 2));
        bump = gain < 0 ? 0 : (gain < 1 ? bump * gain : bump);
        const double height = bump < 0.001 ? 2 : 2 + 6.5 * bump;
        QRectF rect(u * track, 1, 1.8, height);
        if (mark == current) {
            rect = QRectF(std::min(std::max(rect.x() + 0.9 - 1.3, 0.0), std::max(width - 2.6, 0.0)), 1, 2.6,
                          std::max(height, 3.6));
        }
        const auto index = static_cast<std::size_t>(mark);
        if (rect != targetRects_[index]) {
            targetRects_[index] = rect;
            ++markChanges_;
            changed = true;
        }
        int shade = static_cast<int>(std::round((rect.height() - 2) / 6.5 * 32));
        shade = std::clamp(shade, mark == current ? 16 : 0, 32);
        if (shade != targetShades_[index]) {
            targetShades_[index] = shade;
            ++markChanges_;
            changed = true;
        }
    }
    // 6.
    lastRenderAnimated_ = animated && changed;
    if (animation_) {
        animation_->stop();
        delete animation_.data();
    }
    if (!lastRenderAnimated_) {
        progress_ = 1;
        if (changed) {
            update();
        }
        return;
    }
    progress_ = 0;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(std::lround(duration * 1000)));
    animation->setEasingCurve(scrollerMarkCurve());
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- Updates from the board and navigation --------------------------------------------------------------

void NativeOrganizeScrollIndicator::showPosition(bool animated, double offset, double extent, double time) {
    // 1.–2.
    double p = 0;
    if (std::isfinite(offset) && std::isfinite(extent) && extent > 0) {
        p = std::clamp(offset / extent, 0.0, 1.0);
    }
    setEnabled(std::isfinite(extent) && extent > 0);
    // 3. The same state again changes nothing, not even the settle timer.
    if (lastOffset_ && *lastOffset_ == offset && lastExtent_ == extent) {
        return;
    }
    // 4.–5.
    const double previous = lastOffset_.value_or(offset);
    const double elapsed = time - lastTime_;
    const double interval = elapsed < 0.25 ? std::max(elapsed, 1.0 / 240) : 0.25;
    const double delta = offset - previous;
    const bool motion = animated && lastOffset_ && extent == lastExtent_ && delta != 0 && std::isfinite(delta);
    // 6.
    lastOffset_ = offset;
    lastExtent_ = extent;
    lastTime_ = time;
    position_ = p;
    showSliderValue();
    cancelSettling();
    // 7.
    strength_ = motion ? std::min(std::max(std::abs(delta) / interval / kFullSpeed, 0.24), 1.0) : 0;
    // 8.–9.
    setAccessibleDescription(percentDescription(position_));
    renderMarks(motion ? kMotionDuration : 0);
    if (motion) {
        settle();
    }
}

void NativeOrganizeScrollIndicator::resetMotion() {
    cancelSettling();
    lastOffset_.reset();
    strength_ = 0;
    renderMarks(0);
}

void NativeOrganizeScrollIndicator::navigate(double position) {
    // 1.
    if (!std::isfinite(position)) {
        return;
    }
    // 2.–4.
    position_ = std::clamp(position, 0.0, 1.0);
    showSliderValue();
    hovering_.reset();
    strength_ = std::max(strength_, 0.55);
    setAccessibleDescription(percentDescription(position_));
    renderMarks(kMotionDuration);
    // 5.
    QPointer<NativeOrganizeScrollIndicator> self(this);
    callStored(onNavigate, position_);
    // 6.
    if (self) {
        settle();
    }
}

bool NativeOrganizeScrollIndicator::accessibilityIncrement() {
    if (isEnabled()) {
        navigate(position_ + 0.02);
    }
    return isEnabled();
}

bool NativeOrganizeScrollIndicator::accessibilityDecrement() {
    if (isEnabled()) {
        navigate(position_ - 0.02);
    }
    return isEnabled();
}

void NativeOrganizeScrollIndicator::settle() {
    cancelSettling();
    if (dragging_ || hovering_) {
        return;
    }
    QPointer<NativeOrganizeScrollIndicator> self(this);
    settling_ = queue_.after(MainQueue::Seconds(kSettleDelay), [self] {
        if (self) {
            self->settling_ = TimerHandle();
            self->strength_ = 0;
            self->renderMarks(kRelaxDuration);
        }
    });
}

void NativeOrganizeScrollIndicator::cancelSettling() {
    settling_.cancel();
    settling_ = TimerHandle();
}

void NativeOrganizeScrollIndicator::showSliderValue() {
    settingValue_ = true;
    setValue(static_cast<int>(std::lround(position_ * kValueScale)));
    settingValue_ = false;
}

void NativeOrganizeScrollIndicator::sliderChange(SliderChange change) {
    QAbstractSlider::sliderChange(change);
    // A value set from outside (a screen reader, the slider's own keys): move there.
    if (change == SliderValueChange && !settingValue_ && isEnabled()) {
        navigate(static_cast<double>(value()) / kValueScale);
    }
}

int NativeOrganizeScrollIndicator::currentMark() const {
    return static_cast<int>(std::round(position_ * (kMarks - 1)));
}

double NativeOrganizeScrollIndicator::pointerFraction(double x) const {
    if (!std::isfinite(x)) {
        return 0;
    }
    return std::clamp((x - 4) / std::max(width() - 8.0, 1.0), 0.0, 1.0);
}

// ---- Events ---------------------------------------------------------------------------------------------

bool NativeOrganizeScrollIndicator::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        rebuildPalette();
        renderMarks(0);
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        update();
    } else if (event->type() == QEvent::Wheel) {
        event->ignore(); // the board scrolls, not the scroller
        return false;
    }
    return QAbstractSlider::event(event);
}

void NativeOrganizeScrollIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int mark = 0; mark < kMarks; ++mark) {
        QPainterPath path;
        path.addRoundedRect(shownRect(mark), 0.8, 0.8);
        painter.fillPath(path, shownColour(mark));
    }
    if (hasFocus() && isEnabled()) {
        painter.setPen(QPen(NativePalette::focusRing().resolve(NativePalette::currentAppearance()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void NativeOrganizeScrollIndicator::resizeEvent(QResizeEvent* event) {
    QAbstractSlider::resizeEvent(event);
    renderMarks(0);
}

void NativeOrganizeScrollIndicator::enterEvent(QEnterEvent* event) {
    QAbstractSlider::enterEvent(event);
    if (!isEnabled()) {
        return;
    }
    hovering_ = pointerFraction(event->position().x());
    cancelSettling();
    renderMarks(0.1);
}

void NativeOrganizeScrollIndicator::leaveEvent(QEvent* event) {
    QAbstractSlider::leaveEvent(event);
    hovering_.reset();
    if (!dragging_) {
        renderMarks(0.12);
        settle();
    }
}

void NativeOrganizeScrollIndicator::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    hovering_.reset();
    cancelSettling();
    navigate(pointerFraction(event->position().x()));
}

void NativeOrganizeScrollIndicator::mouseMoveEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        return;
    }
    if (dragging_) {
        navigate(pointerFraction(event->position().x()));
        return;
    }
    hovering_ = pointerFraction(event->position().x());
    cancelSettling();
    renderMarks(0.1);
}

void NativeOrganizeScrollIndicator::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) {
        return;
    }
    navigate(pointerFraction(event->position().x()));
    dragging_ = false;
    settle();
}

void NativeOrganizeScrollIndicator::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    const double step = event->modifiers().testFlag(Qt::AltModifier) ? 0.005 : 0.02;
    switch (event->key()) {
    case Qt::Key_Home:
        navigate(0);
        break;
    case Qt::Key_End:
        navigate(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        navigate(position_ - step);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        navigate(position_ + step);
        break;
    default:
        QAbstractSlider::keyPressEvent(event);
    }
}

void NativeOrganizeScrollIndicator::hideEvent(QHideEvent* event) {
    QAbstractSlider::hideEvent(event);
    // Out of sight: no hover, drag or bump is left over.
    cancelSettling();
    hovering_.reset();
    dragging_ = false;
    strength_ = 0;
    renderMarks(0);
}

} // namespace zav
