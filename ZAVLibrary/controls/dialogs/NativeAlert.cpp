/*
 * Turns an alert's data into button titles and a cancel choice, picks the window to draw it in,
 * and runs it until it is answered. `runModal` goes through `presentAlert`, which closes open
 * menus, asks `alertHostWindow` for a host, and runs an in-window dialog there or a separate panel
 * when there is none.
 */
#include "controls/dialogs/NativeAlert.h"

#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/NativeAlertPanel.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"

#include <QApplication>
#include <QThread>

#include <memory>

namespace zav {
namespace {

// A window an alert can be drawn in: shown and not minimised.
bool canHost(const QWidget* window) {
    // The null test comes first because `QApplication::activeWindow()` can return null and is
    // passed in unchecked.
    return window != nullptr && window->isWindow() && window->isVisible() && !window->isMinimized() &&
           menuContentView(*const_cast<QWidget*>(window)) != nullptr;
}

} // namespace

std::vector<QString> NativeAlert::buttonTitles() const {
    if (buttons.empty())
        return {QStringLiteral("OK")};
    std::vector<QString> titles;
    titles.reserve(buttons.size());
    for (const NativeAlertButton& button : buttons)
        titles.push_back(button.title);
    return titles;
}

// Never negative, since `buttonTitles` returns at least one title. With "Cancel", "Remove" the
// answer is 0; with "Remove", "Keep" it is 1; an explicit index of 5 is ignored and the same
// search runs.
int NativeAlert::cancelIndex() const {
    const std::vector<QString> titles = buttonTitles();
    const int count = static_cast<int>(titles.size());
    if (explicitCancelIndex && *explicitCancelIndex >= 0 && *explicitCancelIndex < count)
        return *explicitCancelIndex;
    for (int index = 0; index < count; ++index) {
        if (titles[static_cast<std::size_t>(index)].compare(QStringLiteral("Cancel"), Qt::CaseInsensitive) ==
            0)
            return index;
    }
    return count - 1;
}

bool NativeAlert::isButtonEnabled(int index) const {
    if (buttons.empty())
        return index == 0;
    return index >= 0 && index < static_cast<int>(buttons.size()) &&
           buttons[static_cast<std::size_t>(index)].enabled;
}

// A failure without options leaves `buttons` empty, which `buttonTitles` turns into "OK".
NativeAlert NativeAlert::fromError(const Failure& failure) {
    NativeAlert alert;
    alert.messageText = QString::fromStdString(failure.message());
    alert.informativeText = QString::fromStdString(failure.recoverySuggestion());
    for (const std::string& option : failure.recoveryOptions())
        alert.addButton(QString::fromStdString(option));
    return alert;
}

int NativeAlert::runModal() const {
    return presentAlert(*this);
}

QString alertPanelTitle(bool comparisonBuild) {
    return comparisonBuild ? QStringLiteral("ZAV Vorlek A-251") : QStringLiteral("ZAV Vorlek");
}

QWidget* mainAlertWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // `windowType()` is compared whole, so a `Qt::Dialog`, whose value contains the
        // `Qt::Window` bit, does not match.
        if (window->windowType() == Qt::Window && canHost(window) &&
            qobject_cast<NativeAlertPanel*>(window) == nullptr)
            return window;
    }
    return nullptr;
}

QWidget* alertHostWindow() {
    // `isVisibleTo` rejects a control hidden inside a window that is itself shown, such as one on
    // a closed page.
    if (QWidget* control = lastInvokedControl();
        control != nullptr && canHost(control->window()) && control->isVisibleTo(control->window()))
        return control->window();
    if (QWidget* active = QApplication::activeWindow();
        canHost(active) && qobject_cast<NativeAlertPanel*>(active) == nullptr)
        return active;
    return mainAlertWindow();
}

int presentAlert(const NativeAlert& alert) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Menus close before the host is looked up, so the choice below sees the focus and active
    // window they leave behind.
    NativeChoiceMenu::dismissCurrent(true);
    NativeCommandMenu::dismissCurrent(true);
    if (QWidget* host = alertHostWindow()) {
        QWidget* anchor = lastInvokedControl();
        // The host may come from a fallback, and a control in another window cannot anchor a
        // dialog here.
        if (anchor != nullptr && anchor->window() != host)
            anchor = nullptr;
        NativeInlineDialog dialog(alert, *host, anchor);
        return dialog.run();
    }
    NativeAlertPanel panel(alert);
    return panel.run();
}

} // namespace zav
