#include "controls/motion/EdgeFadeEffect.h"

#include "controls/motion/EdgeFade.h"
#include "design/DynamicColour.h"
#include "design/NativeSurface.h"

#include "QtTestSupport.h"

#include <QBackingStore>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLatin1String>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <vector>

namespace zav {
namespace {

// Content with colour in every pixel that moves under the fade: stripes both ways and some text.
class Stripes final : public QWidget {
public:
    explicit Stripes(QSize size) { resize(size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 10) {
            painter.fillRect(0, y, width(), 10, QColor::fromHsv((y * 3) % 360, 160, 230));
        }
        for (int x = 0; x < width(); x += 40) {
            painter.fillRect(x, 0, 6, height(), QColor(20, 30, 40, 120));
        }
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Heavy Door Slam 12"));
    }
};

QImage framePainted(QWidget& window) {
    window.repaint();
    const auto* store = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    return store == nullptr ? QImage() : store->copy(QRect(QPoint(0, 0), window.size()));
}

struct FadeCase {
    const char* name;
    QSize content;
    int vertical;   // scroll position
    int horizontal; // scroll position
};

// A scroll view with an edge fade over a coloured window, painted as a frame. With `plainEffect` the
// viewport's mask is Qt's opacity effect over a picture of the viewport, as it was drawn before.
QImage paintFade(const FadeCase& fadeCase, bool plainEffect, int* directFrames = nullptr) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(236, 232, 240));
    window.setPalette(palette);
    window.resize(360, 280);
    auto* area = new QScrollArea(&window);
    area->setFrameShape(QFrame::NoFrame);
    area->setGeometry(20, 30, 300, 220);
    area->setWidget(new Stripes(fadeCase.content));
    area->widget()->setAutoFillBackground(false);   // (the scroll area turns it on) the window lies under it
    area->viewport()->setAutoFillBackground(false); // the window shows through, as the kit's views let it
    auto* fade = new NativeEdgeFade(*area);
    test::showActive(window);
    area->verticalScrollBar()->setValue(fadeCase.vertical);
    area->horizontalScrollBar()->setValue(fadeCase.horizontal);
    fade->update();
    if (plainEffect) {
        auto* plain = new QGraphicsOpacityEffect;
        plain->setOpacity(1);
        plain->setOpacityMask(
            qobject_cast<QGraphicsOpacityEffect*>(area->viewport()->graphicsEffect())->opacityMask());
        area->viewport()->setGraphicsEffect(plain);
    }
    QImage frame = framePainted(window);
    if (directFrames != nullptr) {
        auto* effect = qobject_cast<EdgeFadeEffect*>(area->viewport()->graphicsEffect());
        *directFrames = effect != nullptr ? effect->directFrames() : -1;
    }
    return frame;
}

TEST(EdgeFadeEffect, paintsTheMaskTheOpacityEffectPainted) {
    const FadeCase cases[] = {
        {"top faded", QSize(300, 900), 680, 0},
        {"both ends faded", QSize(300, 900), 300, 0},
        {"bottom faded", QSize(300, 900), 0, 0},
        {"sideways", QSize(1200, 200), 0, 400},
    };
    for (const FadeCase& fadeCase : cases) {
        SCOPED_TRACE(fadeCase.name);
        int direct = 0;
        const QImage drawn = paintFade(fadeCase, false, &direct);
        const QImage before = paintFade(fadeCase, true);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_GT(direct, 0); // the mask was drawn without a picture of the viewport
        // Qt reads its mask from a table of 1,024 steps and mixes in whole levels; the bands are mixed
        // from the exact mask, so the steepest part of a band may differ by a few levels, never more.
        EXPECT_LE(test::largestChannelDifference(drawn, before), 8);
    }
}

// The bands mix each channel exactly as (drawn × weight + under × (256 − weight) + 128) / 256, with
// extreme channels and weights, runs that are not whole groups of four, and weights of 256 or more that
// keep the drawn pixel untouched.
TEST(EdgeFadeEffect, bandPixelsMixEveryChannelExactly) {
    const QRgb samples[] = {0xff000000u, 0xffffffffu, 0xff00ff00u, 0xffff00ffu, 0xff123456u,
                            0xfffedcbau, 0xff808080u, 0xff7f7f7fu, 0xff010203u};
    const int weightChoices[] = {0, 1, 2, 127, 128, 129, 254, 255, 256, 300};
    for (const int count : {1, 3, 4, 5, 8, 13, 64}) {
        SCOPED_TRACE(count);
        std::vector<QRgb> drawn;
        std::vector<QRgb> under;
        std::vector<int> weights;
        for (int index = 0; index < count; ++index) {
            drawn.push_back(samples[std::size_t(index * 7 + count) % std::size(samples)]);
            under.push_back(samples[std::size_t(index * 5 + 3) % std::size(samples)]);
            weights.push_back(weightChoices[std::size_t(index * 3 + count) % std::size(weightChoices)]);
        }
        std::vector<QRgb> expected = drawn;
        for (int index = 0; index < count; ++index) {
            const int weight = weights[std::size_t(index)];
            if (weight >= 256) {
                continue;
            }
            const auto channel = [&](int top, int bottom) {
                return (top * weight + bottom * (256 - weight) + 128) / 256;
            };
            const QRgb top = drawn[std::size_t(index)];
            const QRgb bottom = under[std::size_t(index)];
            expected[std::size_t(index)] =
                qRgb(channel(qRed(top), qRed(bottom)), channel(qGreen(top), qGreen(bottom)),
                     channel(qBlue(top), qBlue(bottom)));
        }
        // The same pixels with one weight for the whole run, as a row of a band across the mask.
        for (const int weight : weightChoices) {
            SCOPED_TRACE(weight);
            std::vector<QRgb> row = drawn;
            std::vector<QRgb> expectedRow = drawn;
            const std::vector<int> same(std::size_t(count), weight);
            EdgeFadeEffect::mixPixels(expectedRow.data(), under.data(), same.data(), count);
            EdgeFadeEffect::mixPixels(row.data(), under.data(), weight, count);
            EXPECT_EQ(row, expectedRow);
        }
        EdgeFadeEffect::mixPixels(drawn.data(), under.data(), weights.data(), count);
        EXPECT_EQ(drawn, expected);
    }
}

TEST(EdgeFadeEffect, bandsAreWhereTheMaskIsNotOpaque) {
    const auto gradient = [](QPointF start, QPointF end, QGradientStops stops) {
        QLinearGradient linear(start, end);
        linear.setStops(stops);
        return QBrush(linear);
    };
    const QColor opaque(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);
    const QGradientStops bothEnds{{0, clear}, {0.1, opaque}, {0.8, opaque}, {1, clear}};
    const QGradientStops none{{0, opaque}, {1, opaque}};
    const auto bands =
        EdgeFadeEffect::translucentBands(gradient({0, 0}, {0, 200}, bothEnds), QSize(100, 200));
    ASSERT_TRUE(bands.has_value());
    EXPECT_EQ(*bands, (std::vector<QRect>{QRect(0, 0, 100, 20), QRect(0, 160, 100, 40)}));
    const auto sideways =
        EdgeFadeEffect::translucentBands(gradient({0, 0}, {300, 0}, bothEnds), QSize(300, 50));
    ASSERT_TRUE(sideways.has_value());
    EXPECT_EQ(*sideways, (std::vector<QRect>{QRect(0, 0, 30, 50), QRect(240, 0, 60, 50)}));
    EXPECT_EQ(EdgeFadeEffect::translucentBands(gradient({0, 0}, {0, 200}, none), QSize(100, 200)),
              std::vector<QRect>{});
    // A diagonal mask or a plain colour is not read as bands.
    EXPECT_FALSE(EdgeFadeEffect::translucentBands(gradient({0, 0}, {100, 200}, bothEnds), QSize(100, 200)));
    EXPECT_FALSE(EdgeFadeEffect::translucentBands(QBrush(Qt::black), QSize(100, 200)));
}

int painterWarnings = 0;

void countPainterWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("QPainter"))) {
        ++painterWarnings;
    }
}

TEST(EdgeFadeEffect, effectsInsideEffectsPaintInTheFrameAsInAGrab) {
    // A shadowed card holding a fading scroll view whose content holds shadowed cards: each effect
    // paints its source into the frame, inside another that does the same.
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(236, 232, 240));
    window.setPalette(palette);
    window.resize(420, 340);
    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, DynamicColour(QColor(250, 250, 252)),
                                   16, true, false, &window);
    card->setGeometry(30, 30, 340, 270);
    auto* area = new QScrollArea(card);
    area->setFrameShape(QFrame::NoFrame);
    area->setGeometry(10, 10, 320, 250);
    auto* content = new Stripes(QSize(300, 700));
    for (int index = 0; index < 6; ++index) {
        auto* inner = new NativeSurface(NativeSurface::PaletteRole::fixed,
                                        DynamicColour(QColor(255, 255, 255)), 12, true, false, content);
        inner->setGeometry(20, 20 + index * 110, 240, 80);
    }
    area->setWidget(content);
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    new NativeEdgeFade(*area);
    test::showActive(window);
    area->verticalScrollBar()->setValue(200);
    painterWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countPainterWarnings);
    const QImage frame = framePainted(window);
    qInstallMessageHandler(previous);
    EXPECT_EQ(painterWarnings, 0);
    auto* fade = qobject_cast<EdgeFadeEffect*>(area->viewport()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_GT(fade->directFrames(), 0);
    // A grab draws every effect the plain way, from pictures of their widgets.
    const QImage grabbed = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_LE(test::largestChannelDifference(frame, grabbed), 8);
    // The frames after a grab paint every source again: no picture the grab made stands in for one.
    qInstallMessageHandler(countPainterWarnings);
    const QImage again = framePainted(window);
    qInstallMessageHandler(previous);
    EXPECT_EQ(painterWarnings, 0);
    EXPECT_LE(test::largestChannelDifference(frame, again), 2);
}

} // namespace
} // namespace zav
