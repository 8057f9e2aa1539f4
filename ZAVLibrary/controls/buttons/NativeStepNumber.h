#pragma once

#include "design/NativePalette.h"
#include "design/NativeSurface.h"

#include <QColor>

// The numbered disc of step-by-step instructions: 20 × 20, the accent at 0.18 (as the colour intensity
// shows it) behind the number in 12-pixel semibold. Numbers too wide for the disc widen it into a
// capsule, so every digit stays readable. Assistive technology reads "Step " and the number.
// Main thread only.
namespace zav {

class NativeLabel;

// The colours of a step number under `colours`: the disc (before its 0.18 alpha) and the number.
struct StepNumberColours {
    DynamicColour disc;
    DynamicColour number;
};
StepNumberColours stepNumberColours(NativePalette::Colours colours);

class NativeStepNumber final : public NativeSurface {
    Q_OBJECT

public:
    static constexpr int kDiameter = 20;
    static constexpr double kDiscAlpha = 0.18;

    explicit NativeStepNumber(int number, QWidget* parent = nullptr);

    int number() const { return number_; }
    NativeLabel& label() const { return *label_; }
    // The disc's fill and the number's colour as drawn now (resolved for the present appearance).
    QColor discColour() const;
    QColor numberColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int number_;
    NativeLabel* label_; // a child
};

} // namespace zav
