/*
 * Persists the search records and brings them back, so that embeddings need not be held in memory
 * once they are on disk. Restoring maps the binary file and decodes it into records that carry
 * just an offset and a window count, falling back to the older property list for the shipped
 * model. Saving encodes the records into one buffer, writes it, then maps and decodes the new file
 * so that the records point into it. Because an offset has meaning only inside the mapping it was
 * decoded from, records_ and mapping_ are replaced together. The coroutines at the end move to the
 * executor before they touch this state.
 */
#include "search/NativeAudioSearch.h"

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"
#include "storage/analysis/PropertyList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// The cache file, little-endian throughout: "ZAVA", the version (kCacheVersion), the model identity, the
// dimension, the record count, then each record (key, path, size, modified, window count, zero padding
// to a multiple of 4 from the file's start, the windows' floats). Records are kept in the mapping and read in place.
namespace zav {

static_assert(std::endian::native == std::endian::little,
              "The cache file is read in place as little-endian.");
// Float and double values go to disk as their raw bytes, so their in-memory format is part of the
// file format.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

namespace {

constexpr char kMagic[4] = {'Z', 'A', 'V', 'A'};

// Reads forward through untrusted bytes; every read checks first that enough bytes remain.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    // Cannot wrap below zero, because position_ moves forward only after a check against this
    // value and so stays at or below the size.
    std::size_t remaining() const { return bytes_.size() - position_; }

    bool skip(std::size_t count) {
        if (count > remaining()) {
            return false;
        }
        position_ += count;
        return true;
    }
    template <class T>
    std::optional<T> read() {
        if (sizeof(T) > remaining()) {
            return std::nullopt;
        }
        T value;
        // Copied rather than read through a cast pointer, since strings of any length come before
        // the numbers and position_ may be unaligned for T.
        std::memcpy(&value, bytes_.data() + position_, sizeof(T));
        position_ += sizeof(T);
        return value;
    }
    // Returns a view into the underlying bytes, not a copy, so it is valid only as long as they
    // are. On a bad length the four length bytes are already consumed; callers give up on the
    // whole input then, so nothing is rewound.
    std::optional<std::string_view> readString() {
        const auto length = read<std::uint32_t>();
        if (!length || *length > remaining()) {
            return std::nullopt;
        }
        std::string_view text(reinterpret_cast<const char*>(bytes_.data() + position_), *length);
        position_ += *length;
        return text;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Appends raw bytes; resize and copy, which GCC's overflow checks follow better than range inserts.
void appendBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size);
    if (size > 0) {
        std::memcpy(out.data() + at, data, size);
    }
}

template <class T>
void append(std::vector<std::uint8_t>& out, T value) {
    appendBytes(out, &value, sizeof(T));
}

void appendString(std::vector<std::uint8_t>& out, std::string_view text) {
    // The length prefix has 32 bits. A longer text would get a truncated length, and every later
    // field would be read from the wrong place.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("A text of the audio search cache is too long.");
    }
    append(out, static_cast<std::uint32_t>(text.size()));
    appendBytes(out, text.data(), text.size());
}

// Accepts a window with exactly kDimensions finite numbers whose squares sum to more than 0.9. A
// vector of length 1 gives 1 and passes, one of length 0.9 gives 0.81 and fails, as does an
// all-zero one.
bool isNormalizedWindow(const nlohmann::json& window) {
    if (!window.is_array() || window.size() != NativeAudioSearch::kDimensions) {
        return false;
    }
    float squares = 0;
    for (const auto& value : window) {
        if (!value.is_number()) {
            return false;
        }
        const float number = value.get<float>();
        if (!std::isfinite(number)) {
            return false;
        }
        squares += number * number;
    }
    return squares > 0.9f;
}

} // namespace

// ---- Encoding and decoding --------------------------------------------------------------------------

std::filesystem::path NativeAudioSearch::binaryCacheURL(const std::filesystem::path& legacyURL) {
    // Stays in the same folder and swaps just the extension: "cache.plist" becomes "cache.bin".
    std::filesystem::path result = legacyURL;
    result.replace_extension("bin");
    return result;
}

// Copies the windows out of either storage form, so the result does not depend on the mapping
// staying alive. A stored record without a mapping yields an empty list, and one that runs past
// the end of the mapping yields the windows before that point.
std::vector<std::vector<float>> NativeAudioSearch::windows(const Vectors& vectors, const Mapping* mapping) {
    std::vector<std::vector<float>> result;
    if (const auto* memory = std::get_if<std::vector<float>>(&vectors.value)) {
        for (std::size_t start = 0; start < memory->size(); start += kDimensions) {
            const std::size_t end = std::min(memory->size(), start + kDimensions);
            result.emplace_back(memory->begin() + static_cast<std::ptrdiff_t>(start),
                                memory->begin() + static_cast<std::ptrdiff_t>(end));
        }
        return result;
    }
    const auto& stored = std::get<Vectors::Stored>(vectors.value);
    if (mapping == nullptr) {
        return result;
    }
    const auto bytes = mapping->bytes();
    for (std::size_t w = 0; w < stored.count; ++w) {
        const std::uint64_t begin = stored.offset + w * kWindowBytes;
        // The first test keeps the subtraction in the second from wrapping around when begin lies
        // beyond the end.
        if (begin > bytes.size() || bytes.size() - begin < kWindowBytes) {
            break;
        }
        std::vector<float> window(kDimensions);
        std::memcpy(window.data(), bytes.data() + begin, kWindowBytes);
        result.push_back(std::move(window));
    }
    return result;
}

// Works in two passes: the first settles which records can be written and where their floats are,
// the second writes them. The record count precedes the records in the file, so it must be known
// before the first one is appended.
std::vector<std::uint8_t> NativeAudioSearch::encodeCache(const Records& records, const Mapping* mapping,
                                                     std::string_view identity) {
    // Where each record's windows are read from: the list in memory or the mapping, in place. A record
    // whose windows cannot be served (a stored record without its mapping) is left out, since the
    // format needs 1 to 3 windows and one such record would make the whole file unreadable.
    struct Source {
        const std::string* key;
        const Heard* heard;
        const float* values;
        std::size_t count;
    };
    std::vector<Source> sources;
    sources.reserve(records.size());
    for (const auto& [key, heard] : records) {
        const float* values = nullptr;
        std::size_t count = 0;
        if (const auto* memory = std::get_if<std::vector<float>>(&heard.vectors.value)) {
            values = memory->data();
            count = memory->size() / kDimensions;
        } else if (mapping != nullptr) {
            const auto& stored = std::get<Vectors::Stored>(heard.vectors.value);
            const auto bytes = mapping->bytes();
            if (stored.offset <= bytes.size()) {
                // Limits the count to whole windows that fit: a stored count of 3 with room for
                // two and a half gives 2.
                count = std::min<std::uint64_t>(stored.count, (bytes.size() - stored.offset) / kWindowBytes);
                // The padding before the floats keeps the offset a multiple of 4, which lets them
                // be addressed as floats where they lie.
                values = reinterpret_cast<const float*>(bytes.data() + stored.offset);
            }
        }
        // decodeCache refuses a file in which any record has more than kMaxWindows, so the surplus
        // is cut here.
        count = std::min(count, kMaxWindows);
        if (count > 0) {
            sources.push_back({&key, &heard, values, count});
        }
    }
    if (sources.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("The audio search cache holds too many records.");
    }
    std::vector<std::uint8_t> out;
    out.reserve(64 + sources.size() * 4352);
    appendBytes(out, kMagic, sizeof kMagic);
    append(out, kCacheVersion);
    appendString(out, identity);
    append(out, static_cast<std::uint32_t>(kDimensions));
    append(out, static_cast<std::uint32_t>(sources.size()));
    for (const Source& source : sources) {
        appendString(out, *source.key);
        appendString(out, source.heard->path);
        append(out, source.heard->bytes);
        append(out, source.heard->modified);
        append(out, static_cast<std::uint8_t>(source.count));
        // The buffer starts at the file's first byte, so its size is the file position. At 101
        // bytes three zeros are added and the floats start at 104.
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
        appendBytes(out, source.values, source.count * kWindowBytes);
    }
    return out;
}

// Rejects the whole file on any mismatch instead of returning part of it. The returned records
// refer to positions in these bytes, so the caller must keep the same bytes mapped for as long as
// it uses them.
std::optional<NativeAudioSearch::Records>
NativeAudioSearch::decodeCache(std::span<const std::uint8_t> bytes, std::string_view identity) {
    Reader reader(bytes);
    if (reader.remaining() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        return std::nullopt;
    }
    reader.skip(4);
    const auto version = reader.read<std::uint32_t>();
    if (!version || *version != kCacheVersion) {
        return std::nullopt;
    }
    const auto stored = reader.readString();
    if (!stored || *stored != identity) {
        return std::nullopt;
    }
    const auto dimension = reader.read<std::uint32_t>();
    if (!dimension || *dimension != kDimensions) {
        return std::nullopt;
    }
    const auto count = reader.read<std::uint32_t>();
    if (!count) {
        return std::nullopt;
    }
    Records records;
    // The count comes from the file, so no space is reserved for it; a count larger than the data
    // ends at the first failed read.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto key = reader.readString();
        // Each read runs only if the one before it succeeded, so a failure anywhere leaves windows
        // empty and the single test below covers all five fields.
        const auto path = key ? reader.readString() : std::nullopt;
        const auto size = path ? reader.read<std::int64_t>() : std::nullopt;
        const auto modified = size ? reader.read<double>() : std::nullopt;
        const auto windows = modified ? reader.read<std::uint8_t>() : std::nullopt;
        if (!windows || *windows < 1 || *windows > kMaxWindows) {
            return std::nullopt;
        }
        // Mirrors the writer's padding: position 101 skips 3 bytes, while the outer remainder
        // turns the 4 computed at position 100 into 0.
        if (!reader.skip((4 - reader.position() % 4) % 4)) {
            return std::nullopt;
        }
        const std::uint64_t offset = reader.position();
        if (!reader.skip(*windows * kWindowBytes)) {
            return std::nullopt;
        }
        Heard heard{wellFormedUtf8(*path), *size, *modified, Vectors::stored(offset, *windows)};
        // Of two records with the same key, including keys that become equal once their UTF-8 is
        // repaired, the later one wins.
        records.insert_or_assign(wellFormedUtf8(*key), std::move(heard));
    }
    // Leftover bytes mean the count and the content disagree, so the file is refused.
    if (reader.remaining() != 0) {
        return std::nullopt;
    }
    return records;
}

std::optional<NativeAudioSearch::Records>
NativeAudioSearch::readLegacyCache(const std::filesystem::path& file) {
    const auto cache = readPropertyListFile(file, kLegacyCacheLimit);
    if (!cache || !cache->is_object()) {
        return std::nullopt;
    }
    const auto version = cache->find("version");
    const auto stored = cache->find("records");
    if (version == cache->end() || !version->is_string() || stored == cache->end() || !stored->is_object()) {
        return std::nullopt;
    }
    if (version->get_ref<const std::string&>() != kModelIdentity) {
        return std::nullopt;
    }
    Records records;
    for (const auto& [key, record] : stored->items()) {
        if (!record.is_object()) {
            return std::nullopt;
        }
        const auto path = record.find("path");
        const auto fileBytes = record.find("bytes");
        const auto modified = record.find("modified");
        const auto windows = record.find("windows");
        if (path == record.end() || !path->is_string() || fileBytes == record.end() ||
            !fileBytes->is_number_integer() || modified == record.end() || !modified->is_number() ||
            windows == record.end() || !windows->is_array()) {
            // A record of the wrong shape makes the whole file undecodable.
            return std::nullopt;
        }
        // Unusable windows cost only this record, unlike a wrong shape; the rest of the file is
        // still kept.
        if (windows->empty() || windows->size() > kMaxWindows ||
            !std::all_of(windows->begin(), windows->end(), isNormalizedWindow)) {
            continue;
        }
        // The windows are joined into one list, window w starting at w * kDimensions, which is how
        // windows() and encodeCache split it again.
        std::vector<float> values;
        values.reserve(windows->size() * kDimensions);
        for (const auto& window : *windows) {
            for (const auto& value : window) {
                values.push_back(value.get<float>());
            }
        }
        records.insert_or_assign(key, Heard{path->get<std::string>(), fileBytes->get<std::int64_t>(),
                                            modified->get<double>(), Vectors::memory(std::move(values))});
    }
    return records;
}

// ---- Restoring and saving ---------------------------------------------------------------------------

void NativeAudioSearch::restoreCacheNow() {
    if (restored_) {
        return;
    }
    // Set before the attempt, so a missing or unreadable cache is not tried again on the next
    // call.
    restored_ = true;
    if (auto mapping = Mapping::map(binaryCacheURL(configuration_.cacheURL))) {
        if (auto decoded = decodeCache(mapping->bytes(), configuration_.modelIdentity)) {
            // Both members are in place before recordsReplaced() runs, so the new offsets are
            // never paired with the old mapping.
            records_ = std::move(*decoded);
            mapping_ = std::move(mapping);
            recordsReplaced();
            return;
        }
    }
    // The legacy file holds only the shipped model's embeddings.
    if (configuration_.modelIdentity != kModelIdentity) {
        return;
    }
    auto legacy = readLegacyCache(configuration_.cacheURL);
    if (!legacy) {
        return;
    }
    records_ = std::move(*legacy);
    recordsReplaced();
    // Converts the legacy records to the binary file at once, so the next start finds that first.
    // A failed save is ignored because the records, with their windows in memory, are already
    // usable.
    if (!records_.empty()) {
        try {
            saveCacheNow();
        } catch (const std::exception&) {
        }
    }
}

void NativeAudioSearch::saveCacheNow() {
    const std::filesystem::path file = binaryCacheURL(configuration_.cacheURL);
    std::filesystem::create_directories(file.parent_path());
    // The floats of stored records are copied out of the current mapping here, so this must come
    // before mapping_ is replaced. If this or the writing throws, records_ and mapping_ are still
    // the old, matching pair.
    const std::vector<std::uint8_t> bytes = encodeCache(records_, mapping_.get(), configuration_.modelIdentity);
    writeFileAtomically(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, FileAccess::ownerOnly);
    auto mapping = Mapping::map(file);
    // Without a new mapping the current records stay as they are, still served from memory or from
    // the old mapping.
    if (!mapping) {
        return;
    }
    if (auto decoded = decodeCache(mapping->bytes(), configuration_.modelIdentity)) {
        // Must be computed before records_ is overwritten. It is false when encoding left a record
        // out or decoding changed a key: with a, b and c in memory and b not servable, the file
        // holds only a and c.
        const bool sameKeys = std::equal(records_.begin(), records_.end(), decoded->begin(), decoded->end(),
                                         [](const auto& a, const auto& b) { return a.first == b.first; });
        records_ = std::move(*decoded);
        mapping_ = std::move(mapping);
        recordsReplaced(sameKeys);
    }
}

Task<void> NativeAudioSearch::restoreCache() {
    // Held in the coroutine, this keeps the object alive while it is suspended, even if the caller
    // lets go of it.
    auto self = shared_from_this();
    co_await resumeOn(executor());
    restoreCacheNow();
}

Task<void> NativeAudioSearch::saveCache() {
    auto self = shared_from_this();
    // The save reads and replaces records_ and mapping_, so it runs on the same executor as the
    // restore.
    co_await resumeOn(executor());
    saveCacheNow();
}

} // namespace zav
