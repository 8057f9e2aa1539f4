/*
 * Supplies what the pads have in common: the working area, the change from widget to y-up
 * coordinates, the shared drawing and the accessible value. A subclass paints the background
 * first, flips the painter for its shape and handles, and restores it before drawing captions. Its
 * pointer code goes through yUpPoint(), so that input and drawing agree on which way is up.
 */
#include "studio/views/NativeStudioEffectPad.h"

#include "controls/events/NativeInputOrigin.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace zav {
namespace {

class StudioEffectPadAccessible final : public QAccessibleWidget {
public:
    explicit StudioEffectPadAccessible(NativeStudioEffectPad& pad)
        : QAccessibleWidget(&pad, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        // The value is asked of the pad at each query, so a subclass only overrides
        // accessibleValueText() and nothing is cached here.
        if (kind == QAccessible::Value) {
            return static_cast<NativeStudioEffectPad*>(widget())->accessibleValueText();
        }
        return QAccessibleWidget::text(kind);
    }
};

} // namespace

NativeStudioEffectPad::NativeStudioEffectPad(const QString& label, QWidget* parent)
    : QWidget(parent)
    , tint_(studio_tokens::accentColour()) {
    installStudioAccessible<NativeStudioEffectPad, StudioEffectPadAccessible>();
    setAccessibleName(label);
    setToolTip(label);
    setFocusPolicy(Qt::StrongFocus);
    setFocusRingType(*this, FocusRingType::none);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

NativeStudioEffectPad::~NativeStudioEffectPad() = default;

void NativeStudioEffectPad::setTint(const DynamicColour& tint) {
    tint_ = tint;
    update();
}

void NativeStudioEffectPad::setTopStrip(bool strip) {
    // This changes padRect() as well, since the area is worked out from the flags and the present
    // size on each call; geometry taken earlier is then out of date.
    topStrip_ = strip;
    update();
}

void NativeStudioEffectPad::setBottomStrip(bool strip) {
    bottomStrip_ = strip;
    update();
}

StudioRect NativeStudioEffectPad::padRect() const {
    return effectPadRect(width(), height(), topStrip_, bottomStrip_);
}

StudioCanvasPoint NativeStudioEffectPad::normalisedPoint(double x, double yUp) const {
    return effectPadNormalisedPoint(padRect(), x, yUp);
}

StudioCanvasPoint NativeStudioEffectPad::yUpPoint(QPointF position) const {
    return {position.x(), padYUp(position.y(), height())};
}

QSize NativeStudioEffectPad::sizeHint() const {
    // The hint asks for no width: the expanding policy takes what the layout gives, while the
    // height is fixed.
    return {0, static_cast<int>(kStudioEffectPadHeight)};
}

void NativeStudioEffectPad::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // Accepting keeps the press from passing on to the parent. A subclass that overrides this has
    // to call it, or a click no longer focuses the pad.
    event->accept();
}

void NativeStudioEffectPad::drawPadBackground(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(studio_tokens::borderColour().resolve(), 1));
    painter.setBrush(studio_tokens::subtleFillColour().resolve());
    painter.drawRoundedRect(bounds, 8, 8);
    if (hasFocus() && keyboardFocusMode()) {
        // Without this the ring's rectangle would be filled again with the well's brush.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(NativePalette::focusRing().resolve(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    painter.restore();
}

void NativeStudioEffectPad::drawStripLabel(QPainter& painter, const QString& text, bool top,
                                           Alignment alignment) const {
    const QFont font = studioFont(11, QFont::Normal);
    const double width = studioTextWidth(font, text);
    double x = 9;
    if (alignment == Alignment::centre) {
        // In a pad 200 wide, a text 40 wide starts at 80 when centred and at 200 - 9 - 40 = 151
        // when on the right.
        x = this->width() / 2.0 - width / 2;
    } else if (alignment == Alignment::right) {
        x = this->width() - 9 - width;
    }
    const FontLineMetrics metrics = fontLineMetrics(font);
    // The strip rules fix the baseline, but the text is placed by its top, hence the ascent taken
    // off below.
    const double baseline = top ? 14 + metrics.capHeight : height() - 14.0;
    drawStudioText(painter, text, font, studio_tokens::mutedTextColour().resolve(), halfPoint(x),
                   baseline - QFontMetricsF(font).ascent());
}

void NativeStudioEffectPad::flipPainter(QPainter& painter) const {
    // The move has to come before the scaling. In a pad 100 high, y-up 30 then lands on widget y
    // 70, and y-up 0 on the bottom edge.
    painter.translate(0, height());
    painter.scale(1, -1);
}

void NativeStudioEffectPad::drawHandle(QPainter& painter, StudioCanvasPoint centre, double size) const {
    // The pen straddles the edge, so a handle of size 14 covers 16 points. Pen and brush stay
    // changed afterwards, so callers set their own before drawing on.
    painter.setPen(QPen(studio_tokens::handleRimColour().resolve(), 2));
    painter.setBrush(tint_.resolve());
    painter.drawEllipse(QPointF(centre.x, centre.y), size / 2, size / 2);
}

void NativeStudioEffectPad::announceValueChange() {
    // The text is read at once, so call this after the new value has been stored.
    QAccessibleValueChangeEvent event(this, accessibleValueText());
    QAccessible::updateAccessibility(&event);
}

} // namespace zav
