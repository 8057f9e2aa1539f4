#pragma once

#include "shell/AIToolBridge.h"

// The AI bridge's view of Studio over the Studio page's AI host: the checkpoint, the tool executor, the
// change test, undo and keep. Main thread only.
namespace zav {

class StudioAIHost;

class StudioAIAdapter final : public StudioAIController {
public:
    // The host the calls go to; the page that owns it outlives the calls it is given.
    void setHost(StudioAIHost& host) { host_ = &host; }
    StudioAIHost* host() const { return host_; }

    void ensureAICheckpoint() override;
    Task<nlohmann::json> runAITool(std::string name, nlohmann::json arguments) override;
    bool aiChangedSound() const override;
    bool revertAIChanges() override;
    void clearAICheckpoint() override;
    void showEditorForAI() override;
    void watchOpenedSounds(std::function<void()> opened) override;
    std::optional<std::string> openMixID() const override;

private:
    StudioAIHost* host_ = nullptr;
};

} // namespace zav
