#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// The look of two small Studio views: the status chip of a sound ("Complete" or "In progress") and the
// editor's Play/Stop button, with their sizes. Both are drawn in their bounds, y down. Main thread only.
namespace zav {

// "Complete" or "In progress", in the 11-point semibold font.
QString studioStatusText(bool complete);
QFont studioStatusChipFont();
// 23 (margin, mark and space) + the text's width rounded up + 10; 22 high.
QSizeF studioStatusChipSize(bool complete);

// A capsule tinted green when complete (else the accent) with a solid 5-point dot, or a dashed 8-point
// ring, and the text in the tint, lightened in the dark appearance and darkened in the light one.
void drawStudioStatusChip(QPainter& painter, const QRectF& bounds, bool complete);

// The larger of "Play" and "Stop" in the 12-point semibold font, rounded up, + 12 + 5 + 22; 26 high.
QFont studioPlayButtonFont();
QSizeF studioPlayButtonSize();

struct StudioPlayButtonLook {
    bool playing = false;
    bool pressed = false;
    bool hovering = false;
    bool enabled = true;
};

// A well in the fixed accent (a little lighter while hovered, darker while pressed; grey when disabled) with a play
// triangle and "Play", or a stop square and "Stop", centred together.
void drawStudioPlayButton(QPainter& painter, const QRectF& bounds, const StudioPlayButtonLook& look);

} // namespace zav
