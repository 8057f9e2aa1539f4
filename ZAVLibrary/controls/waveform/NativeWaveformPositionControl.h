#pragma once

#include "controls/waveform/WaveformGeometry.h"

#include <QPointer>
#include <QWidget>

namespace zav {

class NativeWaveformView;

// One of the three invisible, slider-like children of a waveform view: the playhead or an edge of the
// region, as a keyboard or a screen reader reaches it. It takes focus and keys, never the pointer,
// and is an accessible slider with a value in seconds, a range, increment and decrement. Only the
// waveform view makes them.
class NativeWaveformPositionControl final : public QWidget {
    Q_OBJECT

public:
    NativeWaveformPart part() const { return part_; }
    NativeWaveformView* owner() const { return owner_; }

    // The owner still exists, the part is available and neither the control nor an ancestor is hidden.
    bool isAvailable() const;

    // "Playback position", "Trim start" or "Trim end".
    QString label() const;
    // The value as "%.3f seconds"; empty when unavailable.
    QString valueDescription() const;

    // What assistive technology does: set a value (not finite: ignored; outside the range: clamped),
    // step it by 0.01 s, and move keyboard focus here (with the ring) or away.
    bool accessibilitySetValue(double value);
    bool accessibilityIncrement();
    bool accessibilityDecrement();
    void setAccessibilityFocused(bool focused);

    static const QString& help();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class NativeWaveformView;
    NativeWaveformPositionControl(NativeWaveformView& owner, NativeWaveformPart part);

    QPointer<NativeWaveformView> owner_;
    NativeWaveformPart part_;
    double frameX_ = 0; // the unrounded left edge the view placed it at
};

// Makes waveform views and their controls known to assistive technology (a group of sliders). Idempotent.
void installWaveformAccessibility();

} // namespace zav
