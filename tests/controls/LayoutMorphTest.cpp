/*
 * Runs layout changes on a shown row of widgets and checks the motion they leave behind: views
 * that moved slide, views that grew morph their drawn size, newly shown views are revealed under a
 * growing mask. The model geometry is final as soon as animateLayoutChange() returns, so the tests
 * compare it with the drawn state kept in each view's NativeLayer, mask or presented-size
 * property. The fixture settles the row once, each test applies its change in a callback, and
 * advanceAnimations() moves time on in milliseconds. Interrupted motion, deleted views and the
 * reduced policies are covered too, and a final test checks how a surface draws its presented
 * size.
 */
#include "controls/motion/LayoutMorph.h"
#include "ControlsTestSupport.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"

#include "QtTestSupport.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

namespace zav {
namespace {

using controls_test::kCrossfade;
using Mode = NativeMotionPolicy::Mode;

// Full motion over 0.3 seconds. The tests advance 150 ms to land in the middle and 350 ms in total
// to be past the end.
const NativeMotionPolicy kLayout{Mode::full, 0.3, false};

// A plain widget of a fixed size in a layout.
QWidget* block(QWidget* parent, int width, int height = 30) {
    auto* widget = new QWidget(parent); // owned by the parent
    widget->setFixedSize(width, height);
    return widget;
}

// Only the type matters here: the second base overrides nothing and marks a view whose content
// must not be drawn at an in-between size.
class FixedContentBlock final : public QWidget, public NativeMotionFixedContent {
public:
    explicit FixedContentBlock(QWidget* parent)
        : QWidget(parent) {}
};

// Looks up the layer without creating one, so asking does not change the view. No layer means no
// offset, and the view is then drawn where its geometry says.
double translationX(const QWidget& view) {
    const NativeLayer* layer = NativeLayer::existing(view);
    return layer == nullptr ? 0 : layer->presentationValue(LayerKeyPath::translationX);
}

// A shown window with one row: [first][second][third], laid out left to right without spacing.
class LayoutMorphTest : public ::testing::Test {
protected:
    // The row starts with first at 0, second at 100 and third at 160, all at y = 15 because 30
    // pixel views are centred in a height of 60. The stretch takes the remaining width, so a width
    // change moves just the views to its right.
    void SetUp() override {
        window.setGeometry(100, 100, 500, 200);
        row = new QWidget(&window);
        row->setGeometry(0, 0, 500, 60);
        layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        first = block(row, 100);
        second = block(row, 60);
        third = new QPushButton("Go", row);
        third->setFixedSize(50, 30);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(third);
        layout->addStretch();
        // The window is shown before the final layout pass, so each test begins with visible views
        // at settled places and its change is the only thing that moves them.
        test::showActive(window);
        layOutSubtree(*row);
    }

    QWidget window;
    QWidget* row = nullptr;
    QHBoxLayout* layout = nullptr;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QPushButton* third = nullptr;
};

// The list runs depth first with each parent before its children. Hidden views, controls and
// scroll areas are listed themselves, since they can move as a whole, but their insides are left
// alone.
TEST(LayoutMorphSubtree, entersNeitherHiddenViewsNorControlsNorScrollAreas) {
    QWidget container;
    auto* plain = new QWidget(&container);
    auto* inner = new QWidget(plain);
    auto* hidden = new QWidget(&container);
    new QWidget(hidden); // not entered
    hidden->hide();
    auto* button = new QPushButton("OK", &container);
    new QWidget(button); // not entered
    auto* scroll = new QScrollArea(&container);
    auto* window = new QWidget(&container, Qt::Window); // a child window is no part of it
    (void)window;
    const std::vector<QWidget*> expected = {&container, plain, inner, hidden, button, scroll};
    EXPECT_EQ(motionSubtree(container), expected);
    EXPECT_TRUE(isMotionControl(*button));
    EXPECT_FALSE(isMotionControl(*plain));
}

// Widening first from 100 to 160 pushes second and third right by 60. Each slide therefore starts
// at -60, which draws the view at its old place, and ends at 0, where the drawn and the model
// place agree.
TEST_F(LayoutMorphTest, movedViewsSlideFromTheirOldPlaceAndResizedViewsMorphTheirSize) {
    animateLayoutChange(*row, kLayout, [&] { first->setFixedWidth(160); });

    // The model is at the end state at once.
    EXPECT_EQ(first->geometry(), QRect(0, 15, 160, 30));
    EXPECT_EQ(second->x(), 160);
    EXPECT_EQ(third->x(), 220);

    // The plain view that moved only slides: from 60 to the left, along x only.
    const NativeLayer* layer = NativeLayer::existing(*second);
    ASSERT_NE(layer, nullptr);
    const auto slide = layer->animation(kMorphPositionXKey);
    ASSERT_TRUE(slide.has_value());
    EXPECT_EQ(slide->from, -60);
    EXPECT_EQ(slide->to, 0);
    EXPECT_DOUBLE_EQ(slide->duration, 0.3);
    EXPECT_FALSE(layer->hasAnimation(kMorphPositionYKey));
    EXPECT_FALSE(morphPresentedSize(*second).has_value());
    EXPECT_DOUBLE_EQ(translationX(*second), -60);

    // The view that grew morphs its drawn size (it did not move); the control only slides.
    EXPECT_EQ(morphPresentedSize(*first), QSizeF(100, 30));
    // first may have no layer at all, so the pointer is tested before it is asked for a slide.
    EXPECT_FALSE(NativeLayer::existing(*first) != nullptr &&
                 NativeLayer::existing(*first)->hasAnimation(kMorphPositionXKey));
    EXPECT_TRUE(hasLayoutMorph(*third));
    EXPECT_FALSE(morphPresentedSize(*third).has_value());

    test::advanceAnimations(150);
    EXPECT_LT(translationX(*second), 0);
    EXPECT_GT(translationX(*second), -60);
    ASSERT_TRUE(morphPresentedSize(*first).has_value());
    EXPECT_GT(morphPresentedSize(*first)->width(), 100);
    EXPECT_LT(morphPresentedSize(*first)->width(), 160);
    // The presented size also travels as a property on the widget, which a surface reads when it
    // draws. It must be gone at the end, as checked below, or the view would keep drawing at an
    // old size.
    EXPECT_TRUE(first->property(kSurfacePresentedSizeProperty).isValid());

    test::advanceAnimations(200);
    EXPECT_EQ(translationX(*second), 0);
    EXPECT_FALSE(hasLayoutMorph(*second));
    EXPECT_FALSE(hasLayoutMorph(*first));
    EXPECT_FALSE(hasLayoutMorph(*third));
    EXPECT_FALSE(first->property(kSurfacePresentedSizeProperty).isValid());
}

// The row becomes fixed, first, second, third. Widening fixed from 40 to 80 moves third by 40, so
// it slides from -40, while the new widths of both views take effect at once without a size morph.
TEST_F(LayoutMorphTest, fixedContentAndControlsNeverMorphTheirSize) {
    auto* fixed = new FixedContentBlock(row);
    fixed->setFixedSize(40, 30);
    fixed->show();
    layout->insertWidget(0, fixed);
    layOutSubtree(*row);
    animateLayoutChange(*row, kLayout, [&] {
        fixed->setFixedWidth(80);
        third->setFixedWidth(90);
    });
    EXPECT_FALSE(morphPresentedSize(*fixed).has_value());
    EXPECT_FALSE(morphPresentedSize(*third).has_value());
    EXPECT_TRUE(hasLayoutMorph(*third)); // it moved by 40
    EXPECT_EQ(NativeLayer::existing(*third)->animation(kMorphPositionXKey)->from, -40);
}

// A new change measures from what is drawn, not from the model, so a view in flight does not jump.
// The slide also gets the full 0.3 seconds again instead of the time left from the first one.
TEST_F(LayoutMorphTest, aSecondChangeStartsFromWhatIsOnScreenAndRetargetsViewsInFlight) {
    animateLayoutChange(*row, kLayout, [&] { first->setFixedWidth(160); });
    test::advanceAnimations(100);
    const double shown = translationX(*second);
    ASSERT_LT(shown, 0);
    ASSERT_GT(shown, -60);

    // The second change leaves `second` where it is: its slide restarts from where it is drawn.
    animateLayoutChange(*row, kLayout, [&] { third->setFixedWidth(70); });
    const auto slide = NativeLayer::existing(*second)->animation(kMorphPositionXKey);
    ASSERT_TRUE(slide.has_value());
    EXPECT_NEAR(slide->from, shown, 1e-9);
    EXPECT_DOUBLE_EQ(slide->duration, 0.3);

    // Moving it back before the first slide ended starts from the drawn place as well.
    test::advanceAnimations(50);
    // Model place plus offset is where the view is drawn. If second is drawn at 140 when its model
    // moves from 160 to 100, the new slide has to start at +40; a start computed from the old
    // model place would make it jump to 160.
    const double before = translationX(*second) + second->x();
    animateLayoutChange(*row, kLayout, [&] { first->setFixedWidth(100); });
    EXPECT_EQ(second->x(), 100);
    EXPECT_NEAR(translationX(*second) + second->x(), before, 1e-9);
}

// The reveal uncovers the view from its top edge at full width, from 80 by 1 to 80 by 40. It
// starts at one pixel because Qt treats an empty mask as no mask, which would show the whole view
// at once.
TEST_F(LayoutMorphTest, aViewShownByTheChangeIsRevealedDownwardAndItsMaskGoesAway) {
    auto* extra = block(row, 80, 40);
    extra->hide();
    layout->insertWidget(1, extra);
    layOutSubtree(*row);

    animateLayoutChange(*row, kLayout, [&] { extra->show(); });
    const std::optional<QRectF> start = layoutRevealRect(*extra);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(*start, QRectF(0, 0, 80, 1));
    EXPECT_EQ(extra->mask().boundingRect(), QRect(0, 0, 80, 1));

    test::advanceAnimations(150);
    const QRectF middle = layoutRevealRect(*extra).value_or(QRectF());
    EXPECT_EQ(middle.top(), 0);
    EXPECT_GT(middle.height(), 1);
    EXPECT_LT(middle.height(), 40);

    test::advanceAnimations(200);
    EXPECT_FALSE(layoutRevealRect(*extra).has_value());
    // The mask has to be removed at the end, not left at full size, or it would clip the view when
    // it grows later.
    EXPECT_TRUE(extra->mask().isEmpty());
}

// A reveal works through the widget's mask, so it would overwrite one the view already has. A view
// without area has nothing to uncover and is skipped as well.
TEST_F(LayoutMorphTest, aViewWithAMaskOfItsOwnOrWithoutAreaIsNotRevealed) {
    auto* masked = block(row, 80, 40);
    masked->setMask(QRegion(0, 0, 10, 10));
    masked->hide();
    auto* empty = new QWidget(row);
    empty->setGeometry(0, 0, 0, 0);
    empty->hide();
    layout->insertWidget(0, masked);
    layOutSubtree(*row);

    animateLayoutChange(*row, kLayout, [&] {
        masked->show();
        empty->show();
    });
    EXPECT_FALSE(layoutRevealRect(*masked).has_value());
    EXPECT_EQ(masked->mask(), QRegion(0, 0, 10, 10));
    EXPECT_FALSE(layoutRevealRect(*empty).has_value());
}

// The reveal has to tell its own mask from one set by the view. Once the mask is no longer the one
// it put there, it gives up without touching it, and the rectangle it reports disappears.
TEST_F(LayoutMorphTest, aMaskTheViewSetsDuringItsRevealIsKept) {
    auto* extra = block(row, 80, 40);
    extra->hide();
    layout->insertWidget(1, extra);
    layOutSubtree(*row);
    animateLayoutChange(*row, kLayout, [&] { extra->show(); });
    test::advanceAnimations(100);
    ASSERT_TRUE(layoutRevealRect(*extra).has_value());

    // The view's own code masks it mid-reveal: the reveal neither grows over it nor removes it.
    const QRegion own(0, 0, 20, 20);
    extra->setMask(own);
    test::advanceAnimations(50);
    EXPECT_EQ(extra->mask(), own);
    EXPECT_FALSE(layoutRevealRect(*extra).has_value());
    test::advanceAnimations(300);
    EXPECT_EQ(extra->mask(), own);

    // A later reveal leaves the view alone as well.
    revealLayoutArea(*extra, Mode::full, false, 0.3);
    EXPECT_EQ(extra->mask(), own);
    EXPECT_FALSE(layoutRevealRect(*extra).has_value());

    // Clearing the mask mid-reveal counts as the view's own choice too: the reveal stops.
    extra->clearMask();
    revealLayoutArea(*extra, Mode::full, false, 0.3);
    ASSERT_TRUE(layoutRevealRect(*extra).has_value());
    // Clearing leaves no mask that could mark the view's choice, so the missing mask alone must
    // stop the reveal. Advancing past its full length shows that no later step puts a mask back.
    extra->clearMask();
    test::advanceAnimations(400);
    EXPECT_TRUE(extra->mask().isEmpty());
    EXPECT_FALSE(layoutRevealRect(*extra).has_value());
}

// Deletes one view during its reveal and one during its slide, then runs time well past the end.
// The steps still due must cope with views that are gone, and third must finish as usual.
TEST_F(LayoutMorphTest, aViewDeletedMidRevealOrMidMorphLeavesNothingBehind) {
    auto* extra = block(row, 80, 40);
    extra->hide();
    layout->insertWidget(1, extra);
    layOutSubtree(*row);
    animateLayoutChange(*row, kLayout, [&] {
        extra->show();
        first->setFixedWidth(140);
    });
    ASSERT_TRUE(layoutRevealRect(*extra).has_value());
    ASSERT_TRUE(hasLayoutMorph(*second));
    test::advanceAnimations(100);
    delete extra;
    delete second;
    test::advanceAnimations(400); // nothing touches the deleted views
    EXPECT_FALSE(hasLayoutMorph(*third));
}

// Positions are relative to the parent, so the old place in row and the new one in other cannot be
// subtracted from each other. third stays in the row and slides, as it moves from 160 to 100.
TEST_F(LayoutMorphTest, aViewMovedToAnotherParentIsNotAnimated) {
    auto* other = new QWidget(row);
    other->setGeometry(300, 0, 100, 60);
    other->show();
    animateLayoutChange(*row, kLayout, [&] {
        layout->removeWidget(second);
        second->setParent(other);
        second->move(10, 10);
        // Setting a new parent hides a widget in Qt, so it has to be shown again.
        second->show();
    });
    EXPECT_FALSE(hasLayoutMorph(*second));
    EXPECT_TRUE(hasLayoutMorph(*third)); // it moved left into the gap
}

// A crossfade shows old and new state over each other, so morphs and masks left from an earlier
// full change must go first; otherwise views would keep sliding inside the fade. The fade belongs
// to the layer of the container, not to the single views.
TEST_F(LayoutMorphTest, shortOfFullMotionTheContainerCrossfadesAndLeftoverMorphsAreRemoved) {
    auto* extra = block(row, 80, 40);
    extra->hide();
    layout->insertWidget(0, extra);
    layOutSubtree(*row);
    animateLayoutChange(*row, kLayout, [&] {
        first->setFixedWidth(160);
        extra->show();
    });
    ASSERT_TRUE(hasLayoutMorph(*second));
    ASSERT_TRUE(layoutRevealRect(*extra).has_value());

    bool ran = false;
    animateLayoutChange(*row, kCrossfade, [&] {
        ran = true;
        first->setFixedWidth(100);
    });
    EXPECT_TRUE(ran);
    // extra is visible now and stands in front, so second starts at 80 + 100 = 180. With first at
    // 120 in the last change it starts at 200.
    EXPECT_EQ(second->x(), 180); // laid out at once
    // The cast gives the list one element type, since third is declared as a button.
    for (QWidget* view : {first, second, static_cast<QWidget*>(third)})
        EXPECT_FALSE(hasLayoutMorph(*view));
    EXPECT_FALSE(layoutRevealRect(*extra).has_value());
    EXPECT_TRUE(extra->mask().isEmpty());
    const NativeLayer* layer = NativeLayer::existing(*row);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->fadeTransitionDuration(), 0.1);

    // Immediate: no transition at all.
    animateLayoutChange(*row, {}, [&] { first->setFixedWidth(120); });
    EXPECT_FALSE(layer->hasFadeTransition());
    EXPECT_EQ(second->x(), 200);
}

TEST_F(LayoutMorphTest, crossfadeWithoutAPolicyResolvesTheLayoutKind) {
    crossfadeLayoutChange(*row, std::nullopt, [&] { first->setFixedWidth(140); });
    EXPECT_EQ(second->x(), 140);
    // On screen with motion allowed the layout kind runs in full: the fade lasts its 0.3 s.
    EXPECT_EQ(NativeLayer::existing(*row)->fadeTransitionDuration(), 0.3);
}

// A QWidget holds just one graphics effect at a time, so a slide and a shadow can compete for that
// place. The card moves from 100 to 150, and once its slide is over the drop shadow must be the
// installed effect again.
TEST_F(LayoutMorphTest, aShadowedCardGetsItsShadowBackAfterSliding) {
    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, true,
                                   false, row);
    card->setFixedSize(80, 40);
    card->show();
    layout->insertWidget(1, card);
    layOutSubtree(*row);
    ASSERT_NE(qobject_cast<QGraphicsDropShadowEffect*>(card->graphicsEffect()), nullptr);

    animateLayoutChange(*row, kLayout, [&] { first->setFixedWidth(150); });
    ASSERT_TRUE(hasLayoutMorph(*card));
    test::advanceAnimations(320);
    // A paint and a run of posted events come before the check, so the shadow may be put back in
    // either of them and not strictly in the last animation step.
    card->repaint();
    test::runPostedEvents();
    EXPECT_FALSE(hasLayoutMorph(*card));
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect*>(card->graphicsEffect()), nullptr);
}

// The drawn outline takes the presented size but is cut to the widget, because a widget cannot
// paint outside its own rectangle. Presented at 140 by 40 on a surface of 100 by 80, it is drawn
// at 100 by 40: the width is limited and the height is kept.
TEST(LayoutMorphSurface, aSurfaceDrawsAtItsPresentedSizeWithinItsOwnRectangle) {
    NativeSurface surface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 8, false, false);
    surface.resize(100, 80);
    EXPECT_EQ(surface.drawnOutline().boundingRect(), QRectF(0, 0, 100, 80));
    surface.setProperty(kSurfacePresentedSizeProperty, QSizeF(60, 40));
    EXPECT_EQ(surface.drawnOutline().boundingRect(), QRectF(0, 0, 60, 40));
    surface.setProperty(kSurfacePresentedSizeProperty, QSizeF(140, 40));
    EXPECT_EQ(surface.drawnOutline().boundingRect(), QRectF(0, 0, 100, 40));
    EXPECT_EQ(surface.outline().boundingRect(), QRectF(0, 0, 100, 80)); // the model outline stays
}

} // namespace
} // namespace zav
