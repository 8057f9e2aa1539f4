#pragma once

#include "model/NativeFXSettings.h"
#include "model/NativePreviewPreparation.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace zav {

// A closed range of seconds in a sound's own time.
struct SoundRegion {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const SoundRegion&, const SoundRegion&) = default;
};

// What one play of a library sound asks the play task to prepare.
struct PreviewRequest {
    std::int64_t generation = 0; // the transport's play generation the task belongs to
    LibrarySnapshot::Item item;
    bool same = false;                 // the sound was already the current one
    NativeFXSettings settings;         // its saved Sound FX settings, or the neutral edit
    std::optional<SoundRegion> region; // the region carried over, unclamped
    std::optional<double> givenStart;  // the caller's start, when it gave one
    bool resuming = false;
    double start = 0;           // the computed start (sound seconds)
    std::optional<int> channel; // the one channel to hear, none: all
};

// What the play task found and made, handed back to the transport when it is ready to load.
struct PreparedPreview {
    std::filesystem::path file;        // the file to load: the playable sound, its render or channel copy
    double rawDuration = 0;            // seconds of the sound itself
    std::optional<SoundRegion> region; // the carried region clamped into 0…rawDuration
    bool rendered = false;             // `file` is a region or Sound FX render, or its channel copy
    std::filesystem::path render{};    // the render itself when `rendered` (what a later drag may reuse)
};

} // namespace zav
