#include "design/ClipPieces.h"

#include "QtTestSupport.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zav {
namespace clip_pieces_test {
namespace {

// A translucent picture with something different in every pixel.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = (x * 13 + y * 29) % 256;
            line[x] = qPremultiply(qRgba((x * 5) % 256, (y * 3) % 256, (x + y) % 256, alpha));
        }
    }
    return image;
}

// A paint region as a widget under an opaque child gets: a rectangle with a rounded notch cut out of it.
QRegion notchedRegion() {
    QRegion region(QRect(10, 10, 300, 400));
    for (int row = 0; row < 12; ++row) {
        region -= QRect(40 + row, 60 + row, 200 - row, 1);
    }
    return region - QRect(52, 72, 188, 100);
}

// Images and fills drawn piece by piece leave the frame as drawing them whole through the clip does,
// with a translucent picture, an opaque fill and a translucent fill, and the painter's state as it was.
TEST(ClipPieces, drawTheSamePixelsAsTheWholeDrawThroughTheClip) {
    const QImage base = test::patternedFrame(QSize(340, 440));
    const QImage tall = picture(QSize(180, 380));
    const QPoint offset(7, 3);
    const QRect target(QPoint(20, 15), tall.size());
    const std::vector<std::function<void(QPainter&, const QRect&)>> draws = {
        [&](QPainter& painter, const QRect& piece) {
            painter.drawImage(piece.topLeft(), tall, piece.translated(-target.topLeft()));
        },
        [](QPainter& painter, const QRect& piece) { painter.fillRect(piece, QColor(30, 140, 90)); },
        [](QPainter& painter, const QRect& piece) { painter.fillRect(piece, QColor(200, 40, 90, 77)); },
    };
    for (std::size_t index = 0; index < draws.size(); ++index) {
        SCOPED_TRACE(index);
        QImage whole = base;
        test::paintThroughRegion(whole, notchedRegion(), offset,
                                 [&](QPainter& painter) { draws[index](painter, target); });
        QImage pieces = base;
        int calls = 0;
        test::paintThroughRegion(pieces, notchedRegion(), offset, [&](QPainter& painter) {
            drawByClipPieces(painter, target, [&](const QRect& piece) {
                ++calls;
                EXPECT_TRUE(target.contains(piece));
                EXPECT_TRUE(painter.hasClipping());
                draws[index](painter, piece);
            });
            EXPECT_FALSE(painter.hasClipping());
        });
        EXPECT_GT(calls, 1);
        EXPECT_EQ(pieces, whole);
    }
}

// The pieces are the clip's rectangles within the target, in the painter's coordinates, and cover
// exactly the part of the target the clip lets through.
TEST(ClipPieces, areTheClipRectanglesWithinTheTarget) {
    QImage frame(340, 440, QImage::Format_RGB32);
    const QPoint offset(7, 3);
    const QRect target(20, 15, 180, 380);
    QRegion covered;
    test::paintThroughRegion(frame, notchedRegion(), offset, [&](QPainter& painter) {
        drawByClipPieces(painter, target, [&](const QRect& piece) {
            EXPECT_FALSE(covered.intersects(piece));
            covered += piece;
        });
    });
    EXPECT_EQ(covered, notchedRegion().translated(-offset) & target);
}

// Where one draw does as well (no clip of many rectangles) or pieces cannot be cut on whole pixels,
// the target is drawn once, unclipped.
TEST(ClipPieces, drawTheTargetWholeWhereTheClipIsOneRectangleOrThePainterScales) {
    const QRect target(20, 15, 180, 380);
    struct Case {
        const char* name;
        QRegion region;
        std::function<void(QPainter&)> arrange;
    };
    const std::vector<Case> cases = {
        {"no clip", QRegion(), [](QPainter&) {}},
        {"one rectangle", QRegion(10, 10, 300, 400), [](QPainter&) {}},
        {"scaled", notchedRegion(), [](QPainter& painter) { painter.scale(2, 2); }},
        {"half a pixel", notchedRegion(), [](QPainter& painter) { painter.translate(0.5, 0); }},
        {"clipped", notchedRegion(), [](QPainter& painter) { painter.setClipRect(0, 0, 100, 100); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QImage frame(340, 440, QImage::Format_RGB32);
        std::vector<QRect> pieces;
        test::paintThroughRegion(frame, each.region, QPoint(7, 3), [&](QPainter& painter) {
            each.arrange(painter);
            drawByClipPieces(painter, target, [&](const QRect& piece) { pieces.push_back(piece); });
        });
        EXPECT_EQ(pieces, std::vector<QRect>{target});
    }
}

} // namespace
} // namespace clip_pieces_test
} // namespace zav
