#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The file "native-state.json": one JSON object whose members are the entries of the state dictionary.
namespace zav {

inline constexpr const char* kStateFileName = "native-state.json";
inline constexpr const char* kUnreadableStatePrefix = "native-state.json.unreadable-";

// What reading the state file found.
struct NativeStateFileContent {
    nlohmann::json state = nlohmann::json::object();
    // Where a file that exists but does not read as a JSON object was moved, so that the first save does
    // not replace it.
    std::optional<std::filesystem::path> keptAside;
};

// What the user is told, once, about a state file kept aside as `keptName`.
inline std::string unreadableStateNotice(const std::string& keptName) {
    return "Your saved favourites, tags, pools and settings could not be read. The file was kept as " +
           keptName + " and the library started without them.";
}

// Reads the whole file. A JSON object nested no deeper than a state can be written back becomes the
// state; a missing or empty file gives an empty state. Any other file (unreadable, not JSON, not UTF-8,
// another kind of value, nested too deep) is renamed aside as `kUnreadableStatePrefix` followed by `now`
// in UTC ("20250301T140509Z", then "-2", "-3", … when taken), logged, and the state starts empty.
// Never throws.
NativeStateFileContent readStateFile(const std::filesystem::path& file,
                                     std::chrono::system_clock::time_point now);

// Whether `value` can be written to the state file: every number finite, nested no deeper than the
// writer accepts, nothing binary. The dictionary takes no other value, so one bad key never stops a save.
bool hasStateFileForm(const nlohmann::json& value);
// The same for a value nested at `level` of the state (a member of the dictionary is at level 1).
bool hasStateFileForm(const nlohmann::json& value, int level);

// The state as compact JSON with its members sorted by key; invalid UTF-8 in texts becomes U+FFFD. Throws
// `Failure` when a value has no JSON form (not finite, nested too deep), as the background writer does.
std::string encodeCompactState(const nlohmann::json& state);

} // namespace zav
