#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zav {

// Decoded sound in memory: 32-bit float samples, one list per channel (non-interleaved), at the sound's
// own sample rate. Every channel holds `frameLength` samples. Shared read-only between threads once
// made (held as std::shared_ptr<const AudioPCMBuffer>), so whoever holds it may keep reading it.
struct AudioPCMBuffer {
    double sampleRate = 0;
    std::uint32_t frameLength = 0;
    std::vector<std::vector<float>> channels;

    std::size_t channelCount() const { return channels.size(); }
    // The memory the samples take, counted as frames × channels × 4.
    std::size_t byteCount() const { return std::size_t{frameLength} * channels.size() * sizeof(float); }
};

} // namespace zav
