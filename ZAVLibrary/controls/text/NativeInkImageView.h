#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

// An image view that lines its image up by the visible ink: the image is drawn fitted and centred, then
// shifted left so its first non-transparent column sits on the view's left edge (icons then sit flush
// with the text beside them). Measuring the ink draws the image off screen, so the shift is kept per
// image and view size. Main thread only.
namespace zav {

class NativeInkImageView final : public QWidget {
    Q_OBJECT

public:
    explicit NativeInkImageView(QWidget* parent = nullptr);

    const std::optional<QImage>& image() const { return image_; }
    void setImage(std::optional<QImage> image);

    // The shift in points: 0 without an image, for an empty view or an image without size.
    qreal inkOffset() const;

    // The last computed shift: the image (by identity), the view's width and height, the offset.
    struct InkCache {
        qint64 image = 0;
        qreal width = 0;
        qreal height = 0;
        qreal offset = 0;
    };
    const std::optional<InkCache>& inkCache() const { return cache_; }
    // How often the ink was measured.
    int measurementCount() const { return measurements_; }

    // Where the image is drawn before the shift: fitted into the view and centred.
    QRectF fittedRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
    mutable std::optional<InkCache> cache_;
    mutable int measurements_ = 0;
};

} // namespace zav
