/*
 * Turns a sample manifest and its audio files into buffers ready to play. Lookups go through
 * `instruments`, which parses the manifest once and leaves the list unchanged from then on, so it
 * is read without a lock. `entry` picks a sample file from that list; `decodeSample` fetches its
 * audio by trying `cached`, then `read`, then `store`. `prepare` joins the two for a whole
 * instrument and decodes the files in parallel. The map `decoded_`, the list `order_` and the
 * total `bytes_` describe the same cache and change together under `lock_`, which is never held
 * during disk work.
 */
#include "composition/engine/StudioSampleBank.h"

#include "composition/model/StudioInstrumentInfo.h"
#include "platform/AudioFileReader.h"
#include "platform/BundleInfo.h"
#include "platform/ThreadPool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#ifndef ZAV_GENERATED_INSTRUMENTS_DIR
#define ZAV_GENERATED_INSTRUMENTS_DIR ""
#endif

namespace zav {
namespace {

// Stands in for the legacy drum-lane ids and for percussion objects that name no kit, so that the
// two meet in `entry`.
constexpr std::string_view kDefaultKit = "drums";

// |a − b| without overflow, whatever the two values.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
    // Unsigned arithmetic wraps modulo 2^64, so taking the smaller from the larger gives the true
    // distance even where the signed difference would overflow. For a = 3 and b = −2, ub is 2^64 −
    // 2 and ua − ub wraps to 5.
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    return a > b ? ua - ub : ub - ua;
}

// The manifest is read strictly: a key that is missing or of the wrong type fails the whole file.
struct ManifestError {};

// Answers a reference into the parsed document, so the document must outlive its use. For a value
// that is not a JSON object, `find` gives `end()`, which counts as a missing key.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw ManifestError{};
    }
    return *found;
}

std::int64_t integer(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    // The parser holds non-negative integers as unsigned, so this case comes first, with its own
    // range check: 9223372036854775808, one more than the signed maximum, would otherwise turn
    // negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw ManifestError{};
        }
        return static_cast<std::int64_t>(number);
    }
    // Negative integers pass here. A number written with a fraction, such as 60.0, is a float to
    // the parser and is refused, not rounded.
    if (!value.is_number_integer()) {
        throw ManifestError{};
    }
    return value.get<std::int64_t>();
}

std::string text(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    if (!value.is_string()) {
        throw ManifestError{};
    }
    return value.get<std::string>();
}

// Builds one instrument or throws; no half-read instrument reaches the caller, because
// `readSampleBankManifest` gives up the whole list on a throw.
StudioSampleBank::Instrument readInstrument(const nlohmann::json& object) {
    if (!object.is_object()) {
        throw ManifestError{};
    }
    StudioSampleBank::Instrument instrument;
    instrument.id = text(object, "id");
    instrument.low = integer(object, "low");
    instrument.high = integer(object, "high");
    const nlohmann::json& percussion = member(object, "percussion");
    if (!percussion.is_boolean()) {
        throw ManifestError{};
    }
    instrument.percussion = percussion.get<bool>();
    const nlohmann::json& samples = member(object, "samples");
    if (!samples.is_array()) {
        throw ManifestError{};
    }
    for (const nlohmann::json& sample : samples) {
        if (!sample.is_object()) {
            throw ManifestError{};
        }
        instrument.samples.push_back(
            {text(sample, "file"), integer(sample, "root"), integer(sample, "velocity")});
    }
    // The one key that may be absent or null; `kit` then stays empty and `entry` takes the object
    // as part of `kDefaultKit`. A value of another type still fails the manifest.
    if (const auto kit = object.find("kit"); kit != object.end() && !kit->is_null()) {
        if (!kit->is_string()) {
            throw ManifestError{};
        }
        instrument.kit = kit->get<std::string>();
    }
    return instrument;
}

// A file name of the manifest that stays inside the bank folder: relative, and never climbing with "..".
bool staysInside(const std::filesystem::path& file) {
    // The root checks go beyond `is_absolute` because on Windows "C:a.wav" and "\a.wav" are not
    // absolute, yet joining either to the bank folder with `/` can replace part or all of that
    // folder.
    if (file.empty() || file.is_absolute() || file.has_root_name() || file.has_root_directory()) {
        return false;
    }
    // Compares whole path components: "a..b.wav" passes, while "x/../y.wav" is refused even though
    // it would end up inside the folder again.
    return std::none_of(file.begin(), file.end(),
                        [](const std::filesystem::path& part) { return part == ".."; });
}

} // namespace

std::vector<StudioSampleBank::Instrument> readSampleBankManifest(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    if (!in.good() && !in.eof()) {
        return {};
    }
    // With exceptions turned off, malformed text gives a discarded value instead of a throw. An
    // empty file ends here too, since empty text is not valid JSON.
    const nlohmann::json manifest = nlohmann::json::parse(contents.str(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) {
        return {};
    }
    // The list is local to this block, so when a later object throws, the instruments already read
    // go with it: the result is the full list or nothing.
    try {
        const nlohmann::json& list = member(manifest, "instruments");
        if (!list.is_array()) {
            return {};
        }
        std::vector<StudioSampleBank::Instrument> instruments;
        instruments.reserve(list.size());
        for (const nlohmann::json& object : list) {
            instruments.push_back(readInstrument(object));
        }
        return instruments;
    } catch (const ManifestError&) {
        return {};
    }
}

StudioSampleBank& StudioSampleBank::shared() {
    static StudioSampleBank bank(defaultFolder());
    return bank;
}

std::optional<std::filesystem::path> StudioSampleBank::defaultFolder() {
    // With an error code, `is_directory` reports a failed query as false instead of throwing, so
    // an unreadable location is passed over like a missing one.
    std::error_code error;
    const std::filesystem::path shipped = resourcesFolder() / "Instruments";
    if (std::filesystem::is_directory(shipped, error)) {
        return shipped;
    }
    const std::filesystem::path generated = ZAV_GENERATED_INSTRUMENTS_DIR;
    if (!generated.empty() && std::filesystem::is_directory(generated, error)) {
        return generated;
    }
    return std::nullopt;
}

StudioSampleBank::StudioSampleBank(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)) {}

const std::vector<StudioSampleBank::Instrument>& StudioSampleBank::instruments() {
    // Threads that arrive during the first reading wait for it to end. Nothing writes
    // `instruments_` afterwards, which is why a plain reference can be handed out. A manifest that
    // fails to read also counts as done: this bank then stays empty and does not try again.
    std::call_once(manifestOnce_, [this] {
        if (folder_) {
            instruments_ = readSampleBankManifest(*folder_ / "manifest.json");
        }
    });
    return instruments_;
}

std::optional<StudioSampleBank::Entry> StudioSampleBank::entry(std::string_view id, std::int64_t pitch,
                                                               std::int64_t velocity) {
    const std::vector<Instrument>& all = instruments();
    const Instrument* chosen = nullptr;
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(id);
    // An id the catalogue does not know takes the other branch and is matched against the
    // manifest's ids directly.
    if (info != nullptr && info->isKit()) {
        const std::string_view kit = isLegacyDrumLane(id) ? kDefaultKit : id;
        for (const Instrument& instrument : all) {
            const std::string_view own = instrument.kit ? std::string_view(*instrument.kit) : kDefaultKit;
            // Both ends of the range are included. Pitched instruments get no such test, so a
            // pitch outside their low … high still finds its nearest sample.
            if (instrument.percussion && own == kit && instrument.low <= pitch && pitch <= instrument.high) {
                chosen = &instrument;
                break;
            }
        }
    } else {
        for (const Instrument& instrument : all) {
            if (instrument.id == id) {
                chosen = &instrument;
                break;
            }
        }
    }
    // The search has already stopped at the first matching object; if that one has no samples, a
    // later match is not tried.
    if (chosen == nullptr || chosen->samples.empty()) {
        return std::nullopt;
    }
    const Entry* best = &chosen->samples.front();
    for (const Entry& candidate : chosen->samples) {
        const std::uint64_t near = distance(candidate.root, pitch);
        const std::uint64_t bestNear = distance(best->root, pitch);
        // Velocity counts only between equally near roots, and the strict comparisons leave a full
        // tie with the earlier entry. For pitch 62 and velocity 100, roots 60 and 64 are both 2
        // away; with velocities 40 and 110 the distances are 60 and 10, so the second wins.
        if (near < bestNear || (near == bestNear && distance(candidate.velocity, velocity) <
                                                        distance(best->velocity, velocity))) {
            best = &candidate;
        }
    }
    return *best;
}

// Not a plain query: a hit also makes the file the most recently used, unlike `isCached`, which
// leaves the order alone.
std::shared_ptr<const AudioPCMBuffer> StudioSampleBank::cached(const std::string& file) {
    const std::lock_guard guard(lock_);
    const auto found = decoded_.find(file);
    if (found == decoded_.end()) {
        return nullptr;
    }
    // `splice` moves the list node without copying it, so the iterator kept in `place` remains
    // valid and needs no update.
    order_.splice(order_.end(), order_, found->second.place);
    return found->second.buffer;
}

std::shared_ptr<const AudioPCMBuffer> StudioSampleBank::decodeSample(const std::string& file) {
    if (auto buffer = cached(file)) {
        return buffer;
    }
    // No lock is held here, so two threads that miss the same file may both read it. Going through
    // `store` settles on one buffer, and both callers receive that one.
    auto buffer = read(file);
    if (!buffer) {
        return nullptr;
    }
    return store(file, std::move(buffer));
}

std::shared_ptr<const AudioPCMBuffer> StudioSampleBank::read(const std::string& file) const {
    if (!folder_ || !staysInside(file)) {
        return nullptr;
    }
    // Counts attempts, including files that then fail to open or decode. Relaxed order is enough,
    // as no other data depends on the counter.
    filesRead_.fetch_add(1, std::memory_order_relaxed);
    auto buffer = std::make_shared<AudioPCMBuffer>();
    try {
        const std::unique_ptr<AudioFileReader> reader = openAudioFile(*folder_ / file);
        const AudioFileFormat& format = reader->format();
        // At 48,000 Hz the limit is 384,000 frames. A file that states no length is read up to
        // this limit; one that states 10,000 frames is read to 10,000.
        const auto longest = static_cast<std::int64_t>(format.sampleRate * kLongestSampleSeconds);
        const std::int64_t wanted = std::min(longest, format.frameCount.value_or(longest));
        if (wanted <= 0 || format.channelCount == 0) {
            return nullptr;
        }
        const auto frames = static_cast<std::uint32_t>(wanted);
        // Read in chunks, so that a file that states more frames than it holds costs only what it holds.
        buffer->sampleRate = format.sampleRate;
        buffer->channels.assign(format.channelCount, {});
        std::vector<std::vector<float>> chunk(format.channelCount,
                                              std::vector<float>(AudioFileLimits::readChunkFrames));
        std::vector<float*> pointers(format.channelCount);
        std::uint32_t done = 0;
        while (done < frames) {
            const std::size_t ask = std::min<std::size_t>(frames - done, AudioFileLimits::readChunkFrames);
            for (std::size_t c = 0; c < chunk.size(); ++c) {
                pointers[c] = chunk[c].data();
            }
            const std::size_t got = reader->read(pointers, ask);
            // A reader may give fewer frames than asked for, so the loop goes on until it gives
            // none. Just the first `got` frames of each chunk are copied, since the rest may be
            // left over from an earlier pass.
            if (got == 0) {
                break;
            }
            for (std::size_t c = 0; c < chunk.size(); ++c) {
                buffer->channels[c].insert(buffer->channels[c].end(), chunk[c].begin(),
                                           chunk[c].begin() + static_cast<std::ptrdiff_t>(got));
            }
            done += static_cast<std::uint32_t>(got);
        }
        if (done == 0) {
            return nullptr;
        }
        buffer->frameLength = done;
    } catch (const std::exception&) {
        return nullptr;
    }

    // Peak normalisation; samples that are not numbers are silenced rather than carried into a mix.
    float peak = 0;
    for (std::vector<float>& channel : buffer->channels) {
        // Growing chunk by chunk can leave spare capacity, which would stay allocated for as long
        // as the buffer lives.
        channel.shrink_to_fit();
        for (float& sample : channel) {
            // One infinite sample would otherwise make the peak infinite and the scale 0, muting
            // the file and turning that sample into NaN.
            if (!std::isfinite(sample)) {
                sample = 0;
            }
            peak = std::max(peak, std::fabs(sample));
        }
    }
    // The threshold avoids dividing by zero and keeps near-silence from being blown up into noise.
    // One scale serves all channels, which preserves their balance: a peak of 0.35 gives 2, a peak
    // of 1.4 gives 0.5.
    if (peak > 0.0001f) {
        const float scale = kNormalPeak / peak;
        for (std::vector<float>& channel : buffer->channels) {
            for (float& sample : channel) {
                sample *= scale;
            }
        }
    }
    return buffer;
}

std::shared_ptr<const AudioPCMBuffer> StudioSampleBank::store(const std::string& file,
                                                              std::shared_ptr<const AudioPCMBuffer> buffer) {
    const std::lock_guard guard(lock_);
    // The caller's own copy is dropped in favour of the one held, and the file's place in the
    // eviction order does not change.
    if (const auto found = decoded_.find(file); found != decoded_.end()) {
        return found->second.buffer;
    }
    const std::size_t size = buffer ? buffer->byteCount() : 0;
    // The list node comes first because the map entry stores its iterator; through it `cached`
    // finds the place without searching the list.
    const auto place = order_.insert(order_.end(), file);
    decoded_.emplace(file, Cached{buffer, place});
    bytes_ += size;
    // Requiring two files keeps the newest, at the back, even when it alone exceeds the budget.
    // With two files of 30 MiB held, storing 10 MiB makes 70, over 64, so the oldest goes and 40
    // remain.
    while (bytes_ > kBudget && order_.size() >= 2) {
        const auto evicted = decoded_.find(order_.front());
        if (evicted != decoded_.end()) {
            // Takes off the same size that was added on storing, so `bytes_` remains the sum over
            // the files held.
            bytes_ -= evicted->second.buffer ? evicted->second.buffer->byteCount() : 0;
            decoded_.erase(evicted);
        }
        order_.pop_front();
    }
    return buffer;
}

std::size_t StudioSampleBank::cachedBytes() const {
    const std::lock_guard guard(lock_);
    return bytes_;
}

bool StudioSampleBank::isCached(const std::string& file) const {
    const std::lock_guard guard(lock_);
    return decoded_.contains(file);
}

std::vector<std::pair<StudioSampleBank::PitchRange, StudioSampleBank::Sample>>
StudioSampleBank::prepare(std::string_view id, std::int64_t velocity, std::int64_t low, std::int64_t high,
                          bool allPitches) {
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(id);
    if (info == nullptr) {
        return {};
    }
    std::vector<std::int64_t> pitches = info->pitches();
    if (!info->isKit()) {
        std::sort(pitches.begin(), pitches.end()); // the rows stand highest first; ranges go upwards
    }
    // low … high applies to pitched instruments; a kit keeps all its lanes whatever range is asked
    // for.
    if (!info->isKit() && !allPitches) {
        std::erase_if(pitches, [&](std::int64_t pitch) { return pitch < low || pitch > high; });
    }

    // `entries` runs parallel to `pitches`, with an empty slot where no sample fits, while `files`
    // lists each name once. Three pitches served by one file give three entries and one file to
    // decode.
    std::vector<std::optional<Entry>> entries;
    entries.reserve(pitches.size());
    std::vector<std::string> files;
    for (const std::int64_t pitch : pitches) {
        entries.push_back(entry(id, pitch, velocity));
        if (entries.back() && std::find(files.begin(), files.end(), entries.back()->file) == files.end()) {
            files.push_back(entries.back()->file);
        }
    }

    // Sized before the parallel loop, so each task writes its own element and no lock is needed.
    std::vector<std::shared_ptr<const AudioPCMBuffer>> buffers(files.size());
    ThreadPool::shared().parallelFor(files.size(),
                                     [&](std::size_t i) { buffers[i] = decodeSample(files[i]); });

    std::vector<std::pair<PitchRange, Sample>> prepared;
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        if (!entries[i]) {
            continue;
        }
        // The search always succeeds, because every entry's file was added to `files` above.
        // Pitches that share a file share its buffer but keep the root and velocity of their own
        // entry.
        const auto file = std::find(files.begin(), files.end(), entries[i]->file);
        const auto& buffer = buffers[static_cast<std::size_t>(std::distance(files.begin(), file))];
        if (buffer) {
            prepared.push_back({{pitches[i], pitches[i]}, {buffer, entries[i]->root, entries[i]->velocity}});
        }
    }
    return prepared;
}

} // namespace zav
