/*
 * Turns an interaction state into opacities and colours for three stacked child shapes. apply()
 * stores the state, resolves the colours for the current appearance and sends each shape's layer
 * to its target opacity. The layer's presentationChanged signal then leads back to the shape,
 * which shows or hides itself. An appearance change runs apply() again with the stored state and
 * no animation.
 */
#include "controls/tables/NativeInteractionFeedback.h"

#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeLayer.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"

#include <QPainter>
#include <QPen>

namespace zav {
namespace {

const QString kSelectionKey = QStringLiteral("selection");
const QString kHoverKey = QStringLiteral("hover");
const QString kKeyboardKey = QStringLiteral("keyboardFocus");

} // namespace

InteractionOpacities interactionOpacities(const NativeInteractionState& state) {
    InteractionOpacities opacities;
    opacities.selection = state.isSelected ? 1 : 0;
    // When disabled, the tint keeps the struct's default of 0. A press outranks hovering, so a
    // control that is both gets 1, not 0.45.
    if (state.isEnabled)
        opacities.hover = state.isPressed ? 1 : (state.isHovered ? 0.45 : 0);
    opacities.keyboard = state.isEnabled && state.hasKeyboardFocus ? 1 : 0;
    return opacities;
}

QPainterPath interactionShapePath(const QSizeF& size) {
    // A 100 by 28 view gives a 98 by 26 outline starting at (1, 1). The 2-wide ring reaches 1 to
    // each side of that line, so the inset keeps it from being cut off at the widget's edge.
    return continuousCornerPath(QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1), 10);
}

NativeFeedbackShape::NativeFeedbackShape(QWidget& parent)
    : QWidget(&parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&NativeLayer::of(*this), &NativeLayer::presentationChanged, this,
            [this] { presentationChanged(); });
}

void NativeFeedbackShape::setPaint(std::optional<QColor> fill, std::optional<QColor> stroke) {
    // apply() sets the paint on each state change, mostly with the same colours; this avoids a
    // repaint for those.
    if (fill == fill_ && stroke == stroke_)
        return;
    fill_ = fill;
    stroke_ = stroke;
    update();
}

double NativeFeedbackShape::opacity() const {
    // The getters look only for an existing layer; without one the shape counts as fully opaque.
    const NativeLayer* layer = NativeLayer::existing(*this);
    return layer != nullptr ? layer->value(LayerKeyPath::opacity) : 1.0;
}

double NativeFeedbackShape::presentedOpacity() const {
    const NativeLayer* layer = NativeLayer::existing(*this);
    return layer != nullptr ? layer->presentationValue(LayerKeyPath::opacity) : 1.0;
}

void NativeFeedbackShape::presentationChanged() {
    // A shape nobody can see is not drawn at all (its layer would otherwise draw it through an effect).
    const NativeLayer* layer = NativeLayer::existing(*this);
    // A fade in from 0 begins at a presented opacity of 0, so a shape with a running animation has
    // to stay shown as well.
    const bool shows = presentedOpacity() > 0 || (layer != nullptr && !layer->animationKeys().isEmpty());
    // The two are equal just when a change is due: wanted but hidden, or unwanted but not hidden.
    // isHidden() is the shape's own flag, whereas isVisible() would also be false under a hidden
    // parent.
    if (shows == isHidden())
        setVisible(shows);
}

void NativeFeedbackShape::paintEvent(QPaintEvent*) {
    const QPainterPath outline = path();
    if (outline.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill_)
        painter.fillPath(outline, *fill_);
    if (stroke_) {
        painter.setPen(QPen(*stroke_, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}

// Siblings created later lie on top, so the order of creation is the stacking order.
NativeInteractionFeedback::NativeInteractionFeedback(QWidget* parent)
    : QWidget(parent)
    , selection_(new NativeFeedbackShape(*this))
    , hover_(new NativeFeedbackShape(*this))
    , keyboard_(new NativeFeedbackShape(*this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    apply(state_, false);
}

void NativeInteractionFeedback::apply(const NativeInteractionState& state, bool animated) {
    state_ = state;
    const Appearance appearance = NativePalette::currentAppearance();
    selection_->setPaint(NativePalette::selectionFill().resolve(appearance), std::nullopt);
    hover_->setPaint(withAlpha(NativePalette::textPrimary().resolve(appearance), 0.12), std::nullopt);
    keyboard_->setPaint(std::nullopt, NativePalette::focusRing().resolve(appearance));

    const NativeMotionPolicy policy =
        animated ? NativeMotionPolicy::resolve(this, NativeMotionKind::feedback) : NativeMotionPolicy{};
    const InteractionOpacities target = interactionOpacities(state);
    const auto fade = [&policy](NativeFeedbackShape& shape, double to, const QString& key) {
        NativeLayer& layer = NativeLayer::of(shape);
        // Starting from the value on screen avoids a jump when a fade is interrupted: a tint
        // caught at 0.3 on its way to 0.45 goes back to 0 from 0.3.
        const double shown = layer.presentationValue(LayerKeyPath::opacity);
        // Nothing to fade: no animation that would only show the shape unchanged.
        const NativeMotionPolicy used =
            shown == to && !layer.hasAnimation(key) ? NativeMotionPolicy{} : policy;
        animateLayerValue(layer, "opacity", shown, to, used, key);
    };
    fade(*selection_, target.selection, kSelectionKey);
    fade(*hover_, target.hover, kHoverKey);
    // The ring never fades.
    NativeLayer& keyboard = NativeLayer::of(*keyboard_);
    // A running animation is removed first so that it cannot go on presenting its own value over
    // the one set next.
    keyboard.removeAnimation(kKeyboardKey);
    keyboard.setValue(LayerKeyPath::opacity, target.keyboard);
}

void NativeInteractionFeedback::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (NativeFeedbackShape* shape : {selection_, hover_, keyboard_})
        shape->setGeometry(rect());
}

bool NativeInteractionFeedback::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        // The argument refers to state_ itself, so the assignment at the start of apply() changes
        // nothing and only the colours and opacities are renewed.
        apply(state_, false);
        return true;
    }
    return QWidget::event(event);
}

} // namespace zav
