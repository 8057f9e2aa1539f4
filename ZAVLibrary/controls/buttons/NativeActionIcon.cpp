/*
 * Keeps a bitmap of an image, redraws it when its inputs change, and paints it with a scale, an
 * opacity and an optional crossfade. setImage, resizing, showing and appearance changes lead to
 * renderArtwork, which replaces artwork_ and asks for a repaint. applyFadeTransition has to run
 * before the new image is set, because it takes the bitmap held at that moment as the outgoing
 * one. Hiding the widget, or losing permission for full motion, leads to stopAnimation and the
 * resting values.
 */
#include "controls/buttons/NativeActionIcon.h"

#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>

namespace zav {

NativeActionIcon::NativeActionIcon(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&SystemAccessibility::shared(), &SystemAccessibility::changed, this,
            [this] { updateAnimationState(); });
    renderArtwork(false);
}

NativeActionIcon::~NativeActionIcon() = default;

void NativeActionIcon::setImage(std::optional<QImage> image) {
    // Identity is the QImage cache key: copies of one image share it, while a separately drawn
    // image with equal pixels counts as different and is rendered again.
    const bool same = (!image && !image_) || (image && image_ && image->cacheKey() == image_->cacheKey());
    if (same)
        return;
    image_ = std::move(image);
    renderArtwork(true);
}

void NativeActionIcon::renderArtwork(bool force) {
    // Without a native window there is no ratio to ask for yet, so 2 is assumed; the Show event
    // checks again.
    qreal ratio = 2;
    if (const QWidget* top = window(); top != nullptr && top->windowHandle() != nullptr)
        ratio = top->windowHandle()->devicePixelRatio();
    renderArtwork(force, ratio);
}

void NativeActionIcon::renderArtwork(bool force, qreal deviceRatio) {
    // The floor is applied before the comparison, so moving between screens of ratio 1 and 2 gives
    // scale 2 both times and redraws nothing, while ratio 3 does redraw.
    const qreal scale = std::max<qreal>(deviceRatio, 2);
    if (!force && size() == artworkSize_ && scale == artworkScale_)
        return;
    artworkSize_ = size();
    artworkScale_ = scale;
    if (!image_ || width() <= 0 || height() <= 0) {
        artwork_ = QPixmap();
        update();
        return;
    }
    // Symbols are drawn again from their vector source at this size and density, never scaled.
    artwork_ = QPixmap::fromImage(iconImage(*image_, QSizeF(size()), scale));
    ++renderCount_;
    update();
}

void NativeActionIcon::applyFadeTransition(const NativeMotionPolicy& policy) {
    if (policy.mode == NativeMotionPolicy::Mode::immediate) {
        fade_.reset();
        outgoing_ = QPixmap();
        fadeProgress_ = 1;
        update();
        return;
    }
    // The pixmap is implicitly shared, so this copy is cheap and keeps the old picture when
    // renderArtwork later assigns a new one to artwork_.
    outgoing_ = artwork_;
    auto fade = std::make_unique<QVariantAnimation>();
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(int(std::lround(policy.duration * 1000)));
    fade->setEasingCurve(motionCurve(policy.exiting));
    connect(fade.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fadeProgress_ = value.toReal();
        update();
    });
    connect(fade.get(), &QVariantAnimation::finished, this, [this] {
        outgoing_ = QPixmap();
        fadeProgress_ = 1;
        // The animation is still emitting this signal, so it can't be destroyed here. Releasing it
        // makes hasTransition() false at once and leaves the deletion to the event loop.
        fade_.release()->deleteLater();
        update();
    });
    fadeProgress_ = 0;
    fade_ = std::move(fade);
    fade_->start();
}

void NativeActionIcon::runAnimation(std::unique_ptr<QAbstractAnimation> animation) {
    if (animation_)
        animation_->stop();
    animation_.reset();
    // A refused animation is destroyed when this method returns. The scale and opacity stay as the
    // stopped animation left them; stopAnimation is what resets them.
    if (!animation || !allowsFullMotion(this))
        return;
    animation_ = std::move(animation);
    animation_->start();
}

void NativeActionIcon::setIconScale(qreal scale) {
    scale_ = scale;
    update();
}

void NativeActionIcon::setIconOpacity(qreal opacity) {
    opacity_ = opacity;
    update();
}

void NativeActionIcon::stopAnimation() {
    if (animation_)
        animation_->stop();
    animation_.reset();
    if (fade_)
        fade_->stop();
    fade_.reset();
    outgoing_ = QPixmap();
    fadeProgress_ = 1;
    scale_ = 1;
    opacity_ = 1;
    update();
}

void NativeActionIcon::updateAnimationState() {
    if (!allowsFullMotion(this))
        stopAnimation();
}

void NativeActionIcon::paintEvent(QPaintEvent*) {
    if (artwork_.isNull() && outgoing_.isNull())
        return;
    QPainter painter(this);
    // The device may be denser than the window said (a grab, a move to another screen).
    const QTransform device = painter.deviceTransform();
    // The length of the transformed x unit vector is the number of device pixels per logical
    // pixel, which holds under rotation too.
    const qreal deviceRatio = std::hypot(device.m11(), device.m12());
    if (deviceRatio > 0 && std::max<qreal>(deviceRatio, 2) != artworkScale_)
        renderArtwork(false, deviceRatio);
    // A device with a pixel ratio above 1 has a scale in this transform, so it takes the general
    // path below.
    if (outgoing_.isNull() && scale_ == 1 && device.type() <= QTransform::TxTranslate &&
        device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy())) {
        // At rest on whole pixels the smooth scaling samples the artwork the same way on every frame:
        // its result is kept, and laid over the frame at the same opacity (the same blend of the same
        // pixels as scaling it there).
        if (shownArtwork_ != artwork_.cacheKey() || shown_.size() != size()) {
            shown_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined contents, so it is cleared before the artwork is blended
            // in.
            shown_.fill(Qt::transparent);
            QPainter picture(&shown_);
            picture.setRenderHint(QPainter::SmoothPixmapTransform);
            picture.drawPixmap(QRectF(rect()), artwork_, QRectF(artwork_.rect()));
            shownArtwork_ = artwork_.cacheKey();
        }
        painter.setOpacity(opacity_ * fadeProgress_);
        painter.drawImage(QPoint(0, 0), shown_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the centre to the origin around the scaling makes the icon grow and shrink about its
    // middle instead of its top left corner.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    const QRectF target(rect());
    // At progress 0.25 the old picture is drawn at 0.75 and the new one at 0.25, both times
    // opacity_. With no new artwork the old one just fades out.
    if (!outgoing_.isNull()) {
        painter.setOpacity(opacity_ * (1 - fadeProgress_));
        painter.drawPixmap(target, outgoing_, QRectF(outgoing_.rect()));
    }
    if (!artwork_.isNull()) {
        painter.setOpacity(opacity_ * fadeProgress_);
        painter.drawPixmap(target, artwork_, QRectF(artwork_.rect()));
    }
}

void NativeActionIcon::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    renderArtwork(false);
}

void NativeActionIcon::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopAnimation();
}

bool NativeActionIcon::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::WindowStateChange:
        updateAnimationState();
        break;
    case QEvent::Show:
        renderArtwork(false); // the window's pixel density may differ from the last drawing
        break;
    default:
        // Size and density stay the same when the appearance changes, so the redraw has to be
        // forced.
        if (event->type() == NativePalette::appearanceChangeEvent())
            renderArtwork(true);
        break;
    }
    return QWidget::event(event);
}

} // namespace zav
