// The input rules of a shown in-window dialog: keys, clicks, the keyboard's way back into the dialog,
// Tab order and the trace of openings and recoveries.
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeHoldButton.h"
#include "controls/dialogs/DialogTrace.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/popups/NativeDropdownSurface.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zav {
namespace {

// A QLineEdit answers false here, as does a read-only editor, so a caller that also accepts
// one-line fields has to test for them itself.
bool isEditableTextEditor(const QWidget& view) {
    if (const auto* edit = qobject_cast<const QTextEdit*>(&view))
        return !edit->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&view))
        return !plain->isReadOnly();
    return false;
}

// Read-only editors count too. That lets focusableControls leave one out altogether instead of
// judging it by its Tab policy like an ordinary control.
bool isTextEditor(const QWidget& view) {
    return qobject_cast<const QTextEdit*>(&view) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&view) != nullptr;
}

// Controls whose inner views are theirs alone (an editor's viewport, a spin box's line edit).
bool keepsItsChildren(const QWidget& view) {
    // The scroll area case covers tables and lists as well as text editors, so such a view adds at
    // most itself to the Tab order and nothing placed inside it.
    return qobject_cast<const QAbstractScrollArea*>(&view) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&view) != nullptr ||
           qobject_cast<const QComboBox*>(&view) != nullptr;
}

QString typeName(const QObject& object) {
    // The class name comes with its namespaces: for "zav::NativeInlineDialog" the last "::" is at
    // 3, so the text from 5 on, "NativeInlineDialog", is kept. A class without Q_OBJECT reports
    // its nearest base that has it, so NativeDialogBackdrop reads "QWidget".
    QString name = QString::fromLatin1(object.metaObject()->className());
    const qsizetype separator = name.lastIndexOf(QStringLiteral("::"));
    return separator >= 0 ? name.mid(separator + 2) : name;
}

// Used for releases only. handleKey begins a hold for Return and Enter alone, but a released Space
// also reaches cancelHold and is swallowed while there is a hold button.
bool isHoldKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// Event types that are not listed, such as mouse moves, are never held back, not even from the
// application's other windows.
bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<QWidget*> focusableControls(QWidget* view) {
    std::vector<QWidget*> found;
    // isHidden is asked rather than isVisible, so the children of a parent that is not yet on
    // screen still count. A view hidden on its own account drops out with its whole subtree.
    if (view == nullptr || view->isHidden())
        return found;
    const bool editor = isTextEditor(*view);
    // The whole TabFocus flag must be present: StrongFocus contains it, ClickFocus does not. A
    // view with a focus proxy is passed over because focus set on it lands on the proxy, which is
    // found by itself when it lies in the same tree.
    const bool takesTab = (view->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && view->isEnabled() &&
                          view->focusProxy() == nullptr;
    // An editor qualifies by being editable and enabled, whatever its Tab policy says.
    if (editor ? isEditableTextEditor(*view) && view->isEnabled() : takesTab)
        found.push_back(view);
    // Tested only after the view itself was added, so a spin box or combo box stays a stop while
    // its inner views do not become further ones.
    if (editor || keepsItsChildren(*view))
        return found;
    for (QObject* child : view->children()) {
        // Layouts and other plain objects among the children fail the cast. Child windows are
        // skipped because they keep a focus of their own.
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
            const std::vector<QWidget*> inner = focusableControls(widget);
            found.insert(found.end(), inner.begin(), inner.end());
        }
    }
    return found;
}

// The order of `views` is kept, null entries add nothing, and a view passed twice is listed twice.
// For example, a row holding two buttons, then null, then a field gives three entries.
std::vector<QWidget*> collectFocusableViews(const std::vector<QWidget*>& views) {
    std::vector<QWidget*> found;
    for (QWidget* view : views) {
        const std::vector<QWidget*> inner = focusableControls(view);
        found.insert(found.end(), inner.begin(), inner.end());
    }
    return found;
}

QString optionalTypeDescription(const QObject* object) {
    if (object == nullptr)
        return QStringLiteral("nil");
    return QStringLiteral("Optional(") + typeName(*object) + QStringLiteral(")");
}

bool NativeInlineDialog::focusIsInside() const {
    const QWidget* parent = parent_.data();
    const QWidget* dropdown = dropdown_.data();
    if (parent == nullptr || dropdown == nullptr)
        return false;
    // This is the focus the parent window remembers, not the application's, so the answer can be
    // true while another window is active.
    const QWidget* focus = parent->focusWidget();
    return focus != nullptr && (focus == dropdown || dropdown->isAncestorOf(focus));
}

// Does nothing once the dialog is answered or when the focus is already inside, so a user who
// moved from the field to a button keeps that place.
bool NativeInlineDialog::focusInitialResponder() {
    QWidget* initial = initialResponder_.data();
    QWidget* parent = parent_.data();
    if (response_ || initial == nullptr || parent == nullptr || focusIsInside())
        return false;
    // Only an editable field or editor pulls the keyboard back. A dialog that starts on a button
    // answers false here and leaves the focus where it is.
    const auto* field = qobject_cast<QLineEdit*>(initial);
    if (!(field != nullptr && !field->isReadOnly()) && !isEditableTextEditor(*initial))
        return false;
    initial->setFocus(Qt::OtherFocusReason);
    // Read back instead of assumed, because setFocus has no effect on a disabled widget and a
    // focus proxy would receive it instead.
    return parent->focusWidget() == initial;
}

bool NativeInlineDialog::moveFocus(QWidget* view, bool backward) {
    return cycleDialogFocus(response_.has_value(), dropdown_.data(), focusOrder_, view, backward);
}

// Typical result: Opened "Rename": app active, window key, key window QMainWindow, focus in the
// form. "window" tells whether the parent is active, "key window" names the class of whichever
// window is.
QString NativeInlineDialog::openedTraceText() const {
    const QWidget* parent = parent_.data();
    const QWidget* active = QApplication::activeWindow();
    QString text = QStringLiteral("Opened \"") +
                   (dropdown_ != nullptr ? dropdown_->accessibleName() : QString()) +
                   QStringLiteral("\": app ");
    text += QGuiApplication::applicationState() == Qt::ApplicationActive ? QStringLiteral("active")
                                                                         : QStringLiteral("inactive");
    text += QStringLiteral(", window ");
    text += parent != nullptr && parent->isActiveWindow() ? QStringLiteral("key") : QStringLiteral("not key");
    text +=
        QStringLiteral(", key window ") + (active != nullptr ? typeName(*active) : QStringLiteral("none"));
    text += QStringLiteral(", focus ");
    text += focusIsInside() ? QStringLiteral("in the form")
                            : optionalTypeDescription(parent != nullptr ? parent->focusWidget() : nullptr);
    return text;
}

// Sorts an event by window first. Those of the parent go through the rules below, a key press in
// another window while running is `foreign` and handled as if typed here, and other input there is
// swallowed or left alone.
bool NativeInlineDialog::handleEvent(QObject* watched, QEvent* event) {
    // The widget test makes the cast below valid. Qt also delivers input to window objects that
    // are not widgets; those events pass here and are judged when they reach a widget.
    if (response_ || !watched->isWidgetType() || !isInputEvent(event->type()))
        return false;
    auto* target = static_cast<QWidget*>(watched);
    QWidget* targetWindow = target->window();
    QWidget* parent = parent_.data();
    const QEvent::Type type = event->type();
    const bool elsewhere = targetWindow != parent;
    const bool foreign = running_ && type == QEvent::KeyPress && elsewhere;
    if (elsewhere && !foreign) {
        // While it runs, the application's other windows get no input (their popups and tool tips do).
        if (!running_ || (targetWindow != nullptr && (targetWindow->windowType() == Qt::Popup ||
                                                      targetWindow->windowType() == Qt::ToolTip)))
            return false;
        if (type == QEvent::ShortcutOverride)
            event->accept(); // so no shortcut of that window fires; the key press comes back here
        return true;
    }
    // While a choice menu is current, or a command menu shows at least one level, none of the
    // rules below apply: Escape is not taken as this dialog's cancel and clicks beside it are not
    // swallowed.
    if (NativeChoiceMenu::current() != nullptr ||
        (NativeCommandMenu::current() != nullptr && NativeCommandMenu::current()->levelCount() > 0))
        return false;

    switch (type) {
    case QEvent::ShortcutOverride: {
        // Qt reports Shift+Tab as Key_Backtab, so both codes are needed. Shortcuts on other keys,
        // such as copy and paste, keep working.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
            key == Qt::Key_Backtab) {
            event->accept(); // the key press is ours, not a shortcut's
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key held down can produce repeated releases. They are swallowed without effect, and
        // only the real release cancels the hold.
        if (isHoldKey(key->key()) && holdButton() != nullptr) {
            if (!key->isAutoRepeat())
                holdButton()->cancelHold();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent*>(event), target, foreign);
    // Qt sends a double-click in place of the second press, so without this case every second fast
    // click beside the dialog would get through.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return handleMouse(*static_cast<QMouseEvent*>(event), target);
    case QEvent::MouseButtonRelease: {
        // The release of a click swallowed beside a full dialog goes with it.
        auto* mouse = static_cast<QMouseEvent*>(event);
        return !quick_ && dropdown_ != nullptr && !dropdown_->containsEvent(target, mouse->globalPosition());
    }
    default:
        return false;
    }
}

// The order matters. Escape comes first and works even without a parent, then the keyboard is
// brought back to the dialog, and only then are Return and Tab judged by where the focus is now.
bool NativeInlineDialog::handleKey(QKeyEvent& event, QWidget* target, bool foreign) {
    // Activating a window and moving the focus can run other handlers, so the forwarding step near
    // the end asks first whether the dialog still exists.
    QPointer<NativeInlineDialog> guarded(this);
    const int key = event.key();
    if (key == Qt::Key_Escape) {
        finish(cancelIndex_);
        return true;
    }
    QWidget* parent = parent_.data();
    if (parent == nullptr)
        return false;
    if (foreign) {
        QWidget* other = target != nullptr ? target->window() : nullptr;
        appendDialogTrace(QStringLiteral("A key went to ") +
                          (other != nullptr ? typeName(*other) : QStringLiteral("no window")) +
                          QStringLiteral("; the form's window took the keyboard"));
        parent->raise();
        parent->activateWindow();
    }
    // Taken before the recovery moves the focus, so the trace names the view that had the key.
    const QString before = optionalTypeDescription(parent->focusWidget());
    const bool recovered = focusInitialResponder();
    if (recovered)
        appendDialogTrace(QStringLiteral("A key went to ") + before +
                          QStringLiteral("; the form's field took the keyboard"));

    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With a hold button, Return never answers at once: the first press begins the hold,
        // repeats are swallowed so it is not begun again, and the release in handleEvent cancels
        // it.
        if (NativeHoldButton* hold = holdButton()) {
            if (!event.isAutoRepeat())
                hold->beginHold();
            return true;
        }
        // With Control held, Return skips this exit and goes on to answer the button even from a
        // multi-line editor.
        if (QWidget* focus = parent->focusWidget();
            focus != nullptr && isEditableTextEditor(*focus) && (modifiers & Qt::ControlModifier) == 0)
            return false; // a line break for a multi-line accessory
        // Shift+Return and Alt+Return are swallowed without answering.
        if ((modifiers & (Qt::ShiftModifier | Qt::AltModifier)) != 0)
            return true;
        // A missing or disabled button leaves the dialog open, and the key is still swallowed.
        if (returnIndex_ < static_cast<int>(actions_.size()) &&
            actions_[static_cast<std::size_t>(returnIndex_)] != nullptr &&
            actions_[static_cast<std::size_t>(returnIndex_)]->isEnabled())
            finish(returnIndex_);
        return true;
    }
    // With no focus order, Tab is treated like any other key below.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !focusOrder_.empty()) {
        const bool backward = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier) != 0;
        return moveFocus(parent->focusWidget(), backward);
    }
    // A key meant for another window, or for a view the keyboard was just taken from, goes on to the
    // view that has the keyboard now.
    if ((foreign || recovered) && guarded != nullptr) {
        // The copy passes the event filter again, but now it is addressed to the parent's window
        // and the focus is settled, so it is neither foreign nor recovered and reaches the
        // receiver instead of being sent round once more.
        QWidget* receiver = parent->focusWidget() != nullptr ? parent->focusWidget() : parent;
        QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                       static_cast<quint16>(event.count()));
        QCoreApplication::sendEvent(receiver, &copy);
        return true;
    }
    return false;
}

bool NativeInlineDialog::handleMouse(QMouseEvent& event, QWidget* target) {
    NativeDropdownSurface* dropdown = dropdown_.data();
    if (dropdown != nullptr && dropdown->containsEvent(target, event.globalPosition()))
        return false;
    if (!quick_)
        return true; // clicks beside a full dialog do nothing
    // Only prompts get this far. Without an anchor, a click elsewhere cancels and still reaches
    // its target.
    QWidget* anchor = anchor_.data();
    if (anchor == nullptr) {
        finish(cancelIndex_);
        return false;
    }
    // Windows are compared first, so an anchor in a different window is not hit merely because it
    // overlaps on screen. For an anchor of 100 × 24, a click at (50, 12) in its coordinates is on
    // it, one at (120, 12) is not.
    const bool sameWindow = anchor->window() == (target != nullptr ? target->window() : nullptr);
    const bool onAnchor =
        sameWindow && QRectF(anchor->rect()).contains(anchor->mapFromGlobal(event.globalPosition()));
    // The hit test is complete by now, so nothing is read from the anchor after the dialog has
    // ended.
    finish(cancelIndex_);
    return onAnchor; // a click on the anchor only closes the prompt; any other goes on to its target
}

} // namespace zav
