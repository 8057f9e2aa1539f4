#pragma once

#include "platform/Failure.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

// Every confirmation, question and prompt of the application is a `NativeAlert`: a message, an optional
// informative text, buttons by title (each enabled or not), an optional accessory view and the view
// typing starts in. The application draws it itself: inside the window the user acted in, over a dimmed
// backdrop (`NativeInlineDialog`), or, when no window can host it, as a small modal panel of its own
// (`NativeAlertPanel`). Either way the answer is 1000 + the index of the chosen button; keys, closing
// and clicks elsewhere answer the cancel button. Main thread only.
namespace zav {

struct NativeAlertButton {
    QString title;
    bool enabled = true;
};

// The answer of the first button; the button at index i answers this + i.
inline constexpr int kAlertFirstButtonResponse = 1000;

class NativeAlert {
public:
    QString messageText;
    QString informativeText;
    std::vector<NativeAlertButton> buttons;
    // Moved into the dialog or panel that shows the alert and not put back; held weakly.
    QPointer<QWidget> accessory;
    // The view the keyboard starts in when it is the accessory or inside it; held weakly.
    QPointer<QWidget> initialFocus;
    // Opens as a compact prompt at the control that raised it rather than as a centred dialog.
    bool anchored = false;
    // The button that keys, closing and clicks elsewhere answer, when the rule below would pick the
    // wrong one (a destructive last button); ignored when out of range.
    std::optional<int> explicitCancelIndex;
    // Return answers the cancel button instead of the first (a destructive first button such as "Remove").
    bool returnCancels = false;

    void addButton(const QString& title, bool enabled = true) { buttons.push_back({title, enabled}); }

    // The titles in order; an alert without buttons has the single title "OK".
    std::vector<QString> buttonTitles() const;
    // The explicit cancel index when in range; else the first title that reads "Cancel" in any case;
    // else the last title.
    int cancelIndex() const;
    // Below the count of `buttons` and that button enabled; the lone "OK" of an alert without buttons
    // is always enabled.
    bool isButtonEnabled(int index) const;

    // The alert the application shows for `failure`: its message, its recovery suggestion as the
    // informative text, and one button per recovery option in order ("OK" when it offers none).
    static NativeAlert fromError(const Failure& failure);

    // Shows the alert (`presentAlert`) and answers its response.
    int runModal() const;
};

// The answer of the button at `index`.
constexpr int alertResponse(int index) {
    return kAlertFirstButtonResponse + index;
}

// Shows `alert` and answers when it is dismissed: closes an open app-drawn menu first (focus given
// back); hosts the alert in the window of `lastInvokedControl` when that control still exists in a
// shown window, else in the active window, else in the main window (`mainAlertWindow`), as an
// in-window dialog anchored at that control; without any such window as the modal panel.
int presentAlert(const NativeAlert& alert);

// The window the application would call its main window: the first shown, ordinary top-level window
// (not a dialog, tool window or popup, not minimised).
QWidget* mainAlertWindow();

// The window `presentAlert` would host an alert in now; none when it would show the panel.
QWidget* alertHostWindow();

// The titles of the modal panel: "ZAV Vorlek", or "ZAV Vorlek A-251" in any comparison build.
QString alertPanelTitle(bool comparisonBuild);

} // namespace zav
