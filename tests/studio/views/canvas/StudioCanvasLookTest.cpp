/*
 * Draws the sound canvas into images through QWidget::render, without showing a window. One test
 * lays ten canvases out on a sheet; the other fills a single large canvas with 32 layers and also
 * compares pixel colours on both sides of the playhead. Frequency pictures arrive later through
 * the manual queue, so for each appearance the order is: set the palette mode, paint once to
 * request the pictures, run the queue until none is pending, then render. The palette mode is
 * shared state, so both tests save it and put it back.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "composition/engine/StudioRenderer.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/StudioColours.h"

#include "studio/views/StudioViewsTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace zav {
namespace {

std::vector<float> renderedSamples(const StudioSound& sound) {
    return StudioRenderer::render(sound).left;
}

// A sine at 48,000 samples a second whose loudness falls from full to about 0.22 (exp(-1.5)) in
// half a second and then jumps back, which gives repeated beats. A length of 0.5 seconds makes
// 24,000 samples.
std::shared_ptr<const std::vector<float>> layerTone(double frequency, double seconds, double level) {
    auto samples = std::make_shared<std::vector<float>>(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < samples->size(); ++i) {
        const double t = static_cast<double>(i) / 48000;
        const double envelope = std::exp(-3 * std::fmod(t, 0.5));
        (*samples)[i] = static_cast<float>(level * envelope * std::sin(2 * std::numbers::pi * frequency * t));
    }
    return samples;
}

// The sound canvas in each of its states, in light and dark, drawn at twice the size as on a 2× screen:
// studio-canvas.png, for a person to look at; the dark one once more at 1× (studio-canvas-1x.png).
TEST(StudioCanvasLook, rendersTheCanvasInEachStateAndAppearance) {
    // Declared before the sheet and so destroyed after it, which keeps the queue alive as long as
    // the canvases made with it.
    ManualMainQueue queue;
    QWidget sheet;
    sheet.setAttribute(Qt::WA_NoSystemBackground);
    constexpr int kCanvasWidth = 480;
    constexpr int kCanvasHeight = 220;
    constexpr int kSheetWidth = 16 + 2 * (kCanvasWidth + 16);
    // Kept in the order of adding; the checks at the end pick the two frequency canvases by index
    // 5 and 6, so a canvas inserted before them shifts both.
    std::vector<NativeStudioCanvas*> canvases;
    int index = 0;
    const auto add = [&](const QString& caption) {
        const int column = index % 2;
        const int row = index / 2;
        const int x = 16 + column * (kCanvasWidth + 16);
        const int y = 12 + row * (kCanvasHeight + 30);
        auto* label = new test::StudioSheetCaption(caption, &sheet);
        label->setGeometry(x + 4, y, kCanvasWidth, 14);
        auto* canvas = new NativeStudioCanvas(queue, &sheet);
        canvas->setGeometry(x, y + 18, kCanvasWidth, kCanvasHeight);
        canvases.push_back(canvas);
        ++index;
        return canvas;
    };
    // Builds a new row at each call, because a widget can sit in just one parent and two canvases
    // need one.
    const auto emptyActions = [] {
        auto* actions = new QWidget;
        auto* layout = new QHBoxLayout(actions);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (const QString& title : {QString("Blocks"), QString("Record"), QString("Open File…")}) {
            layout->addWidget(
                new NativeStudioPill(title, std::nullopt, NativeStudioPill::Style::bordered, [] {}));
        }
        return actions;
    };

    StudioSound rising;
    rising.name = "Rise";
    rising.length = 1.2;
    rising.pitchKeys = {{0, 0.42}, {0.35, 0.55, StudioKey::Ease::hold}, {0.6, 0.5}, {1, 0.68}};
    rising.loudKeys = StudioSound::envelopeKeys(0.05, 0.7, 0.75);
    const std::vector<float> risingSamples = renderedSamples(rising);

    {
        auto* canvas = add("Empty");
        canvas->setEmptyActions(emptyActions());
        canvas->setIsEmpty(true);
    }
    {
        auto* canvas = add("Empty, a drop over it");
        canvas->setEmptyActions(emptyActions());
        canvas->setIsEmpty(true);
        canvas->setDropHighlight(true);
    }
    {
        auto* canvas = add("Steps 0.5 with the guide; a selected hold key, a hovered key");
        // A copy, so the canvases further down still get the plain sound. Its samples are rendered
        // anew, since risingSamples belongs to the unchanged one.
        StudioSound stepped = rising;
        stepped.steps = 0.5;
        canvas->setSound(stepped);
        canvas->setSamples(renderedSamples(stepped));
        canvas->setSelected(NativeStudioCanvas::KeyRef{NativeStudioCanvas::Line::pitch, 1});
        canvas->setHovered(NativeStudioCanvas::KeyRef{NativeStudioCanvas::Line::pitch, 3});
    }
    {
        auto* canvas = add("Repeats 0.5: the loudness curve seven times");
        StudioSound repeated = rising;
        repeated.repeats = 0.5;
        repeated.loudKeys = StudioSound::envelopeKeys(0.05, 0.35, 0.4);
        canvas->setSound(repeated);
        canvas->setSamples(renderedSamples(repeated));
        canvas->setSelected(NativeStudioCanvas::KeyRef{NativeStudioCanvas::Line::loud, 1});
    }
    {
        auto* canvas = add("Waveform, playing at 40 %, cue and markers");
        canvas->setSound(rising);
        canvas->setSamples(risingSamples);
        canvas->setPlayhead(0.4);
        canvas->setCue(0.2);
        canvas->setMarkers({0.3, 0.9});
    }
    {
        auto* canvas = add("Frequencies");
        canvas->setSound(rising);
        canvas->setSamples(risingSamples);
        canvas->setShowsSpectrogram(true);
    }
    {
        auto* canvas = add("Both");
        canvas->setSound(rising);
        canvas->setSamples(risingSamples);
        canvas->setShowsBoth(true);
        canvas->setCue(0.6);
    }
    {
        auto* canvas = add("Overview with three other layers and the playhead");
        canvas->setOverview(true);
        canvas->setSound(rising);
        canvas->setStartTime(0);
        canvas->setSamples(risingSamples);
        // Each layer has its samples, its start in seconds and its colour. All end within the
        // sound's 1.2 seconds: 0.3 + 0.8 = 1.1 and 0.65 + 0.5 = 1.15.
        canvas->setOthers({{layerTone(180, 1.2, 0.9), 0, layerColour(1)},
                           {layerTone(900, 0.8, 0.6), 0.3, layerColour(2)},
                           {layerTone(2400, 0.5, 0.4), 0.65, layerColour(4)}});
        canvas->setPlayhead(0.55);
    }
    {
        auto* canvas = add("4× zoom with the cue badge");
        canvas->setSound(rising);
        canvas->setSamples(risingSamples);
        // The visible part is 0.55 - 0.3 = 0.25 of the sound, hence 4×.
        canvas->setVisible({0.3, 0.55});
        canvas->setCue(0.48);
        canvas->setMarkers({0.5});
    }
    {
        auto* canvas = add("Ruler in frames at 24 fps, the cue near the start");
        StudioSound longer = rising;
        longer.length = 2.5;
        canvas->setSound(longer);
        canvas->setSamples(renderedSamples(longer));
        canvas->setUnits(StudioTimeUnits::frames(24));
        canvas->setCue(0.05);
        canvas->setStartTime(0);
    }
    // Rounds up to full rows: ten canvases give 11 / 2 = 5 rows and a height of 12 + 5 * 250 =
    // 1262.
    const int sheetHeight = 12 + ((index + 1) / 2) * (kCanvasHeight + 30);
    sheet.resize(kSheetWidth, sheetHeight);

    // Draws every canvas once (asking for frequency pictures) and waits for the pictures to arrive.
    const auto settle = [&] {
        for (NativeStudioCanvas* canvas : canvases) {
            canvas->grab();
        }
        const bool done = queue.runUntil([&] {
            for (NativeStudioCanvas* canvas : canvases) {
                if (canvas->spectrogramPending()) {
                    return false;
                }
            }
            return true;
        });
        EXPECT_TRUE(done);
    };

    const NativePalette::Mode savedMode = NativePalette::mode();
    const NativePalette::Mode modes[] = {NativePalette::Mode::light, NativePalette::Mode::dark};
    // Room for light and dark side by side, 4032 × 2524 pixels. With the ratio of 2 the painter
    // still works in the sheet's own units, 2016 × 1262.
    QImage image(QSize(kSheetWidth * 2, sheetHeight) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        NativePalette::setMode(modes[i]);
        settle();
        const QPoint origin(int(i) * kSheetWidth, 0);
        // DrawChildren leaves out the sheet's own background, so it is filled first. The image
        // starts with undefined pixels, and the two fills together cover all of it.
        painter.fillRect(QRect(origin, sheet.size()), NativePalette::windowBackground().resolve());
        sheet.render(&painter, origin, QRegion(), QWidget::DrawChildren);
    }
    painter.end();

    // No settling here: the loop ended in dark, so the pictures were already waited for in this
    // mode. Another order of modes would need a settle() first.
    NativePalette::setMode(NativePalette::Mode::dark);
    QImage single(sheet.size(), QImage::Format_ARGB32_Premultiplied);
    single.fill(NativePalette::windowBackground().resolve());
    sheet.render(&single, QPoint(), QRegion(), QWidget::DrawChildren);
    NativePalette::setMode(savedMode);

    // The frequency canvases did get their pictures.
    EXPECT_TRUE(canvases[5]->spectrogram());
    EXPECT_TRUE(canvases[6]->spectrogram());
    const QDir folder(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(image.save(folder.filePath("studio-canvas.png")));
    EXPECT_TRUE(single.save(folder.filePath("studio-canvas-1x.png")));
}

// A whole canvas of 1,600 × 900 over a mix of 32 layers, waveform above and the frequency picture
// below, in light and dark side by side at 1× (studio-canvas-mix.png): the bars of every layer, the
// sound's own bars split at the playhead, curves and keys, for a person to look at.
TEST(StudioCanvasLook, rendersAWholeCanvasOverThirtyTwoLayers) {
    ManualMainQueue queue;
    NativeStudioCanvas canvas(queue, queue);
    canvas.resize(1600, 900);
    StudioSound sound;
    sound.length = 30;
    sound.pitchKeys = {{0, 0.3}, {0.25, 0.6}, {0.5, 0.45, StudioKey::Ease::hold}, {0.75, 0.7}, {1, 0.5}};
    sound.loudKeys = {{0, 0.9}, {0.4, 0.7}, {1, 0.2}};
    canvas.setSound(sound);
    canvas.setSamples(layerTone(220, 30, 0.8));
    std::vector<NativeStudioCanvas::Other> others;
    for (int i = 0; i < 32; ++i) {
        // Lengths run from 4 to 30 seconds, and each layer ends 0 to 4 seconds before the sound's
        // end at 30. Layer 1 is 11 seconds long and starts at 18; layer 23, the longest, starts at
        // -3, before the sound does.
        const double seconds = 4 + (i * 7) % 27;
        others.push_back({layerTone(110 + 37 * i, seconds, 0.3 + 0.02 * i), 30 - seconds - (i % 5), layerColour(i)});
    }
    canvas.setOthers(std::move(others));
    canvas.setShowsBoth(true);
    canvas.setPlayhead(0.37);

    const NativePalette::Mode savedMode = NativePalette::mode();
    // Each half is 1624 wide: the canvas with a margin of 16 outside and 8 towards the middle. The
    // dark canvas therefore starts at 16 + 1616 = 1632, 8 past the middle.
    QImage sheet(3200 + 48, 900 + 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    const NativePalette::Mode modes[] = {NativePalette::Mode::light, NativePalette::Mode::dark};
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        NativePalette::setMode(modes[i]);
        // Painting in the new mode comes before the wait; otherwise nothing might be pending yet
        // and the wait would end at once.
        canvas.grab();
        EXPECT_TRUE(queue.runUntil([&] { return !canvas.spectrogramPending(); }));
        const QPoint origin(16 + int(i) * (1600 + 16), 16);
        painter.fillRect(QRect(QPoint(int(i) * (1600 + 24), 0), QSize(1600 + 24, sheet.height())),
                         NativePalette::windowBackground().resolve());
        canvas.render(&painter, origin, QRegion(), QWidget::DrawChildren);
    }
    painter.end();

    // Light again, alone: the bars left of the playhead take another colour than those right of it.
    NativePalette::setMode(NativePalette::Mode::light);
    QImage alone(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts out transparent so that alpha shows where the canvas has drawn.
    alone.fill(Qt::transparent);
    canvas.render(&alone, QPoint(), QRegion(), QWidget::DrawChildren);
    NativePalette::setMode(savedMode);
    const StudioCanvasGeometry layout = canvas.geometry();
    // The middle of the upper half of the plot, which is taken 2 points short: for a height of 800
    // that is 398 / 2 = 199 below the top.
    const double upperMiddle = layout.plot().minY() + (layout.plot().height / 2 - 2) / 2;
    const auto darkest = [&](double fraction) {
        // The most opaque pixel across one bar slot: the slot is 1.8 points wide.
        const int x = static_cast<int>(layout.xForFraction(fraction));
        int best = 0;
        QColor colour;
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = alone.pixelColor(x + dx, static_cast<int>(upperMiddle));
            // The >= matters in an empty slot: a pixel of alpha 0 still replaces the default
            // QColor, which reports alpha 255 and would let the alpha checks below pass on
            // nothing.
            if (c.alpha() >= best) {
                best = c.alpha();
                colour = c;
            }
        }
        return colour;
    };
    // 0.15 and 0.85 lie on either side of the playhead at 0.37.
    const QColor played = darkest(0.15);
    const QColor unplayed = darkest(0.85);
    // Without these two checks, a bare slot on one side would count as a different colour.
    EXPECT_GT(played.alpha(), 0);
    EXPECT_GT(unplayed.alpha(), 0);
    EXPECT_NE(played.rgba(), unplayed.rgba());

    const QDir folder(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(sheet.save(folder.filePath("studio-canvas-mix.png")));
}

} // namespace
} // namespace zav
