#include "shell/StudioAIAdapter.h"

#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIHost.h"
#include "ai/StudioMCPServer.h"

namespace zav {

namespace {

Task<nlohmann::json> studioAIWithoutHost() {
    co_return studioMCPToolResult(kStudioMCPNoStudio, true);
}

} // namespace

void StudioAIAdapter::ensureAICheckpoint() {
    if (host_ == nullptr) {
        return;
    }
    // With no sound open the call will start one: start it now, so that the checkpoint is that new sound
    // and Undo AI Changes takes back this call too (a checkpoint of the sound left behind would count for
    // nothing, and the next call's would already hold this call's change).
    if (!host_->composed()) {
        host_->startNewSound();
    }
    zav::ensureAICheckpoint(*host_);
}

Task<nlohmann::json> StudioAIAdapter::runAITool(std::string name, nlohmann::json arguments) {
    if (host_ == nullptr) {
        return studioAIWithoutHost();
    }
    return zav::runAITool(*host_, std::move(name), std::move(arguments));
}

bool StudioAIAdapter::aiChangedSound() const {
    return host_ != nullptr && zav::aiChangedSound(*host_);
}

bool StudioAIAdapter::revertAIChanges() {
    return host_ != nullptr && host_->revertAIChanges();
}

void StudioAIAdapter::showEditorForAI() {
    if (host_ == nullptr) {
        return;
    }
    // Nothing opened yet: what the person is to see is the new sound the call starts, not the placeholder.
    if (!host_->composed()) {
        host_->startNewSound();
    }
    host_->showEditor();
}

void StudioAIAdapter::watchOpenedSounds(std::function<void()> opened) {
    if (host_ != nullptr) {
        host_->setOnSoundOpened(std::move(opened));
    }
}

void StudioAIAdapter::clearAICheckpoint() {
    if (host_ != nullptr) {
        host_->setAICheckpoint(std::nullopt);
    }
}

std::optional<std::string> StudioAIAdapter::openMixID() const {
    if (host_ == nullptr) {
        return std::nullopt;
    }
    return host_->mix().id;
}

} // namespace zav
