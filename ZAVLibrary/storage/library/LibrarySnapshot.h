#pragma once

#include "storage/library/CanonicalText.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The picture of the library every page works on: the sounds found under the source folder and the
// waveform of each. Plain values, copied freely, safe to hand between threads.
namespace zav {

// The stored waveform of one sound.
struct PeakSnapshot {
    double d = 0;                // duration in seconds: frames ÷ sample rate
    std::int64_t r = 0;          // sample rate in Hz (the processing rate, truncated)
    std::int64_t c = 0;          // channel count
    std::vector<std::uint8_t> p; // one height per time slice, 1 to 100 (90 slices for library items)
    // Per-channel heights on the same scale, one list per channel; present only for 2 channels or more.
    std::optional<std::vector<std::vector<std::uint8_t>>> pc;

    friend bool operator==(const PeakSnapshot&, const PeakSnapshot&) = default;
};

// Waveforms by sound id; a sound without a waveform has no entry.
using PeaksByID = std::unordered_map<std::string, PeakSnapshot>;

// The scanned library.
struct LibrarySnapshot {
    // One sound of the library: the sound value every page passes around.
    struct Item {
        std::string id;       // 64 lower-case hex digits: SHA-256 of the UTF-8 bytes of `rel`
        std::string name;     // file name without its last extension
        std::string file;     // file name with extension
        std::string pack;     // first folder of `rel`, or "(root)"
        std::string category; // at scan time the same as `pack`
        std::string rel;      // path relative to the source folder, "/"-separated, no leading "/"
        std::int64_t sizeKb = 0;

        friend bool operator==(const Item&, const Item&) = default;
    };

    std::string root;
    std::int64_t total = 0;
    std::vector<std::string> packs; // distinct, in plain (code point) order
    std::vector<Item> items;        // by name, file-browser order, stable

    friend bool operator==(const LibrarySnapshot&, const LibrarySnapshot&) = default;
};

// What a scan or a load hands to the library model.
struct LibraryScanResult {
    LibrarySnapshot library;
    PeaksByID peaks;

    friend bool operator==(const LibraryScanResult&, const LibraryScanResult&) = default;
};

// The counters of one scan.
struct ScanStats {
    std::int64_t total = 0;
    std::int64_t newFiles = 0;
    std::int64_t changedFiles = 0;
    std::int64_t removedFiles = 0;
    std::int64_t reusedPeaks = 0;
    std::int64_t computedPeaks = 0;
    std::int64_t refreshedPeaks = 0;
    std::int64_t noWaveform = 0;
    std::vector<std::string> noWaveformSamples; // at most 24 relative paths
    // The relative paths of the files that could not be read as sound (no waveform), in processing
    // order, at most `kUnreadableNameLimit` of them; `noWaveform` counts them all.
    std::vector<std::string> unreadable;
    double elapsed = 0;                         // seconds

    friend bool operator==(const ScanStats&, const ScanStats&) = default;
};

// The pack of a file directly in the source folder.
inline constexpr const char* kRootPackName = "(root)";

// Sorts items by name the way the file browser does (case-insensitive, digit runs by numeric value),
// keeping the enumeration order of items whose names compare equal. Any thread.
void sortItemsByName(std::vector<LibrarySnapshot::Item>& items);

// The distinct packs of a set, in plain code point order of their canonical forms.
std::vector<std::string> sortedPacks(const CanonicalStringSet& packs);

// The JSON form of a scan result ("library" with "root", "total", "packs", "items"; "peaks"), written
// compactly; written only, never read back. Empty when a text is not valid UTF-8.
std::string libraryJSON(const LibraryScanResult& result);

// Peak heights from integers, each clamped to 0…255, order kept.
std::vector<std::uint8_t> peakBytes(std::span<const std::int64_t> values);

} // namespace zav
