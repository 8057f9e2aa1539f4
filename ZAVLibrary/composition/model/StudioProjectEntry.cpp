#include "composition/model/StudioProjectEntry.h"

#include "composition/model/StudioCoding.h"
#include "platform/AtomicFile.h"
#include "platform/Uuid.h"

#include <system_error>

namespace zav {

namespace fs = std::filesystem;

namespace {

// Copies `source` to `target` as one atomic write; an existing file (or link) at `target` is an error
// and stays as it was.
void copyWithoutReplacing(const fs::path& source, const fs::path& target,
                          FileAccess access = FileAccess::shared) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) {
        throw fs::filesystem_error("cannot copy", source, target,
                                   std::make_error_code(std::errc::file_exists));
    }
    writeFileAtomically(target, readFile(source), access);
}

// A path with symbolic links resolved and dots taken out, as far as it exists.
fs::path resolved(const fs::path& path, std::error_code& error) {
    return fs::weakly_canonical(path, error).lexically_normal();
}

} // namespace

nlohmann::ordered_json StudioProjectEntry::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["mix"] = mix.toJson();
    nlohmann::ordered_json names = nlohmann::ordered_json::object();
    for (const auto& [id, name] : files) {
        names[id] = name;
    }
    object["files"] = std::move(names);
    return object;
}

StudioProjectEntry StudioProjectEntry::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioProjectEntry entry;
    const auto* mix = member(value, "mix");
    if (mix == nullptr) {
        throw StudioDecodeError("missing", "mix");
    }
    entry.mix = within("mix", [&] { return StudioMix::fromJson(*mix); });
    const auto* files = member(value, "files");
    if (files == nullptr) {
        throw StudioDecodeError("missing", "files");
    }
    within("files", [&] {
        requireObject(*files);
        for (const auto& [id, name] : files->items()) {
            const auto text = asString(name);
            if (!text) {
                throw StudioDecodeError("not a string", id);
            }
            entry.files.emplace(id, *text);
        }
    });
    return entry;
}

std::vector<StudioProjectEntry> StudioProjectEntry::entriesOfManifest(const nlohmann::json& manifest) {
    using namespace studio_json;
    requireObject(manifest);
    std::vector<StudioProjectEntry> entries;
    const auto* list = member(manifest, "studio");
    if (list == nullptr) {
        return entries;
    }
    within("studio", [&] { requireArray(*list); });
    entries.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        entries.push_back(within("studio" + indexPlace(i), [&] { return fromJson((*list)[i]); }));
    }
    return entries;
}

std::map<std::string, std::string> StudioProjectEntry::collectFiles(const StudioMix& mix,
                                                                    const fs::path& studioFolder) {
    std::map<std::string, std::string> files;
    for (const StudioLayer& layer : mix.layers) {
        if (!layer.sourcePath) {
            continue;
        }
        const fs::path source(*layer.sourcePath);
        std::error_code error;
        // Only files travel; a folder or a broken link at the path counts as no file.
        if (!fs::is_regular_file(source, error)) {
            continue;
        }
        if (files.empty()) {
            fs::create_directories(studioFolder);
        }
        const std::string name = layer.id.substr(0, 8) + " " + source.filename().string();
        copyWithoutReplacing(source, studioFolder / name);
        files[layer.id] = name;
    }
    return files;
}

StudioMix StudioProjectEntry::restoredMix(const StudioProjectEntry& entry,
                                          const std::optional<fs::path>& studioFolder,
                                          const fs::path& destination) {
    StudioMix mix = entry.mix;
    mix.id = newUuidText();
    mix.modified = StudioDate::now();
    mix.savedPath.reset();

    // The folder itself must not be a symbolic link: its resolved path has to be its resolved parent with
    // its own name appended.
    std::optional<fs::path> folder;
    if (studioFolder) {
        fs::path given = studioFolder->lexically_normal();
        if (!given.has_filename()) {
            given = given.parent_path();
        }
        std::error_code parentError;
        std::error_code selfError;
        const fs::path viaParent = resolved(given.parent_path(), parentError) / given.filename();
        const fs::path self = resolved(given, selfError);
        if (!parentError && !selfError && viaParent.lexically_normal() == self) {
            folder = self;
        }
    }

    for (StudioLayer& layer : mix.layers) {
        layer.sourcePath.reset();
        if (!folder) {
            continue;
        }
        const auto listed = entry.files.find(layer.id);
        if (listed == entry.files.end()) {
            continue;
        }
        std::error_code error;
        const fs::path candidate = resolved(*folder / listed->second, error);
        const std::string prefix = folder->string() + "/";
        if (error || !candidate.string().starts_with(prefix) || !fs::is_regular_file(candidate, error)) {
            continue; // outside the folder, through a link to elsewhere, missing or not a file
        }
        const std::string name =
            "Imported " + newUuidText().substr(0, 8) + " " + candidate.filename().string();
        try {
            fs::create_directories(destination);
            // Beside the microphone takes, and private as they are.
            copyWithoutReplacing(candidate, destination / name, FileAccess::ownerOnly);
            layer.sourcePath = (destination / name).string();
        } catch (const std::exception&) {
            // The layer comes back without a source; the rest of the mix is restored.
        }
    }
    return mix;
}

std::vector<StudioMix> StudioProjectEntry::restoreMixes(const std::vector<StudioProjectEntry>& entries,
                                                        const std::optional<fs::path>& studioFolder,
                                                        const fs::path& destination) {
    std::vector<StudioMix> mixes;
    mixes.reserve(entries.size());
    for (const StudioProjectEntry& entry : entries) {
        mixes.push_back(restoredMix(entry, studioFolder, destination));
    }
    return mixes;
}

} // namespace zav
