#pragma once

#include "model/PlayerServices.h"
#include "platform/MainQueue.h"
#include "player/StreamFetch.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zav {

class AudioDevice;

// The player of one remote preview: the file is fetched with libcurl (https only, at most 64 MiB counted
// as it arrives) into a private temporary folder on a thread of its own, then played by a
// `PreviewFilePlayer` like any other preview. What the caller asks before the file is there (play,
// pause, seek, volume) is applied when it arrives. A fetch that fails, a file that is not audio and a
// device that will not play show as `failure`. The fetched file is deleted when the player goes.
// Main thread only; destroying the player cancels the fetch without waiting for it.
class DeviceStreamPlayer final : public StreamPlayer {
public:
    struct Options {
        StreamFetchOptions fetch;
        // Where fetched files are kept; empty: `privateTemporaryFolder()`.
        std::filesystem::path folder;
    };

    DeviceStreamPlayer(MainQueue& mainQueue, AudioDevice& device,
                       std::function<std::optional<std::uint32_t>()> output, const std::string& url,
                       Options options);
    ~DeviceStreamPlayer() override;
    DeviceStreamPlayer(const DeviceStreamPlayer&) = delete;
    DeviceStreamPlayer& operator=(const DeviceStreamPlayer&) = delete;

    void play() override;
    void pause() override;
    void seek(std::int64_t value, std::int64_t timescale) override;
    double currentTime() const override;
    double itemDuration() const override;
    std::optional<std::optional<std::string>> failure() const override;
    double rate() const override;
    void setVolume(float volume) override;

    // Whether the file has arrived and plays through its player (for tests).
    bool isLoaded() const;
    // The fetched file while the player lives; empty before it arrived or after a failure.
    std::filesystem::path file() const;

    struct Core;
    struct Mailbox;

private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<Mailbox> mailbox_;
};

} // namespace zav
