/*
 * Puts library items and pack names in order, writes a scan result as JSON text and narrows peak
 * values to bytes. Items are sorted by ICU sort keys built once per item, packs by the code points
 * of their canonical form. The JSON is written as one chain of calls that stops at the first
 * failure and then yields an empty text. The functions share no state and work on their arguments
 * alone.
 */
#include "storage/LibrarySnapshot.h"

#include "storage/IndexJSONWriter.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace zav {
namespace {

// The file browser's order: case-insensitive (secondary strength keeps accents apart), digit runs
// compared by value. One collator per call, as ICU collators are not shared between threads.
std::unique_ptr<icu::Collator> fileNameCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !collator) {
        return nullptr;
    }
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// Builds bytes whose plain comparison gives the collator's order, so sorting needs no further ICU
// calls. std::string compares its characters as unsigned, which such keys require.
std::string sortKey(const icu::Collator& collator, const std::string& name) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    std::string key(name.size() * 2 + 16, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(key.data());
    int32_t length = collator.getSortKey(text, bytes, static_cast<int32_t>(key.size()));
    // ICU returns the length it needs even when the buffer is too small, so a second call with
    // that size completes the key. A name of 5 bytes starts with 26.
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        bytes = reinterpret_cast<uint8_t*>(key.data());
        length = collator.getSortKey(text, bytes, length);
    }
    key.resize(static_cast<std::size_t>(std::max(length, 0)));
    return key;
}

} // namespace

void sortItemsByName(std::vector<LibrarySnapshot::Item>& items) {
    const auto collator = fileNameCollator();
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) {
        // Without a collator (ICU data missing) plain byte order still gives a stable, total order.
        keys.push_back(collator ? sortKey(*collator, item.name) : item.name);
    }
    // Positions are sorted instead of items, which keeps each key matched to its item. "Kick 2"
    // comes before "Kick 10".
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Names that differ only in case have equal keys and keep their incoming order, thanks to the
    // stable sort.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<LibrarySnapshot::Item> sorted;
    sorted.reserve(items.size());
    for (const std::size_t index : order) {
        // Each position occurs exactly once in `order`, so no item is moved from twice.
        sorted.push_back(std::move(items[index]));
    }
    items = std::move(sorted);
}

std::vector<std::string> sortedPacks(const CanonicalStringSet& packs) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(packs.size());
    for (const auto& pack : packs) {
        // The canonical form leads the pair and decides the order; the original spelling is what
        // is returned.
        keyed.emplace_back(canonicalForm(pack), pack);
    }
    // UTF-8 byte order is code point order.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

std::string libraryJSON(const LibraryScanResult& result) {
    using namespace index_json;
    Buffer buffer;
    Writer writer(buffer);
    const LibrarySnapshot& library = result.library;
    // && runs the calls from left to right, so their order is the order of the output, and the
    // first failure skips all the rest.
    bool ok = writer.StartObject() && key(writer, "library") && writer.StartObject() && key(writer, "root") &&
              string(writer, library.root) && key(writer, "total") && writer.Int64(library.total) &&
              key(writer, "packs") && writer.StartArray();
    for (std::size_t i = 0; ok && i < library.packs.size(); ++i) {
        ok = string(writer, library.packs[i]);
    }
    ok = ok && writer.EndArray() && key(writer, "items") && writer.StartArray();
    for (std::size_t i = 0; ok && i < library.items.size(); ++i) {
        const auto& item = library.items[i];
        ok = writer.StartObject() && key(writer, "id") && string(writer, item.id) && key(writer, "name") &&
             string(writer, item.name) && key(writer, "file") && string(writer, item.file) &&
             key(writer, "pack") && string(writer, item.pack) && key(writer, "category") &&
             string(writer, item.category) && key(writer, "rel") && string(writer, item.rel) &&
             key(writer, "sizeKb") && writer.Int64(item.sizeKb) && writer.EndObject();
    }
    ok = ok && writer.EndArray() && writer.EndObject() && key(writer, "peaks") &&
         peaksByID(writer, result.peaks) && writer.EndObject();
    if (!ok) {
        return {};
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::vector<std::uint8_t> peakBytes(std::span<const std::int64_t> values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size());
    for (const std::int64_t value : values) {
        // Clamped before narrowing, as a bare cast would wrap 256 to 0. Here 300 gives 255 and −5
        // gives 0.
        bytes.push_back(static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255)));
    }
    return bytes;
}

} // namespace zav
