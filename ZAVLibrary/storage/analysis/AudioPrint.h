#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// A compact fingerprint of how a sound's energy moves across eight frequency bands over time, for
// telling whether two files hold the same sound although their formats, levels or lengths differ a
// little. Every operation is pure, gives none rather than failing, and may run on any thread.
namespace zav {

class AudioFileReader;

struct AudioPrint {
    // Frames of 8 values, one frame per 20 ms; within a frame bands 0 (lowest) to 7 (highest). 0 is
    // 40 dB or more below the loudest band value of the whole print, 255 the loudest, linear in dB.
    std::vector<std::uint8_t> values;

    friend bool operator==(const AudioPrint&, const AudioPrint&) = default;

    static constexpr std::size_t kBands = 8;
    static constexpr double kSeconds = 8.0; // a file's print covers its first 8 seconds

    // How well two prints line up at their best time shift.
    struct Comparison {
        double correlation = 0; // of the aligned values
        double difference = 0;  // mean absolute difference of the aligned values in dB
    };

    // The print of mono samples; none for fewer than 256 samples or a silent sound (loudest band at or
    // below −100 dB). Samples that are not finite count as 0.
    static std::optional<AudioPrint> compute(std::span<const float> samples, double sampleRate);

    // The print of a file's first 8 seconds mixed to mono; none when it cannot be opened or read.
    static std::optional<AudioPrint> read(const std::filesystem::path& file);
    // The same over an opened reader at its first frame.
    static std::optional<AudioPrint> read(AudioFileReader& reader);

    // Stored bytes back to a print: none when empty or not a multiple of 8 long.
    static std::optional<AudioPrint> fromData(std::span<const std::uint8_t> bytes);

    // The values from the first to the last active frame (one with a value of 128 or more, about the
    // loudest 20 dB), inactive frames between them included; empty when there is no active frame.
    static std::vector<std::uint8_t> activeFrames(const AudioPrint& print);

    // The best alignment of the two prints' active parts within ±5 frames; none when either has no
    // active frame, their lengths differ too much, or no shift pairs enough frames.
    static std::optional<Comparison> compare(const AudioPrint& first, const AudioPrint& second);
};

} // namespace zav
