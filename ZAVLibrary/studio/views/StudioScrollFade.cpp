/*
 * Fades what views draw near the ends of a scroll area. update() derives the mask from the area
 * and keeps it; setActive(), the area's changes and filtered events all lead there, and a changed
 * mask repaints the viewport. While painting, a view passes its drawing to paint(), which asks
 * bandsOver() where the fade touches it. The rest is drawn directly, the bands through an image
 * that takes the gradient's alpha.
 */
#include "studio/views/StudioScrollFade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace zav {

StudioScrollFade::StudioScrollFade(QAbstractScrollArea& area, double edgeFade)
    : QObject(&area)
    , area_(&area)
    , edgeFade_(edgeFade) {
    followEdgeFadeArea(area, *this, [this] { update(); });
}

void StudioScrollFade::setActive(bool active) {
    if (active_ == active) {
        return;
    }
    active_ = active;
    update();
}

void StudioScrollFade::update() {
    std::optional<EdgeFadeMask> mask;
    if (active_ && area_) {
        mask = edgeFadeMask(edgeFadeInput(*area_, edgeFade_));
    }
    // An unchanged mask ends here, so scrolling away from the ends causes no extra repaint.
    if (mask == mask_) {
        return;
    }
    mask_ = std::move(mask);
    if (area_) {
        area_->viewport()->update();
    }
}

bool StudioScrollFade::eventFilter(QObject* watched, QEvent* event) {
    if (changesEdgeFade(*event)) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

std::vector<QRect> StudioScrollFade::bandsOver(const QWidget& view) const {
    std::vector<QRect> bands;
    if (!mask_ || !area_) {
        return bands;
    }
    const EdgeFadeMask& mask = *mask_;
    const QPoint origin = view.mapTo(area_.data(), QPoint(0, 0));
    const QRect bounds(origin, view.size());
    const bool vertical = mask.axis == EdgeFadeAxis::vertical;
    const QRectF fade = mask.fade;
    // Rounded up, with one more pixel added below, so a fractional edge stays inside the strip: a
    // band of 23.5 gives 24 and a strip of 25 pixels.
    const int band = static_cast<int>(std::ceil(mask.band));
    const auto add = [&](QRect area) {
        area &= bounds;
        if (!area.isEmpty()) {
            // Cut to the view in the area's coordinates, then returned in the view's own.
            bands.push_back(area.translated(-origin));
        }
    };
    if (vertical) {
        const int top = static_cast<int>(std::floor(fade.top()));
        const int bottom = static_cast<int>(std::ceil(fade.bottom()));
        if (mask.headFades) {
            add(QRect(bounds.left(), top, bounds.width(), band + 1));
        }
        if (mask.tailFades) {
            add(QRect(bounds.left(), bottom - band - 1, bounds.width(), band + 1));
        }
    } else {
        const int left = static_cast<int>(std::floor(fade.left()));
        const int right = static_cast<int>(std::ceil(fade.right()));
        if (mask.headFades) {
            add(QRect(left, bounds.top(), band + 1, bounds.height()));
        }
        if (mask.tailFades) {
            add(QRect(right - band - 1, bounds.top(), band + 1, bounds.height()));
        }
    }
    // In a short area the two bands can meet; merging them keeps shared pixels from being drawn
    // twice.
    if (bands.size() == 2 && bands[0].intersects(bands[1])) {
        bands = {bands[0].united(bands[1])};
    }
    return bands;
}

// `draw` runs once for the plain part and once per band, so it must paint the same each time and
// set any painter state beyond the view's font and pen itself.
void StudioScrollFade::paint(const QWidget& view, QPainter& painter, const std::function<void(QPainter&)>& draw) const {
    const std::vector<QRect> bands = bandsOver(view);
    if (bands.empty()) {
        draw(painter);
        return;
    }
    QRegion straight(view.rect());
    for (const QRect& band : bands) {
        straight -= band;
    }
    if (!straight.isEmpty()) {
        painter.save();
        painter.setClipRegion(straight, Qt::IntersectClip);
        draw(painter);
        painter.restore();
    }
    // The gradient as the kit's fade lays it over the viewport, in the view's coordinates.
    const EdgeFadeMask& mask = *mask_;
    const QPointF origin = view.mapTo(area_.data(), QPoint(0, 0));
    const QRectF fade = mask.fade.translated(-origin);
    const bool vertical = mask.axis == EdgeFadeAxis::vertical;
    // Spans the whole fade, not one band, so each strip picks up its own part of the stops.
    QLinearGradient gradient(fade.topLeft(), vertical ? fade.bottomLeft() : fade.topRight());
    gradient.setStops(mask.stops);
    const qreal scale = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    for (const QRect& band : bands) {
        // Sized in device pixels to stay sharp: 200 by 25 at a ratio of 2 is 400 by 50.
        QImage image(band.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter layer(&image);
        layer.setFont(view.font());
        layer.setPen(view.palette().windowText().color());
        layer.translate(-band.topLeft());
        draw(layer);
        // Multiplies the drawn pixels by the gradient's alpha. Done on a separate image, it leaves
        // what already lies behind the view untouched.
        layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layer.fillRect(band, gradient);
        layer.end();
        painter.drawImage(band.topLeft(), image);
    }
}

} // namespace zav
