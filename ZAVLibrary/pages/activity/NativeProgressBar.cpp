/*
 * Draws a rounded track with a gradient fill in one of two modes: with no fraction a short fill
 * slides across in a loop, and with one the fill grows from the left. `layoutFill` chooses the
 * mode, and both animations write the same `fill_` rectangle that the paint event reads, so one
 * must be stopped before the other takes over.
 */
#include "pages/activity/NativeProgressBar.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

bool reducesMotion() { return SystemAccessibility::shared().reduceMotion(); }

} // namespace

NativeProgressBar::NativeProgressBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(3);
    setAccessibleName(QStringLiteral("Progress"));
}

NativeProgressBar::~NativeProgressBar() = default;

// Truncates, so 0.996 gives 99 and 100 appears only at the full fraction; without a fraction there
// is no value.
std::optional<int> NativeProgressBar::percentValue() const {
    if (!fraction_) {
        return std::nullopt;
    }
    return static_cast<int>(std::clamp(*fraction_, 0.0, 1.0) * 100);
}

void NativeProgressBar::stopSlide() {
    if (slide_) {
        slide_->stop();
        slide_.reset();
    }
    sliding_ = false;
}

void NativeProgressBar::layoutFill(bool animated) {
    const double width = this->width();
    const double height = this->height();
    const bool reduce = reducesMotion();
    if (!fraction_) {
        if (grow_) {
            grow_->stop();
        }
        fill_ = QRectF(0, 0, 0.3 * width, height);
        // At zero width the slide waits for a later layout, usually the first resize. `sliding_`
        // keeps repeated calls from restarting it; with reduced motion the fill rests at the left.
        if (!reduce && !sliding_ && width > 0) {
            slide_ = std::make_unique<QVariantAnimation>();
            // The fill is 0.3 of the width, so these centres put it just outside either end: at
            // 200 wide it is 60 wide and its centre runs from −30 to 230.
            slide_->setStartValue(-0.15 * width);
            slide_->setEndValue(1.15 * width);
            slide_->setDuration(1200);
            slide_->setLoopCount(-1);
            QObject::connect(slide_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                // The animated value is the fill's centre, as a layer's position would be.
                fill_.moveCenter(QPointF(value.toDouble(), this->height() / 2.0));
                update();
            });
            slide_->start();
            sliding_ = true;
        }
        update();
        return;
    }
    if (sliding_) {
        stopSlide();
    }
    const QRectF target(0, 0, std::clamp(*fraction_, 0.0, 1.0) * width, height);
    if (animated && !reduce && isVisible()) {
        // Replacing the old animation destroys it, and the new one starts from the width now
        // drawn, so an update in mid-growth does not jump back.
        grow_ = std::make_unique<QVariantAnimation>();
        grow_->setStartValue(fill_.width());
        grow_->setEndValue(target.width());
        grow_->setDuration(250);
        QObject::connect(grow_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            fill_ = QRectF(0, 0, value.toDouble(), this->height());
            update();
        });
        grow_->start();
    } else {
        // A growth still running would overwrite the target set below.
        if (grow_) {
            grow_->stop();
        }
        fill_ = target;
    }
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, percentValue().value_or(0));
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void NativeProgressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The fill follows a resize at once instead of growing towards it.
    layoutFill(false);
}

void NativeProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal radius = bounds.height() / 2;
    QPainterPath track;
    track.addRoundedRect(bounds, radius, radius);
    painter.fillPath(track, NativePalette::separator().resolve());
    if (fill_.width() <= 0) {
        return;
    }
    // Cuts the sliding fill off at the track's rounded ends.
    painter.setClipPath(track);
    QLinearGradient gradient(fill_.left(), 0, fill_.right(), 0);
    gradient.setColorAt(0, QColor(0x5B, 0xC8, 0xF5));
    gradient.setColorAt(1, QColor(0x2F, 0x7C, 0xF6));
    QPainterPath fill;
    fill.addRoundedRect(fill_, radius, radius);
    painter.fillPath(fill, gradient);
}

} // namespace zav
