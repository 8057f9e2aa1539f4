/*
 * Draws a rounded band with bars made from the peak bytes into an off-screen picture, and each
 * paint copies that picture to the widget. The setters throw the picture away and ask for a
 * repaint; paintEvent draws it anew when its pixel size, scale or either resolved colour differs
 * from the last drawing. Peaks are not compared there, so a change to them has to come through
 * setPeaks.
 */
#include "pages/projects/NativeProjectStrip.h"

#include "design/ColourHelpers.h"
#include "design/DynamicColour.h"
#include "design/ShapeGeometry.h"
#include "projects/CardGridGeometry.h"

#include <QPainter>

namespace zav {

namespace {

const DynamicColour& stripBackground() {
    static const DynamicColour colour = adaptiveHexColour("#E6E6EB", "#232326");
    return colour;
}

const DynamicColour& stripPlainBar() {
    static const DynamicColour colour = adaptiveHexColour("#A7A7AD", "#8A8A92");
    return colour;
}

} // namespace

NativeProjectStrip::NativeProjectStrip(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativeProjectStrip::setPeaks(std::vector<PeakSnapshot> peaks) {
    peaks_ = std::move(peaks);
    // A null picture measures 0 by 0, which never equals the non-empty size paintEvent compares it
    // with, so the next paint redraws it.
    picture_ = QImage();
    update();
}

void NativeProjectStrip::setTint(std::optional<QColor> tint) {
    tint_ = std::move(tint);
    picture_ = QImage();
    update();
}

void NativeProjectStrip::paintEvent(QPaintEvent*) {
    const QColor background = withAlpha(stripBackground().resolve(), 0.6);
    const QColor fill = tint_ ? withAlpha(*tint_, 0.75) : withAlpha(stripPlainBar().resolve(), 0.85);
    const qreal ratio = devicePixelRatioF();
    // The picture is kept in device pixels to stay sharp: 200 by 40 at a ratio of 1.5 becomes 300
    // by 60.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) {
        return;
    }
    if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio ||
        pictureBackground_ != background || pictureBars_ != fill) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        pictureBackground_ = background;
        pictureBars_ = fill;
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.fillPath(continuousCornerPath(QRectF(rect()), 8), background);
        std::vector<const std::vector<std::uint8_t>*> bytes;
        bytes.reserve(peaks_.size());
        for (const PeakSnapshot& peak : peaks_) {
            // Only pointers into peaks_ are gathered, so no peak bytes are copied.
            bytes.push_back(&peak.p);
        }
        const StripLayout layout = layoutStripBars(width(), height(), bytes);
        for (const GridRect& bar : layout.bars) {
            painter.fillPath(continuousCornerPath(QRectF(bar.x, bar.y, bar.width, bar.height), 0.8), fill);
        }
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture_);
}

} // namespace zav
