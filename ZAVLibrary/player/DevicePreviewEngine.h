#pragma once

#include "model/PlayerServices.h"
#include "player/PreviewFilePlayer.h"

#include <functional>
#include <memory>
#include <optional>

namespace zav {

class AudioDevice;
class MainQueue;

// The preview engine on the application's audio device: one `PreviewFilePlayer` at a time and the
// generation counter that tells callers which player their work belonged to.
class DevicePreviewEngine final : public AudioPreviewEngine {
public:
    // `output` names the device each new player plays on (none: the default output); asked at every load.
    // Given the main queue, the players open their streams off the main thread (see `PreviewFilePlayer`).
    DevicePreviewEngine(AudioDevice& device, std::function<std::optional<std::uint32_t>()> output = {},
                        MainQueue* mainQueue = nullptr);
    ~DevicePreviewEngine() override;
    DevicePreviewEngine(const DevicePreviewEngine&) = delete;
    DevicePreviewEngine& operator=(const DevicePreviewEngine&) = delete;

    // As the interface; a file that cannot be played throws the reader's sentence, and the previous
    // player stays, stopped.
    void load(const std::filesystem::path& file) override;
    void stop() override;
    bool hasPlayer() const override { return player_ != nullptr; }
    std::int64_t generation() const override { return generation_; }
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;
    void setVolume(float volume) override;
    std::optional<std::string> outputFailure() const override;

    // The player itself, for tests; null without one.
    const PreviewFilePlayer* player() const { return player_.get(); }

private:
    AudioDevice& device_;
    std::function<std::optional<std::uint32_t>()> output_;
    MainQueue* mainQueue_ = nullptr;
    std::unique_ptr<PreviewFilePlayer> player_;
    std::int64_t generation_ = 0;
    float volume_ = 1;
};

} // namespace zav
