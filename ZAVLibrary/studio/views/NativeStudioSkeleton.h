#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <QVariantAnimation>

// The placeholder of the Studio page while it opens: soft bars where the header, the chip row and the
// card sections will be, and a shine band passing over them once every 1.1 s without end. The band
// waits just left of the view; its pass starts at the first layout and is not restarted by later ones.
// Under Reduce Motion the band stays parked. Main thread only.
namespace zav {

inline constexpr const char* kStudioSkeletonIdentifier = "studioSkeleton";
inline constexpr const char* kStudioShinePassKey = "pass";

class NativeStudioSkeleton final : public QWidget {
    Q_OBJECT

public:
    explicit NativeStudioSkeleton(QWidget* parent = nullptr);
    ~NativeStudioSkeleton() override;

    // Where layout parks the band (x −w, w = 0.35 × width, full height).
    QRectF shineFrame() const { return shineFrame_; }
    // The band's centre now: the running pass's value, else the parked frame's centre.
    double shineCentre() const;
    // The running pass under "pass", if any.
    QVariantAnimation* passAnimation() const { return pass_.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF shineFrame_;
    QPointer<QVariantAnimation> pass_;
};

} // namespace zav
