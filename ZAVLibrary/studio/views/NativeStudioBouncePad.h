#pragma once

#include "studio/views/NativeStudioEffectPad.h"

#include <functional>
#include <optional>

// The bounce pad: the time until a ball's first bounce, shown as the height it drops from, and its
// bounciness, shown as the height of the second arc. A press takes the nearer of the two handles (the
// drop's on a tie) and only the pointer's height moves it: the drop on a logarithmic scale of its range,
// the bounciness as the square root of the arc's share of the drop. Drawn with the floor, the arcs of
// the bounce schedule, a tick per bounce that shrinks with its gain, the count and the handles. Main
// thread only.
namespace zav {

class NativeStudioBouncePad final : public NativeStudioEffectPad {
    Q_OBJECT

public:
    explicit NativeStudioBouncePad(const QString& label, QWidget* parent = nullptr);
    ~NativeStudioBouncePad() override;

    double drop() const { return drop_; }
    void setDrop(double seconds);
    double bounciness() const { return bounciness_; }
    void setBounciness(double bounciness);
    StudioPadRange dropRange() const { return dropRange_; }
    void setDropRange(StudioPadRange range);
    StudioPadRange bounceRange() const { return bounceRange_; }
    void setBounceRange(StudioPadRange range);
    // (drop, bounciness, ended).
    void setOnChange(std::function<void(double, double, bool)> onChange) { onChange_ = std::move(onChange); }

    // The picture's geometry for the present fields and size, y-up.
    StudioBounceGeometry geometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The handle taken and the floor and rise at the press.
    struct Grab {
        StudioBounceHandle handle = StudioBounceHandle::drop;
        double floorY = 0;
        double rise = 1;
    };

    void follow(QPointF position, bool ended);

    double drop_ = 0.3;
    double bounciness_ = 0.6;
    StudioPadRange dropRange_{0.06, 0.8};
    StudioPadRange bounceRange_{0.2, 0.9};
    std::function<void(double, double, bool)> onChange_;
    std::optional<Grab> grab_;
};

} // namespace zav
