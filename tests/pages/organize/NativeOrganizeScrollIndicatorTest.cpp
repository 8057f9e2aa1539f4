#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "pages/organize/NativeOrganizeScrollIndicator.h"
#include "platform/ManualMainQueue.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zav::testing {
namespace {

// A scroller 300 × 20 on a manual queue, shown, with motion allowed unless a test says otherwise.
class OrganizeScroller : public ::testing::Test {
protected:
    void SetUp() override {
        scroller.resize(300, 20);
        scroller.reduceMotion = [this] { return reduce; };
        scroller.onNavigate = [this](double position) { navigated.push_back(position); };
        test::showActive(scroller);
    }
    void TearDown() override {
        NativePalette::setMode(savedMode);
    }

    // An update `seconds` after the last one.
    void update(double offset, double extent = 1000, bool animated = true, double seconds = 0.1) {
        clock += seconds;
        scroller.showPosition(animated, offset, extent, clock);
    }

    ManualMainQueue queue;
    NativeOrganizeScrollIndicator scroller{queue};
    std::vector<double> navigated;
    bool reduce = false;
    double clock = 100;
    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(OrganizeScroller, restsFlatWithTheCurrentMarkRaisedAndShadesFollowTheAppearance) {
    update(500, 1000, false);
    EXPECT_EQ(scroller.currentMark(), 58); // 0.5 × 115 = 57.5 rounds away from zero
    for (int mark = 0; mark < NativeOrganizeScrollIndicator::kMarks; ++mark) {
        const QRectF rect = scroller.markRect(mark);
        if (mark == 58) {
            EXPECT_EQ(rect.size(), QSizeF(2.6, 3.6));
            EXPECT_EQ(scroller.markShade(mark), 16);
        } else {
            EXPECT_EQ(rect.size(), QSizeF(1.8, 2)) << mark;
            EXPECT_EQ(rect.top(), 1);
            EXPECT_EQ(scroller.markShade(mark), 0) << mark;
        }
    }
    EXPECT_DOUBLE_EQ(scroller.markRect(115).x(), 298); // the track is the width less 2
    EXPECT_DOUBLE_EQ(scroller.markRect(0).x(), 0);

    ASSERT_EQ(scroller.palette().size(), 33U);
    for (const auto& [mode, alpha] : {std::pair{NativePalette::Mode::dark, 0.32}, std::pair{NativePalette::Mode::light, 0.45}}) {
        NativePalette::setMode(mode);
        scroller.rebuildPalette();
        EXPECT_NEAR(scroller.palette().front().alphaF(), alpha, 0.005);
        EXPECT_NEAR(scroller.palette()[16].alphaF(), alpha + (1 - alpha) * 0.5, 0.005);
        EXPECT_NEAR(scroller.palette().back().alphaF(), 1, 0.005);
    }
}

TEST_F(OrganizeScroller, onlyAnAnimatedMoveInAnUnchangedExtentIsAMotionAndItsSpeedSetsTheBump) {
    // The first update is never a motion.
    update(100);
    EXPECT_EQ(scroller.strength(), 0);
    EXPECT_FALSE(scroller.settlePending());
    // 140 points in 0.1 s: 1400 points per second, the full bump, centred on the position.
    update(240);
    EXPECT_DOUBLE_EQ(scroller.strength(), 1);
    EXPECT_TRUE(scroller.lastRenderAnimated());
    const int current = scroller.currentMark();
    EXPECT_EQ(scroller.markShade(current), 32);
    EXPECT_GT(scroller.markRect(current).height(), 8.3); // 2 + 6.5 at the focus itself
    EXPECT_EQ(scroller.markShade(current + 10), 0);
    // Slow moves still show a small bump; a jump of the extent or an unanimated update shows none.
    update(241);
    EXPECT_DOUBLE_EQ(scroller.strength(), 0.24);
    update(400, 2000);
    EXPECT_EQ(scroller.strength(), 0);
    update(410, 2000, false);
    EXPECT_EQ(scroller.strength(), 0);

    // The same state again changes nothing, not even the settle timer.
    update(600, 2000);
    ASSERT_TRUE(scroller.settlePending());
    const std::size_t changes = scroller.markChanges();
    queue.advance(0.3);
    update(600, 2000);
    EXPECT_EQ(scroller.markChanges(), changes);
    // So the bump relaxes 0.45 s after the motion, not after the repeat.
    queue.advance(0.16);
    EXPECT_EQ(scroller.strength(), 0);
    EXPECT_EQ(scroller.markShade(0), 0);
}

TEST_F(OrganizeScroller, oddInputGivesPositionZeroAndADisabledScroller) {
    struct Case {
        double offset;
        double extent;
        bool enabled;
    };
    for (const Case& entry : {Case{NAN, 1000, true}, Case{500, 0, false}, Case{500, -10, false},
                              Case{INFINITY, 1000, true}, Case{500, NAN, false}, Case{-50, 1000, true}}) {
        update(entry.offset, entry.extent);
        EXPECT_EQ(scroller.position(), 0) << entry.offset << " " << entry.extent;
        EXPECT_EQ(scroller.isEnabled(), entry.enabled) << entry.offset << " " << entry.extent;
        EXPECT_TRUE(std::isfinite(scroller.strength()));
    }
    update(5000, 1000);
    EXPECT_EQ(scroller.position(), 1);
    // Disabled: keys, presses and screen-reader increments do nothing.
    update(0, 0);
    EXPECT_FALSE(scroller.accessibilityIncrement());
    QTest::keyClick(&scroller, Qt::Key_End);
    QTest::mouseClick(&scroller, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_TRUE(navigated.empty());
    scroller.navigate(NAN);
    EXPECT_TRUE(navigated.empty());
}

TEST_F(OrganizeScroller, clicksKeysAndScreenReadersNavigate) {
    update(0, 1000, false);
    // The 4 points at either end reach the ends.
    QTest::mouseClick(&scroller, Qt::LeftButton, Qt::NoModifier, QPoint(297, 10));
    QTest::mouseClick(&scroller, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
    QTest::mouseClick(&scroller, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    ASSERT_EQ(navigated.size(), 6U); // press and release each
    EXPECT_EQ(navigated[0], 1);
    EXPECT_EQ(navigated[2], 0);
    EXPECT_DOUBLE_EQ(navigated[4], 146.0 / 292);
    EXPECT_FALSE(scroller.dragging());
    EXPECT_TRUE(scroller.hasFocus());

    navigated.clear();
    QTest::keyClick(&scroller, Qt::Key_End);
    QTest::keyClick(&scroller, Qt::Key_Left);
    QTest::keyClick(&scroller, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(&scroller, Qt::Key_Home);
    QTest::keyClick(&scroller, Qt::Key_Up);
    ASSERT_EQ(navigated.size(), 5U);
    EXPECT_EQ(navigated[0], 1);
    EXPECT_NEAR(navigated[1], 0.98, 1e-12);
    EXPECT_NEAR(navigated[2], 0.975, 1e-12);
    EXPECT_EQ(navigated[3], 0);
    EXPECT_NEAR(navigated[4], 0.02, 1e-12);

    navigated.clear();
    EXPECT_TRUE(scroller.accessibilityIncrement());
    EXPECT_TRUE(scroller.accessibilityDecrement());
    scroller.setValue(NativeOrganizeScrollIndicator::kValueScale / 4); // a screen reader sets the value
    ASSERT_EQ(navigated.size(), 3U);
    EXPECT_NEAR(navigated[0], 0.04, 1e-12);
    EXPECT_NEAR(navigated[1], 0.02, 1e-12);
    EXPECT_EQ(navigated[2], 0.25);
    EXPECT_EQ(scroller.accessibleDescription(), QStringLiteral("25 percent"));
    // Navigation raises the bump at least to 0.55; it settles 0.45 s later.
    EXPECT_GE(scroller.strength(), 0.55);
    queue.advance(0.46);
    EXPECT_EQ(scroller.strength(), 0);
}

TEST_F(OrganizeScroller, hoverAndDragKeepTheBumpAndNothingAnimatesUnderReduceMotion) {
    update(0, 1000, false);
    // Hovering puts the bump under the pointer, at least 0.6 high, and never settles.
    QTest::mouseMove(&scroller, QPoint(150, 10));
    ASSERT_TRUE(scroller.hovering());
    const int under = static_cast<int>(std::round(*scroller.hovering() * 115));
    EXPECT_GT(scroller.markRect(under).height(), 2 + 6.5 * 0.55);
    queue.advance(1);
    EXPECT_GT(scroller.markRect(under).height(), 2 + 6.5 * 0.55);

    // A drag moves the board with every move and settles after the release.
    QTest::mousePress(&scroller, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_TRUE(scroller.dragging());
    EXPECT_FALSE(scroller.hovering());
    QTest::mouseMove(&scroller, QPoint(120, 10));
    QTest::mouseRelease(&scroller, Qt::LeftButton, Qt::NoModifier, QPoint(130, 10));
    EXPECT_EQ(navigated.size(), 3U);
    EXPECT_TRUE(scroller.settlePending());

    reduce = true;
    update(100);
    update(300);
    EXPECT_GT(scroller.strength(), 0);
    EXPECT_FALSE(scroller.lastRenderAnimated());
    queue.advance(0.5);
    EXPECT_FALSE(scroller.lastRenderAnimated()); // the relaxation too

    // Hidden: no bump, no drag, no hover remains.
    scroller.hide();
    EXPECT_EQ(scroller.strength(), 0);
    EXPECT_FALSE(scroller.settlePending());
}

} // namespace
} // namespace zav::testing
