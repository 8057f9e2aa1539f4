/*
 * Checks the waveform arithmetic as plain numbers, without a widget. The bar tests follow one
 * path: peakOf makes a snapshot, buildWaveformBars turns it into a painter path inside a
 * rectangle, and segmentsOf reads that path back as vertical lines whose places and heights are
 * compared with worked values. The remaining tests feed times, pointer offsets, regions and levels
 * straight to one function, several of them out of range or not finite. The tests share no state,
 * so their order does not matter.
 */
#include "controls/waveform/WaveformGeometry.h"
#include "ControlsTestSupport.h"
#include "controls/waveform/PlaybackTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zav {
namespace {

using controls_test::kNaN;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Fills only the combined slices. The per-channel lists in `pc` keep their default, and a test
// that wants lanes sets them afterwards.
PeakSnapshot peakOf(double duration, std::vector<std::uint8_t> slices) {
    PeakSnapshot peak;
    peak.d = duration;
    peak.c = 1;
    peak.p = std::move(slices);
    return peak;
}

// The vertical segments of a bars path, as (x, top, bottom).
struct Segment {
    double x, top, bottom;
};
// Reads the elements two by two, since each bar is one move followed by one line. The loop needs a
// full pair, so an empty path gives an empty list. The checks are EXPECT, so a malformed pair is
// reported and the rest is still read.
std::vector<Segment> segmentsOf(const QPainterPath& path) {
    std::vector<Segment> segments;
    for (int i = 0; i + 1 < path.elementCount(); i += 2) {
        const auto a = path.elementAt(i);
        const auto b = path.elementAt(i + 1);
        EXPECT_TRUE(a.isMoveTo());
        EXPECT_TRUE(b.isLineTo());
        EXPECT_DOUBLE_EQ(a.x, b.x);
        segments.push_back({a.x, a.y, b.y});
    }
    return segments;
}

// The position is 10 + time ÷ duration × (width − 20): 5 of 10 seconds in 520 points gives 10 +
// 0.5 × 500 = 260. A time of 20 is held at the right margin, 510, but an infinite time counts as
// bad input and goes to 10. So do a missing peak, a zero or non-finite duration and a width with
// nothing between the margins.
TEST(WaveformGeometry, timesMapIntoTheTenPointMarginsAndBadInputGivesTen) {
    const PeakSnapshot ten = peakOf(10, {50});
    const PeakSnapshot zero = peakOf(0, {50});
    const PeakSnapshot endless = peakOf(kInfinity, {50});
    const PeakSnapshot undefined = peakOf(kNaN, {50});
    struct Case {
        const PeakSnapshot* peak;
        double t, width, x;
    };
    const Case cases[] = {
        {&ten, 0, 520, 10},       {&ten, 5, 520, 260},   {&ten, 10, 520, 510},       {&ten, 20, 520, 510},
        {&ten, -1, 520, 10},      {&ten, kNaN, 520, 10}, {&ten, kInfinity, 520, 10}, {&ten, 5, 1, 10},
        {&ten, 5, 20, 10},        {nullptr, 5, 520, 10}, {&zero, 5, 520, 10},        {&endless, 5, 520, 10},
        {&undefined, 5, 520, 10}, {&zero, -3, 520, 10},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(waveformXForTime(c.t, c.peak, c.width), c.x) << c.t << " in " << c.width;
}

// The pointer is measured from the left margin: (260 − 10) ÷ 500 = 0.5. Offsets −40 and 900 would
// give −0.1 and 1.78, hence the clamping to 0 and 1.
TEST(WaveformGeometry, pointerFractionsAreClampedAndNarrowViewsUseTheRawOffset) {
    EXPECT_DOUBLE_EQ(waveformPointerFraction(260, 520), 0.5);
    EXPECT_DOUBLE_EQ(waveformPointerFraction(-40, 520), 0);
    EXPECT_DOUBLE_EQ(waveformPointerFraction(900, 520), 1);
    // Only 0.5 points lie between the margins here, and 0.25 ÷ 0.5 would give 0.5. The expected
    // 0.25 is the distance from the margin itself.
    EXPECT_DOUBLE_EQ(waveformPointerFraction(10.25, 20.5), 0.25); // usable width below 1
    EXPECT_DOUBLE_EQ(waveformPointerFraction(kNaN, 520), 0);
}

TEST(WaveformGeometry, theDrawingRectangleIsInsetByFormAndMayBeEmpty) {
    EXPECT_EQ(waveformDrawingRect({320, 60}, false), QRectF(10, 8, 300, 44));
    EXPECT_EQ(waveformDrawingRect({320, 60}, true), QRectF(2, 3, 316, 54));
    // One point less two margins of 10 is negative, so the width has to be tested before the
    // rectangle is used for drawing.
    EXPECT_FALSE(waveformDrawingRect({1, 60}, false).width() > 0);
}

TEST(WaveformGeometry, tenSlicesInA320PointViewAreTenBarsOfOneSliceEach) {
    std::vector<std::uint8_t> slices{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    const QRectF r = waveformDrawingRect({320, 60}, false);
    const WaveformBars bars = buildWaveformBars(peakOf(1, slices), r, false);
    EXPECT_EQ(bars.barCount, 10);
    EXPECT_DOUBLE_EQ(bars.lineWidth, 1.2); // step 30 × 0.72, capped
    const auto segments = segmentsOf(bars.path);
    ASSERT_EQ(segments.size(), 10U);
    for (std::size_t k = 0; k < 10; ++k) {
        const double half = std::max(44 * slices[k] / 100.0 * 0.44, 0.5);
        EXPECT_DOUBLE_EQ(segments[k].x, 10 + 30 * (k + 0.5));
        EXPECT_NEAR(segments[k].top, 30 - half, 1e-9);
        EXPECT_NEAR(segments[k].bottom, 30 + half, 1e-9);
    }
}

TEST(WaveformGeometry, tenThousandSlicesBinIntoTheBarsThatFitEachTheLargestOfItsSpan) {
    const QRectF r = waveformDrawingRect({320, 60}, false);
    // 300 ÷ 1.35 is 222.2, and only whole bars count.
    EXPECT_EQ(waveformBarCount(10000, r.width(), 1.35), 222);
    // Every slice belongs to exactly one bar, 45 or 46 at a time.
    std::size_t next = 0;
    // `next` carries the end of the previous span, so equal values rule out both a gap and an
    // overlap; the check after the loop shows that the spans reach the last slice.
    for (std::size_t k = 0; k < 222; ++k) {
        const auto [first, end] = waveformBarSpan(k, 222, 10000);
        EXPECT_EQ(first, next);
        EXPECT_TRUE(end - first == 45 || end - first == 46) << k;
        next = end;
    }
    EXPECT_EQ(next, 10000U);

    std::vector<std::uint8_t> slices(10000, 1);
    const auto [first, end] = waveformBarSpan(100, 222, 10000);
    // The loud slice sits at the very edge of the span: a bar that stopped one slice early would
    // miss it, and a neighbour that started one early would show it too.
    slices[end - 1] = 100; // the last slice of bar 100 is loud; its neighbour starts after it
    const WaveformBars bars = buildWaveformBars(peakOf(1, slices), r, false);
    ASSERT_EQ(bars.barCount, 222);
    const auto segments = segmentsOf(bars.path);
    EXPECT_NEAR(segments[100].bottom - segments[100].top, 2 * 44 * 0.44, 1e-9);
    EXPECT_NEAR(segments[101].bottom - segments[101].top, 1.0, 1e-9); // 44 × 0.01 × 0.44 → at least 0.5
    EXPECT_NEAR(bars.lineWidth, 0.8 + 0.1727, 0.01);                  // step 300 ÷ 222 × 0.72
}

TEST(WaveformGeometry, channelsGetLanesAndTheCombinedPeaksAreIgnored) {
    // The combined slices are all 100, so using them by mistake would show: bars would be 19.36
    // points high in a 22-point lane instead of 9.68.
    PeakSnapshot peak = peakOf(1, std::vector<std::uint8_t>(4, 100));
    peak.pc = std::vector<std::vector<std::uint8_t>>{{50, 50, 50, 50}, {50, 50}};
    const QRectF r(10, 8, 300, 44);
    const WaveformBars bars = buildWaveformBars(peak, r, false);
    EXPECT_EQ(bars.barCount, 4); // the longest channel
    EXPECT_EQ(bars.channelCount, 2);
    const auto segments = segmentsOf(bars.path);
    ASSERT_EQ(segments.size(), 8U);
    // The path holds all four bars of the first channel before those of the second, which is why
    // the index alone tells the lane, centred at 19 or 41.
    for (std::size_t i = 0; i < 8; ++i) {
        const double centre = i < 4 ? 8 + 11 : 8 + 33; // lanes of 22
        EXPECT_DOUBLE_EQ((segments[i].top + segments[i].bottom) / 2, centre);
        EXPECT_NEAR(segments[i].bottom - segments[i].top, 2 * 22 * 0.5 * 0.44, 1e-9); // not the 100s of p
    }
    // The shorter channel spreads its two slices over the four bars.
    EXPECT_EQ(waveformBarSpan(0, 4, 2), (std::pair<std::size_t, std::size_t>{0, 1}));
    // With more bars than slices, a span still holds a slice: bar 0 covers 0 to 0.5 in slices and
    // takes slice 0, bar 3 covers 1.5 to 2 and takes slice 1.
    EXPECT_EQ(waveformBarSpan(3, 4, 2), (std::pair<std::size_t, std::size_t>{1, 2}));

    // The two segments both belong to the second channel. Their centre stays at 41, so lane height
    // depends on the number of channels, not on how many hold data.
    peak.pc = std::vector<std::vector<std::uint8_t>>{{}, {80, 80}}; // an empty channel keeps its lane
    const auto lonely = segmentsOf(buildWaveformBars(peak, r, false).path);
    ASSERT_EQ(lonely.size(), 2U);
    EXPECT_DOUBLE_EQ((lonely[0].top + lonely[0].bottom) / 2, 8 + 33);
}

TEST(WaveformGeometry, badPeaksDrawNothingOrCappedBars) {
    const QRectF r(10, 8, 300, 44);
    EXPECT_EQ(buildWaveformBars(peakOf(1, {}), r, false).barCount, 0);
    EXPECT_TRUE(buildWaveformBars(peakOf(1, {}), r, false).path.isEmpty());
    PeakSnapshot silent = peakOf(1, {});
    silent.pc = std::vector<std::vector<std::uint8_t>>{{}, {}};
    EXPECT_EQ(buildWaveformBars(silent, r, false).barCount, 0);

    // Without the cap, 255 would give 2 × 44 × 2.55 × 0.44 = 98.7 points, far taller than the
    // 44-point rectangle.
    const auto loud = segmentsOf(buildWaveformBars(peakOf(1, {255, 101}), r, false).path);
    ASSERT_EQ(loud.size(), 2U);
    EXPECT_NEAR(loud[0].bottom - loud[0].top, 2 * 44 * 0.44, 1e-9); // drawn as 100
    EXPECT_NEAR(loud[1].bottom - loud[1].top, 2 * 44 * 0.44, 1e-9);

    // Narrower than one bar step: still one bar.
    const WaveformBars one = buildWaveformBars(peakOf(1, {40, 90, 20}), QRectF(10, 8, 0.5, 44), false);
    EXPECT_EQ(one.barCount, 1);
    // The single bar spans all three slices and shows the largest, 90: 34.85 points high.
    EXPECT_NEAR(segmentsOf(one.path)[0].bottom - segmentsOf(one.path)[0].top, 2 * 44 * 0.9 * 0.44, 1e-9);
    // The minimum of one bar holds only while there is some width; at zero there is none.
    EXPECT_EQ(buildWaveformBars(peakOf(1, {40}), QRectF(10, 8, 0, 44), false).barCount, 0);
}

TEST(WaveformGeometry, theCompactFormHasFewerBolderLowerBars) {
    const QRectF r = waveformDrawingRect({120, 28}, true); // 116 × 22
    const WaveformBars bars = buildWaveformBars(peakOf(1, std::vector<std::uint8_t>(500, 100)), r, true);
    EXPECT_EQ(bars.barCount, 44); // 116 ÷ 2.6
    // The step 2.636 × 0.72 gives 1.898, inside the limits, so this checks the proportional width.
    // The two-slice case below has a step of 58 and reaches the upper limit.
    EXPECT_DOUBLE_EQ(bars.lineWidth, std::clamp(116.0 / 44 * 0.72, 1.1, 2.0));
    const auto segments = segmentsOf(bars.path);
    EXPECT_NEAR(segments[0].bottom - segments[0].top, 2 * 22 * 0.36, 1e-9);
    const WaveformBars wide = buildWaveformBars(peakOf(1, {100, 100}), r, true);
    EXPECT_DOUBLE_EQ(wide.lineWidth, 2.0);
}

TEST(WaveformGeometry, thePlayedSpanRunsFromTheStartOrToTheEndOfTheRegion) {
    struct Case {
        double c, e, g;
        bool backward;
        WaveformSpan span;
    };
    // A span is a start and a width, not two edges: {160, 50} ends at 210. The first number is
    // held between the next two before the span is taken, so 260 played backward gives an empty
    // span at 210.
    const Case cases[] = {
        {110, 110, 210, false, {110, 0}},   // before the region: nothing played
        {60, 110, 210, false, {110, 0}},    // clamped to the start edge
        {260, 110, 210, false, {110, 100}}, // past the end: the whole region
        {160, 110, 210, false, {110, 50}},
        {160, 110, 210, true, {160, 50}}, // backward: from the playhead to the end
        {260, 110, 210, true, {210, 0}},
        {10, 10, 510, true, {10, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waveformPlayedSpan(c.c, c.e, c.g, c.backward), c.span)
            << c.c << (c.backward ? " back" : "");
}

TEST(WaveformGeometry, partRangesKeepTheEdgesApart) {
    // value() throws when there is no range, so the case without a region calls the function
    // directly.
    const auto range = [](NativeWaveformPart part, WaveformRegion region) {
        return waveformPartRange(part, 10, region).value();
    };
    EXPECT_DOUBLE_EQ(range(NativeWaveformPart::start, {2, 4}).minimum, 0);
    EXPECT_DOUBLE_EQ(range(NativeWaveformPart::start, {2, 4}).maximum, 3.999);
    EXPECT_DOUBLE_EQ(range(NativeWaveformPart::end, {2, 4}).minimum, 2.001);
    EXPECT_DOUBLE_EQ(range(NativeWaveformPart::end, {2, 4}).maximum, 10);
    // The edges are 0.0005 apart, less than the usual 0.001. Subtracting would put the start's
    // maximum at 1.9995, below its present value, so the limit stays at 2.0; the end's minimum
    // stays at 2.0005 likewise.
    EXPECT_DOUBLE_EQ(range(NativeWaveformPart::start, {2.0, 2.0005}).maximum, 2.0);
    EXPECT_DOUBLE_EQ(range(NativeWaveformPart::end, {2.0, 2.0005}).minimum, 2.0005);
    EXPECT_DOUBLE_EQ(range(NativeWaveformPart::position, {2, 4}).maximum, 10);
    EXPECT_FALSE(waveformPartRange(NativeWaveformPart::end, 10, std::nullopt).has_value());
}

TEST(WaveformGeometry, theLevelUnderThePointerIsTheLoudestChannelOfItsBar) {
    PeakSnapshot peak = peakOf(1, {});
    peak.pc = std::vector<std::vector<std::uint8_t>>{{10, 10, 10, 10}, {5, 200, 5, 70}};
    EXPECT_EQ(waveformLevelAt(peak, 0, 500), 10);
    // 0.3 of four bars is 1.2, so bar 1, where the channels hold 10 and 200.
    EXPECT_EQ(waveformLevelAt(peak, 0.3, 500), 100); // capped
    // A fraction of 1 would point one past the last bar, so the index has to be held at 3.
    EXPECT_EQ(waveformLevelAt(peak, 1, 500), 70);    // the last bar
    EXPECT_EQ(waveformLevelAt(peak, -2, 500), 10);
    EXPECT_FALSE(waveformLevelAt(peakOf(1, {}), 0.5, 500).has_value());
}

TEST(PlaybackTime, hundredthsRoundHalfAwayFromZeroAndBadInputReadsAsDashes) {
    // Rounding comes before the split into minutes, so 59.999 carries over to 1:00.00 instead of
    // showing 60 seconds. Minutes are not folded into hours. The sign counts before rounding:
    // −0.001 reads as dashes, while −0.0 is not below zero and reads as zero. The largest accepted
    // value times 100 is 4611686018427388000, whose nearest double is 4611686018427387904, hence
    // 39.04 and not 40.00 at the end.
    const std::pair<double, const char*> cases[] = {
        {83.456, "1:23.46"},  {0, "0:00.00"},
        {-0.0, "0:00.00"},    {3600, "60:00.00"},
        {59.999, "1:00.00"},  {0.005, "0:00.01"},
        {0.004, "0:00.00"},   {9.995, "0:09.99"}, // 9.995 × 100 is 999.4999… in doubles
        {61.5, "1:01.50"},    {46116860184273880.0, "768614336404564:39.04"}, // the largest accepted,
        {-1, "--:--"},        {-0.001, "--:--"},
        {kInfinity, "--:--"}, {-kInfinity, "--:--"},
        {kNaN, "--:--"},      {46116860184273888.0 * 2, "--:--"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatPlaybackTime(seconds), text) << seconds;
}

} // namespace
} // namespace zav
