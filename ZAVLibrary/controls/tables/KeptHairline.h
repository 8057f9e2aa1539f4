#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QSize>

#include <array>

class QPainter;

namespace zav {

// A list's hairline: the continuous-corner outline of a rectangle, inset by a quarter pixel, stroked
// half a pixel wide. Stroked whole, a tall list's hairline costs the rasteriser every pixel of its four
// edges one by one on every frame, each blended through the widget's clip. Here only the corners are
// stroked; the straight edges between them, where the stroke touches each pixel once, are kept as
// strips of exactly what the stroke leaves there over nothing, and blended onto the frame as the stroke
// blends. Each corner is stroked as a short piece of the outline running on into its edges, clipped to
// the corner's square. Checked when made: the strips and the corners hold every pixel the whole stroke
// draws, and the corner pieces draw there what the whole stroke draws. Main thread only.
class KeptHairline {
public:
    struct Look {
        QSize size;
        qreal radius = 0;
        QColor colour;
        bool operator==(const Look&) const = default;
    };

    // Paints `look` as `paintDirectly` does: false, having painted nothing, where the kept edges cannot
    // stand in for it (a painter that scales, moves by part of a pixel, clips, blends otherwise or is
    // translucent; a frame of another pixel format; a paint region that is not a widget's own, within
    // its bounds; a hairline too small to gain; a look painted for the first time, until it is painted
    // again unchanged). The painter's state is kept.
    bool paint(QPainter& painter, const Look& look);

    // The whole outline stroked straight into the painter.
    static void paintDirectly(QPainter& painter, const Look& look);

    // How many times the strips were made (tests look at it).
    int builds() const { return builds_; }

private:
    struct Kept {
        bool built = false;
        bool usable = false;
        std::array<QImage, 4> strips; // top, bottom, left, right
        std::array<QPoint, 4> at;
    };
    void build(const Look& look);

    Look look_;
    Look pending_;
    Kept kept_;
    std::array<QRect, 4> corners_;
    std::array<QPainterPath, 4> cornerPaths_;
    int builds_ = 0;
};

} // namespace zav
