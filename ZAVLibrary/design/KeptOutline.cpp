#include "design/KeptOutline.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace zav {

namespace {

// The steps of `look`, one at a time: 0 the fill, 1 the border.
void paintStep(QPainter& painter, const KeptOutline::Look& look, int step) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (step == 0) {
        if (look.fill.alpha() > 0) {
            painter.fillPath(look.outline, look.fill);
        }
        return;
    }
    if (look.width <= 0 || look.border.alpha() == 0) {
        return;
    }
    if (look.borderInside) {
        painter.setClipPath(look.outline);
        painter.setPen(QPen(look.border, look.width * 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(look.outline);
    } else {
        painter.strokePath(look.outline, QPen(look.border, look.width));
    }
}

bool wholeNumber(qreal value) {
    return value == std::floor(value);
}

} // namespace

void KeptOutline::paintDirectly(QPainter& painter, const Look& look) {
    painter.save();
    paintStep(painter, look, 0);
    paintStep(painter, look, 1);
    painter.restore();
}

void KeptOutline::build(const Look& look) {
    look_ = look;
    built_ = true;
    usable_ = false;
    pictures_[0].clear();
    pictures_[1].clear();
    inside_ = QRect();
    ++builds_;
    if (look.fill.alpha() != 255 && look.fill.alpha() != 0) {
        return;
    }
    // The band along the outline: its corners bend within `reach` of the bounds (a continuous corner
    // over about one and a half times its radius), the border reaches in by its width.
    const qreal borderReach = look.width <= 0 ? 0 : (look.borderInside ? look.width : look.width / 2);
    const QRect bounds = look.outline.controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    const int ends = static_cast<int>(std::ceil(2 * look.reach + borderReach)) + 2;
    const int sides = static_cast<int>(std::ceil(borderReach)) + 3;
    if (bounds.height() < 2 * ends + 64 || bounds.width() < 2 * sides + 64) {
        return;
    }
    const QRect parts[] = {
        QRect(bounds.left(), bounds.top(), bounds.width(), ends),
        QRect(bounds.left(), bounds.bottom() - ends + 1, bounds.width(), ends),
        QRect(bounds.left(), bounds.top() + ends, sides, bounds.height() - 2 * ends),
        QRect(bounds.right() - sides + 1, bounds.top() + ends, sides, bounds.height() - 2 * ends),
    };
    inside_ = QRect(QPoint(parts[2].right() + 1, parts[0].bottom() + 1),
                    QPoint(parts[3].left() - 1, parts[1].top() - 1));
    const bool draws[] = {look.fill.alpha() > 0, look.width > 0 && look.border.alpha() > 0};
    for (int step = 0; step < 2; ++step) {
        if (!draws[step]) {
            continue;
        }
        // What the step leaves inside: the opaque fill, or nothing.
        const QRgb inside = step == 0 && look.fill.alpha() == 255 ? look.fill.rgba() : 0;
        // Drawn whole and cut into the parts: a thin border is drawn line by line, and lines cut at
        // the edge of a smaller picture would start a fraction of a pixel apart.
        QImage whole(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(0);
        {
            QPainter picture(&whole);
            picture.translate(-bounds.topLeft());
            paintStep(picture, look, step);
        }
        for (const QRect& part : parts) {
            QImage image = whole.copy(part.translated(-bounds.topLeft()));
            // The pixels next to the inside must be what the inside is, or the outline is not one
            // this can paint (the fill leaves a gap, the border reaches further in).
            const QRect edge = part == parts[0]   ? QRect(inside_.left(), part.bottom(), inside_.width(), 1)
                               : part == parts[1] ? QRect(inside_.left(), part.top(), inside_.width(), 1)
                               : part == parts[2] ? QRect(part.right(), part.top(), 1, part.height())
                                                  : QRect(part.left(), part.top(), 1, part.height());
            for (int y = edge.top(); y <= edge.bottom(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y - part.top()));
                for (int x = edge.left(); x <= edge.right(); ++x) {
                    if (line[x - part.left()] != inside) {
                        pictures_[0].clear();
                        pictures_[1].clear();
                        return;
                    }
                }
            }
            pictures_[step].push_back({part.topLeft(), std::move(image)});
        }
    }
    usable_ = true;
}

bool KeptOutline::paint(QPainter& painter, const Look& look) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || !wholeNumber(device.dx()) || !wholeNumber(device.dy()) ||
        painter.hasClipping() || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    if (!built_ || !(look == look_)) {
        // A look that holds for a second paint is kept; one that changes every frame (a resize) is not
        // worth the pictures.
        if (!(look == pending_)) {
            pending_ = look;
            return false;
        }
        build(look);
    }
    if (!usable_) {
        return false;
    }
    painter.save();
    for (const Picture& picture : pictures_[0]) {
        painter.drawImage(picture.at, picture.image);
    }
    if (look.fill.alpha() == 255) {
        // The inside, which the border's pictures leave alone.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(inside_, look.fill);
    }
    for (const Picture& picture : pictures_[1]) {
        painter.drawImage(picture.at, picture.image);
    }
    painter.restore();
    return true;
}

} // namespace zav
