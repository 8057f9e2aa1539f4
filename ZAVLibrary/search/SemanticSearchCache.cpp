/*
 * Writes and reads a cache of text vectors as bytes, and converts an older property-list cache to
 * the same in-memory form. encodeSemanticCache and decodeSemanticCache must agree field by field:
 * same order, same widths, low byte first. Both read paths load the file, check its version and
 * revisions and give none on a mismatch. The legacy path decodes to single precision first, then
 * narrows to half floats. The results own their data, so the file can be released afterwards.
 */
#include "search/SemanticSearchCache.h"

#include "platform/AtomicFile.h"
#include "platform/MappedFile.h"
#include "platform/Utf8.h"
#include "storage/analysis/PropertyList.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace zav {
namespace {

// The shifts put the low byte first whatever the byte order of the machine: 5 becomes 05 00 00 00.
// ByteReader::u32 is the reverse.
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void appendI64(std::vector<std::uint8_t>& out, std::int64_t value) {
    // Going through unsigned keeps the bit pattern: -1 becomes eight FF bytes, and ByteReader::i64
    // turns them back into -1.
    const auto bits = static_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// A forward reader over bytes that refuses to read past the end. Every read checks the bytes that are
// left, so no length from the file is ever added to an offset before it is known to fit.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes) {}

    // Cannot wrap: offset_ moves only after a read has been found to fit, so it stays at or below
    // the size. A refused read leaves it where it was.
    std::size_t remaining() const { return bytes_.size() - offset_; }

    std::optional<std::uint32_t> u32() {
        if (remaining() < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(bytes_[offset_ + static_cast<std::size_t>(i)]) << (8 * i);
        }
        offset_ += 4;
        return value;
    }

    std::optional<std::int64_t> i64() {
        if (remaining() < 8) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= static_cast<std::uint64_t>(bytes_[offset_ + static_cast<std::size_t>(i)]) << (8 * i);
        }
        offset_ += 8;
        return static_cast<std::int64_t>(value);
    }

    // The next `count` bytes, or none when fewer are left.
    std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
        if (remaining() < count) {
            return std::nullopt;
        }
        auto piece = bytes_.subspan(offset_, count);
        offset_ += count;
        return piece;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

// Accepts integers alone: a floating-point 4.0 or a text "4" gives none, so a version or revision
// is never rounded.
std::optional<std::int64_t> integerValue(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

} // namespace

std::vector<std::uint8_t> encodeSemanticCache(const SemanticVectors& vectors, std::int64_t revision,
                                              std::int64_t wordRevision, std::uint32_t dimension) {
    std::vector<std::uint8_t> out;
    out.reserve(semanticCacheHeaderSize + vectors.size() * (48 + 2 * static_cast<std::size_t>(dimension)));
    // The count stands ahead of the entries, so it is taken in a pass of its own. Its condition
    // must stay the exact opposite of the skip below: a count too high makes the decoder run out
    // of bytes and reject the file, one too low makes it miss the last entries.
    std::uint32_t count = 0;
    for (const auto& [key, vector] : vectors) {
        if (vector.size() == dimension && key.size() <= std::numeric_limits<std::uint32_t>::max()) {
            ++count;
        }
    }
    appendU32(out, semanticCacheMagic);
    appendU32(out, semanticCacheVersion);
    appendI64(out, revision);
    appendI64(out, wordRevision);
    appendU32(out, dimension);
    appendU32(out, count);
    for (const auto& [key, vector] : vectors) {
        if (vector.size() != dimension || key.size() > std::numeric_limits<std::uint32_t>::max()) {
            continue;
        }
        appendU32(out, static_cast<std::uint32_t>(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        for (const HalfBits component : vector) {
            // Low byte first, as decodeSemanticCache joins them: 1.0 is 0x3C00 and is written 00
            // 3C.
            out.push_back(static_cast<std::uint8_t>(component & 0xFFu));
            out.push_back(static_cast<std::uint8_t>(component >> 8));
        }
    }
    return out;
}

std::optional<SemanticVectors> decodeSemanticCache(std::span<const std::uint8_t> bytes, std::int64_t revision,
                                                   std::int64_t wordRevision, std::uint32_t dimension) {
    ByteReader reader(bytes);
    // A read past the end gives an empty optional, which is unequal to any number, so bytes cut
    // short inside these fields fail the same comparisons.
    if (reader.u32() != semanticCacheMagic) {
        return std::nullopt;
    }
    // The operands run from left to right, so their order is the order of the fields in the file
    // and must not change.
    if (reader.u32() != semanticCacheVersion || reader.i64() != revision || reader.i64() != wordRevision ||
        reader.u32() != dimension) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> count = reader.u32();
    if (!count) {
        return std::nullopt;
    }
    // The vector size in bytes cannot overflow: dimension is below 2^32, doubled it fits 64 bits.
    const std::uint64_t vectorBytes = 2 * static_cast<std::uint64_t>(dimension);
    // Matters where size_t has 32 bits: a dimension of 2^31 needs 2^32 bytes, which the cast below
    // would turn into 0.
    if (vectorBytes > std::numeric_limits<std::size_t>::max()) {
        return std::nullopt;
    }
    SemanticVectors vectors;
    // No reserve from the count: a damaged count must not make us allocate.
    for (std::uint32_t entry = 0; entry < *count; ++entry) {
        const std::optional<std::uint32_t> length = reader.u32();
        if (!length) {
            return std::nullopt;
        }
        const auto keyBytes = reader.take(*length);
        if (!keyBytes) {
            return std::nullopt;
        }
        const auto components = reader.take(static_cast<std::size_t>(vectorBytes));
        if (!components) {
            return std::nullopt;
        }
        // Allocated only once take has shown that 2 * dimension bytes are present, so the size is
        // bounded by the input.
        SemanticVector vector(dimension);
        for (std::size_t i = 0; i < dimension; ++i) {
            const auto half = static_cast<HalfBits>((*components)[2 * i] | ((*components)[2 * i + 1] << 8));
            if (!isFiniteHalf(half)) {
                return std::nullopt;
            }
            vector[i] = half;
        }
        // Distinct damaged keys can turn into the same text here, so the map may end up with fewer
        // entries than the count.
        vectors.insert_or_assign(
            wellFormedUtf8({reinterpret_cast<const char*>(keyBytes->data()), keyBytes->size()}),
            std::move(vector));
    }
    return vectors;
}

std::optional<SemanticVectors> readSemanticCache(const std::filesystem::path& path, std::int64_t revision,
                                                 std::int64_t wordRevision, std::uint32_t dimension) {
    const std::shared_ptr<const MappedFile> file = MappedFile::read(path);
    if (!file) {
        return std::nullopt;
    }
    return decodeSemanticCache(file->bytes(), revision, wordRevision, dimension);
}

std::optional<LegacySemanticCache> decodeLegacySemanticCache(std::span<const std::uint8_t> bytes) {
    const std::optional<nlohmann::json> root = parsePropertyList(bytes);
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const auto version = root->find("version");
    const auto revision = root->find("revision");
    const auto wordRevision = root->find("wordRevision");
    const auto vectors = root->find("vectors");
    if (version == root->end() || revision == root->end() || wordRevision == root->end() ||
        vectors == root->end() || !vectors->is_object()) {
        return std::nullopt;
    }
    LegacySemanticCache cache;
    const auto versionValue = integerValue(*version);
    const auto revisionValue = integerValue(*revision);
    const auto wordRevisionValue = integerValue(*wordRevision);
    if (!versionValue || !revisionValue || !wordRevisionValue) {
        return std::nullopt;
    }
    cache.version = *versionValue;
    cache.revision = *revisionValue;
    cache.wordRevision = *wordRevisionValue;
    // One value of the wrong type rejects the whole file, while a vector of the wrong length
    // passes here and is dropped alone in convertLegacySemanticVectors. Integers count as numbers,
    // so 1 is read as 1.0f.
    for (const auto& [key, value] : vectors->items()) {
        if (!value.is_array()) {
            return std::nullopt;
        }
        std::vector<float> components;
        components.reserve(value.size());
        for (const auto& component : value) {
            if (!component.is_number()) {
                return std::nullopt;
            }
            components.push_back(component.get<float>());
        }
        cache.vectors.insert_or_assign(key, std::move(components));
    }
    return cache;
}

SemanticVectors convertLegacySemanticVectors(const std::map<std::string, std::vector<float>>& vectors,
                                             std::uint32_t dimension) {
    SemanticVectors converted;
    for (const auto& [key, vector] : vectors) {
        if (vector.size() != dimension) {
            continue;
        }
        bool finite = true;
        SemanticVector halves;
        halves.reserve(vector.size());
        for (const float component : vector) {
            // A finite float beyond the half range would turn infinite and spoil the next file written.
            const HalfBits half = halfFromFloat(component);
            // The largest finite half is 65504, so a component of 70000 drops its whole vector;
            // the other vectors are kept.
            if (!std::isfinite(component) || !isFiniteHalf(half)) {
                finite = false;
                break;
            }
            halves.push_back(half);
        }
        if (finite) {
            converted.emplace(key, std::move(halves));
        }
    }
    return converted;
}

std::optional<SemanticVectors> readLegacySemanticCache(const std::filesystem::path& path,
                                                       std::int64_t revision, std::int64_t wordRevision,
                                                       std::uint32_t dimension) {
    std::error_code error;
    // The error_code overload reports a missing file through `error` instead of throwing. Asking
    // for the size first avoids loading an oversized file.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size >= legacySemanticCacheByteLimit) {
        return std::nullopt;
    }
    const std::shared_ptr<const MappedFile> file = MappedFile::read(path);
    // Tested again on the bytes actually read, as the file can grow between the two calls.
    if (!file || file->bytes().size() >= legacySemanticCacheByteLimit) {
        return std::nullopt;
    }
    const std::optional<LegacySemanticCache> cache = decodeLegacySemanticCache(file->bytes());
    if (!cache || cache->version != legacySemanticCacheVersion || cache->revision != revision ||
        cache->wordRevision != wordRevision) {
        return std::nullopt;
    }
    // Vectors that do not convert are left out without failing the read, so the result can be an
    // empty map, which is not the same as none.
    return convertLegacySemanticVectors(cache->vectors, dimension);
}

} // namespace zav
