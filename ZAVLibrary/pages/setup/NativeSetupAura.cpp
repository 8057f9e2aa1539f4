/*
 * Paints three soft oval glows, worked out afresh on every paint from the widget's size, the
 * appearance and the strength. Each glow is then shifted by a share of its drift, read from a
 * looping animation of its own. A resize starts those animations once, when the width is above
 * zero and Reduce Motion is off, and each change of their values asks for a repaint. An appearance
 * change repaints too, as no colours are kept between paints.
 */
#include "pages/setup/NativeSetupAura.h"

#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zav {

std::array<AuraPool, 3> auraPools(const QSizeF& size, bool dark, double strength) {
    struct Place {
        double x;
        double y;
        double size;
        const char* hex;
        double light;
        double dark;
    };
    static constexpr Place kPlaces[] = {
        {0.5, 0.62, 0.95, "#4F7DFF", 0.16, 0.30},
        {0.18, 0.3, 0.7, "#8FB0FF", 0.20, 0.16},
        {0.84, 0.24, 0.75, "#3D66E0", 0.10, 0.22},
    };
    std::array<AuraPool, 3> pools;
    for (std::size_t i = 0; i < pools.size(); ++i) {
        const Place& place = kPlaces[i];
        const double width = std::max(size.width(), size.height()) * place.size;
        const double height = 0.8 * width;
        // A 400 × 300 view gives the first glow a width of 380 and a height of 304, centred at
        // (200, 114), so it reaches past the top edge, where the widget clips it.
        const QPointF centre(place.x * size.width(), size.height() - place.y * size.height());
        QColor colour(QString::fromLatin1(place.hex));
        colour.setAlphaF(static_cast<float>(std::clamp((dark ? place.dark : place.light) * strength, 0.0, 1.0)));
        pools[i] = {colour, QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height)};
    }
    return pools;
}

const std::array<AuraDrift, 3>& auraDrifts() {
    static const std::array<AuraDrift, 3> drifts = {{{0.08, 0.05, 16}, {-0.1, 0.08, 19}, {0.07, -0.09, 23}}};
    return drifts;
}

NativeSetupAura::NativeSetupAura(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

NativeSetupAura::~NativeSetupAura() = default;

void NativeSetupAura::setStrength(double strength) {
    // Negative or large finite values are kept as given; auraPools() clamps the resulting alpha to
    // 0–1.
    strength_ = std::isfinite(strength) ? strength : 1;
    update();
}

QPointF NativeSetupAura::driftOffset(int index) const {
    if (index < 0 || index >= 3 || !drift_[static_cast<std::size_t>(index)]) {
        return {};
    }
    const double progress = drift_[static_cast<std::size_t>(index)]->currentValue().toDouble();
    const AuraDrift& drift = auraDrifts()[static_cast<std::size_t>(index)];
    // Up is positive in the drift table but negative in Qt, hence the minus: at full progress in a
    // 400 × 300 view the first glow moves by (32, -15).
    return {drift.dx * width() * progress, -drift.dy * height() * progress};
}

void NativeSetupAura::startDrift() {
    // At zero width nothing is marked as started, so a later resize tries again.
    if (drifting_ || SystemAccessibility::shared().reduceMotion() || width() <= 0) {
        return;
    }
    drifting_ = true;
    for (std::size_t i = 0; i < drift_.size(); ++i) {
        // There and back, eased, forever.
        auto animation = std::make_unique<QVariantAnimation>();
        animation->setStartValue(0.0);
        animation->setKeyValueAt(0.5, 1.0);
        animation->setEndValue(0.0);
        // The duration covers both ways: 16 seconds of drift make a loop of 32000 ms.
        animation->setDuration(static_cast<int>(auraDrifts()[i].seconds * 2000));
        animation->setEasingCurve(QEasingCurve::InOutSine);
        animation->setLoopCount(-1);
        connect(animation.get(), &QVariantAnimation::valueChanged, this, [this] { update(); });
        animation->start();
        drift_[i] = std::move(animation);
    }
}

void NativeSetupAura::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    startDrift();
}

bool NativeSetupAura::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        update();
    }
    return QWidget::event(event);
}

void NativeSetupAura::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto pools = auraPools(size(), NativePalette::currentAppearance().dark, strength_);
    for (std::size_t i = 0; i < pools.size(); ++i) {
        const QRectF frame = pools[i].frame.translated(driftOffset(static_cast<int>(i)));
        QColor clear = pools[i].colour;
        clear.setAlphaF(0);
        // An oval gradient: a circle stretched to the pool's frame.
        painter.save();
        painter.translate(frame.center());
        // Squashes the circle drawn below into the oval, 0.8 as high as it is wide; the floor of 1
        // keeps an empty view from dividing by zero.
        painter.scale(1, frame.height() / std::max(1.0, frame.width()));
        QRadialGradient gradient(QPointF(0, 0), frame.width() / 2);
        gradient.setColorAt(0, pools[i].colour);
        gradient.setColorAt(1, clear);
        painter.setBrush(gradient);
        painter.drawEllipse(QPointF(0, 0), frame.width() / 2, frame.width() / 2);
        painter.restore();
    }
}

} // namespace zav
