/*
 * Keeps the application running without its window: it decides on a quit whether to end or hide,
 * and looks after the tray icon, the quick search panel and its hot key. The panel and the icon
 * are made on first use through the services' factories. The window controller is held weakly and
 * tested on entry to the public steps, since callbacks and dialogs can outlast it. Settings are
 * read from the model's state at each decision, so a change takes effect without being passed on.
 */
#include "shell/BackgroundMode.h"

#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeCommandMenu.h"
#include "model/NativeLibraryModel.h"
#include "platform/HeapTrim.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellPrompts.h"

#include <QApplication>
#include <QWidget>

namespace zav {

QString shortcutText(const NativeHotKey& hotKey) {
    return QString::fromStdString(hotKey.desktopText());
}

// ---- The window's side ------------------------------------------------------------------------------

BackgroundMode::BackgroundMode(NativeWindowController& window, BackgroundServices services)
    : window_(&window)
    , services_(std::move(services)) {
    otherWindowVisible = [this] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && window_ && top != &window_->window() && top->isWindow() &&
                !(top->windowFlags() & Qt::Popup) && !top->inherits("QMenu")) {
                return true;
            }
        }
        return false;
    };
    // Hides the windows instead of closing them: hide() sends no close event, so the handling of a
    // closed window is not set off.
    hideApplication = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isWindow()) {
                top->hide();
            }
        }
    };
}

BackgroundMode::~BackgroundMode() = default;

bool BackgroundMode::isQuickSearchEnabled() const {
    if (!window_) {
        return false;
    }
    const nlohmann::json* value = window_->model().stateValue("native:quick-search");
    // Quick search is on by default. A missing value or one that is not a boolean counts as on,
    // and just a stored false turns it off.
    return !(value && value->is_boolean()) || value->get<bool>();
}

// Dereferences window_ when it makes the panel, so callers check the window first. Code that
// merely closes or unregisters tests quickSearch_ directly, to avoid building a panel for that.
QuickSearchPanel& BackgroundMode::quickSearch() {
    if (!quickSearch_) {
        quickSearch_ = services_.makeQuickSearch(window_->model());
    }
    return *quickSearch_;
}

StatusItem& BackgroundMode::statusItem() {
    if (!statusItem_) {
        QPointer<NativeWindowController> window = window_;
        statusItem_ = services_.makeStatusItem(
            [this, window] {
                if (window) {
                    quickSearch().show();
                }
            },
            [this, window] {
                if (window) {
                    showWorkspace();
                }
            },
            [this]() -> std::optional<NativeHotKey> {
                return quickSearch_ ? quickSearch_->registration().active() : std::nullopt;
            });
        // The callback is looked up when the item is chosen, so quitCompletely may be assigned
        // after the icon was made.
        statusItem_->setQuitCompletely([this] {
            if (quitCompletely) {
                quitCompletely();
            }
        });
    }
    return *statusItem_;
}

// Ends in one of three ways: terminate runs, the application goes to the background, or activate
// runs because it could not. Cancelling the question calls neither function.
void BackgroundMode::quitOrContinueInBackground(const std::function<void()>& terminate,
                                                const std::function<void()>& activate) {
    if (!window_) {
        terminate();
        return;
    }
    NativeLibraryModel& model = window_->model();
    if (NativeBackgroundPolicy::shouldAskOnQuit(model.state())) {
        // Stored before the alert appears, so the mark stands whichever button is chosen, Cancel
        // included.
        model.setStateValue("native:background-prompt-seen", true);
        NativeAlert alert;
        alert.messageText = QStringLiteral("Keep quick search ready in the background?");
        alert.informativeText = QStringLiteral(
            "Ctrl+Q and closing the window will leave an icon in the tray, and the app will open at login "
            "without a window, so Quick search is always ready. Previews stop. If your desktop asks, allow "
            "it in its startup applications. You can change this in Settings.");
        alert.addButton(QStringLiteral("Continue in Background"));
        alert.addButton(QStringLiteral("Quit Completely"));
        alert.addButton(QStringLiteral("Cancel"));
        const int response = shellPrompts().present(alert);
        // The window may have gone away while the alert was open, and model refers into it, so
        // nothing below may run without this test.
        if (!window_) {
            return;
        }
        if (response == alertResponse(0) || response == alertResponse(1)) {
            const bool keep = response == alertResponse(0);
            if (auto failure = NativeBackgroundPolicy::setKeepRunning(keep, model, loginItem())) {
                shellPrompts().presentError(*failure);
            }
            registerQuickSearchHotKey();
            if (!keep) {
                terminate();
                return;
            }
        } else {
            return;
        }
    }
    // Reads the stored setting again instead of trusting the answer, because setKeepRunning may
    // have failed.
    if (!NativeBackgroundPolicy::keepsRunning(model.state())) {
        terminate();
    } else if (!continueInBackground()) {
        activate();
    }
}

bool BackgroundMode::continueInBackground() {
    // An open dialog would be hidden along with the windows while still waiting for its answer, so
    // the move is refused and the caller brings the window forward.
    if (!window_ || QApplication::activeModalWidget() || NativeInlineDialog::current()) {
        return false;
    }
    NativeLibraryModel& model = window_->model();
    model.stopPlayback();
    model.setTransportSuspended(true);
    if (closeSetupPractice) {
        closeSetupPractice();
    }
    if (quickSearch_) {
        quickSearch_->close("closed");
    }
    NativeChoiceMenu::dismissCurrent(false);
    NativeCommandMenu::dismissCurrent(false);
    // The icon is shown before the windows are hidden, so there is a way back to the workspace by
    // the time they vanish.
    statusItem().setVisible(true);
    hideApplication();
    requestHeapTrim();
    return true;
}

void BackgroundMode::showWorkspace() {
    if (!window_) {
        return;
    }
    window_->model().setTransportSuspended(false);
    NativeWorkspaceWindow& window = window_->window();
    if (window.isMinimized()) {
        window.showNormal();
    } else {
        window.show();
        window.raise();
    }
    window.activateWindow();
}

void BackgroundMode::windowWillClose() {
    if (!window_) {
        return;
    }
    NativeLibraryModel& model = window_->model();
    model.stopPlayback();
    if (closeSetupPractice) {
        closeSetupPractice();
    }
    if (quickSearch_) {
        quickSearch_->close("closed");
    }
    model.setTransportSuspended(!otherWindowVisible());
}

// Brings the hot key and the tray icon in line with the settings, and can be called again after
// any change. It does nothing once the window is shutting down.
void BackgroundMode::registerQuickSearchHotKey() {
    if (!window_ || window_->isShuttingDown()) {
        return;
    }
    // Cleared first, so a message from an earlier attempt does not outlive a registration that now
    // succeeds.
    problem_.reset();
    NativeLibraryModel& model = window_->model();
    if (isQuickSearchEnabled()) {
        const NativeHotKey chosen = NativeHotKey::fromState(model.state());
        if (!quickSearch().registration().registerHotKey(chosen)) {
            const std::optional<std::string> unavailable = quickSearch().registration().unavailableReason();
            std::optional<NativeHotKey> fallback;
            if (!unavailable) {
                // The substitutes are tried in this order and the first that registers wins. If
                // the chosen key is itself optionSpace, it is skipped and controlOptionSpace is
                // the one attempt left. When the registration gives a reason for being
                // unavailable, no substitute is tried.
                for (const NativeHotKey& candidate :
                     {NativeHotKey::optionSpace(), NativeHotKey::controlOptionSpace()}) {
                    if (candidate == chosen) {
                        continue;
                    }
                    if (quickSearch().registration().registerHotKey(candidate)) {
                        fallback = candidate;
                        break;
                    }
                }
            }
            if (unavailable) {
                problem_ = QString::fromStdString(*unavailable);
            } else if (fallback) {
                problem_ = shortcutText(chosen) + QStringLiteral(" is used by another app, so quick search uses ") +
                           shortcutText(*fallback) +
                           QStringLiteral(" for now. You can change it in Settings > Shortcuts.");
            } else {
                problem_ = shortcutText(chosen) +
                           QStringLiteral(
                               " is used by another app. Choose another shortcut in Settings > Shortcuts.");
            }
            model.postStatus(problem_->toStdString());
        }
    } else if (quickSearch_) {
        quickSearch_->close("closed");
        quickSearch_->registration().unregisterHotKey();
    }
    // Reached whether the key registered, failed or is switched off, so the icon depends on the
    // background setting alone.
    statusItem().setVisible(NativeBackgroundPolicy::keepsRunning(model.state()));
}

void BackgroundMode::setShortcutPaused(bool paused) {
    if (!paused) {
        // Resuming runs the whole registration again, so a shortcut changed during the pause is
        // picked up and a taken key gets its substitute.
        registerQuickSearchHotKey();
    } else if (quickSearch_) {
        quickSearch_->registration().unregisterHotKey();
    }
}

} // namespace zav
