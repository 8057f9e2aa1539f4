#include "design/KeptOutline.h"

#include "design/ClipPieces.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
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
    inside_.clear();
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
    if (bounds.height() < 2 * ends + 64 || bounds.width() < 2 * ends + 64) {
        return;
    }
    // The pictures are cut from a temporary image of the whole outline: a surface larger than a
    // screen (a long list's contents, 500 entries tall) is drawn directly, as its exposed part only.
    constexpr qint64 kLargestPicturedArea = qint64(4096) * 2048;
    if (qint64(bounds.width()) * bounds.height() > kLargestPicturedArea) {
        return;
    }
    // The corners, the ends between them (only as deep as the border reaches in) and the sides; the
    // inside is what they leave: the middle, and the rows below and above the ends' middles.
    const int left = bounds.left();
    const int top = bounds.top();
    const int right = bounds.right();
    const int bottom = bounds.bottom();
    const int width = bounds.width();
    const int height = bounds.height();
    const QRect parts[] = {
        QRect(left, top, ends, ends),
        QRect(right - ends + 1, top, ends, ends),
        QRect(left + ends, top, width - 2 * ends, sides),
        QRect(left, bottom - ends + 1, ends, ends),
        QRect(right - ends + 1, bottom - ends + 1, ends, ends),
        QRect(left + ends, bottom - sides + 1, width - 2 * ends, sides),
        QRect(left, top + ends, sides, height - 2 * ends),
        QRect(right - sides + 1, top + ends, sides, height - 2 * ends),
    };
    inside_ = {QRect(left + sides, top + ends, width - 2 * sides, height - 2 * ends),
               QRect(left + ends, top + sides, width - 2 * ends, ends - sides),
               QRect(left + ends, bottom - ends + 1, width - 2 * ends, ends - sides)};
    const auto isInside = [this](QPoint point) {
        return std::any_of(inside_.begin(), inside_.end(),
                           [point](const QRect& rect) { return rect.contains(point); });
    };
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
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y - part.top()));
                for (int x = part.left(); x <= part.right(); ++x) {
                    const bool onEdge =
                        y == part.top() || y == part.bottom() || x == part.left() || x == part.right();
                    if (!onEdge) {
                        continue;
                    }
                    const QPoint point(x, y);
                    const bool nextToInside =
                        isInside(point + QPoint(1, 0)) || isInside(point - QPoint(1, 0)) ||
                        isInside(point + QPoint(0, 1)) || isInside(point - QPoint(0, 1));
                    if (nextToInside && line[x - part.left()] != inside) {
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
    // A tall side picture or the inside drawn through a clip of many rectangles would be blended span
    // by span and handed to Qt's thread pool: each is drawn one rectangle of the clip at a time.
    const auto drawPicture = [&painter](const Picture& picture) {
        drawByClipPieces(painter, QRect(picture.at, picture.image.size()), [&](const QRect& piece) {
            painter.drawImage(piece.topLeft(), picture.image, piece.translated(-picture.at));
        });
    };
    painter.save();
    for (const Picture& picture : pictures_[0]) {
        drawPicture(picture);
    }
    if (look.fill.alpha() == 255) {
        // The inside, which the border's pictures leave alone.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRect& inside : inside_) {
            drawByClipPieces(painter, inside,
                             [&](const QRect& piece) { painter.fillRect(piece, look.fill); });
        }
    }
    for (const Picture& picture : pictures_[1]) {
        drawPicture(picture);
    }
    painter.restore();
    return true;
}

} // namespace zav
