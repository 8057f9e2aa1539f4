#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMouseEvent;
class QPainter;

// The base of Studio's clickable views (pills, chips, fold headings, disclosures, tiles, cards): the
// same keyboard behaviour everywhere. It takes the focus only while enabled, shown (with every ancestor)
// and while the desktop gives full keyboard access; Space, Return or keypad Enter without Ctrl, Alt or
// Meta press it, Shift or not; it draws a rounded focus ring only after keyboard focus. Assistive
// technology sees the role a subclass gives, its label, value and states, and a press action that runs
// `performPress` whether the control is enabled or not. Views are made in code only. Main thread only.
namespace zav {

class NativeStudioKeyControl : public QWidget {
    Q_OBJECT

public:
    using Callback = std::function<void()>;

    explicit NativeStudioKeyControl(QAccessible::Role role, QWidget* parent = nullptr);
    ~NativeStudioKeyControl() override;

    // Whether the control may take the keyboard focus now.
    bool acceptsFirstResponder() const;

    // What the accessibility press (and the keyboard) does.
    virtual void performPress() = 0;

    QAccessible::Role accessibleRole() const { return role_; }
    // The accessibility value ("On", "Off" …), empty when the control has none.
    virtual QString accessibleValueText() const { return {}; }
    // The expanded state of a disclosure; none for other roles.
    virtual std::optional<bool> accessibleExpanded() const { return std::nullopt; }
    // The checked state of a toggle or radio button; none for others.
    virtual std::optional<bool> accessibleChecked() const { return std::nullopt; }

    bool hovering() const { return hovering_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // A subclass that shows hover sets it from enter and leave; the base redraws.
    void setHovering(bool hovering);
    // Press-and-release clicks, for controls that act when the left button is let go inside them: a
    // press on the enabled control presses it (and redraws); its release unpresses it and runs
    // `performPress` when the pointer is still inside. A disabled control ignores both.
    bool clickPressed() const { return clickPressed_; }
    void beginClick(const QMouseEvent& event);
    void finishClick(const QMouseEvent& event);

    // Strokes the focus ring (radius min(height / 2, 10)) while the control has keyboard focus.
    void drawFocusRing(QPainter& painter) const;

private:
    void updateFocusPolicy();

    QAccessible::Role role_;
    bool hovering_ = false;
    bool clickPressed_ = false;
};

} // namespace zav
