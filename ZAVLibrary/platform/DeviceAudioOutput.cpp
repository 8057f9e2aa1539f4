/*
 * Decodes short WAV sounds on the main thread and mixes them on the audio thread, with a fixed set
 * of slots as the meeting point. play() decodes the bytes, takes back finished slots, fills a free
 * one and publishes it through `state`; render() adds its samples to the output until they run out
 * or a stop is requested. Memory goes the other way: render() marks a slot ended, and a later
 * play() frees its samples.
 */
#include "platform/DeviceAudioOutput.h"

#include "platform/SystemLog.h"

#include <algorithm>
#include <cstring>

namespace zav {

namespace {

constexpr std::uint32_t kStreamRate = 48'000;

// The main thread moves a slot from free to playing and from ended to free, the audio thread from
// playing to ended. Once the stream is closed, reclaim(true) also frees slots that are still
// playing.
enum SlotState : int { kFree = 0, kPlaying = 1, kEnded = 2 };

// Assembles up to four bytes, lowest first, without a bounds check: the caller must know that they
// are there. The bytes 80 BB 00 00 give 0xBB80, which is 48,000.
std::uint32_t readLittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

} // namespace

// The realtime side: fixed slots that the main thread fills and hands over with a release store of
// `state`; the audio thread plays them and marks them ended. Sample memory belongs to the output and is
// freed on the main thread only after the slot has ended or the stream is closed.
class DeviceAudioOutput::Mixer final : public AudioRenderSource {
public:
    // play() writes the plain fields while the slot is free, and the release store of `state`
    // makes them visible to render(). The atomics are what both threads may touch while a sound
    // plays.
    struct Slot {
        std::atomic<int> state{kFree};
        std::atomic<bool> stopRequested{false};
        std::atomic<std::uint64_t> serial{0};
        const float* left = nullptr;
        const float* right = nullptr;
        std::uint32_t frames = 0;
        double step = 1;
        float volume = 1;
        double position = 0; // audio thread only
    };

    int render(std::span<float* const> channels, std::uint32_t frames, bool& silence) noexcept override {
        if (channels.empty() || channels[0] == nullptr) {
            return kAudioParameterError;
        }
        for (float* channel : channels) {
            if (channel == nullptr) {
                return kAudioParameterError;
            }
            // Slots add to the buffer, so it must start at zero; channels past the second stay
            // silent.
            std::fill(channel, channel + frames, 0.0f);
        }
        float* const outLeft = channels[0];
        float* const outRight = channels.size() > 1 ? channels[1] : nullptr;
        bool any = false;
        for (Slot& slot : slots) {
            if (slot.state.load(std::memory_order_acquire) != kPlaying) {
                continue;
            }
            if (slot.stopRequested.load(std::memory_order_acquire)) {
                slot.state.store(kEnded, std::memory_order_release);
                continue;
            }
            any = true;
            for (std::uint32_t k = 0; k < frames; ++k) {
                // Linear interpolation between neighbouring frames. A 24,000 Hz sound has step
                // 0.5; at position 1.5, i is 1, j is 2 and f is 0.5, so the output is their
                // midpoint. The last frame has no successor and uses itself.
                const auto i = static_cast<std::uint32_t>(slot.position);
                if (i >= slot.frames) {
                    break;
                }
                const std::uint32_t j = i + 1 < slot.frames ? i + 1 : i;
                const auto f = static_cast<float>(slot.position - i);
                outLeft[k] += slot.volume * (slot.left[i] + (slot.left[j] - slot.left[i]) * f);
                if (outRight != nullptr) {
                    outRight[k] += slot.volume * (slot.right[i] + (slot.right[j] - slot.right[i]) * f);
                }
                slot.position += slot.step;
            }
            // After this store the samples must not be read any more, since the main thread may
            // free them.
            if (slot.position >= slot.frames) {
                slot.state.store(kEnded, std::memory_order_release);
            }
        }
        silence = !any;
        return 0;
    }

    std::array<Slot, kSlots> slots;
};

namespace {

// Handle to one sound. Sharing the mixer lets stop() work even after the output is gone.
// Destroying the handle stops the sound, so the caller keeps it as long as the sound should play.
class DevicePlayback final : public AudioPlayback {
public:
    DevicePlayback(std::shared_ptr<DeviceAudioOutput::Mixer> mixer, std::size_t slot, std::uint64_t serial)
        : mixer_(std::move(mixer))
        , slot_(slot)
        , serial_(serial) {}
    ~DevicePlayback() override { stop(); }
    DevicePlayback(const DevicePlayback&) = delete;
    DevicePlayback& operator=(const DevicePlayback&) = delete;

    void stop() override {
        if (!mixer_) {
            return;
        }
        auto& slot = mixer_->slots[slot_];
        // Slots are reused, and the serial tells an old handle from the present sound. If play()
        // set it to 5, reclaim() makes it 6 and the next play() 7, so the old handle changes
        // nothing.
        if (slot.serial.load(std::memory_order_acquire) == serial_) {
            slot.stopRequested.store(true, std::memory_order_release);
        }
    }

private:
    std::shared_ptr<DeviceAudioOutput::Mixer> mixer_;
    std::size_t slot_;
    std::uint64_t serial_;
};

// A sound without samples: nothing to stop.
class EmptyPlayback final : public AudioPlayback {
public:
    void stop() override {}
};

} // namespace

DeviceAudioOutput::DeviceAudioOutput(AudioDevice& device)
    : mixer_(std::make_shared<Mixer>())
    , engine_(device, mixer_, AudioStreamFormat{kStreamRate, 2, 512}) {}

DeviceAudioOutput::~DeviceAudioOutput() {
    // `owned_` is declared after `engine_` and so destroyed before it; the stream must stop while
    // the samples still exist.
    engine_.stop();
}

std::optional<DeviceAudioOutput::DecodedSound> DeviceAudioOutput::decodeWav(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    std::uint32_t format = 0;
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bits = 0;
    bool haveFormat = false;
    std::size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        const std::uint32_t size = readLittleEndian(bytes, offset + 4, 4);
        const std::size_t body = offset + 8;
        const std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
        if (std::memcmp(bytes.data() + offset, "fmt ", 4) == 0) {
            if (available < 16) {
                return std::nullopt;
            }
            format = readLittleEndian(bytes, body, 2);
            channels = readLittleEndian(bytes, body + 2, 2);
            rate = readLittleEndian(bytes, body + 4, 4);
            bits = readLittleEndian(bytes, body + 14, 2);
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + offset, "data", 4) == 0) {
            const bool pcm16 = format == 1 && bits == 16;
            const bool float32 = format == 3 && bits == 32;
            // The format chunk must come before the data chunk, because its fields give the size
            // of a frame.
            if (!haveFormat || (!pcm16 && !float32) || channels < 1 || channels > 2 || rate < 1'000 ||
                rate > 384'000) {
                return std::nullopt;
            }
            const std::size_t bytesPerFrame = channels * bits / 8;
            // 16-bit stereo takes 4 bytes per frame: 10 available bytes give 2 frames, and the 2
            // bytes left over are dropped.
            const std::size_t frames = available / bytesPerFrame;
            DecodedSound sound;
            sound.sampleRate = rate;
            sound.left.resize(frames);
            sound.right.resize(frames);
            for (std::size_t i = 0; i < frames; ++i) {
                float values[2] = {0, 0};
                for (std::uint32_t c = 0; c < channels; ++c) {
                    const std::size_t at = body + i * bytesPerFrame + c * (bits / 8);
                    if (pcm16) {
                        // The cast to a signed type restores the sign: 0xC000 becomes -16,384 and
                        // so -0.5.
                        values[c] = static_cast<float>(static_cast<std::int16_t>(readLittleEndian(bytes, at, 2))) /
                                    32'768.0f;
                    } else {
                        const std::uint32_t raw = readLittleEndian(bytes, at, 4);
                        float value = 0;
                        std::memcpy(&value, &raw, sizeof value);
                        values[c] = value;
                    }
                }
                sound.left[i] = values[0];
                sound.right[i] = channels == 2 ? values[1] : values[0];
            }
            return sound;
        }
        // Chunks are padded to an even length: a 5-byte body takes 6 bytes.
        offset = body + size + (size & 1);
    }
    return std::nullopt;
}

std::unique_ptr<AudioPlayback> DeviceAudioOutput::play(const std::vector<std::uint8_t>& wavBytes, float volume) {
    std::optional<DecodedSound> sound = decodeWav(wavBytes);
    if (!sound) {
        return nullptr;
    }
    if (sound->left.empty()) {
        return std::make_unique<EmptyPlayback>();
    }
    // A stream that stopped by itself (the device went away) no longer reads any slot.
    const bool running = engine_.isRunning();
    if (!running) {
        engine_.stop();
    }
    reclaim(!running);
    std::size_t free = kSlots;
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (mixer_->slots[i].state.load(std::memory_order_acquire) == kFree) {
            free = i;
            break;
        }
    }
    if (free == kSlots) {
        return nullptr;
    }
    auto owned = std::make_unique<DecodedSound>(std::move(*sound));
    Mixer::Slot& slot = mixer_->slots[free];
    const std::uint64_t serial = slot.serial.load(std::memory_order_relaxed) + 1;
    slot.serial.store(serial, std::memory_order_release);
    // The pointers stay valid when `owned` moves into `owned_`, because moving a unique_ptr leaves
    // the sound itself in place.
    slot.left = owned->left.data();
    slot.right = owned->right.data();
    slot.frames = static_cast<std::uint32_t>(owned->left.size());
    slot.step = static_cast<double>(owned->sampleRate) / kStreamRate;
    slot.volume = std::clamp(volume, 0.0f, 1.0f);
    slot.position = 0;
    slot.stopRequested.store(false, std::memory_order_relaxed);
    owned_[free] = std::move(owned);
    // Must follow all writes to the slot: from here on the audio thread may read it.
    slot.state.store(kPlaying, std::memory_order_release);
    if (!engine_.start()) {
        engine_.stop();
        // With the stream stopped, all playing slots can be freed, the one just filled included.
        reclaim(true);
        if (!loggedSilence_) {
            loggedSilence_ = true;
            systemLog(LogCategory::diagnostics, LogLevel::notice,
                      "Interface sounds stay silent: " + engine_.lastFailure().value_or(kNoOutputDeviceMessage));
        }
        return nullptr;
    }
    return std::make_unique<DevicePlayback>(mixer_, free, serial);
}

std::size_t DeviceAudioOutput::activeSoundCount() const {
    return static_cast<std::size_t>(std::count_if(mixer_->slots.begin(), mixer_->slots.end(), [](const Mixer::Slot& slot) {
        return slot.state.load(std::memory_order_acquire) != kFree;
    }));
}

// Runs on the main thread. `all` may be true only while no stream is running, since it frees
// samples of sounds that have not ended. Raising the serial cuts off the handles of the old sound.
void DeviceAudioOutput::reclaim(bool all) {
    for (std::size_t i = 0; i < kSlots; ++i) {
        Mixer::Slot& slot = mixer_->slots[i];
        const int state = slot.state.load(std::memory_order_acquire);
        if (state == kEnded || (all && state == kPlaying)) {
            slot.serial.store(slot.serial.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            slot.state.store(kFree, std::memory_order_release);
            owned_[i].reset();
        }
    }
}

} // namespace zav
