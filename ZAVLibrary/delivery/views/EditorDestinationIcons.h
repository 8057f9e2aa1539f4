#pragma once

#include "model/NativeEditorDestination.h"

#include <QImage>
#include <QRectF>

class QPainter;

// The small marks of the five editors: outlined "Ae" and "Pr" squares, Final Cut Pro's clapperboard,
// CapCut's bow and DaVinci Resolve's three-circle wheel. They are designed in a 24 × 24 point square
// with its origin at the bottom left and drawn in black, as template images that whoever shows them
// tints (`drawTintedImage`). Main thread only.
namespace zav {

// Draws the destination's mark in black, scaled from its 24 × 24 design square into `target`.
void drawEditorDestinationIcon(QPainter& painter, const QRectF& target, NativeEditorDestination destination);

// A new 24 × 24 point image of the mark at `devicePixelRatio`, with the destination's display name as its
// accessibility text ("Description").
QImage makeEditorDestinationIcon(NativeEditorDestination destination, qreal devicePixelRatio);

// The process-wide icon of the destination (made once at twice the point size, never dropped): every
// call for one destination returns the same image.
const QImage& editorDestinationIcon(NativeEditorDestination destination);

} // namespace zav
