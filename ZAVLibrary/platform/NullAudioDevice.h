#pragma once

#include "platform/AudioDevice.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace zav {

// A device without sound for deterministic tests of realtime code: nothing runs by itself; a test thread
// plays the device's realtime thread by calling `renderOutputs` and `captureInputs`, block by block.
// By default it lists one stereo output and one stereo input at 48,000 Hz. It can list nothing, refuse
// sample rates and lose its device while streams run, as real devices do.
// Thread rules: configure and open streams from one thread; `renderOutputs` and `captureInputs` may run on
// another, as a device's thread would.
class NullAudioDevice final : public AudioDevice {
public:
    NullAudioDevice();
    ~NullAudioDevice() override;
    NullAudioDevice(const NullAudioDevice&) = delete;
    NullAudioDevice& operator=(const NullAudioDevice&) = delete;

    std::vector<AudioDeviceInfo> devices() override;
    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device = std::nullopt) override;
    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format, std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device = std::nullopt) override;
    // Marks the listed output `device` as the only default output; the parameter error for another id,
    // or the status given to `refuseDefaultOutput`.
    int setDefaultOutput(std::uint32_t device) override;
    // False once `refuseDefaultOutput` was given `kAudioNoSystemDefaultError`.
    bool hasSystemDefaultOutput() override;

    // The listed devices (an empty list: a machine without sound).
    void setDevices(std::vector<AudioDeviceInfo> devices);
    // Sample rates that opening a stream refuses.
    void refuseSampleRate(std::uint32_t rate);
    // The status `setDefaultOutput` answers from now on (0: it switches).
    void refuseDefaultOutput(int status);
    // The device goes away: running streams stop, and opening fails until `reconnect`.
    void disconnect();
    void reconnect();

    // One block of every running output stream: `frames` frames rendered into buffers of the stream's
    // channel count. Returns the rendered channels of each stream, in the order the streams were opened.
    struct RenderedBlock {
        std::vector<std::vector<float>> channels;
        int status = 0;
        bool silence = false;
    };
    std::vector<RenderedBlock> renderOutputs(std::uint32_t frames);

    // Hands `channels` (one list per channel, equal lengths) to every running input stream.
    void captureInputs(const std::vector<std::vector<float>>& channels);

    // How many streams are open, and how many of them run.
    std::size_t openStreamCount() const;
    std::size_t runningStreamCount() const;

    class Stream;

private:
    friend class Stream;
    void remove(Stream* stream);

    mutable std::mutex mutex_;
    std::vector<AudioDeviceInfo> devices_;
    std::set<std::uint32_t> refusedRates_;
    int defaultRefusal_ = 0;
    bool connected_ = true;
    std::vector<Stream*> streams_;
};

} // namespace zav
