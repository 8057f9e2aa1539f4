/*
 * Places the timeline's widgets and pads on one sheet, fills them with fixed sample data through
 * their setters and saves the result as images; a second test computes contrast ratios from the
 * palette without drawing anything. The sheet is built from top to bottom on a single y cursor
 * that the helper lambdas and blocks advance, so moving a block moves everything after it. Lanes,
 * rulers, detail rows and the overlay share one total length, and lanes and rulers also share
 * their markers, so their positions can be compared down the page. The contrast test switches the
 * palette's global mode and puts it back at the end.
 */
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "studio/views/NativeStudioBouncePad.h"
#include "studio/views/NativeStudioLegendKey.h"
#include "studio/views/NativeStudioMotionPad.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioXYPad.h"
#include "studio/views/StudioColours.h"
#include "studio/views/timeline/NativeStudioDetailRow.h"
#include "studio/views/timeline/NativeStudioLane.h"
#include "studio/views/timeline/NativeStudioLanesBackground.h"
#include "studio/views/timeline/NativeStudioTimelineOverlay.h"
#include "studio/views/timeline/NativeStudioTimelineRuler.h"

#include "studio/views/StudioViewsTestSupport.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zav {
namespace {

// The length of 2 is the sound's own; the duration shown on a lane is set separately by the lane
// lambda and may differ from it.
StudioLayer lookLayer(const char* name, double offset, std::int64_t colour) {
    StudioLayer layer;
    layer.sound.name = name;
    layer.sound.length = 2;
    layer.offset = offset;
    layer.colour = colour;
    return layer;
}

std::vector<float> lookPeaks() {
    std::vector<float> peaks(96);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const double t = static_cast<double>(i) / 96;
        // The fmod restarts the decay halfway, giving two bursts: the envelope falls from 1 to
        // about 0.14 at index 47 and jumps back to 1 at index 48. The sine factor stays between
        // 0.2 and 1, so each peak is above 0 and at most 1.
        peaks[i] = static_cast<float>(std::exp(-4 * std::fmod(t, 0.5)) * (0.6 + 0.4 * std::sin(40 * t)));
    }
    return peaks;
}

// The timeline's views as the Studio page shows them, light beside dark, at 2× and 1×: studio-timeline.png
// and studio-timeline-1x.png, for a person to look at.
TEST(StudioTimelineLook, rendersLanesRowsRulersOverlayAndPadsInBothAppearances) {
    // Declared before the sheet so that it is destroyed after it, because the sliders in the
    // detail rows are given this queue.
    ManualMainQueue queue;
    QWidget sheet;
    sheet.setAttribute(Qt::WA_NoSystemBackground);
    constexpr int kWidth = 760;
    constexpr double kTotal = 8;
    int y = 10;
    const auto caption = [&](const QString& text) {
        auto* label = new test::StudioSheetCaption(text, &sheet);
        label->setGeometry(16, y, kWidth - 32, 14);
        y += 18;
    };
    // The last marker, at 9 s, lies beyond the total of 8 s, so lanes and rulers are also handed
    // one that is out of range.
    const std::vector<double> markers{1.5, 5.25, 9};
    const auto lane = [&](StudioLayer layer, double duration) {
        auto* view = new NativeStudioLane(std::move(layer), &sheet);
        view->setGeometry(0, y, kWidth, 36);
        view->setTotal(kTotal);
        view->setDuration(duration);
        view->setMarkers(markers);
        // Advances by exactly the lane's height, so successive lanes touch as they do in a list.
        y += 36;
        return view;
    };

    caption("Lanes: selected with peaks and fades; also selected with 32 cells over 16 steps; muted; dimmed "
            "with a drop line");
    {
        StudioLayer layer = lookLayer("Whoosh Rise", 0.5, 0);
        layer.fadeIn = 0.4;
        layer.fadeOut = 0.8;
        auto* view = lane(layer, 2);
        view->setSelected(true);
        view->setDetailsOpen(true);
        view->setPeaks(lookPeaks());
    }
    {
        StudioLayer layer = lookLayer("Kick Pattern", 2.5, 1);
        // Six of the 16 steps are switched on; the 32 cells in the caption are two passes over
        // this pattern.
        std::vector<bool> pattern(16, false);
        for (const int on : {0, 3, 6, 8, 12, 14}) {
            pattern[static_cast<std::size_t>(on)] = true;
        }
        layer.pattern = pattern;
        auto* view = lane(layer, 4);
        view->setAlsoSelected(true);
    }
    {
        StudioLayer layer = lookLayer("Muted Shimmer Sparkle Texture With A Long Name", 1, 4);
        layer.muted = true;
        layer.fadeOut = 0.5;
        auto* view = lane(layer, 3);
        view->setPeaks(lookPeaks());
        view->setAccessoryWidth(40);
    }
    {
        StudioLayer layer = lookLayer("Dimmed Pad", 4, 2);
        // Longer than the 2.5 s duration given below, so this lane has to draw a fade-in that does
        // not fit.
        layer.fadeIn = 3;
        auto* view = lane(layer, 2.5);
        view->setDimmed(true);
        view->setPeaks(lookPeaks());
        QMimeData data;
        data.setData("application/x-com.zavlib.studio.block", "block.tone");
        // Neither a leave nor a drop follows, so the lane is still in its drag-over state when the
        // sheet is saved. The event and its data are gone by then, so the lane must not hold on to
        // either pointer.
        QDragEnterEvent enter(QPoint(330, 18), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
    }
    {
        auto* background = new NativeStudioLanesBackground(&sheet);
        background->setGeometry(0, y, kWidth, 30);
        background->setDropX(600);
        y += 38;
    }

    caption("Detail rows: level with keys, pan without keys, fade-in and fade-out (inactive)");
    const auto row = [&](const QString& name, NativeStudioDetailRow::Shape shape) {
        auto* slider = new NativeStudioSlider(name, 0.6, [](double v) { return QString::number(v, 'f', 2); }, queue);
        auto* view = new NativeStudioDetailRow(slider, shape, &sheet);
        view->setGeometry(0, y, kWidth, 32);
        view->setTotal(kTotal);
        // Offset, duration and colour index repeat those of the "Whoosh Rise" lane, so the rows
        // read as the details of that lane.
        view->setOffset(0.5);
        view->setDuration(2);
        view->setColour(layerColour(0));
        y += 32;
        return view;
    };
    {
        auto* level = row("Level", NativeStudioDetailRow::Shape::span);
        level->setAnimatable(true);
        // Positions rise from 0 to 1. The third key has the hold ease while the others keep the
        // default, so the row shows both kinds of transition.
        level->setKeys(std::vector<StudioKey>{{0, 0.2}, {0.35, 0.9}, {0.7, 0.5, StudioKey::Ease::hold}, {1, 0.8}});
        auto* pan = row("Pan", NativeStudioDetailRow::Shape::span);
        pan->setAnimatable(true);
        auto* fadeIn = row("Fade in", NativeStudioDetailRow::Shape::fadeIn);
        fadeIn->setAmount(0.6);
        auto* fadeOut = row("Fade out", NativeStudioDetailRow::Shape::fadeOut);
        fadeOut->setAmount(0.9);
        fadeOut->setActive(false);
        y += 8;
    }

    caption("Rulers: seconds with named markers, hover and the playhead; 25 fps zoomed in");
    const auto ruler = [&](const StudioTimeUnits& units, StudioTimelineSpan span) {
        auto* view = new NativeStudioTimelineRuler(&sheet);
        view->setGeometry(0, y, kWidth, 32);
        view->setTotal(kTotal);
        view->setUnits(units);
        view->setSpan(span);
        view->setMarkers(markers);
        // Called with a marker's time: 1.5 gets the short name, while 5.25 and 9 get the long one
        // that has to be shortened.
        view->setMarkerName([](double time) -> std::optional<QString> {
            if (time < 2) {
                return QString("Impact");
            }
            return QString("A very long marker name that is cut at 120 points");
        });
        y += 38;
        return view;
    };
    {
        auto* seconds = ruler(StudioTimeUnits::seconds(), {0, 1});
        seconds->setTime(3.2);
        seconds->setHover(6.1);
        // The span is in fractions of the total, so 0.125 to 0.375 of 8 s shows 1 s to 3 s. The
        // playhead at 2.4 s falls inside it, on frame 60 at 25 fps.
        auto* frames = ruler(StudioTimeUnits::frames(25), {0.125, 0.375});
        frames->setTime(2.4);
    }

    caption("Overlay over a lane: hover line and playhead");
    {
        lane(lookLayer("Under The Overlay", 3, 5), 2);
        auto* overlay = new NativeStudioTimelineOverlay(&sheet);
        // The lane call has already moved y past its lane, so y - 36 goes back over it. Siblings
        // stack in order of creation, which puts the overlay on top; creating it first would hide
        // it behind the lane.
        overlay->setGeometry(0, y - 36, kWidth, 36);
        overlay->setTotal(kTotal);
        overlay->setTime(4.2);
        overlay->setHover(2.2);
        y += 8;
    }

    caption("Pads: tone, motion with a path, bounce; legend keys");
    {
        auto* tone = new NativeStudioXYPad("Tone", &sheet);
        tone->setGeometry(16, y, 220, 156);
        tone->setX(0.62);
        tone->setY(0.7);
        auto* motion = new NativeStudioMotionPad("Motion", &sheet);
        motion->setGeometry(252, y, 220, 156);
        NativeStudioMotionPad::Path path;
        for (int i = 0; i <= 30; ++i) {
            const double t = i / 30.0;
            // Traces an arch of 31 points: x runs from 0.1 to 0.9, while y goes from 0.85 to 0.25
            // at the middle and back, all within 0 to 1.
            path.push_back({0.1 + 0.8 * t, 0.85 - 0.6 * std::sin(std::numbers::pi * t)});
        }
        motion->setPath(path);
        auto* bounce = new NativeStudioBouncePad("Bounce", &sheet);
        bounce->setGeometry(488, y, 220, 156);
        bounce->setTopStrip(true);
        auto* pitch = new NativeStudioLegendKey(true, &sheet);
        pitch->setGeometry(724, y + 10, 18, 12);
        auto* loud = new NativeStudioLegendKey(false, &sheet);
        loud->setGeometry(724, y + 30, 18, 12);
        y += 156 + 12;
    }
    // Has to come after the last block, when y holds the full height.
    sheet.resize(kWidth, y);

    EXPECT_TRUE(test::saveLookSheet(sheet, "studio-timeline"));
}

// Every text the timeline's views draw reaches 4.5:1 on what lies behind it, light and dark.
TEST(StudioTimelineLook, textsKeepTheirContrast) {
    // The mode is global to the process, so leaving it changed would affect tests that run later.
    // The checks in the loop are EXPECT, not ASSERT, because an ASSERT would return before the
    // mode is restored.
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        // Colours are resolved after setMode and again on each pass, since a resolved QColor is a
        // fixed value that no longer follows the mode.
        const QColor page = NativePalette::windowBackground().resolve();
        const QColor selected = NativePalette::selectionFill().resolve();
        const QColor primary = studio_tokens::primaryTextColour().resolve();
        const QColor secondary = studio_tokens::mutedTextColour().resolve();
        const QColor well = studio_tokens::subtleFillColour().resolve();
        struct Pair {
            const char* what;
            QColor text;
            QColor background;
        };
        const Pair pairs[] = {
            {"a selected lane's name", primary, selected},
            {"a muted lane's name", secondary, page},
            {"a muted selected lane's name", secondary, selected},
            {"ruler labels", secondary, page},
            {"marker names", NativeStudioTimelineRuler::markerNameColour(), page},
            {"pad captions", secondary, well},
        };
        for (const Pair& pair : pairs) {
            // 4.5:1 is the WCAG AA minimum for text of normal size. The message names the pair and
            // the mode, as the same pair is checked twice.
            EXPECT_GE(contrastRatio(pair.text, pair.background), 4.5)
                << pair.what << (mode == NativePalette::Mode::dark ? " (dark)" : " (light)");
        }
    }
    NativePalette::setMode(savedMode);
}

} // namespace
} // namespace zav
