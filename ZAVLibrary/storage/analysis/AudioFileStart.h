#pragma once

#include "platform/AudioFileReader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Reading the first seconds of a sound file for the analyses (profile, print, classes), each in the
// way its stored results were made with, plus the two ways of mixing channels down to one.
namespace zav {

// Opens a sound file for one of the analyses; none when it cannot be opened. Never throws.
std::unique_ptr<AudioFileReader> openAudioFileForAnalysis(const std::filesystem::path& file);

// The first frames of a file, one buffer per channel, all of `frames` length.
struct AudioFileStart {
    AudioFileFormat format;
    std::vector<std::vector<float>> channels;
    std::size_t frames = 0;
    // True when no read failed, so that the frames are exactly what any other reading of the same
    // span gives (an empty read is the end of the data, the same for every reading).
    bool clean = true;
};

// Reads up to `wanted` frames from the reader's current position in requests of at most 8192 frames.
// A request that fails or delivers nothing is halved (the remainder dropped) and tried again; after a
// failed or empty request of one frame, reading stops. Never throws.
AudioFileStart readAudioStartInChunks(AudioFileReader& reader, std::size_t wanted);

// Reads up to `wanted` frames as one read: none when any part of it fails. Never throws.
std::optional<AudioFileStart> readAudioStartOnce(AudioFileReader& reader, std::size_t wanted);

// The frames the reader still holds after its position, counted by decoding them (for containers that
// state no length); none when decoding fails. Never throws.
std::optional<std::int64_t> countRemainingFrames(AudioFileReader& reader);

// The whole file's length in frames once `start` holds its first frames (`wanted` were asked for): the
// length the file states, or for a container that states none, the frames read plus the rest counted
// by decoding it (0 for the rest when that fails). Never throws.
std::int64_t wholeFrameCount(AudioFileReader& reader, const AudioFileStart& start, std::size_t wanted);

// Mono as the sum of each frame's channels (channel 0 first) divided by the channel count, in 32-bit
// floats: the mix the acoustic profile analyses.
std::vector<float> mixToMonoByMean(const std::vector<std::vector<float>>& channels, std::size_t frames);

// Mono as the channels added sample by sample (channel 0 first) and then multiplied by 1 ÷ channel
// count, in 32-bit floats: the mix of the audio print. May differ from the mean in the last bit.
std::vector<float> mixToMonoByScaledSum(const std::vector<std::vector<float>>& channels, std::size_t frames);

// The same mixes without a copy where none is needed: a single channel is its own mix (x ÷ 1 and
// x × 1 are x), so its first `frames` samples are given as they are; otherwise the mix is made in
// `storage`, which the result then views.
std::span<const float> monoByMean(const std::vector<std::vector<float>>& channels, std::size_t frames,
                                  std::vector<float>& storage);
std::span<const float> monoByScaledSum(const std::vector<std::vector<float>>& channels, std::size_t frames,
                                       std::vector<float>& storage);

} // namespace zav
