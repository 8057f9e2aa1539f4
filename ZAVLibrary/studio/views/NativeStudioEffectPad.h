#pragma once

#include "design/DynamicColour.h"
#include "studio/viewcore/StudioEffectPadGeometry.h"

#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

// The base of Studio's effect pads: a rounded well on which a point, a path or a bounce is shaped with
// the pointer (and, on the tone pad, the arrow keys), with optional caption strips along the top and
// the bottom. The pads are drawn y-up as their shapes are written: the geometry works in y-up points
// (studio/viewcore/StudioEffectPadGeometry.h) and a pointer position is converted once, here. A press
// focuses the pad; a gesture runs from the press to the release. Main thread only.
namespace zav {

class NativeStudioEffectPad : public QWidget {
    Q_OBJECT

public:
    enum class Alignment { left, centre, right };

    // `label` is the pad's accessible name and its tool tip.
    explicit NativeStudioEffectPad(const QString& label, QWidget* parent = nullptr);
    ~NativeStudioEffectPad() override;

    const DynamicColour& tint() const { return tint_; }
    void setTint(const DynamicColour& tint);
    bool topStrip() const { return topStrip_; }
    void setTopStrip(bool strip);
    bool bottomStrip() const { return bottomStrip_; }
    void setBottomStrip(bool strip);

    // The working area, y-up.
    StudioRect padRect() const;
    // A y-up point mapped into the pad's unit square, clamped.
    StudioCanvasPoint normalisedPoint(double x, double yUp) const;
    // A widget position in y-up points.
    StudioCanvasPoint yUpPoint(QPointF position) const;

    // What assistive technology reads as the pad's value; none by default.
    virtual QString accessibleValueText() const { return {}; }

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

    // Draws the rounded well: filled with the control fill, a 1-point separator rim, and the focus ring
    // after keyboard focus.
    void drawPadBackground(QPainter& painter) const;
    // A caption in a strip: 11-point regular secondary text, 9 points in from the left or the right edge
    // or centred; in the top strip its capitals' tops 14 points below the top, in the bottom strip its
    // baseline 14 points above the bottom.
    void drawStripLabel(QPainter& painter, const QString& text, bool top, Alignment alignment) const;
    // Turns the painter y-up over the widget (restore it after).
    void flipPainter(QPainter& painter) const;
    // A value handle: an oval `size` across centred on a y-up point, in the tint, ringed with the knob
    // fill at 2 points.
    void drawHandle(QPainter& painter, StudioCanvasPoint centre, double size) const;
    // Tells assistive technology the value text changed.
    void announceValueChange();

private:
    DynamicColour tint_;
    bool topStrip_ = false;
    bool bottomStrip_ = false;
};

} // namespace zav
