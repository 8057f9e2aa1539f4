/*
 * Holds the layers of a scene and paints them for one moment of a clock that the caller passes in
 * as now. A layer's fields are its resting values; paint asks presentation for each animated one,
 * which reads the running animations and falls back to the field. Keyframe animations go through
 * interpolate and their easing curve, two-value springs through sceneSpring. Painting runs from
 * parent to sublayers inside the same painter state, so position, scale and opacity carry down the
 * tree.
 */
#include "pages/setup/SetupSceneLayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// Plain numbers travel in x with y left at 0, the same layout as SceneAnimation::values, so
// animated and resting values can be exchanged freely.
QPointF modelValue(const SceneLayer& layer, SceneProperty property) {
    switch (property) {
    case SceneProperty::opacity:
        return {layer.opacity, 0};
    case SceneProperty::translationY:
        return {layer.translationY, 0};
    case SceneProperty::scale:
        return {layer.scale, 0};
    case SceneProperty::positionY:
        return {layer.frame.center().y(), 0};
    case SceneProperty::position:
        return layer.frame.center();
    case SceneProperty::shadowRadius:
        return {layer.shadowRadius, 0};
    }
    return {};
}

QPointF interpolate(const std::vector<QPointF>& values, double progress) {
    if (values.empty()) {
        return {};
    }
    if (values.size() == 1) {
        return values.front();
    }
    // The values are spread evenly over the progress. For 0, 10, 30 at 0.75, scaled is 1.5, index
    // 1 and part 0.5, which gives 20. The cap on index keeps index + 1 inside the list at progress
    // 1, where part becomes 1 and the last value is returned.
    const double scaled = std::clamp(progress, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const auto index = std::min(static_cast<std::size_t>(scaled), values.size() - 2);
    const double part = scaled - static_cast<double>(index);
    return values[index] + (values[index + 1] - values[index]) * part;
}

} // namespace

QEasingCurve sceneCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
    return curve;
}

double sceneSpring(double seconds) {
    const double omega = 10;
    // With damping ratio 0.7 the spring is underdamped: it starts at 0, passes 1 by about 4.6 %
    // near 0.44 s and swings back. The square root below needs zeta under 1.
    const double zeta = 14.0 / (2 * omega);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double t = std::max(0.0, seconds);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

double sceneSpringDuration() {
    // Within 0.1 % of rest: e^(−ζω t) ≤ 0.001.
    return std::log(1000.0) / 7.0;
}

SceneLayer& SceneLayer::add(std::unique_ptr<SceneLayer> layer) {
    // The layer lives on the heap, so the returned reference stays good when the vector grows. The
    // pointer must not be null.
    sublayers.push_back(std::move(layer));
    return *sublayers.back();
}

SceneLayer* SceneLayer::find(const QString& wanted) {
    if (name == wanted) {
        return this;
    }
    for (const auto& layer : sublayers) {
        if (SceneLayer* found = layer->find(wanted)) {
            return found;
        }
    }
    return nullptr;
}

SceneLayer* SceneLayer::child(const QString& wanted) {
    for (const auto& layer : sublayers) {
        if (layer->name == wanted) {
            return layer.get();
        }
    }
    return nullptr;
}

void SceneLayer::addAnimation(SceneAnimation animation) {
    // Removing the old entry first keeps keys unique and puts the replacement at the end, where
    // presentation looks first.
    std::erase_if(animations, [&](const SceneAnimation& running) { return running.key == animation.key; });
    animations.push_back(std::move(animation));
}

void SceneLayer::removeAllAnimations() {
    animations.clear();
}

bool SceneLayer::hasAnimation(const QString& key) const {
    // Finished animations stay in the list until replaced or cleared, so this can be true after
    // the movement has ended.
    return std::any_of(animations.begin(), animations.end(), [&](const SceneAnimation& a) { return a.key == key; });
}

QPointF SceneLayer::presentation(SceneProperty property, double now) const {
    for (auto it = animations.rbegin(); it != animations.rend(); ++it) {
        if (it->property != property) {
            continue;
        }
        const double elapsed = now - it->begin;
        if (elapsed < 0) {
            // A waiting animation hides older ones of the same property, even if those are still
            // running.
            return it->values.empty() ? modelValue(*this, property) : it->values.front();
        }
        if (elapsed >= it->duration) {
            // A finished animation no longer counts, so the value drops back to an older one or to
            // the field. To hold an end value, the field itself must be set to it.
            continue;
        }
        const double linear = it->duration > 0 ? elapsed / it->duration : 1;
        if (it->spring && it->values.size() == 2) {
            return it->values[0] + (it->values[1] - it->values[0]) * sceneSpring(elapsed);
        }
        return interpolate(it->values, it->curve.valueForProgress(linear));
    }
    return modelValue(*this, property);
}

void SceneLayer::paint(QPainter& painter, double now) const {
    const double alpha = presentationValue(SceneProperty::opacity, now);
    if (alpha <= 0) {
        return;
    }
    painter.save();
    const QPointF centre = presentation(SceneProperty::position, now);
    const bool movesY = std::any_of(animations.begin(), animations.end(),
                                    [](const SceneAnimation& a) { return a.property == SceneProperty::positionY; });
    const QPointF placed(centre.x(), movesY ? presentationValue(SceneProperty::positionY, now) : centre.y());
    const double scaled = presentationValue(SceneProperty::scale, now);
    painter.translate(placed.x(), placed.y() + presentationValue(SceneProperty::translationY, now));
    painter.scale(scaled, scaled);
    // The origin moves from the centre to the top left corner after scaling, so the layer grows
    // about its centre while its contents and sublayers use corner-based coordinates.
    painter.translate(-frame.width() / 2, -frame.height() / 2);
    painter.setOpacity(painter.opacity() * std::clamp(alpha, 0.0, 1.0));
    const QRectF bounds(QPointF(0, 0), frame.size());

    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    const double blur = presentationValue(SceneProperty::shadowRadius, now);
    if (shadow.alpha() > 0 && shadowOpacity > 0) {
        // A soft shadow: widening rings, fainter outward.
        const int rings = std::max(1, static_cast<int>(std::ceil(blur / 3)));
        for (int ring = rings; ring >= 1; --ring) {
            const double spread = blur * ring / rings;
            QPainterPath halo;
            halo.addRoundedRect(bounds.adjusted(-spread, -spread, spread, spread).translated(shadowOffset),
                                cornerRadius + spread, cornerRadius + spread);
            QColor colour = shadow;
            colour.setAlphaF(static_cast<float>(std::clamp(shadowOpacity / (rings + 1.0), 0.0, 1.0)));
            painter.fillPath(halo, colour);
        }
    }
    if (background.alpha() > 0) {
        painter.fillPath(shape, background);
    }
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        QPainterPath edge;
        // The half-point inset keeps the 1-wide line inside the bounds.
        edge.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        painter.drawPath(edge);
    }
    if (!path.isEmpty()) {
        painter.setPen(stroke.alpha() > 0 ? QPen(stroke, lineWidth, Qt::SolidLine, Qt::RoundCap) : QPen(Qt::NoPen));
        painter.setBrush(fill.alpha() > 0 ? QBrush(fill) : QBrush(Qt::NoBrush));
        painter.drawPath(path);
    }
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(textColour);
        const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(bounds.width()));
        painter.drawText(bounds, (centredText ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, shown);
    }
    for (const auto& layer : sublayers) {
        layer->paint(painter, now);
    }
    painter.restore();
}

} // namespace zav
