#pragma once

#include "storage/library/LibraryIndex.h"
#include "storage/library/LibrarySnapshot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

// The library scan: walks the source folder once, gives every sound file its identity, reuses the
// stored waveform of every file that has not changed, computes the others, and counts what it did.
// It neither reads nor writes the index file; the library store does that around it.
namespace zav {

class ThreadPool;

// A file is a sound when its extension, lower-cased, is one of these.
inline constexpr std::array<std::string_view, 8> kAudioFileExtensions{"wav", "mp3", "aif",  "aiff",
                                                                      "m4a", "caf", "flac", "ogg"};

// True when the file name's last extension, lower-cased, is one of `kAudioFileExtensions`.
bool hasAudioFileExtension(std::string_view fileName);

// Consecutive failed waveforms after which an unchanged file without any stored waveform counts as
// reused (unless waveforms are forced), and the most relative paths kept in `noWaveformSamples`.
inline constexpr std::int64_t kPeakFailureThreshold = 4;
inline constexpr std::size_t kNoWaveformSampleLimit = 24;
// The most unreadable files a scan names (`ScanStats::unreadable`).
inline constexpr std::size_t kUnreadableNameLimit = 1000;

struct ScanOptions {
    // The user asked for the waveforms to be rebuilt: failed files keep counting their failures.
    bool forcePeaks = false;
    // Called with (files done, files in all) every total ÷ 40 files (every file below 40) and at the
    // end. Runs on the scan's thread and must return quickly.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // Optional: the library so far, at most once per `interimInterval` seconds once
    // `firstInterimDelay` seconds have passed, never for the last file. Runs on the scan's thread.
    std::function<void(const LibraryScanResult&)> interim;
    double interimInterval = 2.0;
    double firstInterimDelay = 1.5;
    // Observed before every folder entry and every file, and inside each waveform computation.
    std::stop_token stopToken;
    // Waveforms decoded side by side: 0 for one per thread of the pool. The counters, the order and
    // every value of the result are the same for any number.
    std::size_t peakWorkers = 0;
    // The pool that decodes beside the scan's own thread; the shared pool when none is given.
    ThreadPool* pool = nullptr;
};

// What one scan gives: the library picture with its peaks, the items of the new index in folder
// enumeration order (the index's peaks are `result.peaks`), and the counters.
struct ScanOutput {
    LibraryScanResult result;
    std::vector<LibraryIndex::IndexedItem> indexedItems;
    ScanStats stats;
};

// Scans `folder` against the stored index for it (none: every file is new). Never throws: a folder that
// cannot be read gives an empty library, a file whose properties cannot be read is left out, and a
// file whose waveform cannot be computed is an item without waveform. Cancellation through
// `options.stopToken` ends the scan early and returns the files fully processed by then, with every
// stored file not met counted as removed.
//
// The walk skips hidden names (a leading full stop) and does not descend into packages (application and
// document bundles). Only regular files are sounds, so one sound is one item: a symbolic link is never
// followed, neither one to a sound file (inside the folder or not) nor one to a folder, which is not
// descended into (no loop of links can trap the walk). The folder itself may be reached through a link.
// Each folder is listed in name order, so the enumeration order is the same on every run.
ScanOutput performScan(const std::filesystem::path& folder, const LibraryIndex* stored,
                       const ScanOptions& options = {});

} // namespace zav
