#include "design/SurfaceShadowEffect.h"

#include "design/NativePalette.h"
#include "design/NativeSurface.h"

#include "QtTestSupport.h"

#include <QBackingStore>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace zav {
namespace {

struct ShadowCase {
    const char* name;
    DynamicColour fill;
    qreal radius;
    std::optional<int> corners;
    bool opaqueChild; // a child that fills the surface, as a card's content may
};

// The window repainted whole through its backing store, as a frame paints it.
QImage framePainted(QWidget& window) {
    window.repaint();
    const auto* store = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    return store == nullptr ? QImage() : store->copy(QRect(QPoint(0, 0), window.size()));
}

// A window holding one shadow-casting surface with a line of text, painted whole. With `plainEffect`
// the surface's shadow is Qt's drop-shadow effect over a picture of the widget, as it was drawn before.
QImage paintCase(const ShadowCase& shadowCase, QSize surfaceSize, bool plainEffect) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window,
                     NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
    window.setPalette(palette);
    window.resize(surfaceSize + QSize(80, 80));
    auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, shadowCase.fill, shadowCase.radius,
                                      true, false, &window);
    surface->setRoundedCorners(shadowCase.corners);
    surface->setGeometry(QRect(QPoint(40, 36), surfaceSize));
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QStringLiteral("Heavy Door Slam 12"), surface);
    if (shadowCase.opaqueChild) {
        text->setAutoFillBackground(true);
    }
    layout->addWidget(text);
    if (plainEffect) {
        const SurfaceShadow look = surfaceShadow(true);
        auto* plain = new QGraphicsDropShadowEffect;
        plain->setBlurRadius(look.blurRadius);
        plain->setOffset(0, look.offsetY);
        plain->setColor(qobject_cast<QGraphicsDropShadowEffect*>(surface->graphicsEffect())->color());
        surface->setGraphicsEffect(plain);
    }
    test::showActive(window);
    return framePainted(window);
}

TEST(SurfaceShadowEffect, drawsTheShadowTheDropShadowEffectDrew) {
    const ShadowCase cases[] = {
        {"card", NativePalette::surfaceFill(), 16, std::nullopt, false},
        {"square bottom corners", NativePalette::surfaceFill(), 12,
         int(SurfaceCorner::topLeft) | int(SurfaceCorner::topRight), false},
        {"square", DynamicColour(QColor(250, 250, 250)), 0, std::nullopt, false},
        {"clear fill, opaque content", DynamicColour(QColor(Qt::transparent)), 16, std::nullopt, true},
    };
    for (const ShadowCase& shadowCase : cases) {
        for (const QSize size : {QSize(220, 120), QSize(37, 301)}) {
            SCOPED_TRACE(testing::Message()
                         << shadowCase.name << " " << size.width() << "x" << size.height());
            const QImage drawn = paintCase(shadowCase, size, false);
            const QImage before = paintCase(shadowCase, size, true);
            ASSERT_FALSE(drawn.isNull());
            // The shadow is visible at all (a grey window darkens under the card's lower edge) …
            const QRgb below = before.pixel(40 + size.width() / 2, 36 + size.height() + 3);
            const QRgb away = before.pixel(3, 3);
            EXPECT_LT(qRed(below), qRed(away));
            // … and drawn from the outline it is the same to a level of rounding.
            EXPECT_LE(test::largestChannelDifference(drawn, before), 2);
        }
    }
}

TEST(SurfaceShadowEffect, leavesOutOnlyTheShadowAnOpaqueFillHides) {
    struct Case {
        const char* name;
        QColor fill;
        qreal radius;
        std::optional<int> corners;
        QSize size;
        bool leavesOut;
    };
    const Case cases[] = {
        {"card", QColor(255, 255, 255), 16, std::nullopt, QSize(260, 140), true},
        {"dark card, tall", QColor(0x27, 0x27, 0x2A), 16, std::nullopt, QSize(90, 400), true},
        {"square top corners", QColor(250, 250, 250), 12, int(SurfaceCorner::bottomLeft), QSize(200, 80),
         true},
        {"no radius", QColor(240, 240, 244), 0, std::nullopt, QSize(120, 60), true},
        {"translucent fill", QColor(255, 255, 255, 200), 16, std::nullopt, QSize(260, 140), false},
        {"too flat to cover", QColor(255, 255, 255), 16, std::nullopt, QSize(200, 3), false},
    };
    for (const Case& shadowCase : cases) {
        SCOPED_TRACE(shadowCase.name);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(210, 60, 60)); // far from every fill
        window.setPalette(palette);
        window.resize(shadowCase.size + QSize(80, 80));
        auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, DynamicColour(shadowCase.fill),
                                          shadowCase.radius, true, false, &window);
        surface->setRoundedCorners(shadowCase.corners);
        surface->setGeometry(QRect(QPoint(40, 36), shadowCase.size));
        test::showActive(window);
        const QImage frame = framePainted(window);
        auto* effect = qobject_cast<SurfaceShadowEffect*>(surface->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        const QRect covered = effect->coveredByFill();
        EXPECT_EQ(!covered.isEmpty(), shadowCase.leavesOut);
        if (covered.isEmpty()) {
            continue;
        }
        // Where the shadow was left out the frame shows the fill itself: no pixel there lets the
        // window's red through, nor a shadow.
        const QRect shadowBounds =
            effect->boundingRectFor(QRectF(surface->rect())).toAlignedRect().translated(surface->pos());
        const QRect onFrame = covered.translated(shadowBounds.topLeft());
        EXPECT_TRUE(QRect(surface->pos(), surface->size()).contains(onFrame));
        int wrong = 0;
        for (int y = onFrame.top(); y <= onFrame.bottom(); ++y) {
            for (int x = onFrame.left(); x <= onFrame.right(); ++x) {
                wrong += frame.pixel(x, y) != shadowCase.fill.rgb();
            }
        }
        EXPECT_EQ(wrong, 0);
        // It covers the card but for its rounded top and bottom.
        EXPECT_GE(onFrame.height(), shadowCase.size.height() - 2 * int(shadowCase.radius * 1.6) - 2);
    }
}

TEST(SurfaceShadowEffect, blursTheOutlineOnceUntilItsShapeChanges) {
    QWidget window;
    window.resize(400, 300);
    auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16,
                                      true, false, &window);
    surface->setGeometry(20, 20, 200, 100);
    test::showActive(window);
    auto* effect = qobject_cast<SurfaceShadowEffect*>(surface->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    for (int paint = 0; paint < 3; ++paint) {
        framePainted(window);
    }
    EXPECT_EQ(effect->shadowBuilds(), 1);
    surface->move(60, 40); // moving keeps the shape
    framePainted(window);
    EXPECT_EQ(effect->shadowBuilds(), 1);
    surface->resize(210, 100);
    framePainted(window);
    EXPECT_EQ(effect->shadowBuilds(), 2);
    surface->setRadius(8);
    framePainted(window);
    EXPECT_EQ(effect->shadowBuilds(), 3);
    // A grab is drawn by the plain effect and leaves the kept shadow alone.
    (void)window.grab();
    EXPECT_EQ(effect->shadowBuilds(), 3);
}

// Renders into an image blur a picture of the surface; an equal picture takes the shadow already made,
// and the image is the one a fresh blur gives. A change of what the surface shows is blurred anew.
TEST(SurfaceShadowEffect, aRenderIntoAnImageBlursAPictureOnlyWhenItChanges) {
    QWidget window;
    window.resize(400, 300);
    auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16,
                                      true, false, &window);
    surface->setGeometry(20, 20, 200, 100);
    auto* text = new QLabel(QStringLiteral("Heavy Door Slam 12"), surface);
    text->move(16, 16);
    test::showActive(window);
    auto* effect = qobject_cast<SurfaceShadowEffect*>(surface->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    const auto rendered = [&window] {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 210, 220));
        window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const int before = effect->pictureShadowBuilds();
    const QImage first = rendered();
    EXPECT_EQ(effect->pictureShadowBuilds(), before + 1);
    EXPECT_EQ(rendered(), first);
    EXPECT_EQ(rendered(), first);
    EXPECT_EQ(effect->pictureShadowBuilds(), before + 1);

    // Other content: blurred again, and the image is that of a surface that never kept a shadow.
    text->setText(QStringLiteral("Glass Break 3"));
    const QImage changed = rendered();
    EXPECT_EQ(effect->pictureShadowBuilds(), before + 2);
    EXPECT_NE(changed, first);
    QWidget freshWindow;
    freshWindow.resize(400, 300);
    auto* freshSurface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(),
                                           16, true, false, &freshWindow);
    freshSurface->setGeometry(20, 20, 200, 100);
    auto* freshText = new QLabel(QStringLiteral("Glass Break 3"), freshSurface);
    freshText->move(16, 16);
    test::showActive(freshWindow);
    QImage fresh(freshWindow.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(QColor(200, 210, 220));
    freshWindow.render(&fresh, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(changed, fresh);
}

} // namespace
} // namespace zav
