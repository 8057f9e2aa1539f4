#pragma once

#include "shell/AIToolBridge.h"

#include <QPointer>

#include <functional>
#include <memory>

// The AI bridge's panel over the desktop AI panel: the controller with its widgets, lent the Studio
// page's dock and root whenever the bridge reaches it, and registered as the conversation the question
// and plan tools talk to. Until it is attached to a window it shows nothing. Main thread only.
namespace zav {

class NativeAIPanelHost;
class NativeStudioAIPanel;
class UserDefaults;

class StudioAIPanelAdapter final : public AIPanel {
public:
    explicit StudioAIPanelAdapter(UserDefaults& defaults);
    ~StudioAIPanelAdapter() override;

    void attach(NativeWindowController& window, std::function<bool()> undo, std::function<void()> keep) override;
    void clientConnected(const std::optional<std::string>& client) override;
    void clientDisconnected() override;
    bool isConnected() const override;
    void beginWorking() override;
    void restartIdleTimer() override;
    std::vector<std::string> takeOutbox() override;
    void addActivity(const std::string& text, const std::optional<std::string>& layerID, bool succeeded) override;
    void setHasChanges(bool changed) override;
    void setDecisionVisible(bool visible) override;

    // None before `attach`.
    NativeStudioAIPanel* panel() const { return panel_.get(); }
    NativeAIPanelHost* views() const { return views_.get(); }
    // Lends the panel the Studio page's hosts as they are now.
    void lendStudioHosts();
    // The settings window stored a style: the panel shows there.
    void styleChosenInSettings();
    // The adapter attached last, none when it is gone.
    static StudioAIPanelAdapter* current();

private:
    UserDefaults& defaults_;
    QPointer<NativeWindowController> window_;
    std::unique_ptr<NativeStudioAIPanel> panel_;
    std::unique_ptr<NativeAIPanelHost> views_;
};

} // namespace zav
