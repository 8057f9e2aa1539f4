#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The record of the files Studio sent sounds to editors as: one entry per sound, its id as an upper-case
// UUID string to the file's name in "Studio Sends". Pure; any thread.
namespace zav {

inline constexpr const char* kStudioSentFilesKey = "native:studio-sent-files";
inline constexpr const char* kStudioSendsFolderName = "Studio Sends";
// The folder beside a saved After Effects project that keeps the editor's copies of placed sounds.
inline constexpr const char* kStudioPlacedCopiesFolderName = "ZAV Vorlek Sounds";

// Whether `name` can be a sent file's name: one path component, neither empty nor holding a path
// separator, "..", or a NUL.
bool isStudioSentFileName(std::string_view name);

// The stored record's entries that are names a file may have; an absent record, one of another type, and
// entries whose value is no such name count for nothing.
std::map<std::string, std::string> readStudioSentFiles(const nlohmann::json* record);

// The file the sound `key` is sent as, and whether it is new to the record: its recorded name, else the
// first of "<stem>.wav", "<stem> 2.wav", "<stem> 3.wav", … that no entry holds (compared exactly) and
// `existsInFolder` does not find.
struct StudioSentFileName {
    std::string fileName;
    bool added = false;
};
StudioSentFileName studioSentFileName(const nlohmann::json* record, const std::string& key, const std::string& stem,
                                      const std::function<bool(const std::string& fileName)>& existsInFolder);

// The record with `key` naming `fileName`, every other entry kept as stored (a record of another type
// starts afresh).
nlohmann::json studioSentFilesWith(const nlohmann::json* record, const std::string& key, const std::string& fileName);

// The key of the sound sent as the file at `layerFile`: the file (".." and "." resolved, no link followed)
// lies directly in `sendsDirectory` or in a folder named "ZAV Vorlek Sounds" anywhere, and an entry whose
// key is an upper-case UUID names it. None otherwise.
std::optional<std::string> studioSentSoundKey(const std::string& layerFile, const std::filesystem::path& sendsDirectory,
                                              const nlohmann::json* record);

} // namespace zav
