/*
 * Exercises the waveform view itself: when it rebuilds its bars, what it paints, and how its
 * playhead moves between position updates. Time is under the tests' control, with the manual queue
 * as the media clock and a helper that steps the animations, so speeds and glides come out as
 * exact numbers. Painting is checked on images rendered over a known background with pure red as
 * the accent, which makes the region, handles, playhead and played bars countable apart from the
 * ink. Expected places follow from x = 10 + 50·t for a 10 s sound at full width.
 */
#include "controls/waveform/NativeWaveformView.h"
#include "controls/motion/NativeLoadingView.h"
#include "controls/waveform/NativeWaveformPositionControl.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"
#include "WaveformTestSupport.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using test::flatPeak;
using test::wavePeak;

const QColor kAccent(255, 0, 0);
const QColor kBackground(255, 255, 255);

// The limits leave room for rounding and soft edges but shut out the region's fill: red at alpha
// 0.2 over white is about (255, 204, 204), whose green is far above 60.
bool isAccent(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

int accentPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isAccent(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Records the rectangles the view is asked to repaint.
class PaintRecorder final : public QObject {
public:
    std::vector<QRect> rects;

protected:
    // Returning false lets the paint go on to the view, so recording does not change what is
    // drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

// A shown window with a regular waveform 520 × 60: a 10 s sound maps 50 points to the second.
class NativeWaveformViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is larger than the view and has no layout, so tests can resize the view and
        // keep that exact size.
        window.resize(560, 120);
        view = new NativeWaveformView(queue, &window);
        view->setGeometry(0, 0, 520, 60);
        test::showActive(window);
    }
    // The setting is shared by the whole process. Resetting it here covers tests that stop early
    // at a failed ASSERT too.
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }

    // Plays from `from` in steps of `step` seconds every `every` seconds of the media clock, letting
    // the animation run for that long in between.
    void play(double from, double step, double every, int updates) {
        // The clock moves before each position is set, so the view sees `step` seconds of sound
        // per `every` seconds of time, a rate of step / every. play(0, 0.05, 0.05, 10) ends at 0.5
        // s with a rate of 1. The last action is a position update, which leaves any glide it
        // starts at its very beginning for the caller to examine.
        double position = from;
        for (int i = 0; i < updates; ++i) {
            queue.advance(every);
            test::advanceAnimations(static_cast<int>(every * 1000));
            position += step;
            view->setPosition(position);
        }
    }

    ManualMainQueue queue;
    QWidget window;
    NativeWaveformView* view = nullptr;
};

// Bars are built while painting, so each change is followed by a grab() before the count is read.
// Without it the count would not yet show whether the change caused a rebuild.
TEST_F(NativeWaveformViewTest, barsAreBuiltOncePerSizePeakAndForm) {
    view->setPeak(flatPeak(10, 50));
    (void)view->grab();
    EXPECT_EQ(view->barsBuildCount(), 1);
    view->setOnSeek([](double) {});
    const auto controls = view->positionControls();
    ASSERT_EQ(controls.size(), 3U);

    view->setPeak(flatPeak(10, 50)); // equal: nothing
    view->setPosition(4);
    view->setRegion(WaveformRegion{1, 2});
    (void)view->grab();
    EXPECT_EQ(view->barsBuildCount(), 1);
    EXPECT_EQ(view->positionControls().size(), 3U);
    // The same widget as before: updates must not replace the controls, or focus and accessibility
    // would lose their object.
    EXPECT_EQ(view->positionControls()[0], controls[0]);

    view->setPeak(flatPeak(10, 60));
    (void)view->grab();
    EXPECT_EQ(view->barsBuildCount(), 2);
    view->resize(400, 60);
    (void)view->grab();
    EXPECT_EQ(view->barsBuildCount(), 3);
    view->setCompact(true);
    (void)view->grab();
    EXPECT_EQ(view->barsBuildCount(), 4);
    view->setAccent(DynamicColour(kAccent));
    (void)view->grab();
    EXPECT_EQ(view->barsBuildCount(), 4); // a colour is no reason to rebuild
}

TEST_F(NativeWaveformViewTest, withoutPeaksAHairlineAndInRegularFormTheMessageOnItsBackground) {
    view->setEmptyMessage(QStringLiteral("No waveform"));
    const Appearance appearance{};
    const QImage image = test::renderOver(*view, kBackground);
    // The palette colour may be translucent, so the expected pixel is worked out by laying it over
    // the background with its own alpha.
    const QColor line = NativePalette::separator().resolve(appearance);
    const QColor expectedLine =
        blendColours(kBackground, QColor(line.red(), line.green(), line.blue()), line.alphaF());
    EXPECT_NEAR(QColor(image.pixel(20, 30)).red(), expectedLine.red(), 3); // the line's one crisp row
    EXPECT_EQ(QColor(image.pixel(20, 28)), kBackground);
    // The message's raised background: 8 points beside its text, 3 above and below.
    const QColor raised = NativePalette::surfaceFill().resolve(appearance);
    const QColor expectedRaised =
        blendColours(kBackground, QColor(raised.red(), raised.green(), raised.blue()), raised.alphaF());
    const QFontMetricsF metrics(systemFont(11));
    // The text is centred on x 260, so its left end is half its width before that. Measuring it
    // keeps the test independent of the font installed.
    const double textLeft = 260 - metrics.horizontalAdvance(QStringLiteral("No waveform")) / 2;
    // Five points left of the text is inside the 8-point margin. The sample is on the hairline's
    // own row, so it also shows that the line does not appear through the message's background.
    EXPECT_NEAR(QColor(image.pixel(static_cast<int>(textLeft - 5), 30)).red(), expectedRaised.red(), 3);
    // Ten points out is past the margin. Row 26 is used because row 30 carries the hairline here.
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(textLeft - 10), 26)), kBackground);

    view->setCompact(true);
    // The compact form leaves out the message and its background but keeps the line, so the sample
    // beside the text is taken three rows above it.
    const QImage compact = test::renderOver(*view, kBackground);
    EXPECT_EQ(QColor(compact.pixel(static_cast<int>(textLeft - 5), 27)), kBackground);
    EXPECT_NE(QColor(compact.pixel(20, 30)), kBackground);
}

// The line of a sound without peaks is kept as a picture between paints: wherever the view stands, at
// any width and scale, it is the line drawn straight onto the frame, pixel for pixel, on the first paint
// and on those that reuse the picture.
TEST_F(NativeWaveformViewTest, withoutPeaksTheKeptLineEqualsTheLineDrawnStraight) {
    const QColor line = NativePalette::separator().resolve(Appearance{});
    // No message is set in this test, so both forms draw the line alone and can be compared with
    // one reference.
    for (const bool compact : {true, false}) {
        view->setCompact(compact);
        for (const QSize size : {QSize(520, 60), QSize(133, 38), QSize(77, 21)}) {
            view->resize(size);
            for (const double scale : {1.0, 2.0}) {
                for (const QPoint at : {QPoint(0, 0), QPoint(3, 7), QPoint(3, 9)}) {
                    // The first pass may have to make the picture for this size and scale, while
                    // the second can reuse it.
                    for (int pass = 0; pass < 2; ++pass) {
                        // A coloured frame shows any difference in how the line's edges are mixed.
                        QImage drawn((QSizeF(size + QSize(12, 12)) * scale).toSize(),
                                     QImage::Format_ARGB32_Premultiplied);
                        drawn.fill(QColor(90, 140, 200));
                        QImage straight = drawn.copy();
                        {
                            QPainter painter(&drawn);
                            painter.scale(scale, scale);
                            // DrawChildren without DrawWindowBackground leaves the frame's colour
                            // in place around and beneath the line.
                            view->render(&painter, at, QRegion(), QWidget::DrawChildren);
                        }
                        {
                            QPainter painter(&straight);
                            painter.setRenderHint(QPainter::Antialiasing);
                            painter.scale(scale, scale);
                            painter.translate(at);
                            const QRectF r = view->drawingRect();
                            const double middle = std::floor(r.center().y()) + 0.5;
                            painter.setPen(QPen(line, 1));
                            painter.drawLine(QPointF(r.left(), middle), QPointF(r.right(), middle));
                        }
                        EXPECT_TRUE(drawn == straight)
                            << "compact " << compact << ", " << size.width() << " × " << size.height()
                            << " at (" << at.x() << ", " << at.y() << "), scale " << scale << ", paint "
                            << pass + 1;
                    }
                }
            }
        }
    }
}

TEST_F(NativeWaveformViewTest, regionFillAndHandlesNeedAPositiveDuration) {
    view->setAccent(DynamicColour(kAccent));
    // Peaks this low keep the bars near the middle, so samples close to the top and bottom see
    // just the region and its handles.
    view->setPeak(flatPeak(10, 1));
    view->setPosition(9.9); // the playhead out of the way, at x 505
    view->setRegion(WaveformRegion{2, 4});
    QImage image = test::renderOver(*view, kBackground);
    EXPECT_TRUE(isAccent(image.pixel(110, 6)));  // start handle, above the bars
    EXPECT_TRUE(isAccent(image.pixel(210, 54))); // end handle
    const QRgb fill = image.pixel(160, 10);      // the region at alpha 0.2
    // At alpha 0.2 the accent over white keeps red at 255 and lowers green to 204, which these
    // limits tell apart from both plain white and solid accent.
    EXPECT_GT(qRed(fill), 250);
    EXPECT_LT(qGreen(fill), 215);

    view->setRegion(WaveformRegion{2, 2}); // no width, both handles on one x
    image = test::renderOver(*view, kBackground);
    EXPECT_TRUE(isAccent(image.pixel(110, 6)));
    EXPECT_EQ(QColor(image.pixel(160, 10)), kBackground);

    // A sound of no length gives no way to map time to x, so everything that depends on time
    // disappears while the bars remain.
    view->setPeak(flatPeak(0, 50));
    view->setRegion(WaveformRegion{0, 0});
    EXPECT_FALSE(view->playbackVisible());
    image = test::renderOver(*view, kBackground);
    EXPECT_EQ(accentPixels(image), 0); // bars in ink, no region, handles or playhead
}

TEST_F(NativeWaveformViewTest, regionsAreKeptRightSideUpAndANaNBoundIsNone) {
    view->setRegion(WaveformRegion{4, 2});
    EXPECT_EQ(view->region(), (WaveformRegion{2, 4}));
    // A region is already set at this point, so the NaN has to clear it, not merely be ignored.
    view->setRegion(WaveformRegion{std::nan(""), 2});
    EXPECT_FALSE(view->region().has_value());
}

TEST_F(NativeWaveformViewTest, theLoadingStateFollowsPreparingAndThePeak) {
    using State = NativeLoadingView::State;
    view->setPeak(flatPeak(10, 50));
    view->setPreparing(true);
    ASSERT_NE(view->loadingView(), nullptr);
    EXPECT_EQ(view->loadingView()->objectName(), "waveformLoading");
    EXPECT_EQ(view->loadingView()->style(), NativeLoadingStyle::waveform);
    // The second argument follows whether there is a peak: true here, false further down where the
    // peak has been removed.
    EXPECT_EQ(view->loadingView()->state(), State::loading("Preparing waveform", true)); // bars stay visible
    EXPECT_EQ(view->loadingView()->geometry(), view->rect());
    view->setPreparing(false);
    EXPECT_EQ(view->loadingView()->state(), State::ready("Waveform ready"));

    view->setPeak(std::nullopt);
    view->setPreparing(true);
    EXPECT_EQ(view->loadingView()->state(), State::loading("Preparing waveform", false));
    // The loading view's appearance depends on the queue's clock, so the test moves that on by
    // hand instead of waiting.
    queue.advance(0.18);
    EXPECT_TRUE(view->loadingView()->isVisible());
    view->setPreparing(false);
    // Without a peak the end of preparing leads to the empty state, since there is no waveform to
    // call ready.
    EXPECT_EQ(view->loadingView()->state(), State::empty());
}

// At a rate of 1 the playhead heads for where the sound will be 0.12 s later. From 0.5 s that is
// 0.62 s, or x 41, and the played span grows to 31 points from its left end at 10.
TEST_F(NativeWaveformViewTest, playingForwardMeasuresTheSpeedAndGlidesAheadWithoutRebuildingBars) {
    view->setPeak(flatPeak(10, 50));
    view->setAnimatesPlayback(true);
    (void)view->grab();
    const int built = view->barsBuildCount();
    play(0, 0.05, 0.05, 10);
    EXPECT_NEAR(view->measuredRate(), 1, 1e-9);
    ASSERT_TRUE(view->isAnimatingAhead());
    EXPECT_NEAR(view->targetPlayheadX(), view->xForTime(0.5 + 0.12), 1e-9);
    EXPECT_NEAR(view->targetPlayedSpan().width, view->xForTime(0.62) - 10, 1e-9);
    const double before = view->playheadX();
    test::advanceAnimations(60);
    EXPECT_GT(view->playheadX(), before);
    EXPECT_LT(view->playheadX(), view->targetPlayheadX());
    // 160 ms in all is longer than the 0.12 s looked ahead. With no new position the playhead
    // rests at its target and does not run on.
    test::advanceAnimations(100);
    EXPECT_FALSE(view->isAnimatingAhead());
    EXPECT_DOUBLE_EQ(view->playheadX(), view->xForTime(0.62));
    (void)view->grab();
    EXPECT_EQ(view->barsBuildCount(), built);
}

TEST_F(NativeWaveformViewTest, jumpsShowAtOnceAndResetTheSpeed) {
    view->setPeak(flatPeak(10, 50));
    view->setAnimatesPlayback(true);
    play(0, 0.05, 0.05, 6);
    ASSERT_TRUE(view->isAnimatingAhead());

    // The position was 0.3 s, so this cannot be ordinary playback. The speed is forgotten as well,
    // or the next glide would start from a rate that includes the jump.
    view->setPosition(3.3); // a seek of 3 s
    EXPECT_FALSE(view->isAnimatingAhead());
    EXPECT_EQ(view->measuredRate(), 0);
    EXPECT_DOUBLE_EQ(view->playheadX(), view->xForTime(3.3));

    play(3.3, 0.05, 0.05, 4);
    ASSERT_TRUE(view->isAnimatingAhead());
    view->setPosition(view->position() - 0.1); // backwards while playing forward
    EXPECT_FALSE(view->isAnimatingAhead());
    EXPECT_EQ(view->measuredRate(), 0);
    EXPECT_DOUBLE_EQ(view->playheadX(), view->xForTime(view->position()));

    // A NaN position is shown at the start, x 10. It is set twice because NaN is unequal to
    // itself, so a check for an unchanged value does not catch the second call.
    view->setPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(view->playheadX(), 10);
    view->setPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(view->playheadX(), 10);
}

TEST_F(NativeWaveformViewTest, onlyPlausibleSpeedsUnderFullMotionGlide) {
    // A longer sound leaves room for positions up to 50 s. At full width it maps 5 points to the
    // second.
    view->setPeak(flatPeak(100, 50));
    view->setAnimatesPlayback(true);
    play(0, 0.001, 0.05, 5); // 0.02 s a second
    EXPECT_NEAR(view->measuredRate(), 0.02, 1e-9);
    EXPECT_FALSE(view->isAnimatingAhead());

    // A jump between the runs resets the measured speed, so the next rate comes from its own run
    // alone.
    view->setPosition(10);
    play(10, 0.2, 0.02, 5); // ten times real time
    EXPECT_NEAR(view->measuredRate(), 10, 1e-6);
    EXPECT_FALSE(view->isAnimatingAhead());

    view->setPosition(50);
    SystemAccessibility::shared().setReduceMotion(true);
    play(50, 0.05, 0.05, 5);
    // Reduce Motion stops the glide, not the measuring: the rate is still 1 but the playhead
    // stands exactly at the position.
    EXPECT_NEAR(view->measuredRate(), 1, 1e-9);
    EXPECT_FALSE(view->isAnimatingAhead());
    EXPECT_DOUBLE_EQ(view->playheadX(), view->xForTime(view->position()));

    SystemAccessibility::shared().setReduceMotion(false);
    view->setAnimatesPlayback(false);
    play(50, 0.05, 0.05, 5);
    EXPECT_FALSE(view->isAnimatingAhead());
}

// Spans are a left x and a width. Forward play fills from the region's start, or x 10 without one,
// up to the position; backward play fills from the position to the region's end, or x 510. A
// position outside the region is clamped to it, so 1 s gives no width and 5 s the full 100.
TEST_F(NativeWaveformViewTest, thePlayedSpanFollowsRegionAndDirection) {
    view->setPeak(flatPeak(10, 50));
    view->setRegion(WaveformRegion{2, 4});
    view->setPosition(1);
    EXPECT_EQ(view->playedSpan(), (WaveformSpan{110, 0}));
    view->setPosition(5);
    EXPECT_EQ(view->playedSpan(), (WaveformSpan{110, 100}));
    view->setPlaysBackward(true);
    view->setPosition(3);
    EXPECT_EQ(view->playedSpan(), (WaveformSpan{160, 50}));
    view->setRegion(std::nullopt);
    EXPECT_EQ(view->playedSpan(), (WaveformSpan{160, 350}));
    view->setPlaysBackward(false);
    EXPECT_EQ(view->playedSpan(), (WaveformSpan{10, 150}));
}

TEST_F(NativeWaveformViewTest, smallCompactOrSilentViewsHaveNoPlaybackDisplay) {
    view->setPeak(flatPeak(10, 50));
    EXPECT_TRUE(view->playbackVisible());
    // The limits are exclusive: playback needs more than 20 points of width and more than 16 of
    // height. The last row returns to full size for the checks that follow.
    const std::pair<QSize, bool> sizes[] = {
        {{20, 60}, false}, {{21, 16}, false}, {{21, 17}, true}, {{1, 60}, false}, {{520, 60}, true}};
    for (const auto& [size, visible] : sizes) {
        view->resize(size);
        EXPECT_EQ(view->playbackVisible(), visible) << size.width() << "×" << size.height();
    }
    (void)test::renderOver(*view, kBackground); // a 1-point view draws without trouble
    view->setCompact(true);
    EXPECT_FALSE(view->playbackVisible());
    view->setCompact(false);
    EXPECT_TRUE(view->playbackVisible());
    view->setPeak(flatPeak(std::numeric_limits<double>::infinity(), 50));
    EXPECT_FALSE(view->playbackVisible());
}

TEST_F(NativeWaveformViewTest, aPositionUpdateRepaintsOnlyTheStripBetweenOldAndNewPlayhead) {
    view->setPeak(flatPeak(10, 50));
    view->setPosition(1);
    (void)view->grab();
    // Clears repaints still pending from the setup before the recorder is installed, as they could
    // cover the whole view and break the width limit.
    test::runPostedEvents();
    PaintRecorder recorder;
    view->installEventFilter(&recorder);
    const int built = view->barsBuildCount();
    view->setPosition(1.05); // x 60 → 62.5
    test::runPostedEvents();
    QCoreApplication::processEvents();
    // Without this an update that repainted nothing would pass, because the loop below would have
    // nothing to check.
    ASSERT_FALSE(recorder.rects.empty());
    for (const QRect& rect : recorder.rects) {
        // The playhead is wider than its x, so the strip has to reach some points beyond both 60
        // and 62.5 to erase the old one and draw the new one whole.
        EXPECT_LE(rect.left(), 56);
        EXPECT_GE(rect.right(), 66);
        EXPECT_LE(rect.width(), 14) << "repainted " << rect.width() << " points";
    }
    EXPECT_EQ(view->barsBuildCount(), built);
    view->removeEventFilter(&recorder);
}

TEST_F(NativeWaveformViewTest, thePlayedBarsAndPlayheadTakeTheAccent) {
    view->setPeak(flatPeak(10, 100));
    view->setPosition(5);
    QImage image = test::renderOver(*view, kBackground);
    // Before an accent is set nothing may be red, which shows that the red counted later comes
    // from setAccent.
    EXPECT_EQ(accentPixels(image), 0);
    view->setAccent(DynamicColour(kAccent));
    image = test::renderOver(*view, kBackground);
    EXPECT_TRUE(isAccent(image.pixel(260, 3))); // the playhead's dot
    // Counts in a band of 20 rows around the middle, where the bars are. It holds the image by
    // reference, so it reads the latest rendering.
    const auto accentIn = [&image](int left, int right) {
        int count = 0;
        for (int x = left; x < right; ++x)
            for (int y = 20; y < 40; ++y)
                count += isAccent(image.pixel(x, y)) ? 1 : 0;
        return count;
    };
    // The band has 238 × 20 = 4760 pixels. The limit of 1000 leaves plenty for the gaps between
    // bars.
    EXPECT_GT(accentIn(12, 250), 1000); // the played bars
    // Starts 10 points right of the playhead at x 260, so its own accent is not counted with the
    // unplayed bars.
    EXPECT_EQ(accentIn(270, 510), 0);   // the rest in ink
}

} // namespace
} // namespace zav
