#pragma once

#include "controls/motion/NativeMotionPolicy.h"

#include <QAbstractAnimation>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

// The icon of a button, in a widget of its own so it can fade to a new image or run an icon animation
// without redrawing the button. It draws its image into a bitmap of at least twice its size, rebuilt
// only when the size, the pixel density, the appearance or the image changes, and puts the icon back
// at rest (scale 1, opacity 1, no transition) whenever nobody can see it or Reduce Motion is on. It
// never takes clicks and is no accessibility element: the button speaks for it. Main thread only.
namespace zav {

class NativeActionIcon final : public QWidget {
    Q_OBJECT

public:
    explicit NativeActionIcon(QWidget* parent = nullptr);
    ~NativeActionIcon() override;

    const std::optional<QImage>& image() const { return image_; }
    // A different image (by identity) redraws the bitmap; the same one changes nothing.
    void setImage(std::optional<QImage> image);

    // Redraws the bitmap when `force` or when the size or density changed since the last drawing. The
    // density is the window's (or, when painting, the device's) pixel ratio, at least 2; symbol images
    // are drawn again from their vector source at that size and density.
    void renderArtwork(bool force);
    void renderArtwork(bool force, qreal deviceRatio);
    QSize artworkSize() const { return artworkSize_; }
    qreal artworkScale() const { return artworkScale_; }
    const QPixmap& artwork() const { return artwork_; }
    // How often the bitmap was drawn (for checking that layout passes do not redraw it).
    int renderCount() const { return renderCount_; }

    // Fades from the icon shown now to the present image over the policy's duration; immediate does nothing.
    void applyFadeTransition(const NativeMotionPolicy& policy);
    bool hasTransition() const { return fade_ != nullptr; }

    // Runs `animation` as the icon animation (replacing a running one); it may drive `setIconScale` and
    // `setIconOpacity`. Nothing runs unless full motion is allowed for the icon.
    void runAnimation(std::unique_ptr<QAbstractAnimation> animation);
    bool isAnimating() const { return animation_ != nullptr; }
    void setIconScale(qreal scale);
    void setIconOpacity(qreal opacity);
    qreal iconScale() const { return scale_; }
    qreal iconOpacity() const { return opacity_; }

    // Puts the icon at rest at once: no animation, no transition, scale 1, opacity 1.
    void stopAnimation();
    // Stops the animation unless full motion is allowed; never starts anything.
    void updateAnimationState();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<QImage> image_;
    QSize artworkSize_;
    qreal artworkScale_ = 0;
    QPixmap artwork_;
    QPixmap outgoing_;
    // The artwork as drawn at rest into the widget's own pixels (scaled down smoothly from its denser
    // rendition): a frame on a device of the window's density lays this picture over the frame instead
    // of scaling the artwork again. Kept for the artwork it was made from.
    QImage shown_;
    qint64 shownArtwork_ = 0;
    qreal fadeProgress_ = 1;
    int renderCount_ = 0;
    qreal scale_ = 1;
    qreal opacity_ = 1;
    std::unique_ptr<QAbstractAnimation> animation_;
    std::unique_ptr<QAbstractAnimation> fade_;
};

} // namespace zav
