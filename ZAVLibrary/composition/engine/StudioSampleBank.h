#pragma once

#include "platform/AudioPCMBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zav {

// The one store of recorded instrument samples that the live instrument player and the offline note
// renderer draw from. It reads the bank's manifest.json (per instrument, its sample files with the root
// pitch and nominal velocity of each), chooses the sample nearest in root and velocity for any
// (instrument, pitch, velocity), decodes sample files (at most 8 s each, peak-normalised to 0.7) and keeps
// the decoded buffers in a cache of at most 64 MiB with least-recently-used eviction.
//
// Every operation is safe from any thread. The lock guards only the cache and the first reading of the
// manifest; files are read and decoded outside it, several at once. A missing or unreadable manifest
// leaves the bank empty (instruments stay silent, without a message); a sample file that cannot be read
// gives none and is not cached, so a later call tries again. A buffer handed out stays valid for as long
// as its holder keeps it, also after the cache has evicted it.
class StudioSampleBank {
public:
    // A sample file of the manifest: `file` is relative to the bank's folder.
    struct Entry {
        std::string file;
        std::int64_t root = 0;     // MIDI pitch at which the file sounds unchanged
        std::int64_t velocity = 0; // nominal velocity of the file's layer
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // An instrument object of the manifest: a pitched instrument (by catalogue id), or a percussion object
    // that plays the lanes of `kit` ("drums" when absent) whose pitches lie within low … high.
    struct Instrument {
        std::string id;
        std::int64_t low = 0;
        std::int64_t high = 0;
        bool percussion = false;
        std::vector<Entry> samples;
        std::optional<std::string> kit;
        friend bool operator==(const Instrument&, const Instrument&) = default;
    };

    // A prepared sample: the decoded buffer with the root and velocity of its entry.
    struct Sample {
        std::shared_ptr<const AudioPCMBuffer> buffer;
        std::int64_t root = 0;
        std::int64_t velocity = 0;
    };

    struct PitchRange {
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        friend bool operator==(const PitchRange&, const PitchRange&) = default;
    };

    static constexpr std::size_t kBudget = 67'108'864; // bytes of decoded audio the cache keeps
    static constexpr double kLongestSampleSeconds = 8;
    static constexpr float kNormalPeak = 0.7f;

    // The process's bank, over `defaultFolder()`, made on first use.
    static StudioSampleBank& shared();

    // The bank folder shipped with the application: "Instruments" in the NativeResources folder, else the
    // one this build rendered; none when there is neither.
    static std::optional<std::filesystem::path> defaultFolder();

    // A bank over `folder` (none: an empty bank). The manifest is read on the first `entry` or `prepare`.
    explicit StudioSampleBank(std::optional<std::filesystem::path> folder);
    StudioSampleBank(const StudioSampleBank&) = delete;
    StudioSampleBank& operator=(const StudioSampleBank&) = delete;

    // The manifest's instruments, read once; empty when the manifest is missing or any part of it fails
    // to read (a missing key, a wrong type).
    const std::vector<Instrument>& instruments();

    // The sample to play `pitch` at `velocity` on instrument `id` (a catalogue id; the legacy drum-lane ids
    // mean "drums"): for a kit, from the first percussion object of that kit that covers the pitch; else
    // from the first object with that id. The entry nearest in root wins, then nearest in velocity, then
    // the earlier one. None when no object or no sample fits.
    std::optional<Entry> entry(std::string_view id, std::int64_t pitch, std::int64_t velocity);

    // The decoded samples of `file` (an entry's "file"), from the cache or read now: at most 8 s, at the
    // file's own rate and channel count, scaled so that its peak is 0.7 unless it is nearly silent. None when
    // the file cannot be read or lies outside the bank folder (an absolute path or one that climbs with
    // ".."). Blocks while it reads.
    std::shared_ptr<const AudioPCMBuffer> decodeSample(const std::string& file);

    // The samples to play instrument `id` at `velocity`: one (single-pitch range, sample) pair per pitch in
    // ascending order (for a kit, per lane in lane order), for the catalogue pitches within low … high, or
    // all of them when `allPitches`. Pitches without an entry or a readable file are left out. Each distinct
    // file is decoded once, in parallel on the shared thread pool. Blocks until all are decoded.
    std::vector<std::pair<PitchRange, Sample>> prepare(std::string_view id, std::int64_t velocity,
                                                       std::int64_t low, std::int64_t high, bool allPitches);

    // Puts a decoded buffer into the cache under `file` and answers the buffer the cache holds: the one
    // already there when another thread stored that file first. Then evicts the least recently used files
    // while the cache holds more than the budget, never the file just stored.
    std::shared_ptr<const AudioPCMBuffer> store(const std::string& file,
                                                std::shared_ptr<const AudioPCMBuffer> buffer);

    // What the cache holds, for tests and diagnostics.
    std::size_t cachedBytes() const;
    bool isCached(const std::string& file) const;
    // Sample files read from disk so far (cache misses that reached a decoder).
    std::size_t filesRead() const { return filesRead_.load(std::memory_order_relaxed); }

private:
    std::shared_ptr<const AudioPCMBuffer> cached(const std::string& file);
    std::shared_ptr<const AudioPCMBuffer> read(const std::string& file) const;

    const std::optional<std::filesystem::path> folder_;
    std::once_flag manifestOnce_;
    std::vector<Instrument> instruments_;

    mutable std::mutex lock_;
    struct Cached {
        std::shared_ptr<const AudioPCMBuffer> buffer;
        std::list<std::string>::iterator place; // in order_
    };
    std::unordered_map<std::string, Cached> decoded_;
    std::list<std::string> order_; // least recently used first
    std::size_t bytes_ = 0;
    mutable std::atomic<std::size_t> filesRead_{0};
};

// Reads a bank manifest: its instruments, or empty when the file cannot be read or does not decode.
std::vector<StudioSampleBank::Instrument> readSampleBankManifest(const std::filesystem::path& file);

} // namespace zav
