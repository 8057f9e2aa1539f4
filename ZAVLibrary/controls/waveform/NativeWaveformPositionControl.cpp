/*
 * Lets a keyboard or a screen reader move the playhead and the two region edges of a waveform. The
 * control widgets store no value of their own: reads go through the view's partValue and
 * partRange, and writes through setPartValue, which clamps, stores, runs the callbacks and
 * announces the result. Focus on a control sets the view's handle_, and the arrow keys act on the
 * part that handle_ names. updatePositionControls makes the controls when first needed, then
 * shows, hides and places them by isPartAvailable. The accessible objects are thin adapters that
 * ask the control or the view anew on each call.
 */
#include "controls/waveform/NativeWaveformPositionControl.h"

#include "controls/waveform/NativeWaveformView.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

// The three position controls of a waveform view, its keyboard handling, and what assistive technology
// sees: the view as a group whose children are the available controls, each an adjustable slider.
namespace zav {
namespace {

// Both steps are in seconds and are also spelled out in the text of help(), so a change here needs
// one there. Accessible increment and decrement use this small step; Shift with an arrow key picks
// the larger one.
constexpr double kArrowStep = 0.01;
constexpr double kShiftArrowStep = 0.1;

QString partName(NativeWaveformPart part) {
    switch (part) {
    case NativeWaveformPart::start:
        return QStringLiteral("start");
    case NativeWaveformPart::end:
        return QStringLiteral("end");
    case NativeWaveformPart::position:
        break;
    }
    return QStringLiteral("position");
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// QAccessibleWidget already carries the action interface; increment and decrement are its actions.
class PositionControlAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PositionControlAccessible(NativeWaveformPositionControl& control)
        : QAccessibleWidget(&control, QAccessible::Slider) {}

    NativeWaveformPositionControl& control() const {
        return *static_cast<NativeWaveformPositionControl*>(widget());
    }

    // The class has two interface bases, so this must be converted to the value interface before
    // it becomes a void pointer; the bare address would belong to the other base. Other requests,
    // the action interface among them, are left to the base class.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return control().label();
        case QAccessible::Help:
        case QAccessible::Description:
            return NativeWaveformPositionControl::help();
        case QAccessible::Value:
            return control().valueDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The flags the base class took from the widget are overwritten, because availability also
        // depends on the view's peak, region and callbacks.
        const bool usable = control().isAvailable();
        state.invisible = !usable;
        state.focusable = usable;
        state.focused = usable && control().hasFocus();
        return state;
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Values.
    QVariant currentValue() const override {
        const NativeWaveformView* owner = control().owner();
        if (owner == nullptr)
            return {};
        const std::optional<double> value = owner->partValue(control().part());
        return value.has_value() ? QVariant(*value) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override {
        // NaN and infinity are doubles and pass this test; setPartValue is where they are refused.
        if (isNumber(value))
            control().accessibilitySetValue(value.toDouble());
    }
    QVariant maximumValue() const override { return bound(false); }
    QVariant minimumValue() const override { return bound(true); }
    QVariant minimumStepSize() const override { return kArrowStep; }

    // Actions.
    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        // The control checks its own availability, so an action that arrives after the part has
        // gone changes nothing.
        if (name == increaseAction())
            control().accessibilityIncrement();
        else if (name == decreaseAction())
            control().accessibilityDecrement();
        else if (name == setFocusAction())
            control().setAccessibilityFocused(true);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QVariant bound(bool minimum) const {
        const NativeWaveformView* owner = control().owner();
        if (owner == nullptr)
            return {};
        // The range is read afresh on each call, since it is worked out from the present peak and
        // region. An unavailable part gives an empty variant, not 0.
        const std::optional<WaveformRange> range = owner->partRange(control().part());
        if (!range.has_value())
            return {};
        return minimum ? range->minimum : range->maximum;
    }
};

// The view: a group whose children are the usable position controls, in creation order.
class WaveformAccessible final : public QAccessibleWidget {
public:
    explicit WaveformAccessible(NativeWaveformView& view)
        : QAccessibleWidget(&view, QAccessible::Grouping) {}

    NativeWaveformView& view() const { return *static_cast<NativeWaveformView*>(widget()); }

    int childCount() const override { return static_cast<int>(view().availablePositionControls().size()); }
    QAccessibleInterface* child(int index) const override {
        // The index counts available controls, not created ones, so it shifts as parts come and
        // go. With all three usable, 0 is the playhead, 1 the start and 2 the end; if the seek
        // callback is then removed, 0 is the start.
        const auto controls = view().availablePositionControls();
        if (index < 0 || index >= static_cast<int>(controls.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(controls[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto controls = view().availablePositionControls();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Compares the widget behind the interface with the list, so the answer matches the
            // numbering child() uses at this moment. A control that is unavailable now gives -1.
            if (child != nullptr && child->object() == controls[i])
                return static_cast<int>(i);
        }
        return -1;
    }
};

// Qt passes the class name from the meta-object, namespace included, so renaming or moving either
// class means changing the literal here. A null result tells Qt that this factory does not serve
// the object.
QAccessibleInterface* waveformAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeWaveformPositionControl")) {
        auto* control = qobject_cast<NativeWaveformPositionControl*>(object);
        return control != nullptr ? new PositionControlAccessible(*control) : nullptr;
    }
    if (className == QLatin1String("zav::NativeWaveformView")) {
        auto* view = qobject_cast<NativeWaveformView*>(object);
        return view != nullptr ? new WaveformAccessible(*view) : nullptr;
    }
    return nullptr;
}

} // namespace

void installWaveformAccessibility() {
    // A function-local static is initialised once, so the lambda runs on the first call and later
    // calls, one from each view's constructor, add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(&waveformAccessibleFactory);
        return true;
    }();
    (void)installed;
}

// ---- The control ---------------------------------------------------------------------------------

NativeWaveformPositionControl::NativeWaveformPositionControl(NativeWaveformView& owner,
                                                             NativeWaveformPart part)
    : QWidget(&owner)
    , owner_(&owner)
    , part_(part) {
    setObjectName(QStringLiteral("waveform-") + partName(part));
    setAttribute(Qt::WA_TransparentForMouseEvents); // the view handles the pointer
    setAttribute(Qt::WA_NoSystemBackground);
    // Tab focus without click focus: together with the transparent pointer attribute this means
    // focus arrives by Tab or by a setFocus call.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label());
}

const QString& NativeWaveformPositionControl::help() {
    static const QString text =
        QStringLiteral("Use arrow keys to adjust by 0.01 seconds, or Shift and arrow keys for 0.1 seconds.");
    return text;
}

bool NativeWaveformPositionControl::isAvailable() const {
    if (owner_ == nullptr || !owner_->isPartAvailable(part_))
        return false;
    // The walk stops before the window itself, so a window that is not shown yet does not make its
    // controls unavailable. isHidden looks at each widget's own flag, which is why the ancestors
    // must be visited one by one.
    for (const QWidget* widget = this; widget != nullptr && !widget->isWindow();
         widget = widget->parentWidget()) {
        if (widget->isHidden())
            return false;
    }
    return true;
}

QString NativeWaveformPositionControl::label() const {
    switch (part_) {
    case NativeWaveformPart::start:
        return QStringLiteral("Trim start");
    case NativeWaveformPart::end:
        return QStringLiteral("Trim end");
    case NativeWaveformPart::position:
        break;
    }
    return QStringLiteral("Playback position");
}

QString NativeWaveformPositionControl::valueDescription() const {
    const std::optional<double> value = owner_ != nullptr ? owner_->partValue(part_) : std::nullopt;
    if (!value.has_value())
        return {};
    return QString::number(*value, 'f', 3) + QStringLiteral(" seconds");
}

bool NativeWaveformPositionControl::accessibilitySetValue(double value) {
    // This test covers what setPartValue does not look at, a hidden control or ancestor, and it
    // also proves that owner_ can be dereferenced below.
    if (!isAvailable())
        return false;
    return owner_->setPartValue(part_, value);
}

bool NativeWaveformPositionControl::accessibilityIncrement() {
    // The sum may pass the end of the range, as setPartValue clamps it: with a maximum of 10,
    // 9.995 becomes 10.005 and is stored as 10. The result is true even if the value was already
    // at its limit, and false for an unavailable part or a value that is not finite.
    const std::optional<double> value = isAvailable() ? owner_->partValue(part_) : std::nullopt;
    return value.has_value() && owner_->setPartValue(part_, *value + kArrowStep);
}

bool NativeWaveformPositionControl::accessibilityDecrement() {
    const std::optional<double> value = isAvailable() ? owner_->partValue(part_) : std::nullopt;
    return value.has_value() && owner_->setPartValue(part_, *value - kArrowStep);
}

void NativeWaveformPositionControl::setAccessibilityFocused(bool focused) {
    if (!focused) {
        // Another widget may hold the focus by now, and it must not lose it because this control
        // is told to let go.
        if (hasFocus())
            clearFocus();
        return;
    }
    if (!isAvailable())
        return;
    setFocus(Qt::OtherFocusReason);
    // focusInEvent sets the same fields, but it does not run if the control already had focus, and
    // it leaves the ring off during a pointer event. Setting them again after setFocus gives the
    // ring in those cases too.
    owner_->handle_ = waveformHandleOf(part_);
    owner_->keyboardFocusPart_ = part_;
    owner_->update();
}

void NativeWaveformPositionControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (owner_ == nullptr)
        return;
    // From here on the arrow keys move this part, because handleKeyDown looks at handle_ and not
    // at the widget that received the key.
    owner_->handle_ = waveformHandleOf(part_);
    // The ring is for keyboard users. A press in the view can move focus with some other reason,
    // so the view's own pointer flag is asked as well.
    const bool byPointer = event->reason() == Qt::MouseFocusReason || owner_->inPointerEvent_;
    owner_->keyboardFocusPart_ = byPointer ? std::nullopt : std::optional(part_);
    owner_->update();
}

void NativeWaveformPositionControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The comparison leaves a ring that belongs to another part alone. It also fails when
    // keyboardFocusPart_ is empty, so losing focus gained by pointer costs no repaint.
    if (owner_ != nullptr && owner_->keyboardFocusPart_ == part_) {
        owner_->keyboardFocusPart_.reset();
        owner_->update();
    }
}

void NativeWaveformPositionControl::keyPressEvent(QKeyEvent* event) {
    if (owner_ != nullptr && owner_->handleKeyDown(*event)) {
        event->accept();
        return;
    }
    event->ignore(); // up to the view's parent: the view itself takes no keys
}

// ---- The view's side -------------------------------------------------------------------------------

bool NativeWaveformView::isPartAvailable(Part part) const {
    // The compact form offers no controls at all, and a usable peak is needed before peak_->d can
    // be read further down.
    if (compact_ || !isUsablePeak(peak_.get()))
        return false;
    if (part == Part::position)
        return static_cast<bool>(onSeek_);
    if (!allowsRegionSelection_ || !onRegion_ || !region_.has_value())
        return false;
    const double lower = region_->lower;
    const double upper = region_->upper;
    // The region must be finite, not empty and inside the recording. With a length of 10, 2 to 5
    // is available, while 5 to 5 and 8 to 12 are not.
    return std::isfinite(lower) && std::isfinite(upper) && lower >= 0 && upper <= peak_->d && lower < upper;
}

std::optional<WaveformRange> NativeWaveformView::partRange(Part part) const {
    // Once this has passed, peak_ is set, and for an edge region_ is set too. partValue and
    // setPartValue rely on that when they dereference region_ after getting a range.
    if (!isPartAvailable(part))
        return std::nullopt;
    return waveformPartRange(part, peak_->d, region_);
}

std::optional<double> NativeWaveformView::partValue(Part part) const {
    const std::optional<WaveformRange> range = partRange(part);
    if (!range.has_value())
        return std::nullopt;
    double value = position_;
    if (part == Part::start)
        value = region_->lower;
    else if (part == Part::end)
        value = region_->upper;
    // position_ may be NaN or infinite, since setPosition stores what it is given. Such a value is
    // returned as it is, and callers test it before using it. The inner max keeps the upper limit
    // from falling below the lower one, which std::clamp does not allow.
    if (std::isfinite(value))
        value = std::clamp(value, range->minimum, std::max(range->minimum, range->maximum));
    return value;
}

bool NativeWaveformView::setPartValue(Part part, double value) {
    const std::optional<WaveformRange> range = partRange(part);
    if (!std::isfinite(value) || !range.has_value())
        return false;
    value = std::clamp(value, range->minimum, std::max(range->minimum, range->maximum));
    if (part == Part::position) {
        // The view is updated before the callback runs, so a listener that reads the position back
        // finds the new value.
        setPosition(value);
        callStored(onSeek_, value);
    } else {
        // One key press or accessible step counts as a complete edit: began, the new region,
        // committed, in that order.
        callStored(onRegionEditingBegan_);
        WaveformRegion next = *region_;
        (part == Part::start ? next.lower : next.upper) = value;
        // Just the redraw and relayout are skipped when clamping leaves the region as it was. The
        // callbacks still run, so each began is followed by its committed.
        if (next != *region_) {
            region_ = next;
            regionChanged();
        }
        callStored(onRegion_, next);
        callStored(onRegionCommitted_);
    }
    // The clamped value is announced, not the requested one, and after the callbacks have run.
    // Arrow keys pass through here too, so they are announced in the same way as accessible steps.
    if (NativeWaveformPositionControl* control = firstControl(part)) {
        QAccessibleValueChangeEvent changed(control, value);
        QAccessible::updateAccessibility(&changed);
    }
    return true;
}

bool NativeWaveformView::handleKeyDown(const QKeyEvent& event) {
    // A false result makes the control ignore the event, which then travels on to the parents.
    if (compact_ || peak_ == nullptr)
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (allowsRegionSelection_)
            clearRegion();
        return true; // consumed even when nothing may be cleared
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The newRegion handle maps to the playhead, so the arrows seek unless an edge was picked
        // last.
        const Part part = waveformPartOf(handle_);
        const std::optional<double> value = partValue(part);
        if (value.has_value()) {
            const double step = (event.modifiers() & Qt::ShiftModifier) ? kShiftArrowStep : kArrowStep;
            // With the value at 2.00, Left asks for 1.99 and Shift with Left for 1.90. The arrows
            // count as handled even if the part has no value, so they do not go on to a parent.
            setPartValue(part, *value + (event.key() == Qt::Key_Left ? -step : step));
        }
        return true;
    }
    default:
        return false;
    }
}

void NativeWaveformView::keyPressEvent(QKeyEvent* event) {
    event->ignore(); // keys reach the view only from its controls, which have handled them
}

NativeWaveformPositionControl* NativeWaveformView::firstControl(Part part) const {
    for (const auto& control : controls_) {
        if (control != nullptr && control->part() == part)
            return control;
    }
    return nullptr;
}

// Built anew on each call and kept in creation order; the accessible group takes its child numbers
// from this list.
std::vector<NativeWaveformPositionControl*> NativeWaveformView::availablePositionControls() const {
    std::vector<NativeWaveformPositionControl*> available;
    for (const auto& control : controls_) {
        if (control != nullptr && control->isAvailable())
            available.push_back(control);
    }
    return available;
}

void NativeWaveformView::updatePositionControls() {
    // All three controls are made together, and a seek callback is needed even for the edges. Once
    // made they are kept, and when these conditions no longer hold they are hidden, not deleted.
    if (controls_.empty() && !compact_ && isUsablePeak(peak_.get()) && onSeek_) {
        // The key view loop runs position, start, end right where the view is. Qt orders only widgets
        // that take focus, so the view takes it for as long as it places them.
        const Qt::FocusPolicy policy = focusPolicy();
        setFocusPolicy(Qt::TabFocus);
        QWidget* previous = this;
        for (const Part part : {Part::position, Part::start, Part::end}) {
            auto* control = new NativeWaveformPositionControl(*this, part);
            control->setGeometry(0, 0, 0, 0);
            // An explicit hide keeps Qt from showing the child along with its parent. The loop
            // below then shows the ones that are available.
            control->hide();
            QWidget::setTabOrder(previous, control);
            previous = control;
            controls_.emplace_back(control);
        }
        setFocusPolicy(policy);
    }
    if (controls_.empty())
        return;
    for (const auto& control : controls_) {
        if (control == nullptr)
            continue;
        const Part part = control->part();
        const bool hidden = !isPartAvailable(part);
        // This must come before the control is hidden, since Qt moves focus along the tab chain by
        // itself when a focused widget disappears. The window's focusWidget is asked because
        // hasFocus is false while the window is inactive.
        if (hidden && control->window()->focusWidget() == control) {
            // Focus falls back to the playhead rather than staying on a hidden view.
            NativeWaveformPositionControl* fallback = nullptr;
            for (const auto& other : controls_) {
                // The playhead control was created first, so its own visibility is already up to
                // date when the loop reaches an edge.
                if (other != nullptr && other != control && other->part() == Part::position &&
                    !other->isHidden()) {
                    fallback = other;
                    break;
                }
            }
            if (fallback != nullptr)
                fallback->setFocus(inPointerEvent_ ? Qt::MouseFocusReason : Qt::OtherFocusReason);
            else
                control->clearFocus();
        }
        // isHidden reads the control's own flag, so the comparison also works while the view as a
        // whole is not on screen.
        if (control->isHidden() != hidden)
            control->setVisible(!hidden);
        if (part == Part::position) {
            control->setGeometry(rect());
        } else if (!hidden) {
            const std::optional<double> value = partValue(part);
            // The frame is 14 wide and centred on the edge: an edge at x 100 gives 93 to 107. The
            // unrounded x is kept in frameX_ because toRect rounds to whole pixels and the focus
            // ring is drawn from the exact place.
            const double x = value.has_value() && std::isfinite(*value) ? xForTime(*value) - 7 : 3;
            control->frameX_ = x;
            control->setGeometry(QRectF(x, 0, 14, height()).toRect());
        }
    }
}

} // namespace zav
