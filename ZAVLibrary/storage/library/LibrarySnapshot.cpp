/*
 * Turns scan data into the forms its users need: items in display order, pack lists in a fixed
 * order, peak heights as bytes and a whole scan result as JSON text. The functions share no state
 * and call none of each other. The two sorters work on precomputed keys, and the JSON writer stops
 * at its first failure and then gives an empty string.
 */
#include "storage/library/LibrarySnapshot.h"

#include "platform/LocalizedCompare.h"
#include "storage/library/IndexJSONWriter.h"

#include <algorithm>
#include <numeric>

namespace zav {
// Sorts positions rather than items, so that the keys stay aligned with the names they came from.
// For the names "b", "a", "a" the order becomes 1, 2, 0, and the two equal names keep their turn.
void sortItemsByName(std::vector<LibrarySnapshot::Item>& items) {
    // The file browser's order, one collation key per name.
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) {
        keys.push_back(localizedStandardSortKey(item.name));
    }
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<LibrarySnapshot::Item> sorted;
    sorted.reserve(items.size());
    for (const std::size_t index : order) {
        sorted.push_back(std::move(items[index]));
    }
    // The old elements were moved from in the loop, so the whole vector is replaced.
    items = std::move(sorted);
}

// Compares canonical forms but returns each pack in its own spelling; the spelling decides only
// between equal forms.
std::vector<std::string> sortedPacks(const CanonicalStringSet& packs) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(packs.size());
    for (const auto& pack : packs) {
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

// Each write runs only while `ok` holds, so the first refused text ends both loops and skips the
// rest.
std::string libraryJSON(const LibraryScanResult& result) {
    using namespace index_json;
    Buffer buffer;
    Writer writer(buffer);
    const LibrarySnapshot& library = result.library;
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
    // A half-written buffer is not valid JSON, so none of it is returned.
    if (!ok) {
        return {};
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Clamping comes before the narrowing, which alone would turn 300 into 44; here 300 gives 255 and
// -5 gives 0.
std::vector<std::uint8_t> peakBytes(std::span<const std::int64_t> values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size());
    for (const std::int64_t value : values) {
        bytes.push_back(static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255)));
    }
    return bytes;
}

} // namespace zav
