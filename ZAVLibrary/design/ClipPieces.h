#pragma once

#include <QRect>

#include <functional>

class QPainter;

namespace zav {

// Draws what lies in `target` (in the painter's coordinates) one rectangle of the painter's clip at a
// time. A widget whose paint region is not one rectangle (an opaque child cut out of it, a rounded mask)
// makes the raster engine blend every image and fill of it span by span, and Qt hands any blend of 96
// rows or more to its thread pool and waits for it: a few hundred hand-offs per frame, each a wake-up of
// a worker. Clipped to one rectangle, the same image is blitted and the same fill written row by row,
// with the same pixels. `draw` is given each piece (the whole `target` when the clip is one rectangle or
// none, or the painter clips, scales or moves by part of a pixel) and draws only what lies in it; the
// painter is clipped to the piece while it does. Main thread only.
void drawByClipPieces(QPainter& painter, const QRect& target,
                      const std::function<void(const QRect& piece)>& draw);

} // namespace zav
