#include "controls/tables/KeptHairline.h"

#include "QtTestSupport.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zav {
namespace kept_hairline_test {
namespace {

struct Case {
    const char* name;
    KeptHairline::Look look;
    QPoint offset;
    bool notched; // the widget's region has an opaque header cut out of it, as a list's frame has
    QImage::Format format = QImage::Format_RGB32;
};

// The kept edges and stroked corners leave the frame as the whole stroke does, to the byte: through a
// clip of one rectangle and of many (where Qt's stroke rounds differently), light and dark, opaque and
// translucent, at odd sizes and places, on both frame formats; and the edges are made once.
TEST(KeptHairline, paintsWhatTheWholeStrokePaints) {
    const QColor light(0, 0, 0, 18);
    const QColor dark(255, 255, 255, 26);
    const std::vector<Case> cases = {
        {"a list, one rectangle", {QSize(480, 360), 16, light}, QPoint(40, 20), false},
        {"a list under its header", {QSize(480, 360), 16, light}, QPoint(40, 20), true},
        {"dark under its header", {QSize(480, 360), 16, dark}, QPoint(40, 20), true},
        {"odd size and place", {QSize(333, 257), 16, light}, QPoint(17, 9), true},
        {"opaque, small corners", {QSize(300, 300), 6, QColor(120, 40, 200)}, QPoint(3, 5), false},
        {"contrast, many rectangles", {QSize(401, 299), 16, QColor(0, 0, 0, 115)}, QPoint(8, 30), true},
        {"premultiplied frame",
         {QSize(480, 360), 16, dark},
         QPoint(40, 20),
         true,
         QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QSize frameSize = each.look.size + QSize(80, 60);
        const QRect widget(each.offset, each.look.size);
        // A widget's paint region: its rectangle, or with the header cut out.
        QRegion region(widget);
        if (each.notched) {
            // The header: 32 rows under the top edge, its own corner rounded by the list's mask.
            for (int row = 0; row < 8; ++row) {
                region -= QRect(widget.left() + 10 - row, widget.top() + row, widget.width() - 40, 1);
            }
            region -= QRect(widget.left() + 2, widget.top() + 8, widget.width() - 32, 24);
        }
        const QImage base = test::patternedFrame(frameSize, each.format);
        QImage direct = base;
        test::paintThroughRegion(direct, region, each.offset,
                                 [&](QPainter& painter) { KeptHairline::paintDirectly(painter, each.look); });
        KeptHairline kept;
        QImage first = base;
        test::paintThroughRegion(first, region, each.offset, [&](QPainter& painter) {
            EXPECT_FALSE(kept.paint(painter, each.look)) << "a look painted once is not kept yet";
        });
        for (int frame = 0; frame < 2; ++frame) {
            QImage painted = base;
            test::paintThroughRegion(painted, region, each.offset,
                                     [&](QPainter& painter) { ASSERT_TRUE(kept.paint(painter, each.look)); });
            EXPECT_EQ(painted, direct) << "frame " << frame;
        }
        EXPECT_EQ(kept.builds(), 1);
    }
}

// Where the kept edges cannot stand in, nothing is painted and the caller strokes the outline.
TEST(KeptHairline, declinesWhatItCannotPaintAlike) {
    const KeptHairline::Look look{QSize(480, 360), 16, QColor(0, 0, 0, 18)};
    struct Refusal {
        const char* name;
        std::function<void(QPainter&)> arrange;
        KeptHairline::Look look;
    };
    const std::vector<Refusal> refusals = {
        {"scaled", [](QPainter& painter) { painter.scale(2, 2); }, look},
        {"half a pixel", [](QPainter& painter) { painter.translate(0.5, 0); }, look},
        {"clipped", [](QPainter& painter) { painter.setClipRect(0, 0, 100, 100); }, look},
        {"translucent", [](QPainter& painter) { painter.setOpacity(0.5); }, look},
        {"too small", [](QPainter&) {}, KeptHairline::Look{QSize(100, 90), 16, look.colour}},
        {"not a widget's region", [](QPainter& painter) { painter.translate(30, 0); }, look},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        KeptHairline kept;
        QImage frame = test::patternedFrame(QSize(560, 420), QImage::Format_RGB32);
        const QImage before = frame;
        for (int paint = 0; paint < 2; ++paint) {
            test::paintThroughRegion(frame, QRegion(0, 0, 500, 400), QPoint(), [&](QPainter& painter) {
                refusal.arrange(painter);
                EXPECT_FALSE(kept.paint(painter, refusal.look));
            });
        }
        EXPECT_EQ(frame, before);
    }
}

} // namespace
} // namespace kept_hairline_test
} // namespace zav
