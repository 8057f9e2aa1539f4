/*
 * Tests a single menu row on its own, without the menu around it, and then the divider line
 * between commands. The fixture counts the row's two callbacks, choosing and asking for focus,
 * while presses, hovering and accessibility actions are sent to it. Input origin, focus and
 * selection are checked through the feedback state they produce. The drawing tests render the row
 * into a transparent image and compare pixels, which needs the light palette and finished
 * animations.
 */
#include "controls/menus/NativeChoiceRow.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/tables/NativeInteractionFeedback.h"
#include "design/NativePalette.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

class NativeChoiceRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The palette mode is shared beyond this fixture. Light is fixed here because the drawing
        // tests compare exact colours, and TearDown gives the choice back to the system.
        NativePalette::setMode(NativePalette::Mode::light);
        window.setGeometry(100, 100, 300, 200);
        row = new NativeChoiceRow(&window); // owned by the window
        row->setGeometry(10, 20, 220, 34);
        row->setTitle("Rename");
        row->setChoose([this] { ++chosen; });
        row->setFocusHandler([this] { ++focusCalls; });
        // The pointer rests outside the row when the window appears.
        QCursor::setPos(window.mapToGlobal(QPoint(280, 180)));
        test::showActive(window);
    }

    void TearDown() override { NativePalette::setMode(NativePalette::Mode::system); }

    // A press, and its release (which rows ignore) so no button stays down for what follows.
    void press() {
        QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(40, 17));
        QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(40, 17));
        test::runPostedEvents();
    }

    QImage render() {
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so whatever the row does not paint
        // stays transparent and its opacity can be measured.
        row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    QWidget window;
    NativeChoiceRow* row = nullptr;
    int chosen = 0;
    int focusCalls = 0;
};

TEST_F(NativeChoiceRowTest, aRowActsOnMouseDown) {
    EXPECT_TRUE(row->acceptsSelection());
    EXPECT_EQ(row->inputOrigin(), NativeInputOrigin::pointer);
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus); // never in the Tab loop
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(40, 17));
    EXPECT_EQ(chosen, 1);
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(40, 17));
    EXPECT_EQ(chosen, 1); // the release does nothing more
    QTest::mouseClick(row, Qt::RightButton, Qt::NoModifier, QPoint(40, 17));
    EXPECT_EQ(chosen, 1);
}

TEST_F(NativeChoiceRowTest, aDisabledRowTakesOnlyThePointerOrigin) {
    row->setInputOrigin(NativeInputOrigin::keyboard);
    row->setFocused(true);
    row->setEnabled(false);
    press();
    EXPECT_EQ(chosen, 0);
    // A press on a disabled row chooses nothing but still switches the origin. The row is still
    // marked as focused, so losing the keyboard ring below comes from the origin alone.
    EXPECT_EQ(row->inputOrigin(), NativeInputOrigin::pointer);
    EXPECT_FALSE(row->feedback().state().hasKeyboardFocus);
    EXPECT_FALSE(row->accessibilityPress());

    // Entering a disabled row changes nothing, not even the origin.
    row->setInputOrigin(NativeInputOrigin::keyboard);
    // The pointer first goes outside the row, so that the next move really enters it.
    test::hoverAt(window, QPoint(270, 170));
    test::hoverAt(window, QPoint(60, 37));
    EXPECT_EQ(row->inputOrigin(), NativeInputOrigin::keyboard);
    EXPECT_EQ(focusCalls, 0);
}

TEST_F(NativeChoiceRowTest, enteringAnEnabledRowFocusesItWithThePointer) {
    row->setInputOrigin(NativeInputOrigin::keyboard);
    test::hoverAt(window, QPoint(270, 170));
    test::hoverAt(window, QPoint(64, 38));
    EXPECT_EQ(row->inputOrigin(), NativeInputOrigin::pointer);
    EXPECT_EQ(focusCalls, 1);
}

TEST_F(NativeChoiceRowTest, refusingRowsAndWindowsThatIgnoreThePointerDoNothing) {
    NativeDropdownSurface* dropdown = NativeDropdownSurface::make(window, std::nullopt, {150, -300, 100, 80});
    auto* inside = new NativeChoiceRow(&dropdown->surface());
    int insideChosen = 0;
    inside->setChoose([&insideChosen] { ++insideChosen; });
    disableChoiceSelection(*dropdown);
    EXPECT_FALSE(inside->acceptsSelection());
    EXPECT_FALSE(inside->chooseIfAllowed());
    EXPECT_EQ(insideChosen, 0);
    EXPECT_TRUE(row->acceptsSelection()); // rows outside are left alone

    // This attribute concerns mouse events, yet the row also refuses direct and accessibility
    // choices while its window has it. The count of 1 at the end shows that none of the refused
    // calls ran the callback.
    window.setAttribute(Qt::WA_TransparentForMouseEvents);
    EXPECT_FALSE(row->chooseIfAllowed());
    EXPECT_FALSE(row->accessibilityPress());
    window.setAttribute(Qt::WA_TransparentForMouseEvents, false);
    EXPECT_TRUE(row->chooseIfAllowed());
    EXPECT_EQ(chosen, 1);
}

TEST_F(NativeChoiceRowTest, anAccessibilityPressChoosesWithTheKeyboard) {
    row->setSelected(true);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::MenuItem);
    EXPECT_EQ(access->text(QAccessible::Name), "Rename");
    EXPECT_EQ(access->text(QAccessible::Value), "Selected");
    ASSERT_NE(access->actionInterface(), nullptr);
    // The action goes through the accessibility interface, as a screen reader would send it, and
    // turns the default pointer origin into keyboard.
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(row->inputOrigin(), NativeInputOrigin::keyboard);
}

TEST_F(NativeChoiceRowTest, focusShowsAsHoverOrRingByItsOrigin) {
    // The focus flag stays set throughout; only the origin decides whether it shows as hover or as
    // a ring, never as both.
    row->setFocused(true);
    EXPECT_TRUE(row->feedback().state().isHovered);
    EXPECT_FALSE(row->feedback().state().hasKeyboardFocus);
    row->setInputOrigin(NativeInputOrigin::keyboard);
    EXPECT_FALSE(row->feedback().state().isHovered);
    EXPECT_TRUE(row->feedback().state().hasKeyboardFocus);
    row->setSelected(true);
    EXPECT_TRUE(row->feedback().state().isSelected);
    test::advanceAnimations(300);
}

// The lightness of the darkest pixel inside `area`.
int darkestIn(const QImage& image, const QRect& area) {
    // The scan includes the last row and column, since QRect's bottom and right lie inside it. A
    // fully transparent pixel reads as black, lightness 0, so the area must be one that the row
    // has painted over. An empty area gives 255.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, QColor::fromRgba(image.pixel(x, y)).lightness());
    }
    return darkest;
}

TEST_F(NativeChoiceRowTest, marksSitWhereTheLayoutSays) {
    row->setSelected(true);
    // The comparison with the plate's colour is exact, so the selection's animation has to be over
    // before rendering.
    test::advanceAnimations(300);
    QImage image = render();
    const int plate = QColor("#E4E8F1").lightness();
    // Without an image the checkmark stands in front, in the text colour; the trailing edge holds only
    // the selection plate.
    EXPECT_LT(darkestIn(image, QRect(12, 10, 14, 14)), 100);
    EXPECT_EQ(darkestIn(image, QRect(194, 10, 14, 14)), plate);

    QImage square(32, 32, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    row->setImage(square);
    image = render();
    // With an image the checkmark moves to W − 26.
    EXPECT_LT(darkestIn(image, QRect(194, 10, 14, 14)), 100);
}

TEST_F(NativeChoiceRowTest, aDisabledDestructiveRowDrawsItsImageInTheWarningColourAtHalfOpacity) {
    QImage square(32, 32, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    row->setImage(square);
    row->setDestructive(true);
    row->setEnabled(false);
    const QImage image = render();
    // The pixel lies inside the image, half way down the 34 high row. Only alpha is read from this
    // colour, as it is the same with or without premultiplication: half of 255 is about 128.
    const QColor centre = QColor::fromRgba(image.pixel(20, 17));
    EXPECT_NEAR(centre.alpha(), 128, 3);
    const QColor warning = NativePalette::warning().resolve();
    // Premultiplied channels are scaled by alpha, so at half opacity a red of 200 is stored as
    // about 100. Undoing that loses a little to rounding, hence the tolerance of 3.
    const QColor unpremultiplied = QColor::fromRgba(qUnpremultiply(image.pixel(20, 17)));
    EXPECT_NEAR(unpremultiplied.red(), warning.red(), 3);
    EXPECT_NEAR(unpremultiplied.green(), warning.green(), 3);
    EXPECT_NEAR(unpremultiplied.blue(), warning.blue(), 3);
}

TEST(NativeCommandDivider, aCrispLineAcrossTheMiddle) {
    // This test has no fixture, so it sets the palette mode itself and restores it at the end.
    NativePalette::setMode(NativePalette::Mode::light);
    NativeCommandDivider divider;
    divider.resize(40, 10);
    QImage image(divider.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    divider.render(&image);
    const QColor line = QColor::fromRgba(qUnpremultiply(image.pixel(20, 5)));
    EXPECT_EQ(line.rgb(), QColor("#E2E2E7").rgb());
    // An alpha of 191 is three quarters of 255. The rows above and below must be empty, which
    // shows the line covers one whole pixel row and is not smeared over two.
    EXPECT_NEAR(line.alpha(), 191, 2);
    EXPECT_EQ(qAlpha(image.pixel(20, 4)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 6)), 0);
    NativePalette::setMode(NativePalette::Mode::system);
}

} // namespace
} // namespace zav
