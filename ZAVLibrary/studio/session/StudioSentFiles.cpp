/*
 * Chooses the file name a sound is sent under, and finds the sound again from a file's path.
 * Lookups go through one reader that passes over unusable entries, so a damaged record yields
 * fewer matches, not an error. The stored record is never changed in place: a newly chosen name
 * counts as taken only once the caller keeps the updated copy and passes it in again.
 */
#include "studio/session/StudioSentFiles.h"

#include "platform/StateFiles.h"

#include <cctype>
#include <set>

namespace zav {
namespace fs = std::filesystem;

namespace {

// A folder path written without a trailing separator, so "/a/b/" and "/a/b" compare equal.
fs::path sentFolderForm(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    // "/a/b/" has an empty last component, so its parent is "/a/b". The root also has no file name
    // but must stay as it is.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

} // namespace

bool isStudioSentFileName(std::string_view name) {
    // Any ".." is refused, even inside a name such as "a..b.wav". Backslashes are refused on every
    // platform.
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::map<std::string, std::string> readStudioSentFiles(const nlohmann::json* record) {
    std::map<std::string, std::string> entries;
    if (record == nullptr || !record->is_object()) {
        return entries;
    }
    for (const auto& [key, value] : record->items()) {
        // The type is tested first because `get_ref` throws when the value is not a string.
        if (value.is_string() && isStudioSentFileName(value.get_ref<const std::string&>())) {
            entries.emplace(key, value.get<std::string>());
        }
    }
    return entries;
}

StudioSentFileName studioSentFileName(const nlohmann::json* record, const std::string& key, const std::string& stem,
                                      const std::function<bool(const std::string& fileName)>& existsInFolder) {
    const std::map<std::string, std::string> entries = readStudioSentFiles(record);
    // A recorded name is returned without asking `existsInFolder`, so a sound sent again keeps its
    // file name although that file exists.
    if (const auto found = entries.find(key); found != entries.end()) {
        return {found->second, false};
    }
    std::set<std::string> taken;
    for (const auto& entry : entries) {
        taken.insert(entry.second);
    }
    const auto free = [&](const std::string& name) {
        return !taken.contains(name) && !(existsInFolder && existsInFolder(name));
    };
    // With "Boom.wav" in the record and "Boom 2.wav" in the folder, both are passed over and "Boom
    // 3.wav" is the answer. An empty `existsInFolder` leaves only the record to check against.
    std::string candidate = stem + ".wav";
    // The record and the folder hold finitely many names, so a free one comes.
    for (std::size_t n = 2; !free(candidate); ++n) {
        candidate = stem + " " + std::to_string(n) + ".wav";
    }
    return {candidate, true};
}

nlohmann::json studioSentFilesWith(const nlohmann::json* record, const std::string& key, const std::string& fileName) {
    // This copies the raw record, not the filtered entries, so values the reader skips survive the
    // update.
    nlohmann::json updated = record != nullptr && record->is_object() ? *record : nlohmann::json::object();
    updated[key] = fileName;
    return updated;
}

std::optional<std::string> studioSentSoundKey(const std::string& layerFile, const fs::path& sendsDirectory,
                                              const nlohmann::json* record) {
    if (layerFile.empty() || layerFile.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Normalising comes before the split: "/x/Studio Sends/../a.wav" becomes "/x/a.wav" and no
    // longer counts as lying in the sends folder.
    const fs::path file = fs::path(layerFile).lexically_normal();
    if (!file.has_filename()) {
        return std::nullopt;
    }
    const fs::path folder = sentFolderForm(file.parent_path());
    const bool fromStudio = folder == sentFolderForm(sendsDirectory) ||
                            folder.filename() == kStudioPlacedCopiesFolderName;
    if (!fromStudio) {
        return std::nullopt;
    }
    const std::string name = file.filename().string();
    for (const auto& [key, value] : readStudioSentFiles(record)) {
        // The entries are sorted by key, so when two UUID keys hold the same name, the lower key
        // wins. A match under another kind of key does not end the search.
        if (value == name && isUpperCaseUuidText(key)) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace zav
