/*
 * Paints placeholder bars with a light band sweeping across them. The first resize creates one
 * endless animation whose value is the band's centre; each tick only asks for a repaint, and
 * painting reads the centre back through `shineCentre`. With no running animation the centre comes
 * from the parked frame, which lies outside the view, so the same painting code serves both cases.
 */
#include "studio/views/NativeStudioSkeleton.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "design/DynamicColour.h"
#include "design/SystemAccessibility.h"
#include "studio/viewcore/StudioFrameGeometry.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioColours.h"

#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace zav {
namespace {

class SkeletonAccessible final : public QAccessibleWidget {
public:
    explicit SkeletonAccessible(NativeStudioSkeleton& view)
        : QAccessibleWidget(&view, QAccessible::ProgressBar) {}
};

} // namespace

NativeStudioSkeleton::NativeStudioSkeleton(QWidget* parent)
    : QWidget(parent) {
    installStudioAccessible<NativeStudioSkeleton, SkeletonAccessible>();
    setObjectName(kStudioSkeletonIdentifier);
    setAccessibleName(QStringLiteral("Opening Studio"));
}

NativeStudioSkeleton::~NativeStudioSkeleton() {
    // The pointer is null when no pass was ever started, as under Reduce Motion.
    if (pass_ != nullptr) {
        pass_->stop();
    }
}

double NativeStudioSkeleton::shineCentre() const {
    if (pass_ != nullptr && pass_->state() == QAbstractAnimation::Running) {
        return pass_->currentValue().toDouble();
    }
    return shineFrame_.center().x();
}

void NativeStudioSkeleton::resizeEvent(QResizeEvent*) {
    const double w = kStudioShineWidthShare * width();
    shineFrame_ = QRectF(-w, 0, w, height());
    // The frame above is refreshed at every resize, but a second pass is never added beside the
    // first.
    if (SystemAccessibility::shared().reduceMotion() || pass_ != nullptr) {
        return;
    }
    auto* pass = new QVariantAnimation(this);
    pass->setObjectName(kStudioShinePassKey);
    // The values are centres, so half a band is added at each end. At width 400 the band is 140
    // wide and its centre runs from -70 to 470: it starts and ends fully out of sight, and the
    // jump back between loops does not show.
    pass->setStartValue(-0.5 * w);
    pass->setEndValue(width() + 0.5 * w);
    pass->setDuration(motionMilliseconds(kStudioShinePassSeconds));
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // The last point must be (1, 1) for the curve to end at the end value.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    pass->setEasingCurve(easeInOut);
    pass->setLoopCount(-1);
    connect(pass, &QVariantAnimation::valueChanged, this, [this] { update(); });
    pass_ = pass;
    pass->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeStudioSkeleton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(studio_tokens::primaryTextColour().resolve(), 0.075));
    for (const StudioSkeletonBar& bar : studioSkeletonBars(width(), height())) {
        painter.drawRoundedRect(QRectF(bar.rect.x, bar.rect.y, bar.rect.width, bar.rect.height), bar.radius, bar.radius);
    }
    const double w = shineFrame_.width();
    // Before the first layout, or at zero width, there is no band to draw.
    if (w <= 0) {
        return;
    }
    const QRectF band(shineCentre() - w / 2, 0, w, height());
    QLinearGradient gradient(band.left(), 0, band.right(), 0);
    gradient.setColorAt(0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, QColor(255, 255, 255, int(0.07 * 255)));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(band, gradient);
}

} // namespace zav
