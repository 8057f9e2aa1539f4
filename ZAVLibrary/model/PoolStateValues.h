#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the pool values of the state dictionary and the catalogue are read and edited. Readers take a
// value only when the whole of it has its kind and read anything else as its default (one stray entry
// hides the whole value). Editors start from the stored value's well-formed entries instead, so an edit
// never writes back an empty value over the user's pools. Pure; `nullptr` stands for an absent value.
namespace zav::pool_values {

// "pools" of the catalogue when it is a list of lists, else null.
const nlohmann::json* catalogPools(const nlohmann::json& catalog);
// "poolColors" of the catalogue when it maps texts to texts, else null.
const nlohmann::json* catalogPoolColors(const nlohmann::json& catalog);

// A list whose members are all texts.
bool isTextList(const nlohmann::json& value);

// "native:custom-pools": (id, name) of each entry with at least two members whose first two are texts,
// in stored order; empty unless the value is a list of lists.
std::vector<std::pair<std::string, std::string>> customPools(const nlohmann::json* value);
// Id -> keywords of each entry with at least three members, a text id and a non-empty list of texts
// third; a later entry of an id replaces an earlier one.
std::map<std::string, std::vector<std::string>> customPoolKeywords(const nlohmann::json* value);

// "native:deleted-pools": its ids when it is a list of texts, else none.
std::set<std::string> deletedPools(const nlohmann::json* value);
// Whether `id` is among them, without building the set.
bool isDeletedPool(const nlohmann::json* value, std::string_view id);

// "zavlib:pooledits" when it maps texts to maps of texts to texts, else null.
const nlohmann::json* poolEdits(const nlohmann::json* value);
// One entry ("name", "color", "description") of a pool's edit, from well-formed edits only.
std::optional<std::string> poolEditEntry(const nlohmann::json* value, const std::string& poolID,
                                         const std::string& entry);

// ---- What edits start from ----

// The entries of "native:custom-pools" that are lists with a text id and a text name.
nlohmann::json editableCustomPools(const nlohmann::json* value);
// The texts of "native:deleted-pools".
std::set<std::string> editableDeletedPools(const nlohmann::json* value);
// The edits of "zavlib:pooledits" that are maps, each with its text entries only; edits left empty go.
nlohmann::json editablePoolEdits(const nlohmann::json* value);

// ---- Colours ----

// h = (h × 31 + scalar) mod 65536 over the Unicode scalars of `text` (ill-formed bytes count as U+FFFD),
// starting from `seed`.
std::uint16_t nameColorHash(std::uint16_t seed, std::string_view text);

// The automatic pool colours, by index modulo 10: the application's palette without brown and gray.
const std::array<const char*, 10>& automaticPoolColors();

// The twelve named colours of the application's palette, Red to Gray (the automatic ten, then Brown and
// Gray).
struct PoolPaletteColour {
    const char* name;
    const char* hex;
};
const std::array<PoolPaletteColour, 12>& poolPalette();

// A text starting with "#" unchanged; a palette name (any case) its colour; anything else empty.
std::string poolColorHex(std::string_view text);

} // namespace zav::pool_values
