/*
 * Splits one paint into a call per rectangle of the paint engine's system clip, or makes a single
 * call where splitting does not apply.
 */
#include "design/ClipPieces.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>

namespace zav {

void drawByClipPieces(QPainter& painter, const QRect& target,
                      const std::function<void(const QRect& piece)>& draw) {
    if (target.isEmpty()) {
        return;
    }
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform device = painter.deviceTransform();
    const bool wholeMove = device.type() <= QTransform::TxTranslate &&
                           device.dx() == std::floor(device.dx()) && device.dy() == std::floor(device.dy());
    // setClipRect below replaces the painter's own clip, so a painter that already has one is
    // drawn whole.
    if (engine == nullptr || !wholeMove || painter.hasClipping()) {
        draw(target);
        return;
    }
    const QRegion system = engine->systemClip();
    if (system.rectCount() <= 1) {
        draw(target);
        return;
    }
    const QPoint shift(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
    // The system clip is in device pixels: with a shift of (10, 20), a piece at device x 30 is
    // drawn at local x 20.
    for (const QRect& piece : system& target.translated(shift)) {
        const QRect local = piece.translated(-shift);
        painter.save();
        painter.setClipRect(local);
        draw(local);
        painter.restore();
    }
}

} // namespace zav
