#pragma once

#include <QAbstractSlider>
#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// The application's horizontal value slider (Sound FX amounts, pitch, speed, volume): a thin rounded
// track, a filled part that grows from the left end or from an origin inside the range (a pitch slider
// from −12 to +12 fills from 0 towards the knob), a small mark at that origin, and a round knob. The
// value is a double over [minimum, maximum], kept exactly as set and mapped onto the base class's
// integer steps for tracking and keys. The handler runs for changes the user makes (pointer, keys,
// assistive technology), continuously while dragging, and never for `setDoubleValue`. Assistive
// technology reads the value through the caller's formatter when one is set. Main thread only.
namespace zav {

// Everything a slider draws, for a widget of `size`.
struct SliderDrawing {
    QRectF bar;   // the base rectangle the track is made from: the width between the knob's two end centres
    QRectF knob;  // the knob's square
    QRectF track; // the rounded track, radius track height / 2
    QRectF fill;  // the filled part (zero width when the knob stands on its start)
    std::optional<QRectF> originMark;
    qreal trackAlpha = 1;    // track and fill: 1, disabled 0.4
    qreal markAlpha = 0.6;   // 0.6, disabled 0.3
    qreal knobFillAlpha = 1; // 1, disabled 0.5
    qreal knobEdgeAlpha = 1; // 1, disabled 0.4
};

// The knob's diameter in a slider `height` high: 16, or the height when lower.
qreal sliderKnobDiameter(qreal height);

// Where `value` stands between `minimum` and `maximum`, from 0 to 1; 0 for an empty or inverted range
// and for values that are not numbers.
double sliderFraction(double minimum, double maximum, double value);

// The drawing for a bar rectangle `bar` and the knob centred at `knobCentre` (x); the origin mark and a
// fill from the origin only when `fillOrigin` is set and the range is not empty.
SliderDrawing sliderBarDrawing(const QRectF& bar, qreal knobCentre, double minimum, double maximum,
                               std::optional<double> fillOrigin, bool enabled);

// The whole drawing of a slider of `size` showing `value`.
SliderDrawing sliderDrawing(const QSizeF& size, double minimum, double maximum, double value,
                            std::optional<double> fillOrigin, bool enabled);

class NativeSlider final : public QAbstractSlider {
    Q_OBJECT

public:
    using Handler = std::function<void(double)>;
    using ValueFormatter = std::function<std::optional<QString>(double)>;

    // The integer steps the range is divided into.
    static constexpr int kSteps = 1000;

    // A slider over `minimum`…`maximum` showing `value`. A maximum below the minimum leaves the minimum
    // as the only value; values that are not numbers are ignored.
    NativeSlider(double minimum, double maximum, double value, Handler handler = {},
                 QWidget* parent = nullptr);
    ~NativeSlider() override;

    double minimumValue() const { return minimum_; }
    double maximumValue() const { return maximum_; }
    void setRange(double minimum, double maximum);
    double doubleValue() const { return value_; }
    // Sets the value from code, clamped into the range; never runs the handler.
    void setDoubleValue(double value);

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void setAccessibilityValueFormatter(ValueFormatter formatter) { formatter_ = std::move(formatter); }
    const ValueFormatter& accessibilityValueFormatter() const { return formatter_; }
    std::optional<double> fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(std::optional<double> origin);

    // The action: runs the handler with the value.
    void invoke();
    // What assistive technology reads: the formatter's answer (none included) when it is set, else the
    // value as a number.
    std::optional<QString> accessibilityValueDescription() const;
    // A value set through assistive technology counts as the user's.
    void setValueByUser(double value);

    SliderDrawing drawing() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int stepOf(double value) const;
    double valueOfStep(int step) const;
    double valueAtX(qreal x) const;
    void syncSteps();
    void applyUserValue(double value);

    double minimum_ = 0;
    double maximum_ = 1;
    double value_ = 0;
    Handler handler_;
    ValueFormatter formatter_;
    std::optional<double> fillOrigin_;
    bool dragging_ = false;
    qreal grabOffset_ = 0; // pointer x less knob centre when the knob itself was grabbed
};

} // namespace zav
