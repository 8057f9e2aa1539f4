#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// The painting of Studio's status chip and play button, shared by their views and by anything that
// draws them as pictures. Main thread only.
namespace zav {

// "Complete" or "In progress".
QString studioStatusChipText(bool complete);

// The status capsule in `bounds`: green with a solid 5-point dot when complete, else accent with a
// dashed 8-point ring; the text 5 points right of the mark, lightened in the dark appearance.
void drawStudioStatusChip(QPainter& painter, const QRectF& bounds, bool complete);

struct StudioPlayButtonLook {
    bool playing = false;
    bool pressed = false;
    bool hovering = false;
    bool enabled = true;
};

// The play button's size: ⌈the wider of "Play" and "Stop" in 12-point semibold⌉ + 12 + 5 + 22 × 26.
QSizeF studioPlayButtonSize();

// The play button in `bounds`: an accent well (lighter while hovered, darker while pressed; grey when
// disabled) with a play triangle and "Play", or a stop square and "Stop", centred together.
void drawStudioPlayButton(QPainter& painter, const QRectF& bounds, const StudioPlayButtonLook& look);

} // namespace zav
