/*
 * Runs two short effects that clean up after themselves. The flight paints a snapshot in an
 * overlay on the shared window, moved and faded by one animation that deletes the overlay when it
 * finishes. The fade runs on the view's layer instead, with a small watcher object that waits for
 * the animation's key to disappear, then hides the view and restores its opacity. Both first check
 * whether motion is wanted, and the fade then goes straight to its end state.
 */
#include "studio/views/StudioFlyAnimation.h"

#include "controls/motion/NativeLayer.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/SystemAccessibility.h"
#include "studio/views/StudioViewUtilities.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

constexpr double kFlySeconds = 0.42;
constexpr double kDisappearSeconds = 0.15;

// The flying snapshot: the source's picture filling its rectangle (aspect fill), corners of 10 points.
class StudioFlyOverlay final : public QWidget {
public:
    StudioFlyOverlay(QPixmap snapshot, QWidget& window)
        : QWidget(&window)
        , snapshot_(std::move(snapshot)) {
        setObjectName(kStudioFlyKey);
        // Lets clicks through to the views underneath while the snapshot passes over them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity_);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        painter.setClipPath(clip);
        const QSizeF source = snapshot_.deviceIndependentSize();
        if (source.isEmpty()) {
            return;
        }
        // The larger ratio fills the rectangle and the clip cuts the rest: a 100 × 50 picture in
        // 60 × 60 is scaled by 1.2 to 120 × 60 and loses 30 on each side.
        const double scale = std::max(width() / source.width(), height() / source.height());
        const QSizeF drawn = source * scale;
        // The source rectangle is in the pixmap's own pixels, not points; at ratio 2 the point
        // size would show only the top left quarter.
        painter.drawPixmap(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                           snapshot_, QRectF(QPointF(), QSizeF(snapshot_.size())));
    }

private:
    QPixmap snapshot_;
    double opacity_ = 0.95;
};

QEasingCurve flyCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) by itself and must end at (1, 1) for the easing to be complete.
    curve.addCubicBezierSegment(QPointF(0.45, 0), QPointF(0.1, 1), QPointF(1, 1));
    return curve;
}

QRectF lerpRect(const QRectF& from, const QRectF& to, double t) {
    const QPointF centre = from.center() + (to.center() - from.center()) * t;
    const QSizeF size(from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// 0.95 held until 60 % of the way, then down to 0.
double flyOpacity(double t) { return t <= 0.6 ? 0.95 : 0.95 * std::max(0.0, 1 - (t - 0.6) / 0.4); }

// Ends a disappear: hides the view and restores its opacity, once the fade under its key is over.
class StudioDisappearWatch final : public QObject {
public:
    // A child of the view, so it goes when the view goes. The object name lets a later
    // `animateDisappear` find and delete it.
    StudioDisappearWatch(QWidget& view, NativeLayer& layer)
        : QObject(&view)
        , view_(&view)
        , layer_(&layer) {
        setObjectName(kStudioDisappearKey);
        connect(&layer, &NativeLayer::presentationChanged, this, [this] { check(); });
    }

private:
    void check() {
        if (layer_ == nullptr || layer_->hasAnimation(kStudioDisappearKey)) {
            return;
        }
        if (view_ != nullptr) {
            // Hidden first, so the restored opacity cannot flash the view back on screen.
            view_->hide();
            layer_->setValue(LayerKeyPath::opacity, 1);
        }
        // This runs inside a signal handler of the object itself, so deletion waits for the event
        // loop.
        deleteLater();
    }

    QPointer<QWidget> view_;
    QPointer<NativeLayer> layer_;
};

} // namespace

void animateFly(QWidget& source, QWidget& target) {
    if (SystemAccessibility::shared().reduceMotion() || target.visibleRegion().isEmpty()) {
        return;
    }
    QWidget* window = source.window();
    if (window == nullptr || !window->isWindow() || target.window() != window) {
        return;
    }
    const QPixmap snapshot = source.grab(source.rect());
    if (snapshot.isNull()) {
        return;
    }
    // Both rectangles are in the window's coordinates, the overlay's parent, which is why the two
    // views must share a window.
    const QRectF from(source.mapTo(window, QPoint()), QSizeF(source.size()));
    const QRectF to(target.mapTo(window, QPoint()), QSizeF(target.size()));
    if (!(from.width() > 0) || !(to.width() > 0)) {
        return;
    }
    auto* overlay = new StudioFlyOverlay(snapshot, *window);
    overlay->setGeometry(to.toAlignedRect());
    overlay->raise();
    overlay->show();

    // The animation belongs to the window, so its end can remove the snapshot at once.
    auto* fly = new QVariantAnimation(window);
    fly->setObjectName(kStudioFlyKey);
    fly->setStartValue(0.0);
    fly->setEndValue(1.0);
    fly->setDuration(motionMilliseconds(kFlySeconds));
    fly->setEasingCurve(flyCurve());
    QPointer<StudioFlyOverlay> weak(overlay);
    // The overlay is the context of both connections, so if the window deletes it first, neither
    // handler runs again.
    QObject::connect(fly, &QVariantAnimation::valueChanged, overlay, [weak, from, to](const QVariant& value) {
        if (weak == nullptr) {
            return;
        }
        const double t = value.toDouble();
        weak->setGeometry(lerpRect(from, to, t).toAlignedRect());
        // `t` is eased progress, not time: at 0.8 of the way the opacity is 0.95 × (1 − 0.5) =
        // 0.475.
        weak->setOpacity(flyOpacity(t));
    });
    QObject::connect(fly, &QVariantAnimation::finished, overlay, [weak] { delete weak.data(); });
    weak->setGeometry(from.toAlignedRect());
    fly->start(QAbstractAnimation::DeleteWhenStopped);
}

void animateDisappear(QWidget& view) {
    if (SystemAccessibility::shared().reduceMotion()) {
        view.hide();
        return;
    }
    NativeLayer& layer = NativeLayer::of(view);
    // An appear still running would go on moving or fading the view against this fade, so its
    // animations are dropped and its offset is reset.
    layer.removeAnimation(kStudioAppearKey);
    layer.removeAnimation(kStudioAppearFadeKey);
    layer.setValue(LayerKeyPath::translationY, 0);
    // Removes the watcher of an earlier disappear, so one at most is left to hide the view. Only
    // direct children are searched, because a nested view may have a watcher of its own.
    delete view.findChild<QObject*>(kStudioDisappearKey, Qt::FindDirectChildrenOnly);
    // Read before the next line stores 0; afterwards a layer with no running fade could answer 0
    // and leave nothing to fade.
    const double from = layer.presentationValue(LayerKeyPath::opacity);
    layer.setValue(LayerKeyPath::opacity, 0);
    if (NativeMotionPolicy::resolve(&view, NativeMotionKind::exit).mode == NativeMotionPolicy::Mode::immediate) {
        // Nobody can see it: the end state at once.
        view.hide();
        layer.setValue(LayerKeyPath::opacity, 1);
        return;
    }
    // Created after the opacity was set, so a change signalled by that step cannot reach it while
    // no fade exists yet, which it would take for the end.
    new StudioDisappearWatch(view, layer);
    layer.addAnimation(kStudioDisappearKey,
                       {LayerKeyPath::opacity, from, 0, kDisappearSeconds, motionCurve(true), 0});
}

} // namespace zav
