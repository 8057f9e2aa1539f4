#pragma once

#include "design/NativePalette.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cmath>

// Pixel probes for the control tests: a control rendered over the window background, and colours
// compared with a tolerance (antialiasing and blending leave a few levels of difference).
namespace zav::test {

inline QImage renderOverBackground(QWidget& view, qreal ratio = 1) {
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `colour` laid over `background` (what a translucent fill looks like on screen).
inline QColor over(const QColor& colour, const QColor& background) {
    const double alpha = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * alpha + background.redF() * (1 - alpha)),
                            float(colour.greenF() * alpha + background.greenF() * (1 - alpha)),
                            float(colour.blueF() * alpha + background.blueF() * (1 - alpha)));
}

inline bool near(const QColor& one, const QColor& other, int tolerance = 3) {
    return std::abs(one.red() - other.red()) <= tolerance &&
           std::abs(one.green() - other.green()) <= tolerance &&
           std::abs(one.blue() - other.blue()) <= tolerance;
}

inline QColor windowColour() {
    return NativePalette::windowBackground().resolve(NativePalette::currentAppearance());
}

} // namespace zav::test
