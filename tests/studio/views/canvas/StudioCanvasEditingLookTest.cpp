/*
 * Builds one sheet of seven canvases, puts each into a different editing state and saves the sheet
 * as a picture. Most states are set directly through setters; the pulled key and the hovered Split
 * button need mouse events, which are sent once the sheet is shown. The drag, the hover and the
 * open menu must all still hold when the picture is taken, so the menu is dismissed and the button
 * released only afterwards.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "composition/engine/StudioRenderer.h"
#include "controls/menus/NativeCommandMenu.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"
#include "studio/views/StudioViewsTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Line = NativeStudioCanvas::Line;
using KeyRef = NativeStudioCanvas::KeyRef;

// Delivers the event before returning, so the canvas's state can be checked on the next line. A
// move names no button of its own; only the held buttons tell a drag from a hover.
void sendCanvasMouse(NativeStudioCanvas& canvas, QEvent::Type type, QPointF at, bool held) {
    QMouseEvent event(type, at, canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held ? Qt::LeftButton : Qt::NoButton, Qt::AltModifier);
    QApplication::sendEvent(&canvas, &event);
}

// The canvas while it is edited, light and dark: studio-canvas-editing.png (2×) and -1x.png, for a person
// to look at.
TEST(StudioCanvasEditingLook, rendersKeysBubblesSelectionHandlesAndTheEaseMenu) {
    ManualMainQueue queue;
    QWidget sheet;
    constexpr int kCanvasWidth = 480;
    constexpr int kCanvasHeight = 220;
    int index = 0;
    // Fills two columns row by row: the fourth canvas (index 3) gets x = 16 + 496 = 512 and y = 12
    // + 250 = 262. The sheet is the parent and deletes caption and canvas.
    const auto add = [&](const QString& caption) {
        const int x = 16 + (index % 2) * (kCanvasWidth + 16);
        const int y = 12 + (index / 2) * (kCanvasHeight + 30);
        auto* label = new test::StudioSheetCaption(caption, &sheet);
        label->setGeometry(x + 4, y, kCanvasWidth, 14);
        auto* canvas = new NativeStudioCanvas(queue, &sheet);
        canvas->setGeometry(x, y + 18, kCanvasWidth, kCanvasHeight);
        ++index;
        return canvas;
    };

    StudioSound sound;
    sound.name = "Bend";
    sound.length = 1.2;
    // Later steps find these keys by index or by fraction and value, so a change here has to be
    // repeated there: key 1 is the hold key, key 2 gets pulled away, key 3 at 0.93 lies near the
    // top.
    sound.pitchKeys = {{0, 0.42}, {0.3, 0.62, StudioKey::Ease::hold}, {0.6, 0.5}, {1, 0.93}};
    sound.loudKeys = StudioSound::envelopeKeys(0.05, 0.7, 0.75);
    const std::vector<float> samples = StudioRenderer::render(sound).left;
    const auto prepared = [&](NativeStudioCanvas* canvas) {
        canvas->setSound(sound);
        canvas->setSamples(samples);
        return canvas;
    };

    {
        auto* canvas = prepared(add("A selected key; the hovered loudness key shows its bubble above"));
        canvas->setSelected(KeyRef{Line::pitch, 1});
        canvas->setHovered(KeyRef{Line::loud, 2});
    }
    {
        auto* canvas = prepared(add("A key dragged near the top: its bubble goes below"));
        canvas->setSelected(KeyRef{Line::pitch, 3});
        canvas->setDragging(KeyRef{Line::pitch, 3});
    }
    NativeStudioCanvas* pulled = prepared(add("A key pulled away: Release to remove"));
    NativeStudioCanvas* spanCanvas = prepared(add("A span with its buttons and the tip of Split"));
    spanCanvas->setSelection(std::pair(0.35, 0.6));
    // Markers are scaled by the length of 1.2 (0.36 and 1.08), while the span above is given in
    // fractions of the sound.
    spanCanvas->setMarkers({0.3 * 1.2, 0.9 * 1.2});
    spanCanvas->setCue(0.2);
    {
        auto* canvas = prepared(add("Trimmed start, two cuts, the clip and length handles"));
        canvas->setClipIn(0.12);
        canvas->setCuts({{0.3, 0.42}, {0.7, 0.76}});
    }
    {
        auto* canvas = prepared(add("Trimmed at both ends (no length handle), a recording's bubble"));
        StudioSound recording = sound;
        recording.kind = "recording";
        canvas->setSound(recording);
        canvas->setClipIn(0.08);
        canvas->setClipOut(0.85);
        canvas->setHovered(KeyRef{Line::pitch, 2});
    }
    NativeStudioCanvas* menuCanvas = prepared(add("The ease menu of a key"));
    // Needs the final index: seven canvases make (7 + 1) / 2 = 4 rows, and the extra 150 leaves
    // room under the last one.
    sheet.resize(16 + 2 * (kCanvasWidth + 16), 12 + ((index + 1) / 2) * (kCanvasHeight + 30) + 150);
    sheet.show();
    test::runPostedEvents();

    // The pulled key: pressed and dragged 60 points below the plot.
    const StudioCanvasGeometry geometry = pulled->geometry();
    const QPointF key(geometry.xForFraction(0.6), geometry.yForValue(0.5));
    // The press has to land on the key for the move to drag it.
    sendCanvasMouse(*pulled, QEvent::MouseButtonPress, key, true);
    sendCanvasMouse(*pulled, QEvent::MouseMove, QPointF(key.x() + 10, geometry.plot().maxY() + 60), true);
    ASSERT_TRUE(pulled->removing());

    // The span's buttons: the pointer over Split.
    const StudioCanvasRect split = spanCanvas->selectionActionRects(0.35, 0.6)[2];
    sendCanvasMouse(*spanCanvas, QEvent::MouseMove, QPointF(split.midX(), split.midY()), false);
    ASSERT_EQ(spanCanvas->hoveredAction(), StudioSelectionAction::split);

    // The ease menu of the hold key, open over its canvas.
    const StudioCanvasGeometry menuGeometry = menuCanvas->geometry();
    const QPointF holdKey(menuGeometry.xForFraction(0.3), menuGeometry.yForValue(0.62));
    QMenu* menu = menuCanvas->menuForPoint(holdKey);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(presentActionsMenu(*menu, *menuCanvas, menuCanvas->mapTo(&sheet, holdKey.toPoint()), false,
                                   NativeInputOrigin::pointer));
    test::runPostedEvents();

    // An EXPECT, so that a failed save still reaches the clean-up below.
    EXPECT_TRUE(test::saveLookSheet(sheet, "studio-canvas-editing"));
    NativeCommandMenu::dismissCurrent(false);
    // Ends the drag back at the key's own place, not below the plot where the key counts as being
    // removed.
    sendCanvasMouse(*pulled, QEvent::MouseButtonRelease, QPointF(key.x(), key.y()), false);
}

} // namespace
} // namespace zav
