// The workspace's start and end, and its appearance.

#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "model/NativeLibraryModel.h"
#include "player/views/NativeFXController.h"
#include "shell/NativeWindowController.h"

#include <QApplication>

namespace zav {

namespace {

// The desktop's appearance as one of four: light, dark, and each with increased contrast.
int systemAppearance() {
    // Gives 0 for light, 1 for dark, 2 for light with more contrast and 3 for dark with more
    // contrast, so one comparison of integers notices a change in either setting.
    const SystemAccessibility& system = SystemAccessibility::shared();
    return (system.increaseContrast() ? 2 : 0) + (system.prefersDark() ? 1 : 0);
}

} // namespace

void NativeWindowController::beginLibraryWork() {
    model_->startUp();
    // Pages are made ahead of time only for a visible, interactive window; the model starts up in
    // any case.
    if (!window_->isVisible()) {
        return;
    }
    if (interactive_) {
        prewarmQueue_ = {QStringLiteral("organize"), QStringLiteral("projects")};
        schedulePagePrewarm(4);
    }
}

void NativeWindowController::shutdown() {
    // Stands before the guard, so every call counts and stops the server again, while the rest
    // runs once.
    ++aiServerStops_;
    if (factory_.stopAIServer) {
        factory_.stopAIServer();
    }
    if (shuttingDown_) {
        return;
    }
    // Set before the teardown: scheduleRefresh and handleWorkspaceKey check it, so nothing below
    // can start a refresh or a shortcut.
    shuttingDown_ = true;
    toasts_->removeAll();
    prewarmTask_.cancel();
    prewarmQueue_.clear();
    frameSave_.cancel();
    refreshTask_.cancel();
    // Cut before the pages are wound up, so what they change in the model no longer calls back
    // into the window.
    model_->onChange = nullptr;
    model_->onTransport = nullptr;
    model_->onSimilarNavigation = nullptr;
    model_->onStudioEnabledChange = nullptr;
    model_->onEditInStudio = nullptr;
    searchTask_.cancel();
    if (auto* repos = static_cast<ReposPage*>(page(QStringLiteral("repos")))) {
        repos->cancelTasks();
    }
    if (auto* studio = static_cast<StudioPage*>(page(QStringLiteral("studio")))) {
        studio->leaveStudio();
    }
    if (auto* voice = static_cast<VoicePage*>(page(QStringLiteral("voice")))) {
        voice->saveForm();
    }
    if (settings_) {
        settings_->close();
    }
    if (activityLog_) {
        activityLog_->stopTicker();
        activityLog_->close();
    }
    if (keyMonitorInstalled_ && qApp) {
        qApp->removeEventFilter(this);
        keyMonitorInstalled_ = false;
    }
    // Comes last, because the pages above may still need the model while they leave and save.
    model_->shutDown();
}

void NativeWindowController::applyAppearance() {
    const auto& state = model_->state();
    const auto read = [&state](const char* key) -> std::string {
        const auto found = state.find(key);
        return found != state.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const NativePalette::Mode mode =
        NativePalette::modeNamed(read("native:theme-mode")).value_or(NativePalette::Mode::system);
    const NativePalette::Colours colours =
        NativePalette::coloursNamed(read("native:colours")).value_or(NativePalette::Colours::vivid);
    // The flag lets the first call through even when the stored choices equal the palette's
    // present ones; otherwise nothing would be repainted or observed.
    if (appearanceApplied_ && mode == NativePalette::mode() && colours == NativePalette::colours()) {
        return;
    }
    appearanceApplied_ = true;
    // Read before setColours, or the comparison below would find no difference.
    const NativePalette::Colours previous = NativePalette::colours();
    NativePalette::setMode(mode);
    NativePalette::setColours(colours);
    if (colours != previous) {
        refreshSidebar();
        refreshWorkspace(); // runs this again, which stops at the check above
    }
    NativePalette::repaintAllWindows();
    NativeFXController::applyAppearanceToOpenPanels(NativePalette::currentAppearance());
    ++appearanceRepaints_;
    // Recorded with the repaint, so a later change signal that leaves the appearance as it is gets
    // ignored.
    lastSystemAppearance_ = systemAppearance();
    if (!observingSystemAppearance_) {
        observingSystemAppearance_ = true;
        connect(&SystemAccessibility::shared(), &SystemAccessibility::changed, this, [this] {
            QPointer<NativeWindowController> self(this);
            // Posted so the signal's other receivers run first. If dark mode and contrast change
            // together, the first posted call sees the final state and the second finds nothing
            // new.
            mainQueue_.post([self] {
                if (self) {
                    self->systemAppearanceChanged();
                }
            });
        });
    }
}

void NativeWindowController::systemAppearanceChanged() {
    const int current = systemAppearance();
    if (lastSystemAppearance_ == current) {
        return;
    }
    lastSystemAppearance_ = current;
    NativePalette::repaintAllWindows();
    NativeFXController::applyAppearanceToOpenPanels(NativePalette::currentAppearance());
    ++appearanceRepaints_;
}

} // namespace zav
