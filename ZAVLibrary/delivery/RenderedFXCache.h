#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// The cache of rendered Sound FX files, and the loudest sample of a file, which edits are prepared with.
namespace zav {

// "com.zavlib.mac/NativeFX" in the user's caches folder. Not created.
std::filesystem::path nativeFXCacheFolder();

struct NativeFXCacheSize {
    std::int64_t entries = 0;
    std::int64_t bytes = 0;

    friend bool operator==(const NativeFXCacheSize&, const NativeFXCacheSize&) = default;
};

// The entries directly in `folder` (hidden ones too, sub-folders not entered) and the sizes of those
// whose size can be read. A folder that cannot be listed gives 0 and 0. Runs where it is called.
NativeFXCacheSize nativeFXCacheSize(const std::filesystem::path& folder = nativeFXCacheFolder());

// Deletes everything inside `folder` (files and sub-folders with their contents); the folder stays.
// Every failure is ignored.
void clearNativeFXCache(const std::filesystem::path& folder = nativeFXCacheFolder());

// The largest absolute sample over all channels of the file, or of the frames from start × rate up to
// end × rate (clamped into the file); none when the file cannot be opened or the range is empty. The
// range is read in blocks of at most 65,536 frames; a read that fails or gives nothing ends it with the
// largest value found so far. Reads synchronously: for background tasks. Any thread.
std::optional<float> peakLevel(const std::filesystem::path& file, double start, double end, bool wholeFile);

} // namespace zav
