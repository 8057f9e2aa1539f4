#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zav {

class AudioDevice;

// The output devices the settings list, the current one and switching between them. The rules run over
// a raw description of each device that a backend fills, as the sound system answers; the real backend
// is the application's audio device layer.
namespace OutputDevices {

// One listed device.
struct OutputDevice {
    std::string uid;              // the device's persistent identifier
    std::string name;             // its name; the uid when the name is empty
    int channels = 1;             // of its first output stream, at least 1
    std::vector<int> sampleRates; // ascending, without repeats

    friend bool operator==(const OutputDevice&, const OutputDevice&) = default;
};

// What a backend reads of one device; a member that could not be read is none.
struct RawDevice {
    std::optional<std::string> name;
    std::optional<std::string> uid;
    // The channel count of each output stream; none when the configuration cannot be read.
    std::optional<std::vector<std::uint32_t>> outputStreams;
    std::optional<double> nominalRate;
    // Pairs of minimum and maximum; none when they cannot be read.
    std::optional<std::vector<std::pair<double, double>>> rateRanges;
};

// The sound system as the rules need it. Calls may block while it answers; any thread, one at a time.
class Backend {
public:
    virtual ~Backend() = default;
    // The devices in the system's order; none when the list cannot be read.
    virtual std::optional<std::vector<RawDevice>> devices() = 0;
    // The uid of the current default output; none when there is none or it cannot be read.
    virtual std::optional<std::string> defaultDeviceUID() = 0;
    // Makes the device with `uid` the default output; 0, or the sound system's error code.
    virtual int setDefaultDevice(const std::string& uid) = 0;
    // Whether the sound system has a default output for every program that a switch changes; where it
    // has none, every switch is refused. May block as the calls above.
    virtual bool switchesSystemOutput() { return true; }

    // The devices, the default output and whether a switch changes it for every program, read together
    // (one pass where the backend can): a sound server that comes or goes changes the last one.
    struct Snapshot {
        std::optional<std::vector<RawDevice>> devices;
        std::optional<std::string> defaultUID;
        bool switchesSystemOutput = true;
    };
    virtual Snapshot snapshot() { return Snapshot{devices(), defaultDeviceUID(), switchesSystemOutput()}; }
};

// Why a switch failed.
class SwitchError : public Failure {
public:
    enum class Kind { unknownDevice, refused };

    static SwitchError unknownDevice();
    static SwitchError refused(int status);

    Kind kind() const { return kind_; }
    // The status code as decimal text, for `refused`; empty otherwise.
    const std::string& code() const { return code_; }

private:
    SwitchError(Kind kind, std::string code, std::string message);
    Kind kind_;
    std::string code_;
};

inline constexpr const char* kAggregatePrefix = "com.apple.audio.system.aggregate";

// One raw description as a listed device; none when its name or uid cannot be read.
std::optional<OutputDevice> describe(const RawDevice& raw);

// The devices in the backend's order, without aggregate devices; empty when the list cannot be read.
std::vector<OutputDevice> devices(Backend& backend);

// The uid of the current default output.
std::optional<std::string> currentDeviceUID(Backend& backend);

// The listed devices of a snapshot, by the rules of `devices`.
std::vector<OutputDevice> listed(const std::optional<std::vector<RawDevice>>& raw);

// Makes the listed device with `uid` the default output. Throws `SwitchError`: `unknownDevice` when no
// listed device has it, `refused` with the backend's code when the backend says no.
void switchTo(Backend& backend, const std::string& uid);

// The backend over the audio device layer. It lists the layer's outputs only (an input cannot play), each
// with the layer's uid (its name where the layer has none) and name. The current output is the desktop's
// default output, and a switch makes another device that default for every program (the layer's
// `setDefaultOutput`); nothing is stored. A sound system without such a default (ALSA or JACK without a
// sound server) refuses with `kAudioNoSystemDefaultError`.
class DeviceBackend final : public Backend {
public:
    explicit DeviceBackend(AudioDevice& device);

    std::optional<std::vector<RawDevice>> devices() override;
    std::optional<std::string> defaultDeviceUID() override;
    int setDefaultDevice(const std::string& uid) override;
    bool switchesSystemOutput() override;
    Snapshot snapshot() override;

private:
    AudioDevice& device_;
};

} // namespace OutputDevices

} // namespace zav
