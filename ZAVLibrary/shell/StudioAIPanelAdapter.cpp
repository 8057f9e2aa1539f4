/*
 * Connects the Studio AI panel to the main window. attach creates the panel and its views and
 * wires them to the window; before that, the other calls do nothing or return an empty answer.
 * Calls that may bring the panel into view first lend it the Studio page's dock and overlay hosts,
 * then pass the event on. The adapter attached last is the one current returns.
 */
#include "shell/StudioAIPanelAdapter.h"

#include "ai/NativeStudioAIPanel.h"
#include "ai/StudioAIConversation.h"
#include "ai/views/NativeAIPanelContent.h"
#include "ai/views/NativeAIPanelHost.h"
#include "model/NativeLibraryModel.h"
#include "pages/host/WorkspacePages.h"
#include "shell/NativeWindowController.h"

namespace zav {
namespace {

// Returns a reference to the pointer, so that attach and the destructor can change it through this
// function.
StudioAIPanelAdapter*& currentAdapter() {
    static StudioAIPanelAdapter* adapter = nullptr;
    return adapter;
}

} // namespace

StudioAIPanelAdapter* StudioAIPanelAdapter::current() {
    return currentAdapter();
}

StudioAIPanelAdapter::StudioAIPanelAdapter(UserDefaults& defaults)
    : defaults_(defaults) {}

StudioAIPanelAdapter::~StudioAIPanelAdapter() {
    // Another adapter may have been attached since; its registration must stay. The conversation
    // below is checked for the same reason.
    if (currentAdapter() == this) {
        currentAdapter() = nullptr;
    }
    if (panel_ && studioAIConversation() == panel_.get()) {
        setStudioAIConversation(nullptr);
    }
    // The views were built on a reference to the panel, so they go first.
    views_.reset();
    panel_.reset();
}

void StudioAIPanelAdapter::attach(NativeWindowController& window, std::function<bool()> undo,
                                  std::function<void()> keep) {
    window_ = &window;
    currentAdapter() = this;
    // A second attach keeps the panel and its views, with the conversation in them, and only
    // renews the window and the callbacks.
    if (!panel_) {
        panel_ = std::make_unique<NativeStudioAIPanel>(window.mainQueue());
        views_ = std::make_unique<NativeAIPanelHost>(*panel_, defaults_);
        setStudioAIConversation(panel_.get());
    }
    panel_->onUndoAll = std::move(undo);
    panel_->onKeep = std::move(keep);
    // The panel keeps these callbacks and may outlive the window. The QPointer turns null when the
    // window is destroyed, and each callback tests it.
    QPointer<NativeWindowController> shown = &window;
    panel_->onPlayLayer = [shown](const std::string& layerID) {
        if (!shown) {
            return;
        }
        if (auto* studio = dynamic_cast<StudioPage*>(shown->page(QStringLiteral("studio")))) {
            studio->playLayerForAI(layerID);
        }
    };
    panel_->store = NativeStudioAIPanel::Store{
        [shown]() -> std::optional<std::string> {
            const nlohmann::json* stored =
                shown ? shown->model().stateValue(std::string(kStudioAIPanelStyleKey)) : nullptr;
            // Reading a value of another JSON type as a string would throw, so it is treated like
            // a style never stored.
            if (stored == nullptr || !stored->is_string()) {
                return std::nullopt;
            }
            return stored->get<std::string>();
        },
        [shown](const std::string& style) {
            if (shown) {
                shown->model().setStateValue(std::string(kStudioAIPanelStyleKey), style);
            }
        }};
}

void StudioAIPanelAdapter::lendStudioHosts() {
    if (!views_) {
        return;
    }
    auto* studio = window_ ? dynamic_cast<StudioPage*>(window_->page(QStringLiteral("studio"))) : nullptr;
    if (studio == nullptr) {
        // Without a Studio page both hosts are taken back, so the views do not hold on to widgets
        // of a page that is gone.
        views_->setDockHost(nullptr, {});
        views_->setOverlayHost(nullptr);
        return;
    }
    QPointer<NativeWindowController> shown = window_;
    views_->setDockHost(studio->aiPanelDockHost(), [shown](bool show) {
        if (!shown) {
            return;
        }
        // The page is looked up again on each call instead of being captured, because it may have
        // been replaced or closed since the hosts were lent.
        if (auto* page = dynamic_cast<StudioPage*>(shown->page(QStringLiteral("studio")))) {
            page->showAIPanelDock(show);
        }
    });
    views_->setOverlayHost(studio->aiPanelOverlayHost());
}

void StudioAIPanelAdapter::styleChosenInSettings() {
    if (panel_) {
        // The hosts are renewed before the panel reacts, so that anything it shows has the present
        // Studio page to go into.
        lendStudioHosts();
        panel_->styleChosenInSettings();
    }
}

void StudioAIPanelAdapter::clientConnected(const std::optional<std::string>& client) {
    if (panel_) {
        lendStudioHosts();
        panel_->clientConnected(client);
    }
}

bool StudioAIPanelAdapter::isConnected() const {
    return panel_ && panel_->connected();
}

void StudioAIPanelAdapter::clientDisconnected() {
    if (panel_) {
        panel_->clientDisconnected();
    }
}

void StudioAIPanelAdapter::beginWorking() {
    if (panel_) {
        lendStudioHosts();
        panel_->beginWorking();
    }
}

void StudioAIPanelAdapter::restartIdleTimer() {
    if (panel_) {
        panel_->restartIdleTimer();
    }
}

std::vector<std::string> StudioAIPanelAdapter::takeOutbox() {
    // Before attach there is no outbox, and the caller gets an empty list.
    return panel_ ? panel_->takeOutbox() : std::vector<std::string>{};
}

void StudioAIPanelAdapter::addActivity(const std::string& text, const std::optional<std::string>& layerID,
                                       bool succeeded) {
    if (panel_) {
        lendStudioHosts();
        panel_->addActivity(text, layerID, succeeded);
    }
}

void StudioAIPanelAdapter::setHasChanges(bool changed) {
    if (panel_) {
        panel_->setHasChanges(changed);
    }
}

void StudioAIPanelAdapter::setDecisionVisible(bool visible) {
    // Goes to the views rather than the panel; attach makes both together, so this test too means
    // attached.
    if (views_) {
        views_->setDecisionVisible(visible);
    }
}

} // namespace zav
