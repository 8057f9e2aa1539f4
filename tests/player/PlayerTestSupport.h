/*
 * Gives the player tests plain float samples to compare and a few file operations. Samples come
 * either from decoding a whole file, one list per channel, or from pulling blocks out of the null
 * device and joining channel 0 of its first stream. Such a list can then be reduced to a single
 * level.
 */
#pragma once

#include "TemporaryFolder.h"

#include "TestSounds.h"
#include "platform/AudioFileReader.h"
#include "platform/NullAudioDevice.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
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
        // These point into the buffers of `chunk`, so the buffers must not be resized while the
        // loop reads through them.
        pointers.push_back(buffer.data());
    }
    // Ends at the first read of 0 frames. A short read adds just its own frames: 904 after a full
    // 4096 gives 5000, without stale samples from the read before.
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
            // With nothing rendered the block counts as silence, so later blocks keep their place
            // in time.
            left.insert(left.end(), frames, 0.0f);
            continue;
        }
        left.insert(left.end(), rendered.front().channels[0].begin(), rendered.front().channels[0].end());
    }
    return left;
}

// The root of the mean square: {0.3, -0.4} gives sqrt(0.25 / 2), about 0.354. An empty list gives
// 0 instead of a division by zero.
inline double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The number of entries in `folder`; 0 when it does not exist.
inline std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    // With the error code, a folder that cannot be opened yields the end iterator, so the count
    // stays 0. Subfolders count as one entry and are not entered.
    for (auto it = std::filesystem::directory_iterator(folder, ignored);
         it != std::filesystem::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// Sets the file's modification (and access) time.
inline void setModificationTime(const std::filesystem::path& file, std::time_t seconds,
                                long nanoseconds = 0) {
    // The first entry is the access time, the second the modification time. A failed assertion
    // returns from this helper only; the calling test goes on.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

} // namespace zav::player_test
