/*
 * Draws and sizes one button or toggle and passes its presses to a stored handler. The setters
 * write state and then ask for a repaint, a new layout or both, depending on what that state
 * affects. intrinsicSize and paintPill work from the same fields and the same paddings without
 * sharing constants, so a change to one needs the matching change in the other. A press runs the
 * handler and leaves the on state alone; the owner reports a new state through setOn, which also
 * informs accessibility.
 */
#include "studio/views/NativeStudioPill.h"

#include "controls/motion/NativeLayer.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioGlyphs.h"
#include "studio/views/StudioScrollFade.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace zav {

NativeStudioPill::NativeStudioPill(const QString& title, std::optional<QString> symbol, Style style,
                                   Callback handler, QAccessible::Role role, const QString& label, QWidget* parent)
    : NativeStudioKeyControl(role, parent)
    , title_(title)
    , symbol_(std::move(symbol))
    , tint_(NativePalette::accent())
    , style_(style)
    , handler_(std::move(handler)) {
    setAccessibleName(title.isEmpty() ? label : title);
    // The Fixed policy makes a layout hold the pill at its sizeHint, so whatever changes
    // intrinsicSize has to go through updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NativeStudioPill::changed() {
    updateGeometry();
    update();
}

void NativeStudioPill::setTitle(const QString& title) {
    title_ = title;
    changed();
}

void NativeStudioPill::setSymbol(std::optional<QString> symbol) {
    symbol_ = std::move(symbol);
    changed();
}

// Setting the current value again is a no-op, so it starts no fade and sends no accessibility
// event. isOn_ is stored first because accessibleValueText, read for the event, must give the new
// state; a pill without the check box role sends an empty value.
void NativeStudioPill::setOn(bool on) {
    if (on == isOn_) {
        return;
    }
    isOn_ = on;
    if (isVisible() && !SystemAccessibility::shared().reduceMotion()) {
        NativeLayer::of(*this).addFadeTransition(0.15, motionCurve(false));
    }
    update();
    QAccessibleValueChangeEvent event(this, accessibleValueText());
    QAccessible::updateAccessibility(&event);
}

void NativeStudioPill::setTint(const DynamicColour& tint) {
    tint_ = tint;
    update();
}

void NativeStudioPill::setStyle(Style style) {
    style_ = style;
    changed();
}

void NativeStudioPill::setSmall(bool small) {
    small_ = small;
    changed();
}

void NativeStudioPill::setIconOnly(bool iconOnly) {
    iconOnly_ = iconOnly;
    changed();
}

void NativeStudioPill::setShortTitle(std::optional<QString> shortTitle) {
    shortTitle_ = std::move(shortTitle);
    changed();
}

void NativeStudioPill::setUseShort(bool useShort) {
    useShort_ = useShort;
    changed();
}

void NativeStudioPill::setStacked(bool stacked) {
    stacked_ = stacked;
    changed();
}

void NativeStudioPill::setMenuIndicator(bool menuIndicator) {
    menuIndicator_ = menuIndicator;
    changed();
}

// Only the insets used for alignment depend on these flags; paintPill does not read them, so a new
// layout is enough without a repaint.
void NativeStudioPill::setAlignsInk(bool leading, bool trailing) {
    alignsLeadingInk_ = leading;
    alignsTrailingInk_ = trailing;
    updateGeometry();
}

void NativeStudioPill::setHandler(Callback handler) {
    // What the pill does changes neither its size nor its look: no new layout, no repaint.
    handler_ = std::move(handler);
}

QString NativeStudioPill::displayTitle() const {
    if (iconOnly_ && symbol_) {
        return {};
    }
    if (useShort_ && shortTitle_) {
        return *shortTitle_;
    }
    return title_;
}

void NativeStudioPill::performPress() {
    callStored(handler_);
}

QString NativeStudioPill::accessibleValueText() const {
    if (accessibleRole() != QAccessible::CheckBox) {
        return {};
    }
    return isOn_ ? QStringLiteral("On") : QStringLiteral("Off");
}

std::optional<bool> NativeStudioPill::accessibleChecked() const {
    if (accessibleRole() != QAccessible::CheckBox) {
        return std::nullopt;
    }
    return isOn_;
}

QMarginsF NativeStudioPill::alignmentRectInsets() const {
    if ((!alignsLeadingInk_ && !alignsTrailingInk_) || style_ != Style::plain) {
        return {};
    }
    // The inset is the gap between the edge and the first ink. With a title that is paintPill's
    // side padding, 7 or 10; without one it is the margin of a centred 14-point symbol in a square
    // pill: (26 - 14) / 2 = 6, or (22 - 14) / 2 = 4 when small.
    const qreal ink = title_.isEmpty() ? (small_ ? 4 : 6) : (small_ ? 7 : 10);
    return {alignsLeadingInk_ ? ink : 0, 0, alignsTrailingInk_ ? ink : 0, 0};
}

QSizeF NativeStudioPill::intrinsicSize() const {
    // The stacked form measures title_ itself, so the short title and small settings have no
    // effect here, as in paintPill's stacked branch. A title 20.3 wide gives 21 + 12 = 33, raised
    // to 36.
    if (stacked_ && symbol_) {
        const double width = std::ceil(studioTextWidth(studioFont(10, QFont::Medium), title_)) + 12;
        return {std::max(width, 36.0), 34};
    }
    const QString text = displayTitle();
    const double height = small_ ? 22 : 26;
    if (!text.isEmpty()) {
        // A regular title 40.2 wide gives 41 + 20 = 61; a symbol adds its 14 points and a 5-point
        // gap for 80, and the chevron 15 more for 95. paintPill then starts the text at 10 + 19 =
        // 29 and has 95 - 29 - 10 - 15 = 41 left for it, exactly the rounded-up title.
        double width = std::ceil(studioTextWidth(studioFont(small_ ? 11 : 12, QFont::Medium), text)) + (small_ ? 14 : 20);
        width += symbol_ ? 19 : 0;
        width += menuIndicator_ ? 15 : 0;
        return {width, height};
    }
    if (menuIndicator_) {
        return {small_ ? 34.0 : 38.0, height};
    }
    return {height, height};
}

QSize NativeStudioPill::sizeHint() const {
    const QSizeF size = intrinsicSize();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void NativeStudioPill::mousePressEvent(QMouseEvent* event) {
    beginClick(*event);
}

void NativeStudioPill::mouseReleaseEvent(QMouseEvent* event) {
    finishClick(*event);
}

void NativeStudioPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // scrollFade_ is a QPointer that the pill does not own: once the fade is destroyed it reads as
    // null and the pill draws unmasked.
    if (scrollFade_) {
        scrollFade_->paint(*this, painter, [this](QPainter& layer) { paintPill(layer); });
    } else {
        paintPill(painter);
    }
}

void NativeStudioPill::paintPill(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const bool enabled = isEnabled();
    const QColor tint = tint_.resolve(appearance);
    const QColor primary = NativePalette::textPrimary().resolve(appearance);
    const QColor secondary = NativePalette::textSecondary().resolve(appearance);
    QPainterPath shape;
    // Half a point of inset keeps the 1-point border, which is centred on the path, inside the
    // widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    QColor ink = primary;
    if (isOn_) {
        // The tint over its 12 % wash on the window reaches 4.5:1 (a deep red alone does not).
        const QColor window = NativePalette::windowBackground().resolve(appearance);
        // Gives the colour that a 12 % wash leaves on the window: a window channel of 255 under a
        // tint channel of 200 becomes 224.4 + 24 = 248.4, so 248. The ink is then chosen against
        // that result rather than against the bare window.
        const auto mixChannel = [](int under, int over) { return static_cast<int>(std::lround(under * 0.88 + over * 0.12)); };
        const QColor washed(mixChannel(window.red(), tint.red()), mixChannel(window.green(), tint.green()),
                            mixChannel(window.blue(), tint.blue()));
        ink = style_ == Style::prominent ? tint : legibleTextColour(tint, washed);
    }
    switch (style_) {
    case Style::bordered:
        if (isOn_) {
            painter.fillPath(shape, withAlpha(tint, 0.12));
        } else if (hovering() && enabled) {
            painter.fillPath(shape, NativePalette::rowHoverFill().resolve(appearance));
        } else {
            painter.fillPath(shape, NativePalette::surfaceFill().resolve(appearance));
        }
        painter.strokePath(shape, QPen(isOn_ ? withAlpha(tint, 0.5) : NativePalette::hairline().resolve(appearance), 1));
        break;
    case Style::plain:
        if (isOn_) {
            painter.fillPath(shape, withAlpha(tint, 0.12));
        } else if (hovering() && enabled) {
            painter.fillPath(shape, NativePalette::rowHoverFill().resolve(appearance));
        }
        break;
    case Style::prominent:
        painter.fillPath(shape, enabled ? NativePalette::accentFixed().resolve(appearance)
                                        : NativePalette::controlFill().resolve(appearance));
        if (hovering() && enabled) {
            painter.fillPath(shape, withAlpha(Qt::white, 0.12));
        }
        ink = enabled ? QColor(Qt::white) : secondary;
        break;
    }
    if (clickPressed()) {
        painter.fillPath(shape, withAlpha(primary, 0.06));
    }
    if (!enabled && style_ != Style::prominent) {
        ink = secondary;
    }

    const double middleX = width() / 2.0;
    const double middleY = height() / 2.0;
    if (stacked_ && symbol_) {
        drawTintedSymbol(painter, *symbol_, ink, QRectF(halfPoint(middleX - 7), 4, 14, 14));
        const QFont font = studioFont(10, QFont::Medium);
        drawStudioText(painter, title_, font, ink, halfPoint(middleX - studioTextWidth(font, title_) / 2), 20);
        drawFocusRing(painter);
        return;
    }
    const QString text = displayTitle();
    const double side = small_ ? 7 : 10;
    // Without text the symbol is centred, moved 6 points left when a chevron shares the pill: at
    // the regular 38-point width it starts at 19 - 6 - 7 = 6 and ends at 20, and the chevron
    // starts at 38 - 10 - 6 = 22.
    double x = text.isEmpty() ? halfPoint((menuIndicator_ ? middleX - 6 : middleX) - 7) : side;
    if (symbol_) {
        drawTintedSymbol(painter, *symbol_, ink, QRectF(x, halfPoint(middleY - 7), 14, 14));
        x += 19;
    }
    if (text.isEmpty()) {
        if (menuIndicator_) {
            drawTintedSymbol(painter, "chevron.down", ink, QRectF(width() - side - 6, halfPoint(middleY - 4), 8, 8));
        }
        drawFocusRing(painter);
        return;
    }
    const QFont font = studioFont(small_ ? 11 : 12, QFont::Medium);
    // A pill squeezed below its contents would make this negative; the text keeps at least 1 point
    // of width.
    const double available = std::max(1.0, width() - x - side - (menuIndicator_ ? 15 : 0));
    drawStudioText(painter, text, font, ink, x, textTopForMiddle(font, middleY), available);
    if (menuIndicator_) {
        drawTintedSymbol(painter, "chevron.down", ink, QRectF(width() - side - 10, halfPoint(middleY - 5), 10, 10));
    }
    drawFocusRing(painter);
}

void NativeStudioPill::setScrollFade(StudioScrollFade* fade) {
    scrollFade_ = fade;
}

} // namespace zav
