#pragma once

#include "controls/menus/DropdownGeometry.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativeSurface.h"
#include "platform/MainQueue.h"

#include <QPointer>
#include <QVariantAnimation>

#include <memory>
#include <optional>
#include <vector>

// The floating body of every menu the application draws itself and of its in-window dialogs. Not a
// window: a view inserted at the top of the host window's content, holding an elevated card with
// smooth corners (`surface`) and a soft shadow drawn by a sibling below it. It grows out of the control
// that opened it (its outline, the aperture, animates from a strip at the edge facing that control to
// the full card) and shrinks back when it closes. Once dismissed it takes no pointer, is hidden from
// assistive technology, its rows refuse choices, and it removes itself when its exit motion ends.
// Main thread only.
namespace zav {

class NativeDropdownShadow;

// The shadow of a dropdown for an appearance: an in-window dialog's is larger.
struct DropdownShadowStyle {
    double opacity = 0;
    double radius = 0;
    double offsetY = 0; // y-down: the shadow falls below
    friend bool operator==(const DropdownShadowStyle&, const DropdownShadowStyle&) = default;
};
DropdownShadowStyle dropdownShadowStyle(bool dialog, bool dark);

inline const QString kDropdownIdentifier = QStringLiteral("nativeDropdown");
inline const QString kInlineDialogIdentifier = QStringLiteral("nativeInlineDialog");
inline const QString kApertureAnimationKey = QStringLiteral("nativeDropdownAperture");

class NativeDropdownSurface final : public NativeSurface {
    Q_OBJECT

public:
    // Builds the body at `frame` (screen space) in `window`'s content view, above everything in it; it
    // grows from `originInScreen` when given. The content view owns it.
    static NativeDropdownSurface* make(QWidget& window, std::optional<ScreenPoint> originInScreen,
                                       const ScreenRect& frame);
    ~NativeDropdownSurface() override;

    // The card all content goes into.
    NativeSurface& surface() { return *card_; }
    bool isDismissed() const { return dismissed_; }
    std::optional<ScreenPoint> originInScreen() const { return origin_; }
    bool isDropdownSurface() const override { return !dismissed_; }

    // "nativeDropdown", or "nativeInlineDialog" for a dialog's body; a change re-applies the shadow.
    QString identifier() const { return objectName(); }
    void setIdentifier(const QString& identifier);
    bool isDialog() const { return objectName() == kInlineDialogIdentifier; }

    // Lays the body out and shows it to assistive technology; animated: fades in (the reveal kind,
    // unless a policy is given) while the outline grows; then focuses `focus` and, next turn, takes
    // hover away from the controls now covered.
    void reveal(QWidget* focus, bool animated, std::optional<NativeMotionPolicy> policy = std::nullopt);

    // Closes the body once (the exit kind unless a policy is given): it stops taking input at once;
    // immediate motion removes it at once, otherwise it shrinks and fades and is removed after the
    // motion's duration (on the menu queue).
    void dismiss(std::optional<NativeMotionPolicy> policy = std::nullopt);
    bool isRemovalPending() const { return removal_.has_value(); }

    // Whether a pointer event at `global` sent to `target` lands on the body: false once dismissed or
    // for another window.
    bool containsEvent(const QWidget* target, QPointF global) const;

    // The body's rectangle in the screen space; a zero rectangle without a window.
    ScreenRect screenFrame() const;

    // The outline the card shows now (while it animates, the step on screen), its target, and the two
    // ends of its motion.
    ApertureShape presentedAperture() const;
    ApertureShape targetAperture() const { return target_; }
    ApertureShape apertureShape(bool collapsed) const;
    bool apertureShown() const { return apertureShown_; }
    bool isApertureAnimating() const;

    // The present shadow (also what the sibling below draws).
    DropdownShadowStyle shadowStyle() const;
    void updateShadow();
    NativeDropdownShadow* shadowView() const { return shadow_.data(); }

    // Runs the outline motion: revealing grows it from collapsed the first time, hiding with full
    // motion shrinks it back; otherwise it goes to the full outline. Starts from what is on screen.
    void animateAperture(bool reveal, const NativeMotionPolicy& policy);

signals:
    // The outline on screen changed.
    void apertureChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NativeDropdownSurface(QWidget& content, std::optional<ScreenPoint> origin, const QRectF& geometry);
    void applyAperture();
    void removeNow();

    NativeSurface* card_; // a child view
    bool dismissed_ = false;
    std::optional<TimerHandle> removal_;
    std::optional<ScreenPoint> origin_;
    bool apertureShown_ = false;
    ApertureShape from_;
    ApertureShape target_;
    QPointer<QVariantAnimation> aperture_;
    QPointer<NativeDropdownShadow> shadow_;
};

// The shadow below a dropdown: fills the dropdown's outline as it shows now, faded with the dropdown,
// under a drop shadow of the dropdown's style; never takes the pointer. Stacked just below the dropdown
// in the same parent and deleted with it.
class NativeDropdownShadow final : public QWidget {
public:
    explicit NativeDropdownShadow(NativeDropdownSurface& dropdown);
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<NativeDropdownSurface> dropdown_;
};

// Turns `acceptsSelection` off on `view` when it is a menu row and on every row inside it.
void disableChoiceSelection(QWidget& view);

// The focus cycle of a running in-window dialog (Tab and Shift-Tab, and Tab leaving a menu inside it):
// false when the dialog has finished, `view` is none or not inside `dropdown`, or `focusOrder` is empty;
// otherwise focuses the entry after `view` in `focusOrder` (before it when backward; from the first
// entry's place when `view` is not in the list), wrapping at both ends, and answers whether that view
// took the focus.
bool cycleDialogFocus(bool finished, const QWidget* dropdown,
                      const std::vector<QPointer<QWidget>>& focusOrder, QWidget* view, bool backward);

} // namespace zav
