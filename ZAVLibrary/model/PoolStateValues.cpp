/*
 * Reads pool lists, keywords, deletions and edits out of catalogue and state JSON, and works out
 * pool colours. The plain readers treat a value of the wrong overall shape as absent, while the
 * `editable` ones keep each usable entry and drop the rest, giving a change a clean base to build
 * on. Some results are pointers into the JSON passed in and others are copies. The colour
 * functions need no state: one hashes a name, the others serve fixed tables.
 */
#include "model/PoolStateValues.h"

#include "platform/Utf8.h"

#include <algorithm>

namespace zav::pool_values {

namespace {

// An empty list passes, because `all_of` holds for no elements.
bool isListOfLists(const nlohmann::json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const auto& entry) { return entry.is_array(); });
}

// Iterating over a JSON object visits its values, so this tests the members' values and not their
// keys. An empty object passes.
bool isTextMap(const nlohmann::json& value) {
    return value.is_object() &&
           std::all_of(value.begin(), value.end(), [](const auto& entry) { return entry.is_string(); });
}

// An entry of the custom pools that names a pool: a list whose first two members are texts.
bool isNamedEntry(const nlohmann::json& entry) {
    return entry.is_array() && entry.size() >= 2 && entry[0].is_string() && entry[1].is_string();
}

} // namespace

// The result points into `catalog` and is valid only while that is alive and unchanged. One pool
// that is not a list makes the whole member read as absent.
const nlohmann::json* catalogPools(const nlohmann::json& catalog) {
    if (!catalog.is_object()) {
        return nullptr;
    }
    const auto found = catalog.find("pools");
    return found != catalog.end() && isListOfLists(*found) ? &*found : nullptr;
}

const nlohmann::json* catalogPoolColors(const nlohmann::json& catalog) {
    if (!catalog.is_object()) {
        return nullptr;
    }
    const auto found = catalog.find("poolColors");
    return found != catalog.end() && isTextMap(*found) ? &*found : nullptr;
}

bool isTextList(const nlohmann::json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const auto& entry) { return entry.is_string(); });
}

// Strict about the list, lenient about its entries: [["a","A"],["b"]] gives the one pair a, A, but
// [["a","A"],5] gives nothing. Order and duplicates are kept.
std::vector<std::pair<std::string, std::string>> customPools(const nlohmann::json* value) {
    std::vector<std::pair<std::string, std::string>> pools;
    if (value == nullptr || !isListOfLists(*value)) {
        return pools;
    }
    for (const auto& entry : *value) {
        if (isNamedEntry(entry)) {
            pools.emplace_back(entry[0].get<std::string>(), entry[1].get<std::string>());
        }
    }
    return pools;
}

std::map<std::string, std::vector<std::string>> customPoolKeywords(const nlohmann::json* value) {
    std::map<std::string, std::vector<std::string>> keywords;
    if (value == nullptr || !isListOfLists(*value)) {
        return keywords;
    }
    for (const auto& entry : *value) {
        // The size is tested first because indexing a constant JSON array past its end is
        // undefined. The second member is not looked at, so an entry that `customPools` skips can
        // still give keywords. An empty keyword list leaves no key in the map.
        if (entry.size() >= 3 && entry[0].is_string() && isTextList(entry[2]) && !entry[2].empty()) {
            // When an id occurs twice, the later entry's keywords replace the earlier ones.
            keywords[entry[0].get<std::string>()] = entry[2].get<std::vector<std::string>>();
        }
    }
    return keywords;
}

std::set<std::string> deletedPools(const nlohmann::json* value) {
    if (value == nullptr || !isTextList(*value)) {
        return {};
    }
    return value->get<std::set<std::string>>();
}

// Gives the same answer as looking `id` up in `deletedPools`, without building the set.
bool isDeletedPool(const nlohmann::json* value, std::string_view id) {
    if (value == nullptr || !value->is_array()) {
        return false;
    }
    bool found = false;
    for (const auto& entry : *value) {
        if (!entry.is_string()) {
            return false; // the whole list reads as empty
        }
        // A match does not end the loop, since a later entry may still void the list: for ["a",5]
        // the answer for "a" is false.
        found = found || entry.get_ref<const std::string&>() == id;
    }
    return found;
}

// All or nothing: a single edit with a member that is not text makes every pool's edits read as
// absent.
const nlohmann::json* poolEdits(const nlohmann::json* value) {
    if (value == nullptr || !value->is_object()) {
        return nullptr;
    }
    const bool wellFormed =
        std::all_of(value->begin(), value->end(), [](const auto& edit) { return isTextMap(edit); });
    return wellFormed ? value : nullptr;
}

std::optional<std::string> poolEditEntry(const nlohmann::json* value, const std::string& poolID,
                                         const std::string& entry) {
    const nlohmann::json* edits = poolEdits(value);
    if (edits == nullptr) {
        return std::nullopt;
    }
    const auto edit = edits->find(poolID);
    if (edit == edits->end()) {
        return std::nullopt;
    }
    const auto text = edit->find(entry);
    if (text == edit->end()) {
        return std::nullopt;
    }
    // `poolEdits` has already checked that each member is a text, so this conversion cannot fail
    // on its kind.
    return text->get<std::string>();
}

// Copies whole entries, so the keywords in the third place, and whatever follows them, survive
// when the list is written back. Unlike in `customPools`, an entry that is not a list costs only
// itself.
nlohmann::json editableCustomPools(const nlohmann::json* value) {
    nlohmann::json pools = nlohmann::json::array();
    if (value == nullptr || !value->is_array()) {
        return pools;
    }
    for (const auto& entry : *value) {
        if (isNamedEntry(entry)) {
            pools.push_back(entry);
        }
    }
    return pools;
}

// For ["a",5] this gives "a", where `deletedPools` gives an empty set.
std::set<std::string> editableDeletedPools(const nlohmann::json* value) {
    std::set<std::string> ids;
    if (value == nullptr || !value->is_array()) {
        return ids;
    }
    for (const auto& entry : *value) {
        if (entry.is_string()) {
            ids.insert(entry.get<std::string>());
        }
    }
    return ids;
}

// Filters at both levels: {"p":{"name":"X","n":1},"q":{"n":2}} becomes {"p":{"name":"X"}}. The
// result is an object even for an absent value, so members can be added to it directly.
nlohmann::json editablePoolEdits(const nlohmann::json* value) {
    nlohmann::json edits = nlohmann::json::object();
    if (value == nullptr || !value->is_object()) {
        return edits;
    }
    for (const auto& [id, edit] : value->items()) {
        if (!edit.is_object()) {
            continue;
        }
        nlohmann::json kept = nlohmann::json::object();
        for (const auto& [name, text] : edit.items()) {
            if (text.is_string()) {
                kept[name] = text;
            }
        }
        // An edit left without texts is dropped, so no pool keeps an empty object.
        if (!kept.empty()) {
            edits[id] = std::move(kept);
        }
    }
    return edits;
}

// Multiplies by 31 and adds each code point, modulo 65536. With seed 0, "ab" gives 97, then 97 *
// 31 + 98 = 3105. The order of the characters therefore matters.
std::uint16_t nameColorHash(std::uint16_t seed, std::string_view text) {
    // The decoding below trusts each lead byte for the length and does not check for the end of
    // the text, so it needs well-formed input.
    const std::string wellFormed = wellFormedUtf8(text);
    std::uint32_t h = seed;
    const auto* bytes = reinterpret_cast<const unsigned char*>(wellFormed.data());
    std::size_t i = 0;
    while (i < wellFormed.size()) {
        const unsigned char lead = bytes[i];
        std::uint32_t scalar = lead;
        std::size_t length = 1;
        // Tested from the longest form down, since a four-byte lead also satisfies the lower
        // bounds.
        if (lead >= 0xF0) {
            scalar = lead & 0x07u;
            length = 4;
        } else if (lead >= 0xE0) {
            scalar = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xC0) {
            scalar = lead & 0x1Fu;
            length = 2;
        }
        // Each continuation byte adds six bits: for "é", bytes C3 A9, the lead leaves 3, and 3 *
        // 64 + 41 = 233.
        for (std::size_t k = 1; k < length; ++k) {
            scalar = (scalar << 6) | (bytes[i + k] & 0x3Fu);
        }
        i += length;
        // `h` is below 65536 here, so the product and sum stay near 3.1 million at most and fit in
        // 32 bits. The remainder fits the 16-bit result without loss.
        h = (h * 31 + scalar) % 65536;
    }
    return static_cast<std::uint16_t>(h);
}

// These equal the first ten entries of `poolPalette`, in the same order; Brown and Gray are left
// out. The values are written in both places, so a change to one table does not reach the other.
const std::array<const char*, 10>& automaticPoolColors() {
    static const std::array<const char*, 10> colors{"#FF3B30", "#FF9500", "#FFCC00", "#34C759", "#00C7BE",
                                                    "#30B0C7", "#007AFF", "#5856D6", "#AF52DE", "#FF2D55"};
    return colors;
}

const std::array<PoolPaletteColour, 12>& poolPalette() {
    static const std::array<PoolPaletteColour, 12> palette = {{
        {"Red", "#FF3B30"},
        {"Orange", "#FF9500"},
        {"Yellow", "#FFCC00"},
        {"Green", "#34C759"},
        {"Mint", "#00C7BE"},
        {"Teal", "#30B0C7"},
        {"Blue", "#007AFF"},
        {"Indigo", "#5856D6"},
        {"Purple", "#AF52DE"},
        {"Pink", "#FF2D55"},
        {"Brown", "#A2845E"},
        {"Gray", "#8E8E93"},
    }};
    return palette;
}

// Text starting with "#" is returned as it stands, with its digits unchecked. Otherwise it must be
// a palette name in any ASCII case: "blue" gives "#007AFF", and an unknown name gives an empty
// string.
std::string poolColorHex(std::string_view text) {
    if (text.starts_with('#')) {
        return std::string(text);
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const PoolPaletteColour& colour : poolPalette()) {
        const std::string_view name = colour.name;
        // The sizes must match first, because this form of `std::equal` takes no end for the
        // second range and would read past a shorter text.
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return colour.hex;
        }
    }
    return {};
}

} // namespace zav::pool_values
