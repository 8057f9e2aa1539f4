/*
 * Checks the timeline's lane, the background behind the lanes and the overlay above them by
 * sending mouse, drag, hover and menu events and reading back callbacks, cursors and painted
 * pixels. The lane fixture logs selection calls as text and keeps moves, trims and patterns in
 * separate lists, so a test can tell which gesture a press became. Positions are worked out by
 * hand from a track that starts at x 220 and is 1,000 points wide in a 1,236-point widget. Lane
 * gestures change the lane's own layer, so later steps of a test start from where the earlier ones
 * left it.
 */
#include "studio/views/timeline/NativeStudioLane.h"
#include "studio/views/timeline/NativeStudioLanesBackground.h"
#include "studio/views/timeline/NativeStudioTimelineOverlay.h"

#include "studio/views/StudioViewsTestSupport.h"
#include "studio/views/timeline/StudioTimelineTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zav {
namespace {

using test::clickTimeline;
using test::dragTimeline;
using test::hoverTimeline;

// A 1,236-point lane over a 10-second timeline: 100 points a second, the track from x 220. Its layer
// starts at 1 s and plays 2 s: the item runs from x 320 to 520.
struct LaneFixture {
    // The callbacks capture this, so the fixture must not be moved after it is built.
    LaneFixture()
        : lane(makeLayer()) {
        lane.resize(1236, 36);
        lane.setTotal(10);
        lane.setDuration(2);
        lane.setOnSelect([this] { log.push_back("select"); });
        lane.setOnExtendSelection([this](bool shift) { log.push_back(shift ? "extend shift" : "extend"); });
        lane.setOnToggleDetails([this] { log.push_back("details"); });
        lane.setOnMove([this](bool finished, double offset) { moves.push_back({finished, offset}); });
        lane.setOnTrim([this](bool finished, double in, double out, double offset) {
            trims.push_back({finished, in, out, offset});
        });
        lane.setOnPattern([this](const std::vector<bool>& pattern) { patterns.push_back(pattern); });
    }

    static StudioLayer makeLayer() {
        StudioLayer layer;
        layer.sound.name = "Whoosh";
        layer.sound.length = 2;
        layer.offset = 1;
        return layer;
    }

    struct Move {
        bool finished;
        double offset;
        // Exact comparison suits offsets rounded to hundredths such as 1.5 and 4; snapped offsets
        // are sums and are compared with a tolerance instead.
        bool operator==(const Move&) const = default;
    };
    struct Trim {
        bool finished;
        double in;
        double out;
        double offset;
    };

    NativeStudioLane lane;
    std::vector<std::string> log;
    std::vector<Move> moves;
    std::vector<Trim> trims;
    std::vector<std::vector<bool>> patterns;
};

TEST(NativeStudioLane, aPressExtendsOrSelectsThenTogglesTheDetailsOnce) {
    LaneFixture f;
    // Both clicks land on the item, where a plain press could start a move, so an empty move list
    // shows that a modifier press ends with the selection.
    clickTimeline(f.lane, {400, 18}, 1, Qt::ShiftModifier);
    clickTimeline(f.lane, {400, 18}, 1, Qt::ControlModifier);
    EXPECT_EQ(f.log, (std::vector<std::string>{"extend shift", "extend"})) << "extending never selects";
    EXPECT_TRUE(f.moves.empty());

    f.log.clear();
    clickTimeline(f.lane, {18, 18}, 2);
    // Selecting comes before toggling, and the second press of the double-click selects again
    // without toggling back. An even number of toggles would leave the details as they were.
    EXPECT_EQ(f.log, (std::vector<std::string>{"select", "details", "select"})) << "the chevron toggles on its first click";
    f.log.clear();
    clickTimeline(f.lane, {100, 18}, 2);
    EXPECT_EQ(f.log, (std::vector<std::string>{"select", "select", "details"})) << "the name on its second";
    EXPECT_TRUE(f.moves.empty()) << "neither starts a move";
}

TEST(NativeStudioLane, aMoveSnapsOncePerTargetRoundsAndReportsTheEnd) {
    LaneFixture f;
    test::StudioFeedbackCounter feedback;
    f.lane.setSnapTargets({5.04});
    // The layer's end (start + 2 s) reaches 5.04 when the start is 3.04: 204 points right of the press.
    dragTimeline(f.lane, {400, 18}, {{450.4, 18}, {603, 18}, {604, 18}, {606, 18}, {700, 18}});
    // Five moves and the release. The first is 50.4 points, so the start becomes 1 + 0.504 = 1.504
    // and is rounded to 1.5.
    ASSERT_EQ(f.moves.size(), 6u);
    EXPECT_EQ(f.moves[0], (LaneFixture::Move{false, 1.5})) << "rounded to hundredths";
    // Unsnapped, these three steps would give starts of 3.03, 3.04 and 3.06. Their ends lie at
    // most 0.02 s from 5.04, so the start is held at 5.04 − 2 in all three.
    EXPECT_DOUBLE_EQ(f.moves[1].offset, 3.04);
    EXPECT_DOUBLE_EQ(f.moves[2].offset, 3.04);
    EXPECT_DOUBLE_EQ(f.moves[3].offset, 3.04);
    EXPECT_EQ(feedback.haptics, 1) << "one tick for one target";
    // 300 points right of the press is 3 s, added to the start at the press and not to the snapped
    // value: 1 + 3 = 4.
    EXPECT_EQ(f.moves[4], (LaneFixture::Move{false, 4})) << "away from the target: rounded again";
    EXPECT_EQ(f.moves[5], (LaneFixture::Move{true, 4})) << "the release reports the end of the move";
    EXPECT_EQ(f.lane.item().offset, 4);
    EXPECT_EQ(f.lane.snappedTo(), std::nullopt);

    // With Alt nothing snaps; past the end the layer stops at total − duration; left of 0 at 0.
    f.moves.clear();
    // The layer now covers x 620 to 820, so this press is on it. The 104.4 points give 4 + 1.044 =
    // 5.044; Alt turns off the snapping but not the rounding.
    dragTimeline(f.lane, {700, 18}, {{804.4, 18}}, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(f.moves.back().offset, 5.04);
    EXPECT_EQ(feedback.haptics, 1);
    // Each drag must start inside the block where the last one left it: x 724 to 924 here, then x
    // 1020 to 1220 for the drag to the left.
    dragTimeline(f.lane, {800, 18}, {{2000, 18}});
    EXPECT_DOUBLE_EQ(f.moves.back().offset, 8);
    dragTimeline(f.lane, {1100, 18}, {{100, 18}});
    EXPECT_DOUBLE_EQ(f.moves.back().offset, 0);
    EXPECT_EQ(feedback.haptics, 2) << "0 is a target";
    EXPECT_EQ(f.lane.accessibleValueText(), "starts at 0.00 s");

    // The owner can snap a start the same way: the target is kept, Alt clears it.
    EXPECT_DOUBLE_EQ(f.lane.snapStart(false, 3.02), 3.04);
    EXPECT_EQ(f.lane.snappedTo(), 5.04);
    EXPECT_EQ(feedback.haptics, 3);
    EXPECT_DOUBLE_EQ(f.lane.snapStart(true, 3.02), 3.02);
    EXPECT_EQ(f.lane.snappedTo(), std::nullopt);
}

TEST(NativeStudioLane, edgesTrimFromTheLayerAtThePress) {
    LaneFixture f;
    // The left edge, 40 points right: a fifth of the 2-second sound, the rest staying in place.
    dragTimeline(f.lane, {322, 18}, {{342, 18}, {362, 18}});
    ASSERT_EQ(f.trims.size(), 3u);
    EXPECT_FALSE(f.trims[0].finished);
    // The step is 20 points, 0.2 s, a tenth of the sound. The next one is 40 points from the press
    // and gives 0.2; adding each step to the layer already trimmed would give 0.3.
    EXPECT_NEAR(f.trims[0].in, 0.1, 1e-12);
    EXPECT_FALSE(f.trims[1].finished);
    EXPECT_TRUE(f.trims[2].finished);
    EXPECT_NEAR(f.trims[2].in, 0.2, 1e-12);
    // The start moves right by the 0.4 s cut away, from 1 to 1.4, so the remaining sound keeps its
    // time. The length drops from 2 s to 1.6 s.
    EXPECT_NEAR(f.trims[2].offset, 1.4, 1e-12);
    EXPECT_NEAR(f.lane.duration(), 1.6, 1e-12);
    EXPECT_TRUE(f.moves.empty());

    // The right edge (now at 520 again: x 360 + 160), far left: 2 % stays.
    f.trims.clear();
    dragTimeline(f.lane, {518, 18}, {{0, 18}});
    // The end stops 0.02 of the sound after the start at 0.2, which leaves 0.02 × 2 s = 0.04 s.
    // The offset stays, because only the right edge moved.
    EXPECT_NEAR(f.trims.back().out, 0.22, 1e-12);
    EXPECT_NEAR(f.trims.back().offset, 1.4, 1e-12);
    EXPECT_NEAR(f.lane.duration(), 0.04, 1e-12);
}

TEST(NativeStudioLane, stepCellsToggleTheirPatternEntry) {
    LaneFixture f;
    StudioLayer layer = f.lane.item();
    layer.pattern = std::vector<bool>(16, false);
    f.lane.setItem(layer);
    f.lane.setDuration(3.2); // 32 cells of 10 points from x 320
    // The middle of cell 5, x 375. The second click is in the middle of cell 21, x 535, and 21
    // modulo 16 is 5.
    clickTimeline(f.lane, {320 + 10 * 5 + 5, 18});
    clickTimeline(f.lane, {320 + 10 * 21 + 5, 18});
    ASSERT_EQ(f.patterns.size(), 2u);
    EXPECT_TRUE(f.patterns[0][5]);
    // The first click turns the entry on and the second turns it off. This works only if the lane
    // keeps the toggled pattern itself, since the fixture's callback merely records it.
    EXPECT_FALSE(f.patterns[1][5]) << "cells 5 and 21 are the same entry";
    clickTimeline(f.lane, {316, 18});
    EXPECT_EQ(f.patterns.size(), 2u) << "a patterned layer has no grab zone";
    EXPECT_TRUE(f.trims.empty());
    EXPECT_TRUE(f.moves.empty());

    // With 0 steps there is no cell width to divide by, so a click on the block must not look for
    // a cell.
    f.lane.setSteps(0);
    clickTimeline(f.lane, {400, 18});
    EXPECT_EQ(f.patterns.size(), 2u);

    // A pattern without entries draws no cells and ignores clicks.
    f.lane.setSteps(32);
    // The pattern is set but has length 0, so wrapping a cell number to an entry would be a modulo
    // by zero.
    layer.pattern = std::vector<bool>{};
    f.lane.setItem(layer);
    clickTimeline(f.lane, {400, 18});
    EXPECT_EQ(f.patterns.size(), 2u);
    EXPECT_FALSE(f.lane.grab().isNull());
}

TEST(NativeStudioLane, dropsLandAtTheRoundedTimeAndABlockWinsOverFiles) {
    LaneFixture f;
    std::vector<std::pair<QString, double>> blocks;
    std::vector<std::pair<QList<QUrl>, double>> files;
    f.lane.setOnDropBlock([&](const QString& id, double time) { blocks.push_back({id, time}); });
    f.lane.setOnDropFiles([&](const QList<QUrl>& urls, double time) { files.push_back({urls, time}); });

    // The drag events hold only a pointer to this data, so it has to live until the drop is done.
    // It carries a block and a file at once to show which one is taken.
    auto both = test::blockDrag("block.whoosh");
    both->setUrls({QUrl::fromLocalFile("/tmp/a.wav")});
    // Over 7 seconds a point is 0.007 s: x 1984 is 12.348 s (not clamped at the right for a lane).
    f.lane.setTotal(7);
    QDragEnterEvent enter(QPoint(1984, 18), Qt::CopyAction, both.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.lane, &enter);
    // 1984 − 220 = 1764 points at 0.007 s each. The drop itself reports 12.35, rounded to
    // hundredths, and both lie beyond the 7-second total.
    EXPECT_NEAR(*f.lane.dropTime(), 12.348, 1e-12) << "the line follows the unrounded time";
    EXPECT_TRUE(test::dropOn(f.lane, *both, QPoint(1984, 18)));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first, "block.whoosh");
    EXPECT_DOUBLE_EQ(blocks[0].second, 12.35);
    EXPECT_TRUE(files.empty());
    // The drop also has to clear the line, or it would stay drawn after the drag is over.
    EXPECT_EQ(f.lane.dropTime(), std::nullopt);

    EXPECT_TRUE(test::dropOn(f.lane, *test::urlDrag({QUrl::fromLocalFile("/tmp/a.wav"),
                                                      QUrl("https://example.com/b.wav")}),
                             QPoint(320, 18)));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, QList<QUrl>{QUrl::fromLocalFile("/tmp/a.wav")}) << "only files are read";
    // Once the web address is left out nothing remains to drop, so the lane refuses the drag.
    EXPECT_FALSE(test::dropOn(f.lane, *test::urlDrag({QUrl("https://example.com/b.wav")}), QPoint(320, 18)));

    // Without callbacks a drop is still taken.
    NativeStudioLane bare(LaneFixture::makeLayer());
    bare.resize(1236, 36);
    EXPECT_TRUE(test::dropOn(bare, *test::blockDrag("x"), QPoint(400, 18)));
}

TEST(NativeStudioLane, hoverCursorsMenusAndAccessibility) {
    LaneFixture f;
    std::vector<std::optional<double>> hovers;
    f.lane.setOnHover([&](std::optional<double> time) { hovers.push_back(time); });
    // Left of the track there is no time, so the lane reports none. The other points give (x −
    // 220) / 100, such as 1.8 for x 400.
    hoverTimeline(f.lane, {100, 18});
    hoverTimeline(f.lane, {720, 18});
    EXPECT_EQ(f.lane.cursor().shape(), Qt::ArrowCursor);
    hoverTimeline(f.lane, {400, 18});
    EXPECT_EQ(f.lane.cursor().shape(), Qt::OpenHandCursor);
    // The item ends at x 520, so 3 points inside it the trim cursor replaces the hand.
    hoverTimeline(f.lane, {517, 18});
    EXPECT_EQ(f.lane.cursor().shape(), Qt::SizeHorCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.lane, &leave);
    const std::vector<std::optional<double>> expected{std::nullopt, 5.0, 1.8, 2.97, std::nullopt};
    ASSERT_EQ(hovers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(hovers[i].has_value(), expected[i].has_value()) << i;
        if (expected[i]) {
            EXPECT_NEAR(*hovers[i], *expected[i], 1e-12) << i;
        }
    }

    // A menu on a lane outside the selection selects it first; on a selected lane it does not.
    f.lane.setOnMenu([&] {
        f.log.push_back("menu");
        // A null menu keeps the test from opening a popup, which would wait for input; the order
        // of the calls is what matters here.
        return std::unique_ptr<QMenu>();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(400, 18), QPoint(400, 18));
    QApplication::sendEvent(&f.lane, &menuEvent);
    f.lane.setAlsoSelected(true);
    // The same event is sent twice. Only the first adds a select, because the lane then counts as
    // part of the selection.
    QApplication::sendEvent(&f.lane, &menuEvent);
    EXPECT_EQ(f.log, (std::vector<std::string>{"select", "menu", "menu"}));

    StudioLayer muted = f.lane.item();
    muted.muted = true;
    f.lane.setItem(muted);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&f.lane);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), "Whoosh");
    EXPECT_EQ(element->text(QAccessible::Value), "starts at 1.00 s, muted");
    // The last log entry is still "menu" at this point, so finding "select" there proves that the
    // accessible press ran the callback.
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.log.back(), "select");
}

TEST(NativeStudioLane, badInputDrawsAndClicksWithoutFailing) {
    NativeStudioLane lane(LaneFixture::makeLayer());
    lane.resize(300, 36);
    // The total and the visible span are both empty and the duration is not a number, so positions
    // derived from them may be infinite or undefined. The test passes if painting and the mouse
    // events come back.
    lane.setTotal(0);
    lane.setSpan({0.4, 0.4});
    lane.setDuration(std::numeric_limits<double>::quiet_NaN());
    std::vector<double> markers;
    for (int i = 0; i < 600; ++i) {
        markers.push_back(i * 0.001);
    }
    lane.setMarkers(markers);
    StudioLayer layer = lane.item();
    layer.pattern = std::vector<bool>(16, true);
    lane.setItem(layer);
    // Far more cells than the lane has points across, so a single cell is narrower than a point.
    lane.setSteps(4096);
    EXPECT_FALSE(lane.grab().isNull());
    clickTimeline(lane, {240, 18});
    dragTimeline(lane, {240, 18}, {{260, 18}});
}

TEST(NativeStudioLane, aCallbackThatRebuildsTheTimelineMayDeleteTheLane) {
    QWidget timeline;
    auto* lane = new NativeStudioLane(LaneFixture::makeLayer(), &timeline);
    lane->resize(1236, 36);
    lane->setTotal(10);
    lane->setDuration(2);
    int toggles = 0;
    // The lane is deleted while its own press handler is still on the stack. The handler has to
    // notice this before it touches a member or goes on to the details callback, which a press on
    // the chevron would run next.
    lane->setOnSelect([&] { delete lane; });
    lane->setOnToggleDetails([&] { ++toggles; });
    QPointer<NativeStudioLane> watched(lane);
    // Only the press is sent, because a release would go to a widget that no longer exists.
    test::sendTimelineMouse(*lane, QEvent::MouseButtonPress, {18, 18});
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(toggles, 0) << "nothing runs on a lane that is gone";
}

TEST(NativeStudioLanesBackground, clicksMenusAndDropsAtTheTimeUnderThePointer) {
    NativeStudioLanesBackground background;
    background.resize(1236, 200);
    int clicks = 0;
    background.setOnClick([&] { ++clicks; });
    clickTimeline(background, {500, 50});
    EXPECT_EQ(clicks, 1);

    std::vector<double> dropped;
    background.setOnDropBlock([&](const QString&, double time) { dropped.push_back(time); });
    const auto block = test::blockDrag("block.tone");
    QDragEnterEvent enter(QPoint(100, 50), Qt::CopyAction, block.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&background, &enter);
    EXPECT_EQ(background.dropX(), 220) << "the line never stands left of the track";
    EXPECT_TRUE(test::dropOn(background, *block, QPoint(100, 50)));
    EXPECT_EQ(dropped.back(), 0) << "no time function: 0";
    // Point 100 would give −1.2 s, which has to be raised to 0 before it is reported; 555 gives
    // 3.35.
    background.setTime([](QPointF point) { return (point.x() - 220) / 100; });
    EXPECT_TRUE(test::dropOn(background, *block, QPoint(100, 50)));
    EXPECT_EQ(dropped.back(), 0) << "never below 0";
    EXPECT_TRUE(test::dropOn(background, *block, QPoint(555, 50)));
    EXPECT_DOUBLE_EQ(dropped.back(), 3.35);
    EXPECT_EQ(background.dropX(), std::nullopt);

    std::vector<double> menuTimes;
    background.setOnMenu([&](double time) {
        menuTimes.push_back(time);
        return std::unique_ptr<QMenu>();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(720, 50), QPoint(720, 50));
    QApplication::sendEvent(&background, &menuEvent);
    EXPECT_EQ(menuTimes, (std::vector<double>{5}));
}

TEST(NativeStudioTimelineOverlay, clicksFallThroughToTheLanes) {
    QWidget timeline;
    timeline.resize(1236, 36);
    auto* lane = new NativeStudioLane(LaneFixture::makeLayer(), &timeline);
    lane->setGeometry(0, 0, 1236, 36);
    lane->setTotal(10);
    int selects = 0;
    lane->setOnSelect([&] { ++selects; });
    // Created after the lane under the same parent, so it is stacked above the lane and covers it
    // completely.
    auto* overlay = new NativeStudioTimelineOverlay(&timeline);
    overlay->setGeometry(0, 0, 1236, 36);
    overlay->setTotal(10);
    timeline.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
    EXPECT_EQ(timeline.childAt(400, 18), lane);
    // The click goes to the window and not to a widget, so Qt's own search for the target decides
    // who gets it. Sending it straight to the lane would prove nothing about the overlay.
    QTest::mouseClick(timeline.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 18));
    EXPECT_EQ(selects, 1);
    // Times outside the timeline are held at its ends: −2 s at the track's left edge and 30 s at
    // its right edge.
    EXPECT_DOUBLE_EQ(overlay->xPosition(-2), 220);
    EXPECT_DOUBLE_EQ(overlay->xPosition(30), 1220);

    // A hover step repaints only the strips around the old and the new line.
    overlay->setHover(2);
    // Lets the repaint for the first hover finish, so that the recorder sees only the second step.
    QCoreApplication::processEvents();
    test::PaintRecorder recorder(*overlay);
    overlay->setHover(5);
    QCoreApplication::processEvents();
    // The lines are at x 420 and 720, each with 4 points on either side, so the strips run from
    // 416 to 424 and from 716 to 724. Two rectangles show that the space between them was left
    // alone.
    EXPECT_EQ(recorder.painted.boundingRect().width(), 308) << "from x 416 to 724";
    EXPECT_EQ(recorder.painted.rectCount(), 2);
}

// Columns of an image that hold anything but white.
std::vector<int> inkedColumns(const QImage& image) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                columns.push_back(x);
                // One inked pixel is enough, so a column is listed once and the list rises from
                // left to right.
                break;
            }
        }
    }
    return columns;
}

TEST(NativeStudioTimelineOverlay, drawsThePlayheadOnlyInsideTheVisibleSpan) {
    NativeStudioTimelineOverlay overlay;
    overlay.resize(1236, 40);
    overlay.setTotal(10);
    // The visible half runs from 5 s to 10 s, so the track now shows 200 points a second.
    overlay.setSpan({0.5, 1});
    const auto draw = [&] {
        QImage image(overlay.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Without the flag for the window background only the overlay's own painting reaches the
        // white image; a filled background could mark every column.
        overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return inkedColumns(image);
    };
    overlay.setTime(2);
    EXPECT_TRUE(draw().empty()) << "before the span";
    overlay.setTime(-3);
    EXPECT_TRUE(draw().empty()) << "a negative time is held at 0, still before the span";
    overlay.setTime(7);
    // (7 − 5) × 200 + 220 = 620, and the playhead is a single column wide.
    EXPECT_EQ(draw(), (std::vector<int>{620}));
    overlay.setTime(40);
    EXPECT_EQ(draw(), (std::vector<int>{1220})) << "past the end: held at the total, the span's end";
}

TEST(NativeStudioLane, cellsRepeatTheirPatternAndAnEmptyPatternDrawsNone) {
    StudioLayer layer = LaneFixture::makeLayer();
    layer.offset = 0;
    layer.colour = 1;
    std::vector<bool> pattern(16, false);
    pattern[3] = true;
    layer.pattern = pattern;
    NativeStudioLane lane(layer);
    lane.resize(1236, 36);
    lane.setTotal(10);
    lane.setDuration(6.4); // 32 cells of 20 points from x 220
    const auto draw = [&] {
        QImage image(lane.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        lane.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage image = draw();
    // Taken from the first image and kept, because the image is replaced below and the muted cell
    // is compared with this colour.
    const QColor on = image.pixelColor(220 + 20 * 3 + 10, 18);
    EXPECT_EQ(image.pixelColor(220 + 20 * 19 + 10, 18), on) << "cell 19 shows entry 3";
    EXPECT_NE(image.pixelColor(220 + 20 * 5 + 10, 18), on);
    // Cells 4 and 5 are both off, so the difference in lightness comes from their place in the row
    // and not from the pattern.
    EXPECT_LT(image.pixelColor(220 + 20 * 4 + 10, 18).lightness(), image.pixelColor(220 + 20 * 5 + 10, 18).lightness())
        << "every fourth off cell is stronger";

    layer.pattern = std::vector<bool>{};
    lane.setItem(layer);
    image = draw();
    // Compares the middle of where cell 4 was, x 310, with a point just inside its left edge, x
    // 301. With nothing drawn on the block the two match.
    EXPECT_EQ(image.pixelColor(220 + 20 * 4 + 10, 18), image.pixelColor(220 + 20 * 4 + 1, 18))
        << "no cells: the block's fill only";

    // Muted, the same cells show at 40 % of their strength.
    layer.pattern = pattern;
    layer.muted = true;
    lane.setItem(layer);
    image = draw();
    // Weaker ink over a white image comes out lighter.
    EXPECT_GT(image.pixelColor(220 + 20 * 3 + 10, 18).lightness(), on.lightness());
}

} // namespace
} // namespace zav
