#include "controls/menus/NativeCommandMenu.h"
#include "controls/waveform/NativeWaveformView.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"
#include "WaveformTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zav {
namespace {

using test::doublePress;
using test::flatPeak;
using test::moveTo;
using test::press;
using test::release;

std::string seconds(double value) {
    return QString::number(value, 'f', 3).toStdString();
}

// A shown window with a regular waveform 520 points wide (usable 500: 50 points a second of a 10 s
// sound) holding the region 2…4 s, recording every callback in order.
class NativeWaveformEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(560, 100);
        view = new NativeWaveformView(queue, &window);
        view->setGeometry(0, 0, 520, 60);
        view->setPeak(flatPeak(10, 50));
        view->setRegion(WaveformRegion{2, 4});
        view->setOnSeek([this](double t) { log.push_back("seek " + seconds(t)); });
        view->setOnRegion([this](std::optional<WaveformRegion> region) {
            log.push_back(region ? "region " + seconds(region->lower) + "-" + seconds(region->upper)
                                 : "region none");
        });
        view->setOnRegionEditingBegan([this] { log.push_back("began"); });
        view->setOnRegionCommitted([this] { log.push_back("committed"); });
        view->setRegionHaptic([this](WaveformHapticPattern pattern) { haptics.push_back(pattern); });
        test::showActive(window);
    }

    void expectRegion(double lower, double upper) const {
        ASSERT_TRUE(view->region().has_value());
        EXPECT_NEAR(view->region()->lower, lower, 1e-12);
        EXPECT_NEAR(view->region()->upper, upper, 1e-12);
    }

    ManualMainQueue queue;
    QWidget window;
    NativeWaveformView* view = nullptr;
    std::vector<std::string> log;
    std::vector<WaveformHapticPattern> haptics;
};

TEST_F(NativeWaveformEditingTest, eachGestureCallsItsCallbacks) {
    using Log = std::vector<std::string>;
    struct Case {
        const char* gesture;
        std::function<void(NativeWaveformView&)> perform;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"click on the body", [](auto& v) { test::click(v, 118); }, {"seek 2.160"}},
        {"click on an edge", [](auto& v) { test::click(v, 112); }, {}},
        {"drag on the body",
         [](auto& v) {
             press(v, 300);
             moveTo(v, 350);
             moveTo(v, 400);
             release(v, 400);
         },
         {"began", "region 5.800-6.800", "region 5.800-7.800", "region 5.800-7.800", "committed"}},
        {"drag an edge",
         [](auto& v) {
             press(v, 210);
             moveTo(v, 260);
             release(v, 270);
         },
         {"began", "region 2.000-5.000", "region 2.000-5.200", "committed"}},
        {"press moved less than the minimum length",
         [](auto& v) {
             press(v, 300);
             moveTo(v, 300.02);
             release(v, 300.04);
         },
         {"seek 5.801"}},
        {"double-click",
         [](auto& v) {
             press(v, 300);
             release(v, 300);
             doublePress(v, 300);
             release(v, 300);
         },
         {"seek 5.800", "began", "region none", "committed"}},
        {"select entire sound",
         [](auto& v) { v.selectEntireSound(); },
         {"began", "region 0.000-10.000", "committed"}},
        {"clear region", [](auto& v) { v.clearRegion(); }, {"began", "region none", "committed"}},
        {"click in compact form",
         [](auto& v) {
             v.setCompact(true);
             press(v, 260);
             release(v, 260);
             v.setCompact(false);
         },
         {"seek 5.000"}},
    };
    for (const Case& c : cases) {
        view->setRegion(WaveformRegion{2, 4});
        log.clear();
        c.perform(*view);
        EXPECT_EQ(log, c.expected) << c.gesture;
    }
}

TEST_F(NativeWaveformEditingTest, anEdgeIsGrabbedWithinSevenPointsAndATieTakesTheStart) {
    press(*view, 112); // 2.04 s, 2 points from the start
    EXPECT_EQ(view->pointerHandle(), NativeWaveformView::Handle::start);
    release(*view, 112);
    press(*view, 118); // 8 points away
    EXPECT_EQ(view->pointerHandle(), NativeWaveformView::Handle::newRegion);
    release(*view, 118);
    press(*view, 216);
    EXPECT_EQ(view->pointerHandle(), NativeWaveformView::Handle::end);
    release(*view, 216);

    view->setRegion(WaveformRegion{2, 2});
    press(*view, 111);
    EXPECT_EQ(view->pointerHandle(), NativeWaveformView::Handle::start);
    release(*view, 111);

    view->setAllowsRegionSelection(false);
    press(*view, 110);
    EXPECT_EQ(view->pointerHandle(), NativeWaveformView::Handle::newRegion);
    release(*view, 110);
}

TEST_F(NativeWaveformEditingTest, movedEdgesStopBeforeTheOtherAndNewRegionsAreOrdered) {
    press(*view, 110);
    moveTo(*view, 400);
    release(*view, 500);
    expectRegion(4 - 0.001, 4);

    view->setRegion(WaveformRegion{2, 4});
    press(*view, 210);
    moveTo(*view, 20);
    release(*view, 0);
    expectRegion(2, 2 + 0.001);

    press(*view, 160); // 3 s, 50 points from either edge: a new region
    moveTo(*view, 60);
    release(*view, 60);
    expectRegion(1, 3);

    // A sound shorter than the minimum length uses its whole duration.
    view->setPeak(flatPeak(0.0005, 50));
    view->setRegion(std::nullopt);
    press(*view, 10);
    moveTo(*view, 510);
    release(*view, 510);
    expectRegion(0, 0.0005);
}

TEST_F(NativeWaveformEditingTest, withoutRegionSelectionClicksSeekAndDragsChangeNothing) {
    view->setAllowsRegionSelection(false);
    press(*view, 300);
    moveTo(*view, 400);
    release(*view, 400);
    EXPECT_EQ(log, (std::vector<std::string>{"seek 7.800"}));
    EXPECT_EQ(view->region(), (WaveformRegion{2, 4}));
    EXPECT_EQ(view->makeContextMenu(), nullptr);

    view->setPeak(std::nullopt);
    log.clear();
    press(*view, 300);
    moveTo(*view, 400);
    release(*view, 400);
    EXPECT_TRUE(log.empty());
}

TEST_F(NativeWaveformEditingTest, theAlignmentTickFiresOnceAtAnEndAndRearmsThreePointsInside) {
    view->setPeak(flatPeak(10, 5)); // too quiet for ordinary ticks
    view->setRegion(WaveformRegion{2, 4});
    press(*view, 110, 0);
    moveTo(*view, 10, 100);
    moveTo(*view, 0, 200);
    EXPECT_EQ(haptics, std::vector<WaveformHapticPattern>{WaveformHapticPattern::alignment});
    moveTo(*view, 11, 300); // 1 point inside: still armed off
    moveTo(*view, 10, 400);
    EXPECT_EQ(haptics.size(), 1U);
    moveTo(*view, 14, 500); // 4 points inside: armed again
    moveTo(*view, 10, 600);
    EXPECT_EQ(haptics, std::vector<WaveformHapticPattern>(2, WaveformHapticPattern::alignment));
    release(*view, 10, 700);
}

TEST_F(NativeWaveformEditingTest, loudPartsTickAtMostEveryFourPointsAndSixteenHundredths) {
    view->setPeak(flatPeak(10, 100));
    view->setRegion(WaveformRegion{2, 4});
    press(*view, 110, 1000);
    moveTo(*view, 150, 1000); // 40 points on: tick
    moveTo(*view, 152, 1100); // 2 points: none
    moveTo(*view, 160, 1100); // far enough, too soon: none
    moveTo(*view, 170, 1200); // 0.2 s after the tick: tick
    release(*view, 170, 1200);
    EXPECT_EQ(haptics, std::vector<WaveformHapticPattern>(2, WaveformHapticPattern::generic));

    haptics.clear();
    view->setPeak(flatPeak(10, 8)); // level 8 and below never tick
    press(*view, 300, 2000);
    moveTo(*view, 350, 3000);
    moveTo(*view, 400, 4000);
    release(*view, 400, 4000);
    EXPECT_TRUE(haptics.empty());

    // A double-click's second press edits nothing and feels nothing.
    view->setPeak(flatPeak(10, 100));
    press(*view, 300, 5000);
    release(*view, 300, 5000);
    doublePress(*view, 300, 5100);
    moveTo(*view, 400, 5400);
    release(*view, 400, 5400);
    EXPECT_TRUE(haptics.empty());
    EXPECT_FALSE(view->region().has_value());
}

TEST_F(NativeWaveformEditingTest, theMenuOffersThreeCommandsOnlyInRegularFormWithRegionSelection) {
    const std::unique_ptr<QMenu> menu = view->makeContextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(titles, (QStringList{"Select entire sound", "Clear region", "Copy region times"}));
    log.clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(log, (std::vector<std::string>{"began", "region 0.000-10.000", "committed"}));

    view->setCompact(true);
    EXPECT_EQ(view->makeContextMenu(), nullptr);
    QContextMenuEvent ignored(QContextMenuEvent::Mouse, QPoint(100, 30), view->mapToGlobal(QPoint(100, 30)));
    QApplication::sendEvent(view, &ignored);
    EXPECT_EQ(NativeCommandMenu::current(), nullptr);

    view->setCompact(false);
    QContextMenuEvent opened(QContextMenuEvent::Mouse, QPoint(100, 30), view->mapToGlobal(QPoint(100, 30)));
    QApplication::sendEvent(view, &opened);
    EXPECT_NE(NativeCommandMenu::current(), nullptr);
    NativeCommandMenu::dismissCurrent(false);
}

TEST_F(NativeWaveformEditingTest, regionTimesAreCopiedWithAPointWhateverTheLocale) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view->setRegion(std::nullopt);
    view->copyRegionTimes();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    view->setRegion(WaveformRegion{1.5, 2.25});
    view->copyRegionTimes();
    QLocale::setDefault(previous);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("1.500\u20132.250 s"));
}

} // namespace
} // namespace zav
