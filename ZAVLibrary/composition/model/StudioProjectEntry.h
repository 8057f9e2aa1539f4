#pragma once

#include "composition/model/StudioMix.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// A Studio sound inside a project package: the mix as exported and, for each layer whose source file
// travels with it, the name of that file in the package's "studio" folder (beside "project.zavproj").
struct StudioProjectEntry {
    StudioMix mix;                            // layers keep the exporting machine's source paths
    std::map<std::string, std::string> files; // layer id (upper-case UUID text) → file name in the folder

    friend bool operator==(const StudioProjectEntry&, const StudioProjectEntry&) = default;

    // {"mix": the mix, "files": {id: name}}.
    nlohmann::ordered_json toJson() const;

    // Both keys are required (a "files" value that is not text fails too); other keys are ignored.
    static StudioProjectEntry fromJson(const nlohmann::json& value);

    // The entries under a package manifest's "studio" key, all read before anything is done with them:
    // none when the key is absent or null; one entry that does not read throws StudioDecodeError.
    static std::vector<StudioProjectEntry> entriesOfManifest(const nlohmann::json& manifest);

    // Export: copies the source file of every layer that has one into `studioFolder` as "<first 8
    // characters of the layer id> <file name>" and returns the table. The folder (with its parents) is
    // made before the first copy only; a mix without existing source files makes no folder. A copy never
    // replaces an existing file. Throws std::filesystem::filesystem_error; files copied before a failure
    // stay.
    static std::map<std::string, std::string> collectFiles(const StudioMix& mix,
                                                           const std::filesystem::path& studioFolder);

    // Import: a copy of the entry's mix with a new id, `modified` now and no saved path, whose layers play
    // copies ("Imported <8 characters of a new UUID> <name>") made in `destination` of the files the
    // entry names inside `studioFolder`. A layer keeps no source when there is no folder, the folder is a
    // symbolic link, its name is not listed, the name leads outside the folder (two dots, an absolute
    // path, a link to elsewhere), it is not a regular file or the copy fails. Never throws.
    static StudioMix restoredMix(const StudioProjectEntry& entry,
                                 const std::optional<std::filesystem::path>& studioFolder,
                                 const std::filesystem::path& destination);

    // `restoredMix` of each entry, in order.
    static std::vector<StudioMix> restoreMixes(const std::vector<StudioProjectEntry>& entries,
                                               const std::optional<std::filesystem::path>& studioFolder,
                                               const std::filesystem::path& destination);
};

} // namespace zav
