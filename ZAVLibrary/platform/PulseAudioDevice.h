#pragma once

#include "platform/AudioDevice.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The desktop's PulseAudio server (PipeWire's PulseAudio service answers the same) through libpulse.
// Every call connects to the server as it is named now (PULSE_SERVER, the client configuration, the
// user's socket), never starts one, and waits for it at most `timeout`. The server's sinks are the
// outputs and its sources the inputs; the monitor of a sink records what the computer plays, not a
// microphone, and is left out. A server without a sink (or with only its null fallback) is a normal
// state: no output is listed and opening one fails with `kNoOutputDeviceMessage`. An output opened
// without a device plays on whatever the server's default sink is (and moves with it); one opened on a
// device plays on that sink. When no server answers at all, every call goes to `fallback` (none: there is no device).
// Each connection has its own main loop and context; nothing is shared between calls but the table of
// ids, so any thread may call at any time.
namespace zav {

class PulseAudioDevice final : public AudioDevice {
public:
    explicit PulseAudioDevice(AudioDevice* fallback = nullptr,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    ~PulseAudioDevice() override;
    PulseAudioDevice(const PulseAudioDevice&) = delete;
    PulseAudioDevice& operator=(const PulseAudioDevice&) = delete;

    std::vector<AudioDeviceInfo> devices() override;
    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device = std::nullopt) override;
    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format, std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device = std::nullopt) override;
    // Sets the server's default sink (the desktop's output for every program that does not name one).
    int setDefaultOutput(std::uint32_t device) override;
    // True whenever a server is there (also one that does not answer in time); else the fallback's.
    bool hasSystemDefaultOutput() override;
    // Subscribes to the server's sink and server events on a connection of its own; none when no server
    // answers now (then the fallback's).
    std::unique_ptr<AudioDeviceWatch> watchOutputs(std::function<void()> onChange) override;

    // Ids of the server's devices carry this bit, so that an id of the fallback is never taken for one.
    static constexpr std::uint32_t kIdTag = 0x4000'0000;
    // The sink a server puts up when its last real one goes (PulseAudio's module-always-sink, PipeWire's
    // "Dummy Output"): it plays into nothing, so it is never listed and nothing plays on it.
    static constexpr const char* kNullFallbackSink = "auto_null";

    // One device as the server describes it.
    struct ServerDevice {
        bool output = true;
        std::string name;        // the server's unique name of the sink or source
        std::string description; // what it shows to people; may repeat or be empty
        std::uint32_t channels = 0;
        std::uint32_t rate = 0;
        bool isDefault = false;
    };
    // The listing of `devices` made of what the server said, ids taken from `ids` (the table of this
    // device; names keep their id for the life of the table).
    class IdTable;
    static std::vector<AudioDeviceInfo> describe(const std::vector<ServerDevice>& server, IdTable& ids);

    class IdTable {
    public:
        std::uint32_t idFor(bool output, const std::string& name);
        // The device an id was given to; none for an id never given.
        std::optional<std::pair<bool, std::string>> deviceOf(std::uint32_t id) const;

    private:
        mutable std::mutex mutex_;
        std::map<std::pair<bool, std::string>, std::uint32_t> ids_;
        std::map<std::uint32_t, std::pair<bool, std::string>> devices_;
    };

private:
    std::unique_ptr<AudioStream> open(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                      std::shared_ptr<AudioCaptureSink> sink, std::optional<std::uint32_t> device,
                                      bool output);

    AudioDevice* fallback_;
    std::chrono::milliseconds timeout_;
    IdTable ids_;
};

} // namespace zav
