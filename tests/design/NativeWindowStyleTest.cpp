/*
 * Checks the frame a main window opens with and the native look it gets. The first three tests put
 * tables of input through fitMainWindowFrame and nativeWindowLook and create no widgets. The
 * others run styleNativeWindow or NativePalette::paintWindowBackground on real widgets and read
 * back attributes, palette and child objects. Those tests change the palette mode, which is shared
 * by the whole process, so they use a fixture that puts the old mode back.
 */
#include "design/NativePalette.h"
#include "design/NativeWindowStyle.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A NaN position with a zero size stands for "no saved frame". The title-bar height enters the
// expected result only where the default height is used.
struct FrameCase {
    const char* story;
    QRectF proposed;
    QRectF visible;
    double titleBar;
    QRectF expected;
};

TEST(NativeWindowStyle, theMainWindowFitsTheScreenItOpensOn) {
    const QRectF screen(0, 0, 1440, 875);
    // The area is the visible rectangle less 12 on each side: 1440 × 875 leaves 1416 × 851, from
    // 12 to 1428 across and 12 to 863 down. The first case wants 840 + 28 = 868 high, is cut to
    // 851 and is centred at (1440 − 1360) / 2 = 40. The frame off the right and bottom keeps its
    // size and moves to 1428 − 1000 = 428 and 863 − 700 = 163. On the 800-wide screen the area
    // wins over the minimum width of 900, giving 800 − 24 = 776.
    const FrameCase cases[] = {
        {"no saved frame: centred, as tall as the area allows", {nan, nan, 0, 0}, screen, 28,
         {40, 12, 1360, 851}},
        {"no saved frame on a large screen: 1360 × 840 + title bar", {nan, nan, 0, 0}, {0, 0, 2560, 1440}, 28,
         {600, 286, 1360, 868}},
        {"a title-bar height that is not finite counts as none", {nan, nan, 0, 0}, {0, 0, 2560, 1440}, nan,
         {600, 300, 1360, 840}},
        {"a negative title bar counts as none", {nan, nan, 0, 0}, {0, 0, 2560, 1440}, -40, {600, 300, 1360, 840}},
        {"a saved frame 700 wide grows to 900", {100, 100, 700, 600}, screen, 28, {100, 100, 900, 600}},
        {"a saved frame too short grows to 580", {100, 100, 1000, 300}, screen, 28, {100, 100, 1000, 580}},
        {"a frame partly off the right and bottom comes inside the area", {1000, 500, 1000, 700}, screen, 28,
         {428, 163, 1000, 700}},
        {"a frame off the left and top comes to the inset edge", {-300, -50, 1000, 700}, screen, 28,
         {12, 12, 1000, 700}},
        {"a frame larger than the screen is cut to the area", {0, 0, 5000, 5000}, screen, 28, {12, 12, 1416, 851}},
        {"an infinite size counts as none", {10, 10, inf, inf}, screen, 28, {12, 12, 1360, 851}},
        {"a screen narrower than 900 gives its own width", {nan, nan, 0, 0}, {0, 0, 800, 600}, 28,
         {12, 12, 776, 576}},
        {"a screen offset to the left (a second monitor)", {nan, nan, 0, 0}, {-1440, 0, 1440, 875}, 28,
         {-1400, 12, 1360, 851}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.story);
        // QRectF compares with a small tolerance, so rounding in the centring arithmetic does not
        // fail a case.
        EXPECT_EQ(fitMainWindowFrame(c.proposed, c.visible, c.titleBar), c.expected);
    }
}

TEST(NativeWindowStyle, aScreenWithoutUsableAreaGivesBackTheProposedFrame) {
    const QRectF proposed(30, 40, 700, 500);
    // The insets take 24 from each dimension, so a width of 23 leaves −1 and a height of 24 leaves
    // exactly 0; both count as unusable. One coordinate that is not finite is enough to reject the
    // whole screen.
    for (const QRectF& visible : {QRectF(0, 0, 23, 875), QRectF(0, 0, 1440, 24), QRectF(0, 0, 0, 0),
                                  QRectF(0, 0, -100, 875), QRectF(nan, 0, 1440, 875), QRectF(0, inf, 1440, 875),
                                  QRectF(0, 0, inf, 875), QRectF(0, 0, 1440, nan)}) {
        const QRectF fitted = fitMainWindowFrame(proposed, visible, 28);
        EXPECT_EQ(fitted, proposed) << visible.width() << " × " << visible.height();
    }
    // Even a proposal that is itself unusable comes back as it was.
    const QRectF broken = fitMainWindowFrame(QRectF(nan, nan, -1, 0), QRectF(0, 0, 10, 10), 28);
    // NaN is unequal even to itself, so comparing the whole rectangle with EXPECT_EQ would fail
    // although the frame came back unchanged.
    EXPECT_TRUE(std::isnan(broken.x()));
    EXPECT_EQ(broken.width(), -1);
}

TEST(NativeWindowStyle, theLookDependsOnTitleBarAndFullSizeContent) {
    using Background = NativeWindowLook::Background;
    struct Case {
        bool fileDialog, titleBar, fullSize;
        bool transparentTitleBar, changesOpacity;
        Background background;
    };
    // In these rows the title bar is transparent exactly when the content is full-size, and only
    // file dialogs keep their opacity and get the painted background. For other windows the window
    // colour needs both a title bar and ordinary content; losing either one makes the background
    // clear.
    const Case cases[] = {
        {false, true, false, false, true, Background::window},
        {false, true, true, true, true, Background::clear},
        {false, false, false, false, true, Background::clear},
        {false, false, true, true, true, Background::clear},
        {true, true, false, false, false, Background::painted},
        {true, true, true, true, false, Background::painted},
    };
    for (const Case& c : cases) {
        const NativeWindowLook look = nativeWindowLook(c.fileDialog, c.titleBar, c.fullSize);
        EXPECT_EQ(look.transparentTitleBar, c.transparentTitleBar);
        EXPECT_TRUE(look.titleBarSeparator);
        EXPECT_EQ(look.changesOpacity, c.changesOpacity);
        EXPECT_EQ(look.background, c.background);
    }
}

class NativeWindowStyleTest : public ::testing::Test {
protected:
    void TearDown() override { NativePalette::setMode(saved); }
    // Read while the fixture is constructed, before the test body can call setMode. GoogleTest
    // builds a new fixture for each test and runs TearDown after a failed assertion too, so a mode
    // does not leak into the next test.
    NativePalette::Mode saved = NativePalette::mode();
};

TEST_F(NativeWindowStyleTest, aTitledWindowTakesTheWindowColourAndFollowsTheAppearance) {
    NativePalette::setMode(NativePalette::Mode::light);
    QWidget window;
    // Set on purpose so the check below shows that styling clears it. This window lives on the
    // stack, and a close that deleted it would free memory the heap does not own.
    window.setAttribute(Qt::WA_DeleteOnClose);
    styleNativeWindow(window);
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor("#EFEFF3"));

    // Not opaque, so the palette refresh leaves it alone: the window follows the change itself.
    NativePalette::setMode(NativePalette::Mode::dark);
    NativePalette::repaintAllWindows();
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor("#151517"));

    // Styling again does not stack a second follower.
    styleNativeWindow(window);
    // The follower is found by its object name, so renaming it in the styling code breaks this
    // count and makes the isEmpty() check in the next test pass without proving anything.
    EXPECT_EQ(window.findChildren<QObject*>("zavWindowColourKeeper").size(), 1);
}

TEST_F(NativeWindowStyleTest, windowsWithFullSizeContentOrNoTitleBarAreClear) {
    QWidget fullSize;
    setFullSizeContent(fullSize, true);
    EXPECT_TRUE(hasFullSizeContent(fullSize));
    styleNativeWindow(fullSize);
    EXPECT_TRUE(fullSize.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(fullSize.autoFillBackground());

    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    QPointer<QObject> helper = new QObject(&frameless); // the window's own objects are not followers
    // A QPointer turns null when its object is deleted, so these two reveal a styling pass that
    // removes children it did not create.
    QPointer<QWidget> child = new QWidget(&frameless);
    styleNativeWindow(frameless);
    EXPECT_TRUE(frameless.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(frameless.autoFillBackground());
    EXPECT_FALSE(helper.isNull());
    EXPECT_FALSE(child.isNull());

    // A window that gains full-size content later drops its colour follower.
    QWidget later;
    styleNativeWindow(later);
    // The flag alone is not expected to restyle anything; the second styleNativeWindow call
    // applies it. No event loop runs before the checks, so the follower must be gone by the time
    // that call returns.
    setFullSizeContent(later, true);
    styleNativeWindow(later);
    EXPECT_FALSE(later.autoFillBackground());
    EXPECT_TRUE(later.findChildren<QObject*>("zavWindowColourKeeper").isEmpty());
}

TEST_F(NativeWindowStyleTest, aFileDialogKeepsItsOpacityAndIsPaintedOnlyWhenOpaque) {
    NativePalette::setMode(NativePalette::Mode::dark);
    QFileDialog opaque;
    styleNativeWindow(opaque);
    EXPECT_FALSE(opaque.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(opaque.palette().color(QPalette::Window), QColor("#151517"));

    QFileDialog translucent;
    translucent.setAttribute(Qt::WA_TranslucentBackground);
    // Read after the attribute is set, so a difference later can only come from the styling call.
    const QColor before = translucent.palette().color(QPalette::Window);
    styleNativeWindow(translucent);
    EXPECT_TRUE(translucent.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(translucent.palette().color(QPalette::Window), before);
}

TEST_F(NativeWindowStyleTest, paintingTheBackgroundLeavesATranslucentWindowAlone) {
    NativePalette::setMode(NativePalette::Mode::light);
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = window.palette();
    // A transparent window colour acts as a marker: if the background were painted, the mode's own
    // colour would replace it and the final comparison would fail.
    palette.setColor(QPalette::Window, Qt::transparent);
    window.setPalette(palette);
    NativePalette::paintWindowBackground(window);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::transparent));
}

} // namespace
} // namespace zav
