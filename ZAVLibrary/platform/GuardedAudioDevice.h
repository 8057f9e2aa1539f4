#pragma once

#include "platform/AudioDevice.h"

#include <chrono>
#include <memory>

// A sound server that stops answering must not stop the window. This device hands every call that
// talks to the server (listing the devices, opening a stream) to a thread of its own and waits for the
// answer at most a time-out; past it the call fails with a sentence for the person, the late answer is
// thrown away when it comes, and while that call still hangs further calls fail at once instead of
// piling up. A call can hang for good (a server killed in the middle of a device probe): once the last
// call given up on is `retryAfter` old, the server is asked again, so that sound works again when the
// server is back; past `kMaxHangingCalls` calls that never came back, it is not asked any more. The
// streams it hands out are the inner device's own.
namespace zav {

inline constexpr const char* kSoundServerNotAnsweringMessage =
    "The sound server is not answering. Check that sound works on this computer, then try again.";

class GuardedAudioDevice final : public AudioDevice {
public:
    // `inner` outlives every call, also the ones given up on (the process's device does).
    static constexpr int kMaxHangingCalls = 8;

    GuardedAudioDevice(AudioDevice& inner, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds retryAfter = std::chrono::seconds(10));

    std::vector<AudioDeviceInfo> devices() override;
    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device = std::nullopt) override;
    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format, std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device = std::nullopt) override;
    // As the inner device's; a server that does not answer throws `Failure` with
    // `kSoundServerNotAnsweringMessage`.
    int setDefaultOutput(std::uint32_t device) override;
    // As the inner device's; a server that does not answer is one that has a default.
    bool hasSystemDefaultOutput() override;
    // The inner device's watch, made on the calling thread (it waits for the server by itself).
    std::unique_ptr<AudioDeviceWatch> watchOutputs(std::function<void()> onChange) override;

    // Calls given up on that have not come back yet.
    int hangingCalls() const;

    struct Hanging;

private:
    template <class Result, class Call>
    Result run(Call call);

    AudioDevice& inner_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds retryAfter_;
    std::shared_ptr<Hanging> hanging_;
};

} // namespace zav
