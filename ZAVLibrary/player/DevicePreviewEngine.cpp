/*
 * Keeps at most one file player and passes the transport calls on to it; without one, they do
 * nothing and the queries answer with zero, false or none. The volume lives here, so it carries
 * over from one player to the next.
 */
#include "player/DevicePreviewEngine.h"

#include "platform/AudioFileReader.h"

#include <algorithm>
#include <cmath>

namespace zav {

DevicePreviewEngine::DevicePreviewEngine(AudioDevice& device,
                                         std::function<std::optional<std::uint32_t>()> output,
                                         MainQueue* mainQueue)
    : device_(device)
    , output_(std::move(output))
    , mainQueue_(mainQueue) {}

DevicePreviewEngine::~DevicePreviewEngine() = default;

void DevicePreviewEngine::load(const std::filesystem::path& file) {
    if (player_) {
        // Paused before the new file is opened, so the old sound is silent even when opening
        // throws. The generation has moved on by then too.
        player_->pause();
    }
    ++generation_;
    // The previous player goes only once the new one exists (a file that cannot be played keeps it).
    auto player =
        std::make_unique<PreviewFilePlayer>(device_, output_, openAudioFile(file), mainQueue_);
    player->setVolume(volume_);
    player_.reset();
    player_ = std::move(player);
}

void DevicePreviewEngine::stop() {
    player_.reset();
    ++generation_;
}

void DevicePreviewEngine::play() {
    if (player_) {
        player_->play();
    }
}

void DevicePreviewEngine::pause() {
    if (player_) {
        player_->pause();
    }
}

bool DevicePreviewEngine::isPlaying() const {
    return player_ && player_->isPlaying();
}

double DevicePreviewEngine::currentTime() const {
    return player_ ? player_->currentTime() : 0.0;
}

void DevicePreviewEngine::setCurrentTime(double seconds) {
    if (player_) {
        player_->setCurrentTime(seconds);
    }
}

double DevicePreviewEngine::duration() const {
    return player_ ? player_->duration() : 0.0;
}

std::optional<std::string> DevicePreviewEngine::outputFailure() const {
    return player_ ? player_->outputFailure() : std::nullopt;
}

void DevicePreviewEngine::setVolume(float volume) {
    // NaN is caught first because `std::clamp` would let it through; 1.7 becomes 1. Kept without a
    // player too, for the next `load`.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (player_) {
        player_->setVolume(volume_);
    }
}

} // namespace zav
