#pragma once

#include "design/DynamicColour.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>

// The interaction states of a row-like control, painted behind its content: a selection plate, a hover
// and press tint, and a keyboard-focus ring, all on one rounded outline (the bounds inset by 1, radius
// 10). The owner works out the state and calls `apply`; the plate and the tint fade (the feedback motion,
// keys "selection" and "hover"), the ring switches at once. Each shape is a child view whose opacity is
// its layer's, so the animation kit runs the fades; a shape at opacity 0 is hidden and costs nothing.
// Never takes clicks; assistive technology does not see it. Main thread only.
namespace zav {

struct NativeInteractionState {
    bool isEnabled = true;
    bool isHovered = false;
    bool isPressed = false;
    bool isSelected = false;
    bool hasKeyboardFocus = false;
    friend bool operator==(const NativeInteractionState&, const NativeInteractionState&) = default;
};

// The three opacities of a state: the plate 1 when selected (also when disabled); the tint 0 when
// disabled, else 1 pressed, 0.45 hovered, 0 otherwise; the ring 1 when enabled with keyboard focus.
struct InteractionOpacities {
    double selection = 0;
    double hover = 0;
    double keyboard = 0;
    friend bool operator==(const InteractionOpacities&, const InteractionOpacities&) = default;
};
InteractionOpacities interactionOpacities(const NativeInteractionState& state);

// The outline every shape follows for a view of `size`: empty when the view is 2 or less in either side.
QPainterPath interactionShapePath(const QSizeF& size);

// One shape of the feedback: a filled or a 2-wide stroked outline in a colour fixed when applied.
class NativeFeedbackShape final : public QWidget {
public:
    explicit NativeFeedbackShape(QWidget& parent);

    void setPaint(std::optional<QColor> fill, std::optional<QColor> stroke);
    const std::optional<QColor>& fill() const { return fill_; }
    const std::optional<QColor>& stroke() const { return stroke_; }
    QPainterPath path() const { return interactionShapePath(size()); }

    // The opacity the shape ends at and the one shown now.
    double opacity() const;
    double presentedOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void presentationChanged();

    std::optional<QColor> fill_;
    std::optional<QColor> stroke_;
};

class NativeInteractionFeedback final : public QWidget {
    Q_OBJECT

public:
    explicit NativeInteractionFeedback(QWidget* parent = nullptr);

    void apply(const NativeInteractionState& state, bool animated);
    const NativeInteractionState& state() const { return state_; }

    // Lowest first: the plate, the tint, the ring.
    NativeFeedbackShape& selectionLayer() { return *selection_; }
    NativeFeedbackShape& hoverLayer() { return *hover_; }
    NativeFeedbackShape& keyboardLayer() { return *keyboard_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    NativeFeedbackShape* selection_; // child views
    NativeFeedbackShape* hover_;
    NativeFeedbackShape* keyboard_;
    NativeInteractionState state_;
};

} // namespace zav
