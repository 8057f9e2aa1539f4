#pragma once

#include "controls/dialogs/NativeAlert.h"
#include "controls/menus/DropdownGeometry.h"
#include "platform/MainQueue.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QEventLoop;
class QKeyEvent;
class QMouseEvent;

// An alert shown inside the window the user acted in, its parent: a rounded card drawn over a dimming
// backdrop, holding the message, the informative text, an optional accessory and a row of pill buttons.
// A compact variant, the prompt, serves text prompts and anchored alerts: narrower, no backdrop, placed
// at the control that asked, and cancelled by a click elsewhere or by moving or resizing the window.
//
// While it runs, an application event filter decides what happens to input: Escape cancels, Return
// presses the first button (or holds a destructive one), Tab cycles inside the dialog, clicks beside a
// full dialog are swallowed, and input meant for the application's other windows is kept from them (a
// key typed there comes back to the parent). Openings and keyboard recoveries are traced to
// `dialogs.log`. Main thread only.
namespace zav {

class NativeButton;
class NativeDropdownSurface;
class NativeHoldButton;

// An accessory whose height changes while it is shown (a project form): the dialog gives it a width of
// 600 and its fitting height, and re-centres itself whenever it reports a change.
class NativeHeightReportingForm {
public:
    virtual ~NativeHeightReportingForm() = default;
    virtual QSize fittingSize() const = 0;
    // Set by the dialog showing the form; the form calls it after its fitting height changed.
    std::function<void()> onHeightChange;
};

// What the dialog's size depends on.
enum class DialogAccessoryKind { none, textField, view, form };

struct InlineDialogMetrics {
    bool prompt = false;
    std::vector<double> buttonWidths; // the natural width of one plain button per title
    DialogAccessoryKind accessory = DialogAccessoryKind::none;
    QSizeF accessorySize;         // its frame (a form: 600 × its fitting height)
    double messageHeight = 0;     // at the text width, unrounded
    double informativeHeight = 0; // rounded up + 12, or 0 without informative text
    double areaWidth = 0;
};

struct InlineDialogSize {
    double buttonsWidth = 0; // B: padding + the buttons side by side, 10 apart
    double width = 0;        // W
    double buttonRowHeight = 0;
    double accessoryHeight = 0;
    double margin = 0;
    double contentHeight = 0;
    QSizeF preferred;
};

// The padding around the content used for the width: 32 for a prompt, 48 for a full dialog.
double inlineDialogPadding(bool prompt);

// The minimum width of a dialog before its buttons are counted: 380 for a prompt, 420 for a full dialog,
// at least the accessory's width + padding.
double inlineDialogMinimumWidth(bool prompt, std::optional<double> accessoryWidth);

// W = min(max(minimum, B), 820, area width); the button row stacks (n × 32 + (n − 1) × 10) when the
// buttons need more than W + 0.5; the accessory counts 32 for a field, its height otherwise (margin 24),
// margin 12 without one; prompts want margin + content + 32, full dialogs at least 180 and margin +
// content + 52.
InlineDialogSize inlineDialogSize(const InlineDialogMetrics& metrics);

// Where the dialog goes in the screen space: a prompt at an anchor takes `dropdownFrame` beside it (kept
// inside `area`), others are centred in `area`; the height is at most the area's.
ScreenRect inlineDialogFrame(const std::optional<ScreenRect>& promptAnchor, const QSizeF& preferred,
                             const ScreenRect& area);

// The dimming view under a full dialog, filling the parent's content with `backdrop`.
class NativeDialogBackdrop final : public QWidget {
public:
    explicit NativeDialogBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

inline const QString kInlinePromptIdentifier = QStringLiteral("nativeInlinePrompt");

class NativeInlineDialog final : public QObject {
    Q_OBJECT

public:
    // Builds the dialog for `alert` in `parent` (a shown window), anchored at `anchor` when given, reveals
    // it with the keyboard on its initial responder, and makes it `current`.
    NativeInlineDialog(const NativeAlert& alert, QWidget& parent, QWidget* anchor);
    ~NativeInlineDialog() override;
    NativeInlineDialog(const NativeInlineDialog&) = delete;
    NativeInlineDialog& operator=(const NativeInlineDialog&) = delete;

    // The dialog most recently built, until it finishes.
    static NativeInlineDialog* current();
    // When a dialog last finished, on the menu queue's clock; none before the first.
    static std::optional<MainQueue::Clock::time_point> lastDismissal();
    // True within 1 s of the last finish: the window shell does not act on a typed key then.
    static bool isWithinKeyPauseAfterDismissal();

    // The asynchronous form: marks the dialog running (the parent made active, the keyboard put back in
    // the text input, the "Opened" trace written) and returns; `finished` tells the answer.
    void open();
    // The blocking form: `open`, then a nested event loop until the dialog finishes; answers the response.
    // An outside end of the loop (the application quitting) answers the cancel button. Objects of the
    // caller may be gone when it returns: timers and events keep running meanwhile.
    int run();

    // Ends the dialog with the button at `index`; only the first call acts.
    void finish(int index);
    // Re-centres a full dialog in the parent's content.
    void reposition();

    std::optional<int> response() const { return response_; }
    bool isRunning() const { return running_; }
    bool isPrompt() const { return quick_; }
    int cancelIndex() const { return cancelIndex_; }
    QWidget* parentWindow() const { return parent_.data(); }
    QWidget* anchor() const { return anchor_.data(); }
    NativeDropdownSurface* dropdown() const;
    NativeDialogBackdrop* backdrop() const { return scrim_.data(); }
    // The buttons in title order; the one at index i answers 1000 + i.
    std::vector<NativeButton*> actions() const;
    NativeHoldButton* holdButton() const;
    const std::vector<QPointer<QWidget>>& focusOrder() const { return focusOrder_; }
    QWidget* initialResponder() const { return initialResponder_.data(); }
    QSizeF preferredSize() const { return preferredSize_; }
    const InlineDialogSize& sizing() const { return sizing_; }

    // The input rules while the dialog is up; true swallows the event.
    bool handleEvent(QObject* watched, QEvent* event);
    // Puts the keyboard back into the initial text input when it has left the dialog; true when it did.
    bool focusInitialResponder();
    bool focusIsInside() const;
    // Tab and Shift-Tab inside the dialog, from `view`.
    bool moveFocus(QWidget* view, bool backward);

    // The form's fitting height changed: the dialog asks for that + 144 and re-centres.
    void formHeightChanged();

signals:
    void finished(int response);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const NativeAlert& alert);
    void windowChanged(QEvent::Type type);
    bool handleKey(QKeyEvent& event, QWidget* target, bool foreign);
    bool handleMouse(QMouseEvent& event, QWidget* target);
    QString openedTraceText() const;

    QPointer<QWidget> parent_;
    QPointer<QWidget> content_;
    QPointer<QWidget> anchor_;
    QPointer<QWidget> previousResponder_;
    QPointer<NativeDropdownSurface> dropdown_;
    QPointer<NativeDialogBackdrop> scrim_;
    QPointer<QEventLoop> loop_;
    bool monitoring_ = false;
    bool running_ = false;
    std::optional<int> response_;
    int cancelIndex_ = 0;
    int returnIndex_ = 0; // the button Return answers
    bool quick_ = false;
    std::vector<QPointer<NativeButton>> actions_;
    std::vector<QPointer<QWidget>> focusOrder_;
    QPointer<QWidget> initialResponder_;
    QSizeF preferredSize_;
    InlineDialogSize sizing_;
    NativeHeightReportingForm* form_ = nullptr; // the accessory, while `formView_` lives
    QPointer<QWidget> formView_;
};

// The keyboard-focusable views of `view`, the view itself first (an enabled control that takes Tab, or
// an editable text editor), then those of its children, depth first in child order.
std::vector<QWidget*> focusableControls(QWidget* view);
std::vector<QWidget*> collectFocusableViews(const std::vector<QWidget*>& views);

// "Optional(TypeName)" for a responder, "nil" for none, as the trace writes them.
QString optionalTypeDescription(const QObject* object);

} // namespace zav
