#include "controls/buttons/NativeActionIcon.h"
#include "controls/buttons/NativeButton.h"
#include "design/NativeIcons.h"
#include "design/SystemAccessibility.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

#include <gtest/gtest.h>

namespace zav {
namespace {

QImage dot(QColor colour) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

class NativeActionIconTest : public ::testing::Test {
protected:
    void SetUp() override { window.setGeometry(100, 100, 200, 100); }
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }
    QWidget window;
};

TEST_F(NativeActionIconTest, redrawsOnlyForANewImageOrSize) {
    NativeActionIcon icon(&window);
    icon.resize(0, 0);
    const QImage image = dot(Qt::black);
    icon.setImage(image);
    EXPECT_TRUE(icon.artwork().isNull()); // no size, no contents
    icon.resize(16, 16);
    icon.renderArtwork(false); // a layout pass (a hidden widget gets its resize event only when shown)
    EXPECT_FALSE(icon.artwork().isNull());
    EXPECT_EQ(icon.artwork().size(), QSize(32, 32)); // never below twice the size
    const int drawn = icon.renderCount();
    icon.setImage(image); // the same image again
    icon.renderArtwork(false);
    EXPECT_EQ(icon.renderCount(), drawn);
    icon.setImage(dot(Qt::red)); // another image at the same size
    EXPECT_EQ(icon.renderCount(), drawn + 1);
    EXPECT_TRUE(icon.testAttribute(Qt::WA_TransparentForMouseEvents)); // clicks reach the button
}

// The icon painted into an image at `offset`, over white.
QImage paintedIcon(NativeActionIcon& icon, QPointF offset) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(offset);
    icon.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(NativeActionIconTest, anIconAtRestShowsItsCurrentImageAndSize) {
    NativeActionIcon icon(&window);
    icon.resize(16, 16);
    icon.setImage(dot(Qt::red));
    icon.renderArtwork(false);
    const QImage red = paintedIcon(icon, QPointF(4, 4));
    EXPECT_EQ(red.pixel(12, 12), qRgb(255, 0, 0));
    EXPECT_EQ(paintedIcon(icon, QPointF(4, 4)), red); // drawn again from what was kept, the same
    // Moved by a whole pixel it lands the same.
    const QImage moved = paintedIcon(icon, QPointF(5, 4));
    EXPECT_EQ(moved.copy(5, 4, 16, 16), red.copy(4, 4, 16, 16));
    icon.setImage(dot(Qt::blue));
    EXPECT_EQ(paintedIcon(icon, QPointF(4, 4)).pixel(12, 12), qRgb(0, 0, 255));
    icon.resize(24, 24);
    icon.renderArtwork(false);
    const QImage larger = paintedIcon(icon, QPointF(4, 4));
    EXPECT_EQ(larger.pixel(26, 26), qRgb(0, 0, 255)); // past the old size
    icon.setIconOpacity(0.5);
    const QRgb half = paintedIcon(icon, QPointF(4, 4)).pixel(12, 12);
    EXPECT_NEAR(qRed(half), 128, 2);
    EXPECT_NEAR(qBlue(half), 255, 1);
}

TEST_F(NativeActionIconTest, reduceMotionOrHidingPutsTheIconAtRest) {
    auto* icon = new NativeActionIcon(&window); // owned by the window
    icon->setGeometry(10, 10, 16, 16);
    icon->setImage(dot(Qt::black));
    test::showActive(window);

    const auto pulse = [icon] {
        auto animation = std::make_unique<QVariantAnimation>();
        animation->setStartValue(1.0);
        animation->setEndValue(1.3);
        animation->setDuration(1000);
        QObject::connect(animation.get(), &QVariantAnimation::valueChanged, icon,
                         [icon](const QVariant& value) { icon->setIconScale(value.toReal()); });
        return animation;
    };
    icon->runAnimation(pulse());
    test::advanceAnimations(300);
    EXPECT_TRUE(icon->isAnimating());
    EXPECT_GT(icon->iconScale(), 1);
    icon->applyFadeTransition(NativeMotionPolicy::decide(true, false, NativeMotionKind::feedback));
    EXPECT_TRUE(icon->hasTransition());

    SystemAccessibility::shared().setReduceMotion(true);
    EXPECT_FALSE(icon->isAnimating());
    EXPECT_FALSE(icon->hasTransition());
    EXPECT_EQ(icon->iconScale(), 1);
    EXPECT_EQ(icon->iconOpacity(), 1);
    icon->runAnimation(pulse()); // nothing starts under Reduce Motion
    EXPECT_FALSE(icon->isAnimating());

    SystemAccessibility::shared().setReduceMotion(false);
    icon->runAnimation(pulse());
    EXPECT_TRUE(icon->isAnimating());
    icon->hide();
    EXPECT_FALSE(icon->isAnimating());
}

TEST_F(NativeActionIconTest, buttonFadesItsIconOnlyForAnotherImage) {
    const QImage first = dot(Qt::black);
    auto* button = new NativeButton("Play", first, {}, &window);
    button->setGeometry(10, 10, 120, 32);
    test::showActive(window);
    button->repaint();
    EXPECT_EQ(button->iconFrame().size(), QSizeF(16, 16));
    EXPECT_FALSE(button->actionIcon().hasTransition());
    button->setImage(first); // the same image object
    EXPECT_FALSE(button->actionIcon().hasTransition());
    button->setImage(dot(Qt::red));
    EXPECT_TRUE(button->actionIcon().hasTransition());
    test::advanceAnimations(250);
    test::runPostedEvents();
    EXPECT_FALSE(button->actionIcon().hasTransition());
    button->setImage(std::nullopt);
    button->repaint();
    EXPECT_TRUE(button->iconFrame().isEmpty());
}

// The coverage summed down the middle column of `image`, in pixels.
qreal middleColumnCoverage(const QImage& image) {
    qreal sum = 0;
    for (int y = 0; y < image.height(); ++y)
        sum += image.pixelColor(image.width() / 2, y).alphaF();
    return sum;
}

TEST_F(NativeActionIconTest, symbolsAreDrawnAgainAtTheDensityTheyArePaintedAt) {
    auto* button = new NativeButton("Less", QString("minus"), {}, &window);
    button->setGeometry(10, 10, 120, 32);
    test::showActive(window);
    button->repaint();
    NativeActionIcon& icon = button->actionIcon();
    EXPECT_EQ(icon.artworkScale(), 2); // never below twice the size, also on a 1× screen

    for (qreal ratio : {3.0, 2.5, 4.0}) {
        QImage target((QSizeF(button->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::transparent);
        button->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(icon.artworkScale(), ratio);
        const QImage artwork = icon.artwork().toImage();
        EXPECT_EQ(artwork.size(), QSize(int(std::ceil(16 * ratio)), int(std::ceil(16 * ratio))));
        // The vector source drawn at this size and density, not a bitmap scaled to it.
        const QImage expected = iconImage(*icon.image(), QSizeF(16, 16), ratio);
        EXPECT_EQ(artwork.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << ratio;
        // A 2-point stroke of a 24-point symbol shown at 16 points: 4/3 points, times the ratio.
        EXPECT_NEAR(middleColumnCoverage(artwork), 4.0 / 3.0 * ratio, 0.05) << ratio;
    }
}

} // namespace
} // namespace zav
