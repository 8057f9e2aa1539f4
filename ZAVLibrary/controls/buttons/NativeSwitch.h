#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <functional>

// The application's own on/off switch: a capsule with a white knob at one end, 38 × 22, drawn by the
// control. A press, Space or Return toggles it at once (no dragging); so does the accessibility press.
// Screen readers see a check box whose value is "1" or "0". The owner supplies the first value and is
// told of every toggle the user makes; setting the value from code tells nobody. Main thread only.
namespace zav {

// What the switch draws in `bounds`: the capsule (inset 1, continuous corners), whether it is stroked
// with the hairline (only when off) and the knob's circle (3 in from the edges, left when off).
struct SwitchDrawing {
    QPainterPath track;
    bool border = false;
    QRectF knob;
};
SwitchDrawing switchDrawing(const QRectF& bounds, bool on);

class NativeSwitch final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 38;
    static constexpr int kHeight = 22;
    static constexpr double kDisabledAlpha = 0.45;

    explicit NativeSwitch(bool on = false, std::function<void(bool)> changed = {}, QWidget* parent = nullptr);
    ~NativeSwitch() override;

    bool isOn() const { return on_; }
    // A change from code: redraws, never calls `changed`.
    void setOn(bool on);
    // After every toggle the user makes, with the new value.
    std::function<void(bool)> changed;

    // The user's toggle (press, key, accessibility): nothing while disabled.
    void toggle();
    // 1 while enabled, 0.45 while disabled: the whole control is drawn at this opacity.
    double alpha() const { return isEnabled() ? 1.0 : kDisabledAlpha; }
    int redraws() const { return redraws_; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void valueChanged();

    bool on_ = false;
    int redraws_ = 0;
};

} // namespace zav
