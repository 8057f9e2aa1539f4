#pragma once

#include "platform/AudioFileReader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Single channels of multichannel sounds as mono WAV files, cached on disk under a name derived from the
// source file, so that one channel can be heard on its own.
namespace zav {

using AudioFileOpener = std::function<std::unique_ptr<AudioFileReader>(const std::filesystem::path&)>;

// <caches folder>/com.zavlib.mac/channels. Not created.
std::filesystem::path channelCopiesFolder();

// What a copy is named after: "ch", the channel, "|", the source's path, "|", its size in bytes, "|", its
// modification time in seconds since 1970 (`cacheSecondsText`); size 0 and "0.0" when they cannot be read.
std::string channelCopyKey(const std::filesystem::path& source, int channel);

// The file to play for `channel` of `source`: the source itself when no channel is asked for, when the
// source cannot be opened or has fewer than two channels; an existing copy as it is; else a new mono
// 32-bit float copy at the source's rate. None when a copy was needed and could not be made (a channel
// out of range, a folder that cannot be written, a copy that another request put in place first).
// Reads and writes files: for background tasks, never the main thread. Memory stays flat whatever the
// length. Any number of calls may run at once, without locks.
std::optional<std::filesystem::path>
makeChannelCopy(const std::filesystem::path& source, std::optional<int> channel,
                const std::filesystem::path& folder = channelCopiesFolder(),
                const AudioFileOpener& open = openAudioFile);

} // namespace zav
