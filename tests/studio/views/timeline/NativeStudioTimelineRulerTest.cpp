/*
 * Tests the timeline ruler by turning pointer positions into the times it should report for
 * scrubbing, marker drags, hovers, wheel events and menus, and by recording which strips it
 * repaints. The fixture's callbacks collect cues, edits and moves, and its stored answer plays the
 * owner who accepts or refuses a marker move. The fixture's markers are not changed by that
 * answer, so a later gesture in a test finds them in their first places.
 */
#include "studio/views/timeline/NativeStudioTimelineRuler.h"

#include "studio/views/timeline/StudioTimelineTestSupport.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zav {
namespace {

// A 1,236-point ruler over 10 seconds, 100 points a second from x 220; markers at 2 s (x 420) and 5 s
// (x 720), and one at 12 s past the end.
using Move = std::tuple<double, double, bool>;

void expectMoves(const std::vector<Move>& actual, const std::vector<Move>& expected) {
    // A failed size check leaves only this helper, not the test that called it, but it keeps the
    // loop from reading past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(std::get<0>(actual[i]), std::get<0>(expected[i]), 1e-9) << i;
        EXPECT_NEAR(std::get<1>(actual[i]), std::get<1>(expected[i]), 1e-9) << i;
        EXPECT_EQ(std::get<2>(actual[i]), std::get<2>(expected[i])) << i;
    }
}

void expectTimes(const std::vector<std::optional<double>>& actual, const std::vector<std::optional<double>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Must be fatal, because the comparison below dereferences both values.
        ASSERT_EQ(actual[i].has_value(), expected[i].has_value()) << i;
        if (expected[i]) {
            EXPECT_NEAR(*actual[i], *expected[i], 1e-9) << i;
        }
    }
}

struct RulerFixture {
    RulerFixture() {
        ruler.resize(1236, 32);
        ruler.setTotal(10);
        ruler.setMarkers({2, 5, 12});
        ruler.setOnCue([this](double time) { cues.push_back(time); });
        ruler.setOnEditMarker([this](double time) { edits.push_back(time); });
        ruler.setOnMoveMarker([this](double current, double time, bool ended) {
            // Sent back on each step of a marker drag. Empty means the move was refused; a value
            // is where the marker now stands.
            moves.emplace_back(current, time, ended);
            return answer;
        });
    }

    NativeStudioTimelineRuler ruler;
    std::vector<double> cues;
    std::vector<double> edits;
    std::vector<std::tuple<double, double, bool>> moves;
    // Starts empty, so the owner refuses until a test sets a time.
    std::optional<double> answer;
};

TEST(NativeStudioTimelineRuler, pressingAwayFromMarkersScrubsWithinTheTimeline) {
    RulerFixture f;
    test::dragTimeline(f.ruler, {520, 16}, {{570, 16}, {100, 16}, {5000, 16}});
    // The press at x 520 is 3 s, and the moves give 3.5, then 0 and 10 at the two ends. The
    // release repeats the last time.
    expectTimes({f.cues.begin(), f.cues.end()}, {3, 3.5, 0, 10, 10});
    EXPECT_EQ(f.ruler.time(), 10);
    EXPECT_TRUE(f.moves.empty());
}

TEST(NativeStudioTimelineRuler, aClickOnAMarkerCuesToItADragMovesItADoubleClickEditsIt) {
    RulerFixture f;
    test::dragTimeline(f.ruler, {423, 16}, {{425, 16}, {421, 16}});
    // The cue is the marker's own time, 2, although the press at x 423 stands for 2.03.
    EXPECT_EQ(f.cues, (std::vector<double>{2})) << "moved at most 2 points: a click on the marker";
    EXPECT_TRUE(f.moves.empty());

    // The owner refuses every step: the marker's starting time goes out each time, the last one too.
    f.cues.clear();
    test::dragTimeline(f.ruler, {421, 16}, {{422, 16}, {430, 16}, {421, 16}, {470, 16}});
    // The first step, 1 point, is below the threshold and goes unreported. At x 430 the drag
    // begins with the pointer's time, 2.1. Back at x 421 it still reports, 2.01, so a drag that
    // has begun does not turn into a click again.
    expectMoves(f.moves, {{2, 2.1, false}, {2, 2.01, false}, {2, 2.5, false}, {2, 2.5, true}});
    EXPECT_TRUE(f.cues.empty()) << "a moved marker does not cue";

    // The owner answers where the marker is now: the ruler passes that on.
    f.moves.clear();
    f.answer = 6;
    test::dragTimeline(f.ruler, {720, 16}, {{740, 16}, {760, 16}});
    // The first step still names the marker by its old time, 5. From the second on it is named by
    // the answer, 6, or an owner that looks the marker up by time would not find it.
    expectMoves(f.moves, {{5, 5.2, false}, {6, 5.4, false}, {6, 5.4, true}});

    test::clickTimeline(f.ruler, {719, 16}, 2);
    EXPECT_EQ(f.edits, (std::vector<double>{5}));
    test::clickTimeline(f.ruler, {1420, 16});
    EXPECT_EQ(f.cues.back(), 10) << "a marker past the end is not hit: the press scrubs";
}

TEST(NativeStudioTimelineRuler, hoverTipsCursorsScrollsAndMenus) {
    RulerFixture f;
    std::vector<std::optional<double>> hovers;
    f.ruler.setOnHover([&](std::optional<double> time) { hovers.push_back(time); });
    f.ruler.setMarkerTip([](double time) -> std::optional<QString> { return QString("Marker at %1").arg(time); });
    test::hoverTimeline(f.ruler, {100, 16});
    EXPECT_EQ(f.ruler.cursor().shape(), Qt::ArrowCursor);
    test::hoverTimeline(f.ruler, {424, 16});
    // The tip is asked for with the marker's time, 2, while the hover callback gets the pointer's,
    // 2.04.
    EXPECT_EQ(f.ruler.toolTip(), "Marker at 2");
    EXPECT_EQ(f.ruler.cursor().shape(), Qt::SizeHorCursor);
    test::hoverTimeline(f.ruler, {620, 16});
    EXPECT_EQ(f.ruler.toolTip(), "");
    EXPECT_EQ(f.ruler.cursor().shape(), Qt::PointingHandCursor);
    test::hoverTimeline(f.ruler, {1230, 16});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.ruler, &leave);
    // x 1230 would be 10.1 s and is held at 10; x 100 lies left of the track and has no time.
    expectTimes(hovers, {std::nullopt, 2.04, 4, 10, std::nullopt});

    std::vector<double> scrolled;
    f.ruler.setOnScroll([&](QWheelEvent&, double time) {
        scrolled.push_back(time);
        return true;
    });
    QWheelEvent wheel(QPointF(120, 16), QPointF(120, 16), QPoint(0, 10), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.ruler, &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    // (120 − 220) / 100 = −1: unlike a hover, the wheel passes on a time outside the timeline.
    EXPECT_EQ(scrolled, (std::vector<double>{-1})) << "not clamped";

    std::vector<std::string> asked;
    f.ruler.setOnMarkerMenu([&](double time) {
        asked.push_back("marker " + std::to_string(int(time)));
        return std::unique_ptr<QMenu>();
    });
    f.ruler.setOnMenu([&](double time) {
        asked.push_back("time " + std::to_string(int(time * 10)));
        return std::unique_ptr<QMenu>();
    });
    QContextMenuEvent onMarker(QContextMenuEvent::Mouse, QPoint(722, 16), QPoint(722, 16));
    QApplication::sendEvent(&f.ruler, &onMarker);
    QContextMenuEvent offMarker(QContextMenuEvent::Mouse, QPoint(1300, 16), QPoint(1300, 16));
    QApplication::sendEvent(&f.ruler, &offMarker);
    // On the marker its own menu is asked for first; the null answer lets the ruler's general menu
    // follow. The second click, at x 1300, is 10.8 s held at 10, which is logged as 100 tenths.
    EXPECT_EQ(asked, (std::vector<std::string>{"marker 5", "time 50", "time 100"}))
        << "no marker menu: the time's, at the clamped time";
}

TEST(NativeStudioTimelineRuler, changesRepaintOnlySixteenPointStrips) {
    RulerFixture f;
    f.ruler.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.ruler));
    // Clears the first full paint, which would otherwise be counted by the first recorder. Each
    // recorder lives in its own block, so the three steps are measured apart.
    QCoreApplication::processEvents();
    {
        test::PaintRecorder recorder(f.ruler);
        f.ruler.setHover(3);
        QCoreApplication::processEvents();
        // The hover at 3 s is at x 520, with 8 points on either side.
        EXPECT_EQ(recorder.painted, QRegion(512, 0, 16, 32));
    }
    {
        test::PaintRecorder recorder(f.ruler);
        f.ruler.setHover(3);
        QCoreApplication::processEvents();
        EXPECT_TRUE(recorder.painted.isEmpty()) << "no change, no repaint";
    }
    {
        test::PaintRecorder recorder(f.ruler);
        f.ruler.setHover(std::nullopt);
        test::clickTimeline(f.ruler, {820, 16});
        QCoreApplication::processEvents();
        // The strips belong to x 520, where the hover was, x 220, where the playhead stood at 0,
        // and x 820, where the click cued it to 6 s.
        EXPECT_EQ(recorder.painted, QRegion(512, 0, 16, 32) + QRegion(212, 0, 16, 32) + QRegion(812, 0, 16, 32))
            << "the hover's strip, and the playhead's old and new strips";
    }
}

TEST(NativeStudioTimelineRuler, badInputDrawsWithoutFailing) {
    NativeStudioTimelineRuler ruler;
    ruler.resize(600, 32);
    ruler.setTotal(0);
    // An empty span on a total of 0 leaves no time to spread over the width.
    ruler.setSpan({0.5, 0.5});
    std::vector<double> markers;
    for (int i = 0; i < 600; ++i) {
        markers.push_back(i * 0.001);
    }
    ruler.setMarkers(markers);
    ruler.setMarkerName([](double) { return std::optional<QString>("Hit"); });
    EXPECT_FALSE(ruler.grab().isNull());
    ruler.setUnits(StudioTimeUnits::frames(25));
    // Now the scale is valid but extreme: the 600 markers end at 0.599 s of 600 s, so they crowd
    // together at the left edge, all with the same name.
    ruler.setTotal(600);
    ruler.setSpan({0, 1});
    EXPECT_FALSE(ruler.grab().isNull());
}

} // namespace
} // namespace zav
