/*
 * Checks a canvas widget from outside: which regions it repaints, which pixels it draws, which
 * range it shows and when it keeps or drops cached results. The fixture gives each test a fresh
 * canvas together with a main queue and a background executor that move only when the test steps
 * them. A frequency picture therefore takes three steps in a fixed order: a draw leaves a request
 * pending, the executor runs the work, and the main queue delivers the result to the canvas.
 * Stopping between those steps lets a test change the view, or destroy the canvas, while work is
 * still under way. One test uses a canvas without the step executor, and one checks colours with
 * no canvas at all.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"
#include "studio/viewcore/StudioCanvasGeometry.h"
#include "studio/views/StudioColours.h"

#include "QtTestSupport.h"
#include "StudioCanvasTestSupport.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace zav {
namespace {

// Gives a sine with a peak of 0.6 at 48000 samples a second. Low frequencies give broad shapes:
// 24000 samples at 5 Hz hold 2.5 cycles, and 60 samples at 2000 Hz also hold 2.5.
std::vector<float> canvasTone(std::size_t count, double frequency = 440) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(
            0.6 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / 48000));
    }
    return samples;
}

class NativeStudioCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = std::make_unique<NativeStudioCanvas>(queue, background);
        // Later expectations are worked out from this size: the middle is (316, 130), strips are
        // 260 high and the frequency picture is 600 wide, 32 less than the canvas. Changing it
        // means recalculating them.
        canvas->resize(632, 260);
    }

    // Shows the canvas and lets its first paint go by; returns the recorder of later paints.
    std::unique_ptr<test::PaintRecorder> shownAndWatched() {
        // The recorder is attached after the events of the first showing have been handled, so the
        // full first paint is not counted as a reaction to a setter.
        canvas->show();
        test::runPostedEvents();
        QApplication::processEvents();
        auto recorder = std::make_unique<test::PaintRecorder>(*canvas);
        return recorder;
    }

    // Counts the paint events that one change causes. The regions are cleared before the change
    // and left in the recorder afterwards, so a caller can inspect them until the next call. Qt
    // merges updates requested before events are processed, so a change that touches two places
    // still counts as one paint.
    std::size_t paintsAfter(test::PaintRecorder& recorder, const std::function<void()>& change) {
        recorder.regions.clear();
        change();
        QApplication::processEvents();
        return recorder.regions.size();
    }

    // Draws the canvas off screen, as a paint would.
    QImage drawn() { return canvas->grab().toImage(); }

    // Returns whether the canvas took the event. The same deltas are passed as pixel and as angle
    // deltas.
    bool sendWheel(QPointF at, QPoint pixels, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, canvas->mapToGlobal(at), pixels, pixels, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // The flag is cleared first, so a true result must come from the delivery and not from the
        // event's initial state.
        event.setAccepted(false);
        QApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }

    ManualMainQueue queue;
    test::CanvasStepExecutor background;
    // Declared last and so destroyed first, before the queue and the executor it was constructed
    // with.
    std::unique_ptr<NativeStudioCanvas> canvas;
};

TEST_F(NativeStudioCanvasTest, settersRedrawOnlyWhenTheirValueChanges) {
    // These values are set before the canvas is watched, so that repeating them below is a call
    // with an equal value.
    canvas->setMarkers({1, 2});
    canvas->setCue(0.5);
    canvas->setSelected(NativeStudioCanvas::KeyRef{NativeStudioCanvas::Line::pitch, 0});
    auto recorder = shownAndWatched();
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setMarkers({1, 2}); }), 0u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setCue(0.5); }), 0u);
    EXPECT_EQ(
        paintsAfter(*recorder,
                    [&] {
                        canvas->setSelected(NativeStudioCanvas::KeyRef{NativeStudioCanvas::Line::pitch, 0});
                    }),
        0u);
    // Nothing set these four before, so the calls also pin the starting state: no hover, no
    // spectrogram, not both, no overview.
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setHovered(std::nullopt); }), 0u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setShowsSpectrogram(false); }), 0u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setShowsBoth(false); }), 0u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setOverview(false); }), 0u);
    // One differing element is enough for the list to count as changed.
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setMarkers({1, 2.5}); }), 1u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setCue(0.75); }), 1u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setSelected(std::nullopt); }), 1u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setShowsBoth(true); }), 1u);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setClipIn(0); }), 1u)
        << "the clip redraws whatever its value";
}

TEST_F(NativeStudioCanvasTest, aPlayheadStepRepaintsTwoNarrowStrips) {
    auto recorder = shownAndWatched();
    const double x = canvas->geometry().xForFraction(0.5);
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setPlayhead(0.5); }), 1u);
    ASSERT_EQ(recorder->regions.front().rectCount(), 1);
    const QRect strip = recorder->regions.front().boundingRect();
    // The strip must cover 4 points on each side of the playhead, which is 8, and the ninth leaves
    // room for rounding outwards. For x = 100.5 the span 96.5 to 104.5 needs columns 96 to 104,
    // which is 9.
    EXPECT_LE(strip.width(), 9);
    EXPECT_LE(strip.left(), x - 4);
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the outer edge.
    EXPECT_GE(strip.right() + 1, x + 4);
    EXPECT_EQ(strip.height(), canvas->height());

    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setPlayhead(0.5); }), 0u)
        << "the same value redraws nothing";

    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setPlayhead(0.75); }), 1u);
    EXPECT_EQ(recorder->regions.front().rectCount(), 2) << "the old and the new strip only";
    int painted = 0;
    // Widths are summed per rectangle because the bounding rectangle would also include the
    // untouched gap between the two strips. The limit is twice the 9 allowed for one strip.
    for (const QRect& rect : recorder->regions.front()) {
        painted += rect.width();
    }
    EXPECT_LE(painted, 18);

    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setPlayhead(std::nullopt); }), 1u);
    EXPECT_EQ(recorder->regions.front().rectCount(), 1) << "only the old strip";
    EXPECT_EQ(paintsAfter(*recorder, [&] { canvas->setPlayhead(std::nullopt); }), 0u);
}

// Guards partial repaints: a strip drawn alone must not differ from the same columns of a full
// draw, or a moving playhead would leave visible seams. Layers, playhead, cue and a selected key
// are set so that their drawing is compared as well.
TEST_F(NativeStudioCanvasTest, aStripPaintedOnItsOwnMatchesTheWholePicture) {
    StudioSound sound;
    sound.steps = 0.5;
    sound.repeats = 0.3;
    canvas->setSound(sound);
    canvas->setOthers(
        {{std::make_shared<const std::vector<float>>(canvasTone(24000, 5)), 0.1, layerColour(2)}});
    canvas->setPlayhead(0.4);
    canvas->setCue(0.3);
    canvas->setSelected(NativeStudioCanvas::KeyRef{NativeStudioCanvas::Line::loud, 1});
    // Both drawn without a window background, the whole and then the strips alone.
    const auto render = [&](const QRegion& region) {
        QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // QWidget::render puts the region's top left at the given offset. Passing the region's own
        // corner keeps canvas column 253 in image column 253, so both images can be read at the
        // same coordinates.
        canvas->render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        return image;
    };
    // Columns, and a close-zoom line whose samples lie 10 points apart.
    for (const std::vector<float>& samples : {canvasTone(20000, 3), canvasTone(60, 2000)}) {
        canvas->setSamples(samples);
        const QImage whole = render(QRegion(canvas->rect()));
        // The first region holds two separate strips, like the old and new positions of a playhead
        // step. The other two are single strips elsewhere.
        for (const QRegion& strips : {QRegion(QRect(253, 0, 9, 260)) + QRegion(QRect(403, 0, 9, 260)),
                                      QRegion(QRect(20, 0, 9, 260)), QRegion(QRect(163, 0, 9, 260))}) {
            const QImage part = render(strips);
            // The frame's own rows are left out: there the frame's rounded clip meets the strip's edge.
            for (const QRect& strip : strips) {
                for (int y = 2; y < 258; ++y) {
                    for (int x = strip.left(); x <= strip.right(); ++x) {
                        const QColor a = part.pixelColor(x, y);
                        const QColor b = whole.pixelColor(x, y);
                        // The largest difference of the four channels counts, alpha included, so a
                        // strip that is missing or blended twice is caught even where its colour
                        // is close. Up to 2 of 255 is accepted.
                        const int difference =
                            std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                      std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                        ASSERT_LE(difference, 2) << "at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST_F(NativeStudioCanvasTest, samplesAndTheVisibleRangeDropTheColumns) {
    int zooms = 0;
    canvas->setOnZoom([&] { ++zooms; });
    canvas->setSamples(canvasTone(48000));
    // The columns are looked for after a draw, and each check that they were dropped comes before
    // the next draw, which could fill them again.
    drawn();
    ASSERT_TRUE(canvas->columns());
    const std::string key = canvas->columns()->key;
    drawn();
    EXPECT_EQ(canvas->columns()->key, key) << "an unchanged redraw reuses the columns";
    // The new samples equal the old ones, yet the columns are dropped: setting samples counts as a
    // change without a comparison of content.
    canvas->setSamples(canvasTone(48000));
    EXPECT_FALSE(canvas->columns());
    drawn();
    canvas->setVisible({0.6, 0.2});
    EXPECT_FALSE(canvas->columns());
    EXPECT_EQ(canvas->visible(), (StudioVisibleRange{0.2, 0.6})) << "an inverted range is put in order";
    // Samples were set twice since the callback was installed, so a count of 1 shows that the
    // range change alone reported a zoom.
    EXPECT_EQ(zooms, 1);
    // A range with a NaN end falls back to the full range and is still reported as a zoom.
    canvas->setVisible({std::numeric_limits<double>::quiet_NaN(), 0.5});
    EXPECT_EQ(canvas->visible(), (StudioVisibleRange{0, 1}));
    EXPECT_EQ(zooms, 2);

    // Other layers have their own cache, dropped when they are set.
    canvas->setOthers(
        {{std::make_shared<const std::vector<float>>(canvasTone(24000)), 0.25, layerColour(1)}});
    drawn();
    ASSERT_TRUE(canvas->otherColumns());
    EXPECT_EQ(canvas->otherColumns()->value.size(), 1u);
    canvas->setOthers({});
    EXPECT_FALSE(canvas->otherColumns());
}

TEST_F(NativeStudioCanvasTest, theOverviewClearsHoverAndSelection) {
    const NativeStudioCanvas::KeyRef key{NativeStudioCanvas::Line::loud, 1};
    // Both are set first, since an untouched canvas could pass the checks below without anything
    // being cleared.
    canvas->setHovered(key);
    canvas->setSelected(key);
    canvas->setOverview(true);
    EXPECT_FALSE(canvas->hovered());
    EXPECT_FALSE(canvas->selected());
    EXPECT_TRUE(canvas->overview());
}

TEST_F(NativeStudioCanvasTest, emptyActionsStandUnderTheMiddleOnlyWhileEmpty) {
    canvas->show();
    auto* first = new QPushButton("Record");
    first->setFixedSize(120, 30);
    // The canvas becomes the button's parent, so Qt's ownership covers the plain new. The button
    // stays hidden until the canvas is marked empty.
    canvas->setEmptyActions(first);
    EXPECT_EQ(first->parentWidget(), canvas.get());
    EXPECT_TRUE(first->isHidden());
    canvas->setIsEmpty(true);
    EXPECT_FALSE(first->isHidden());
    // The view is centred across and its top lies 22 below the middle: 632 / 2 = 316 less half of
    // 120, and 260 / 2 = 130 plus 22. The resize below must place it again by the same rule.
    EXPECT_EQ(first->geometry(), QRect(316 - 60, 130 + 22, 120, 30));
    canvas->resize(800, 400);
    EXPECT_EQ(first->geometry(), QRect(400 - 60, 200 + 22, 120, 30));

    // QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching the old button.
    QPointer<QPushButton> replaced(first);
    auto* second = new QPushButton("Open");
    canvas->setEmptyActions(second);
    EXPECT_FALSE(second->isHidden());
    // Deferred deletions are sent explicitly, because they would otherwise wait for a return to an
    // event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(replaced.isNull()) << "the replaced view is gone";
    canvas->setIsEmpty(false);
    EXPECT_TRUE(second->isHidden());
}

TEST_F(NativeStudioCanvasTest, ctrlOrAltScrollZoomsAtThePointerAndPlainScrollsPanOrPassOn) {
    const StudioCanvasGeometry before = canvas->geometry();
    const QPointF pointer(before.xForFraction(0.8), 100);
    EXPECT_TRUE(sendWheel(pointer, QPoint(0, 70), Qt::ControlModifier));
    // Each pixel of scroll zooms by 1.01, so 70 pixels give a factor of about 2.007 and a visible
    // width of about 0.498.
    const double width = 1 / std::pow(1.01, 70);
    EXPECT_NEAR(canvas->visible().width(), width, 1e-12);
    EXPECT_NEAR(canvas->geometry().xForFraction(0.8), pointer.x(), 1e-9)
        << "the pointer's fraction stays put";

    // The full range is restored between cases, since each zoom starts from the range the last one
    // left.
    canvas->setVisible({0, 1});
    EXPECT_TRUE(sendWheel(pointer, QPoint(70, 0), Qt::AltModifier))
        << "a wheel turned into a horizontal one by Alt";
    EXPECT_NEAR(canvas->visible().width(), width, 1e-12);

    canvas->setVisible({0, 1});
    EXPECT_FALSE(sendWheel(pointer, QPoint(-40, 0), Qt::NoModifier)) << "not zoomed: the scroll view scrolls";
    EXPECT_EQ(canvas->visible(), (StudioVisibleRange{0, 1}));

    canvas->setVisible({0.2, 0.4});
    EXPECT_TRUE(sendWheel(pointer, QPoint(150, 0), Qt::NoModifier));
    // A pan is scaled by the visible width: 150 of 600 points is a quarter, and a quarter of 0.2
    // is 0.05. A positive delta moves the range towards the start, from 0.2 to 0.15, and keeps its
    // width.
    EXPECT_NEAR(canvas->visible().lower, 0.15, 1e-12);
    EXPECT_NEAR(canvas->visible().upper, 0.35, 1e-12);
    EXPECT_FALSE(sendWheel(pointer, QPoint(10, 40), Qt::NoModifier)) << "mostly vertical: passed on";
}

TEST_F(NativeStudioCanvasTest, aPinchZoomsByItsMagnificationAtThePointer) {
    const QPointF pointer(canvas->geometry().xForFraction(0.3), 100);
    // The gesture's value of 1.0 is added to 1, giving a zoom factor of 2.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, pointer,
                              pointer, canvas->mapToGlobal(pointer), 1.0, QPointF());
    QApplication::sendEvent(canvas.get(), &pinch);
    EXPECT_NEAR(canvas->visible().width(), 0.5, 1e-12);
    // The fraction under the pointer keeps its place: 0.3 lies 30 percent into the full range, so
    // the new lower end is 0.3 - 0.3 * 0.5 = 0.15.
    EXPECT_NEAR(canvas->visible().lower, 0.15, 1e-12);

    int zooms = 0;
    canvas->setOnZoom([&] { ++zooms; });
    canvas->zoom(std::numeric_limits<double>::quiet_NaN());
    canvas->zoom(0);
    canvas->zoom(-1);
    EXPECT_EQ(zooms, 0) << "a factor that is not a positive number changes nothing";
    canvas->zoom(1000);
    // From a width of 0.5 a factor of 1000 would give 0.0005, so the zoom stops at its limit of
    // 1/64 of the whole.
    EXPECT_NEAR(canvas->visible().width(), 1.0 / 64, 1e-12);
    EXPECT_EQ(zooms, 1);
}

TEST_F(NativeStudioCanvasTest, theFrequencyPictureIsAskedForOncePerKeyAndStaleResultsAreDropped) {
    canvas->setSamples(canvasTone(24000));
    canvas->setShowsSpectrogram(true);
    drawn();
    ASSERT_TRUE(canvas->spectrogramPending());
    // Copied, because the canvas replaces its pending key when the view changes.
    const std::string first = *canvas->spectrogramPending();
    drawn();
    EXPECT_EQ(background.pending(), 1u) << "one request per key";

    // The view moves on before the first picture is done: its result is dropped.
    canvas->setVisible({0, 0.5});
    drawn();
    ASSERT_TRUE(canvas->spectrogramPending());
    const std::string second = *canvas->spectrogramPending();
    EXPECT_NE(first, second);
    EXPECT_EQ(background.pending(), 2u);
    // The older request is not withdrawn when the newer one is made. It still runs and delivers,
    // and the canvas must recognise by its key that the result is out of date.
    ASSERT_TRUE(background.runNext());
    queue.runPending();
    EXPECT_FALSE(canvas->spectrogram()) << "the superseded picture is not kept";
    EXPECT_EQ(canvas->spectrogramPending(), second) << "nor does it clear the newer request";

    ASSERT_TRUE(background.runNext());
    queue.runPending();
    ASSERT_TRUE(canvas->spectrogram());
    EXPECT_EQ(canvas->spectrogram()->key, second);
    EXPECT_FALSE(canvas->spectrogramPending());
    // The width is the canvas width less 32. The height of 192 is the same for the 200-high canvas
    // in the shared pool test, so it does not follow the canvas.
    EXPECT_EQ(canvas->spectrogram()->value.size(), QSize(600, 192));
    drawn();
    EXPECT_EQ(background.pending(), 0u) << "a finished key is drawn, not asked for again";

    // The tint is part of the key: a new tint asks again and shows the old picture meanwhile.
    canvas->setTint(DynamicColour(QColor(200, 40, 40)));
    drawn();
    EXPECT_EQ(background.pending(), 1u);
    EXPECT_EQ(canvas->spectrogram()->key, second);
}

TEST_F(NativeStudioCanvasTest, noFrequencyPictureForTooFewSamplesAndNoneAfterTheCanvasIsGone) {
    canvas->setSamples(std::vector<float>(64, 0.5f));
    canvas->setShowsSpectrogram(true);
    drawn();
    // A request is made even for 64 samples. It ends without a picture, and the pending key must
    // still be cleared, or the canvas would go on waiting for it.
    ASSERT_TRUE(background.runNext());
    queue.runPending();
    EXPECT_FALSE(canvas->spectrogram());
    EXPECT_FALSE(canvas->spectrogramPending()) << "the request ends even without a picture";

    canvas->setSamples(canvasTone(4800));
    drawn();
    // The canvas is destroyed while its request is still queued, so both the work and its delivery
    // run without it.
    canvas.reset();
    ASSERT_TRUE(background.runNext());
    EXPECT_NO_THROW(queue.runPending()) << "a result for a canvas that is gone is dropped";
}

TEST_F(NativeStudioCanvasTest, theFrequencyPictureIsMadeOnTheSharedPool) {
    // Built without an executor, so the work goes to the default one and finishes at a time the
    // test does not control. That is why the queue is run until the picture arrives instead of
    // being stepped.
    NativeStudioCanvas pooled(queue);
    pooled.resize(400, 200);
    pooled.setSamples(canvasTone(48000));
    pooled.setShowsBoth(true);
    pooled.grab();
    ASSERT_TRUE(pooled.spectrogramPending());
    EXPECT_TRUE(queue.runUntil([&] { return pooled.spectrogram().has_value(); }));
    EXPECT_EQ(pooled.spectrogram()->value.size(), QSize(368, 192));
}

TEST_F(NativeStudioCanvasTest, theBorderIsAccentedWhileADropHoversExceptInTheOverview) {
    canvas->setSamples(canvasTone(48000));
    // A point in the second column at half height, away from the rounded corners and just inside a
    // 1-point border.
    const QPoint edge(1, 130);
    const QColor plain = drawn().pixelColor(edge);
    canvas->setDropHighlight(true);
    const QColor highlighted = drawn().pixelColor(edge);
    EXPECT_GT(std::abs(highlighted.blue() - plain.blue()) + std::abs(highlighted.red() - plain.red()), 40);
    // The drop highlight is still on here, so the overview has to override it.
    canvas->setOverview(true);
    const QColor overview = drawn().pixelColor(edge);
    EXPECT_EQ(overview, plain) << "the overview keeps its 1-point border";
}

TEST(NativeStudioCanvasColours, everyTextKeepsItsContrastInBothAppearances) {
    const auto contrast = [](const QColor& text, const QColor& background) {
        // Text drawn over the background at its alpha.
        return contrastRatio(
            blendColours(background, QColor(text.red(), text.green(), text.blue()), text.alphaF()),
            background);
    };
    for (const bool dark : {false, true}) {
        const Appearance appearance{dark, false};
        const QColor canvasFill = studio_tokens::fieldFillColour().resolve(appearance);
        const QColor badgeFill = studio_tokens::raisedFillColour().resolve(appearance);
        EXPECT_GE(contrast(studio_tokens::primaryTextColour().resolve(appearance), canvasFill), 4.5) << dark;
        EXPECT_GE(contrast(studio_tokens::mutedTextColour().resolve(appearance), canvasFill), 4.5) << dark;
        // The cue badge's text: the accent, made legible on the badge where it is not.
        EXPECT_GE(contrast(legibleTextColour(studio_tokens::accentColour().resolve(appearance), badgeFill),
                           badgeFill),
                  4.5)
            << dark;
    }
}

// Feeds in values that are not numbers, infinite or out of range and asks only that drawing still
// yields an image; what the image shows is not checked.
TEST_F(NativeStudioCanvasTest, badInputDrawsWithoutFault) {
    StudioSound sound;
    sound.length = std::numeric_limits<double>::quiet_NaN();
    sound.pitchKeys = {{std::numeric_limits<double>::quiet_NaN(), 0.5},
                       {0.5, std::numeric_limits<double>::infinity()}};
    canvas->setSound(sound);
    std::vector<float> samples = canvasTone(2000);
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    canvas->setSamples(samples);
    canvas->setMarkers({-5, 1e9});
    canvas->setCue(std::numeric_limits<double>::infinity());
    canvas->setPlayhead(2.0);
    canvas->setShowsBoth(true);
    EXPECT_FALSE(drawn().isNull());
    // A single point leaves no room for the 32 points of width that the picture normally leaves
    // free.
    canvas->resize(1, 1);
    EXPECT_FALSE(drawn().isNull());
    canvas->resize(40, 40);
    canvas->setSamples(std::vector<float>());
    // Earlier draws may have left requests that this test never runs, so the count is compared
    // with its value just before the draw and not with zero.
    const std::size_t requests = background.pending();
    EXPECT_FALSE(drawn().isNull());
    EXPECT_EQ(background.pending(), requests) << "nothing to analyse";
}

} // namespace
} // namespace zav
