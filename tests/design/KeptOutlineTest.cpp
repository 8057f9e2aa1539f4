#include "design/KeptOutline.h"

#include "QtTestSupport.h"
#include "design/ShapeGeometry.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zav {
namespace {

struct LookCase {
    const char* name;
    KeptOutline::Look look;
    QPoint offset; // the painter's translation, as a widget's place in its window
    // A border a pixel wide or less is drawn line by line, and a translucent one mixes twice where two
    // lines of a corner meet: there the kept picture, mixed once, may be a level apart.
    int tolerance = 0;
};

// Kept pictures paint what the steps drawn straight into the frame paint, to the pixel, for a card's
// fill and inside border, a fill alone, a stroke centred on the outline, an outline on half pixels and
// one moved within the frame; painted again they are not made again.
TEST(KeptOutline, paintsWhatTheOutlineDrawnDirectlyPaints) {
    const QRectF card(10, 12, 900, 620);
    const LookCase cases[] = {
        {"card with its border",
         {continuousCornerPath(card, 16), QColor(250, 250, 252), QColor(120, 120, 128, 90), 0.5, true, 16},
         {},
         1},
        {"thick border",
         {continuousCornerPath(card, 12), QColor(30, 30, 34), QColor(200, 60, 60), 3, true, 12},
         {}},
        {"fill alone", {continuousCornerPath(card, 16), QColor(255, 255, 255), QColor(), 0, true, 16}, {}},
        {"stroke alone",
         {continuousCornerPath(card.adjusted(0.25, 0.25, -0.25, -0.25), 16), QColor(Qt::transparent),
          QColor(0, 0, 0, 30), 0.5, false, 16},
         {},
         1},
        {"half pixels",
         {continuousCornerPath(card.translated(0.5, 0.5), 16), QColor(240, 240, 245), QColor(90, 90, 90, 200),
          1, true, 16},
         {}},
        {"moved",
         {continuousCornerPath(card, 16), QColor(250, 250, 252), QColor(120, 120, 128, 90), 0.5, true, 16},
         QPoint(37, 21),
         1},
    };
    for (const LookCase& lookCase : cases) {
        SCOPED_TRACE(lookCase.name);
        QImage direct = test::patternedFrame(QSize(960, 680));
        {
            QPainter painter(&direct);
            painter.translate(lookCase.offset);
            KeptOutline::paintDirectly(painter, lookCase.look);
        }
        KeptOutline kept;
        for (int paint = 0; paint < 3; ++paint) {
            QImage frame = test::patternedFrame(QSize(960, 680));
            QPainter painter(&frame);
            painter.translate(lookCase.offset);
            // A new look is left to the caller once, then kept.
            ASSERT_EQ(kept.paint(painter, lookCase.look), paint > 0);
            if (paint == 0) {
                continue;
            }
            painter.end();
            if (lookCase.tolerance == 0) {
                EXPECT_EQ(frame, direct) << "paint " << paint;
            } else {
                EXPECT_LE(test::largestChannelDifference(frame, direct), lookCase.tolerance)
                    << "paint " << paint;
            }
        }
        EXPECT_EQ(kept.builds(), 1);
    }
}

// Where pictures could not stand in for the outline, nothing is painted and the caller draws it: a
// painter that scales or moves by part of a pixel, a translucent fill, a small outline. A new look makes
// the pictures again.
TEST(KeptOutline, leavesToTheCallerWhatPicturesCannotPaint) {
    const KeptOutline::Look card{continuousCornerPath(QRectF(0, 0, 800, 600), 16),
                                 QColor(250, 250, 252),
                                 QColor(0, 0, 0, 40),
                                 0.5,
                                 true,
                                 16};
    const QImage untouched = test::patternedFrame(QSize(820, 620));
    KeptOutline kept;
    const auto paints = [&](const KeptOutline::Look& look, const std::function<void(QPainter&)>& setUp) {
        QImage frame = untouched;
        QPainter painter(&frame);
        setUp(painter);
        const bool painted = kept.paint(painter, look);
        painter.end();
        if (!painted) {
            EXPECT_EQ(frame, untouched);
        }
        return painted;
    };
    EXPECT_FALSE(paints(card, [](QPainter& painter) { painter.scale(2, 2); }));
    EXPECT_FALSE(paints(card, [](QPainter& painter) { painter.translate(0.5, 0); }));
    EXPECT_FALSE(paints(card, [](QPainter& painter) { painter.setOpacity(0.5); }));
    EXPECT_FALSE(paints(card, [](QPainter& painter) { painter.setClipRect(0, 0, 100, 100); }));
    KeptOutline::Look translucent = card;
    translucent.fill = QColor(250, 250, 252, 200);
    EXPECT_FALSE(paints(translucent, [](QPainter&) {}));
    EXPECT_FALSE(paints(translucent, [](QPainter&) {})); // not on a second paint either
    KeptOutline::Look small = card;
    small.outline = continuousCornerPath(QRectF(0, 0, 80, 36), 12);
    EXPECT_FALSE(paints(small, [](QPainter&) {}));
    EXPECT_FALSE(paints(small, [](QPainter&) {}));
    // A surface as tall as a long list's contents is drawn directly: its pictures would be drawn
    // through a temporary image of its whole size.
    KeptOutline::Look tall = card;
    tall.outline = continuousCornerPath(QRectF(0, 0, 300, 30000), 16);
    EXPECT_FALSE(paints(tall, [](QPainter&) {}));
    EXPECT_FALSE(paints(tall, [](QPainter&) {}));
    const int builds = kept.builds();
    EXPECT_FALSE(paints(card, [](QPainter&) {}));
    EXPECT_TRUE(paints(card, [](QPainter&) {}));
    EXPECT_TRUE(paints(card, [](QPainter&) {}));
    // A look that changes on every paint (a resize) is never kept.
    for (int width = 700; width < 760; width += 20) {
        KeptOutline::Look resized = card;
        resized.outline = continuousCornerPath(QRectF(0, 0, width, 600), 16);
        EXPECT_FALSE(paints(resized, [](QPainter&) {}));
    }
    KeptOutline::Look darker = card;
    darker.fill = QColor(40, 40, 44);
    EXPECT_FALSE(paints(darker, [](QPainter&) {}));
    EXPECT_TRUE(paints(darker, [](QPainter&) {}));
    EXPECT_EQ(kept.builds(), builds + 2);
}

} // namespace
} // namespace zav
