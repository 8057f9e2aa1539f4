#pragma once

#include "TemporaryFolder.h"

#include "TestSounds.h"
#include "platform/AudioFileReader.h"
#include "platform/NullAudioDevice.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zav::player_test {

using ScratchFolder = testing::TemporaryFolder;

// Every sample of a sound file, one list per channel.
inline test_sounds::Channels readAll(const std::filesystem::path& file) {
    auto reader = openAudioFile(file);
    const std::uint32_t count = reader->format().channelCount;
    test_sounds::Channels channels(count);
    std::vector<std::vector<float>> chunk(count, std::vector<float>(4096));
    std::vector<float*> pointers;
    for (auto& buffer : chunk) {
        pointers.push_back(buffer.data());
    }
    while (const std::size_t got = reader->read(pointers, 4096)) {
        for (std::uint32_t c = 0; c < count; ++c) {
            channels[c].insert(channels[c].end(), chunk[c].begin(),
                               chunk[c].begin() + static_cast<long>(got));
        }
    }
    return channels;
}

// The left channel of `blocks` rendered blocks of the null device's first stream, one after another.
inline std::vector<float> renderLeft(NullAudioDevice& device, int blocks, std::uint32_t frames = 480) {
    std::vector<float> left;
    for (int i = 0; i < blocks; ++i) {
        const auto rendered = device.renderOutputs(frames);
        if (rendered.empty()) {
            left.insert(left.end(), frames, 0.0f);
            continue;
        }
        left.insert(left.end(), rendered.front().channels[0].begin(), rendered.front().channels[0].end());
    }
    return left;
}

inline double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace zav::player_test
