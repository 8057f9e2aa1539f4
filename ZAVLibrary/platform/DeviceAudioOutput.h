#pragma once

#include "platform/AudioDevice.h"
#include "platform/AudioEngine.h"
#include "platform/AudioOutput.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zav {

// The `AudioOutput` that is heard: short WAV sounds mixed into one 48,000 Hz stereo stream on the
// device's default output, opened at the first sound. Up to eight sounds play at once; a ninth is
// refused while all eight still sound. Without a device every sound is refused, and the log says why
// once. For the main thread, like every `AudioOutput`.
class DeviceAudioOutput final : public AudioOutput {
public:
    explicit DeviceAudioOutput(AudioDevice& device);
    ~DeviceAudioOutput() override;
    DeviceAudioOutput(const DeviceAudioOutput&) = delete;
    DeviceAudioOutput& operator=(const DeviceAudioOutput&) = delete;

    std::unique_ptr<AudioPlayback> play(const std::vector<std::uint8_t>& wavBytes, float volume) override;

    // A WAV file's samples as floats: 16-bit integer or 32-bit float PCM, one or two channels. None for
    // anything else or a damaged header; the data block is cut to the bytes that are there.
    struct DecodedSound {
        std::uint32_t sampleRate = 0;
        std::vector<float> left;
        std::vector<float> right;
    };
    static std::optional<DecodedSound> decodeWav(const std::vector<std::uint8_t>& wavBytes);

    // How many sounds are still sounding (or waiting to be reclaimed after they ended).
    std::size_t activeSoundCount() const;

    static constexpr std::size_t kSlots = 8;

    class Mixer;

private:
    void reclaim(bool all);

    std::shared_ptr<Mixer> mixer_;
    AudioEngine engine_;
    std::array<std::unique_ptr<DecodedSound>, kSlots> owned_;
    bool loggedSilence_ = false;
};

} // namespace zav
