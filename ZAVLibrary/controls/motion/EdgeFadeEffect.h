#pragma once

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRgb>
#include <QWidget>

#include <optional>
#include <vector>

// The opacity mask of a scroll view's edge fade, drawn in a frame without a picture of the viewport:
// the viewport and its children paint straight into the window, and only the bands where the mask is
// not opaque are mended afterwards, by laying what lay under them before (kept from the frame) back over
// them at the mask's missing opacity. Over an opaque window that is the same mix the opacity effect
// makes, at the cost of the two edge bands instead of an offscreen render of the whole viewport.
// Elsewhere (a grab, a translucent window, a mask that is not an axis-aligned linear gradient) it draws
// as the opacity effect does, from a picture of the viewport made here: the effect source's own cached
// picture would be found by a later frame's direct draw, which has no painter left to draw it with.
// Main thread only.
namespace zav {

class EdgeFadeEffect final : public QGraphicsOpacityEffect {
    Q_OBJECT

public:
    explicit EdgeFadeEffect(QWidget& viewport);

    // The bands of `size` (the viewport's) where `mask` is not opaque, whole pixels, merged; none
    // when the mask cannot be read that way.
    static std::optional<std::vector<QRect>> translucentBands(const QBrush& mask, QSize size);

    // Mixes `count` opaque pixels of `drawn` with those `under` them in place, each channel
    // (drawn × weight + under × (256 − weight) + 128) / 256 with the pixel's weight of 256 from `weights`;
    // a weight of 256 or more keeps the drawn pixel as it is.
    static void mixPixels(QRgb* drawn, const QRgb* under, const int* weights, int count);
    // The same with one weight for every pixel.
    static void mixPixels(QRgb* drawn, const QRgb* under, int weight, int count);

    // Frames drawn without a picture of the viewport (tests look at it).
    int directFrames() const { return directFrames_; }

protected:
    void draw(QPainter* painter) override;

private:
    void drawMaskedPicture(QPainter* painter);

    QPointer<QWidget> viewport_;
    // The viewport's picture, kept for the next picture of the same size: a new image of a large list
    // each frame costs the system's zeroing of every page.
    QImage picture_;
    int directFrames_ = 0;
};

} // namespace zav
