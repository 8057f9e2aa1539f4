#pragma once

#include "studio/views/NativeStudioEffectPad.h"

#include <functional>

// The tone pad: brightness across, ringing up, picked as one point. The pointer sets it from the press
// to the release; the arrow keys move it by 0.02 (0.1 with Shift). Drawn with a grid, the filter's
// response with its resonant peak at the point, the captions "Darker", "Brighter" and "Ringing" and the
// handle. Main thread only.
namespace zav {

class NativeStudioXYPad final : public NativeStudioEffectPad {
    Q_OBJECT

public:
    explicit NativeStudioXYPad(const QString& label, QWidget* parent = nullptr);
    ~NativeStudioXYPad() override;

    double x() const { return x_; }
    void setX(double x);
    double y() const { return y_; }
    void setY(double y);
    // (x, y, ended): ended at the release and after a key.
    void setOnChange(std::function<void(double, double, bool)> onChange) { onChange_ = std::move(onChange); }

    QString accessibleValueText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pointTo(QPointF position, bool ended);
    void report(bool ended);

    double x_ = 0.5;
    double y_ = 0.5;
    std::function<void(double, double, bool)> onChange_;
    bool tracking_ = false;
};

} // namespace zav
