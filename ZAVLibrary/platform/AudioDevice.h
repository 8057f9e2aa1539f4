#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The sound card as the application sees it: output and input streams of 32-bit float samples, one
// buffer per channel, whose callbacks run on the device's realtime thread.
namespace zav {

// One device the desktop offers. `id` is valid for the `AudioDevice` that listed it; `uid` names the
// device the same way from one listing and one run to the next (the sound server's own name for it);
// `name` is what the person reads, and tells two devices of one kind apart.
struct AudioDeviceInfo {
    std::uint32_t id = 0;
    std::string uid;
    std::string name;
    std::uint32_t outputChannels = 0;
    std::uint32_t inputChannels = 0;
    std::uint32_t preferredSampleRate = 0;
    std::vector<std::uint32_t> sampleRates;
    bool isDefaultOutput = false;
    bool isDefaultInput = false;

    bool operator==(const AudioDeviceInfo&) const = default;
};

// What a stream asks of the device. A sample rate of 0 takes the device's preferred rate.
struct AudioStreamFormat {
    std::uint32_t sampleRate = 48'000;
    std::uint32_t channels = 2;
    std::uint32_t bufferFrames = 512;
};

// The status a render callback returns for a buffer list it cannot fill (fewer channels than it needs,
// a channel without memory); the stream then plays silence for that block.
inline constexpr int kAudioParameterError = -50;

// The status of `setDefaultOutput` on a sound system that has no default output a program may set
// (ALSA or JACK without a sound server).
inline constexpr int kAudioNoSystemDefaultError = -4;

// The producing side of an output stream.
// Contract: `render` runs on the device's realtime thread only, one call at a time; it must not allocate,
// lock or block. It fills `frames` samples of every channel in `channels` and returns 0, or a non-zero
// status after which the stream outputs silence for the block. Setting `silence` tells the device the
// block holds nothing but zeros.
class AudioRenderSource {
public:
    virtual ~AudioRenderSource() = default;
    virtual int render(std::span<float* const> channels, std::uint32_t frames, bool& silence) noexcept = 0;
};

// The consuming side of an input stream. `capture` runs on the device's input thread, one call at a time,
// with `frames` samples of every channel; the memory is valid only during the call.
class AudioCaptureSink {
public:
    virtual ~AudioCaptureSink() = default;
    virtual void capture(std::span<const float* const> channels, std::uint32_t frames) noexcept = 0;
};

// One open stream. Destroying it stops and closes it; once the destructor or `stop` has returned, no
// callback of this stream runs any more. Used from one thread (the main thread).
class AudioStream {
public:
    virtual ~AudioStream() = default;

    // Starts the callbacks. Throws `Failure` when the device will not run.
    virtual void start() = 0;
    // Stops the callbacks and keeps the stream open for the next `start`. Never throws.
    virtual void stop() = 0;
    // True between a successful `start` and `stop`, and false once the device has gone away meanwhile.
    virtual bool isRunning() const = 0;

    // What the device granted.
    virtual std::uint32_t sampleRate() const = 0;
    virtual std::uint32_t channels() const = 0;
    virtual std::uint32_t bufferFrames() const = 0;
};

// While it lives, the sound system tells its owner that the outputs or the default output may have
// changed. Once the destructor has returned, no call follows.
class AudioDeviceWatch {
public:
    virtual ~AudioDeviceWatch() = default;
};

// The devices of the machine and streams on them.
// Contract: every function runs on the calling thread and returns promptly (no function waits for sound
// to play). Failures are `Failure`s with one sentence for the user; nothing is printed. A machine without
// any device is not an error for `devices`: the list is empty, and opening a stream fails.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // The devices as listed now, empty when there is none.
    virtual std::vector<AudioDeviceInfo> devices() = 0;

    // Opens a stream on the default output (or on `device`). The stream holds `source` until it is
    // destroyed. Throws `Failure` when there is no output device, the device refuses the format or fails.
    virtual std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format,
                                                    std::shared_ptr<AudioRenderSource> source,
                                                    std::optional<std::uint32_t> device = std::nullopt) = 0;

    // Opens a stream on the default input (or on `device`); as `openOutput`.
    virtual std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format,
                                                   std::shared_ptr<AudioCaptureSink> sink,
                                                   std::optional<std::uint32_t> device = std::nullopt) = 0;

    // Makes the listed output `device` the desktop's default output, for every program: 0, or the sound
    // system's status when it refused; `kAudioNoSystemDefaultError` where there is no such default.
    virtual int setDefaultOutput(std::uint32_t device) {
        (void)device;
        return kAudioNoSystemDefaultError;
    }
    // Whether this sound system has a default output a program may set (a sound server has; ALSA or
    // JACK without one have not, and `setDefaultOutput` refuses there). May block while the sound system
    // answers, at most the device's time-out.
    virtual bool hasSystemDefaultOutput() { return false; }

    // Starts telling `onChange` (on a thread of the sound system's own) each time a device comes or
    // goes, changes, or the default output moves; none when this sound system tells no changes. May
    // block while the sound system answers, at most the device's time-out.
    virtual std::unique_ptr<AudioDeviceWatch> watchOutputs(std::function<void()> onChange) {
        (void)onChange;
        return nullptr;
    }
};

// The first device of `devices` marked as the default output (or input), else the first device with
// output (input) channels; none when there is no such device.
std::optional<AudioDeviceInfo> defaultOutputDevice(const std::vector<AudioDeviceInfo>& devices);
std::optional<AudioDeviceInfo> defaultInputDevice(const std::vector<AudioDeviceInfo>& devices);

// The listed device a stream opens on: `device` when it is listed, else the default output (input) as
// `defaultOutputDevice` picks it; none when there is no such device or it has fewer than `channels`
// channels that way.
std::optional<AudioDeviceInfo> streamDevice(const std::vector<AudioDeviceInfo>& devices,
                                            std::optional<std::uint32_t> device, bool output, std::uint32_t channels);

// The rate a stream asks of `device` (its preferred one for 0), and the failure when the device does not
// take it (a device listing no rates takes every rate but 0): "The audio device "…" cannot play sound
// at 12345 Hz."
std::uint32_t streamRate(const AudioDeviceInfo& device, const AudioStreamFormat& format, bool output);
std::string refusedRateMessage(const AudioDeviceInfo& device, bool output, std::uint32_t rate);

// The desktop's sound system: its PulseAudio server (or PipeWire's PulseAudio service) whenever one
// answers, else JACK or ALSA through RtAudio. One for the process; any thread may open streams on it.
AudioDevice& systemAudioDevice();

// The sentences of the device failures.
inline constexpr const char* kNoOutputDeviceMessage = "No audio output device is available.";
inline constexpr const char* kNoInputDeviceMessage = "No microphone or other audio input is available.";
// What played has lost its output (the device or the server went, or moved it where nothing is heard).
inline constexpr const char* kOutputStoppedMessage =
    "The sound stopped: the sound output went away. Press Play to try again.";

} // namespace zav
