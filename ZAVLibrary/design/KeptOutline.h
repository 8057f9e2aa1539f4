#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>

#include <vector>

class QPainter;

// A large antialiased outline painted from kept pictures of its edges. Rasterising an outline costs
// every row of its height on every paint (a full-page card: its fill, its clip and its border, each
// over 1,400 rows), though only the band along the outline differs from the inside. Here each drawing
// step (the fill, then the border) is kept as pictures of that band, holding exactly what the step
// draws there over nothing: drawn over the frame in the same order they mix to the same pixels as the
// step drawn straight into it. The inside, where the fill covers every pixel and the border none, is
// filled as a plain rectangle. Main thread only.
namespace zav {

class KeptOutline {
public:
    // What is painted: `outline` filled with `fill` (none when transparent), then `border` of `width`
    // along it: inside it (a pen of twice the width clipped to the outline, as a layer's border lies),
    // or centred on it (a pen of the width). `reach` is how far in from its bounds the outline bends
    // (its corner radius); the pictures reach twice as far, and further by the border.
    struct Look {
        QPainterPath outline;
        QColor fill;
        QColor border;
        qreal width = 0;
        bool borderInside = true;
        qreal reach = 0;
        bool operator==(const Look&) const = default;
    };

    // Paints `look` as `paintDirectly` does: false, having painted nothing, where the pictures cannot
    // stand in for it (a painter that scales, moves by part of a pixel, clips, blends otherwise or is
    // translucent; a fill that is not opaque; an outline too small to gain or whose inside the fill
    // does not cover; a look painted for the first time, until it is painted again unchanged). The
    // painter's state is kept.
    bool paint(QPainter& painter, const Look& look);

    // The steps drawn straight into the painter (antialiased).
    static void paintDirectly(QPainter& painter, const Look& look);

    // How many times the pictures were made (tests look at it).
    int builds() const { return builds_; }

private:
    struct Picture {
        QPoint at;
        QImage image;
    };
    void build(const Look& look);

    Look look_;
    Look pending_;
    bool built_ = false;
    bool usable_ = false;
    // Each step's pictures (none for a step that draws nothing): the fill's, then the border's.
    std::vector<Picture> pictures_[2];
    // The inside, filled plainly: the middle, and the rows under and over the ends between the corners.
    std::vector<QRect> inside_;
    int builds_ = 0;
};

} // namespace zav
