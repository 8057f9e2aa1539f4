/*
 * Carries every mapped sound reference from its old id to the id of the sound's central copy. The
 * receipts are checked first; then they and the current items fill one map from old id to new
 * link, and that map drives the rewriting of the project cues, then the state dictionary. The
 * source bookmark is switched after both. The `Failure` throws all come before the projects file
 * is saved, so a refusal finds nothing half rewritten, and the order of the blocks has to stay.
 */
#include "model/LibraryCentralCopies.h"

#include "model/LibraryContent.h"
#include "model/LibraryLoading.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/ProjectServices.h"
#include "platform/DateText.h"
#include "platform/Failure.h"
#include "platform/Sha256.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zav {

namespace {

// One place in a source folder: `id` is the hex SHA-256 of `rel`. Build it through `linkOf`, so
// that the two cannot drift apart.
struct Link {
    std::string id;
    std::string rel;
};

Link linkOf(std::string rel) {
    Link link;
    // Hashed before the move below, which empties the parameter.
    link.id = hexEncodeDigest(sha256(rel));
    link.rel = std::move(rel);
    return link;
}

// The link of a path relative to a folder as the file system gives it: the library's text of its bytes.
Link linkOfFile(const std::string& relativeBytes) {
    // Paths from receipts and from the disk are raw bytes and need this conversion before hashing.
    // An item's or cue's stored `rel` is library text already and goes to `linkOf` directly.
    return linkOf(fileNameText(relativeBytes));
}

// The path with every link resolved when it exists, else as written, lexically normal either way.
std::string realPath(const std::filesystem::path& path) {
    // `realpath` allocates the result, so it is copied and freed here; null (a missing file, for
    // instance) leads to the purely textual form below.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string text(resolved);
        std::free(resolved);
        return std::filesystem::path(text).lexically_normal().string();
    }
    std::string text = path.lexically_normal().string();
    // A normalised "/lib/" keeps its slash, which would defeat the comparison in `relativeInside`.
    // The size test spares "/" itself.
    if (text.size() > 1 && text.ends_with('/')) {
        text.pop_back();
    }
    return text;
}

// `path` relative to `folder` when it equals the folder or lies inside it ("/" holds every absolute
// path); a pure comparison of the texts.
std::optional<std::string> relativeInside(std::string_view path, std::string_view folder) {
    // The general test below expects a slash after the folder's text: for "/a" in "/" it would
    // look at "a" and refuse, so the root is handled apart.
    if (folder == "/") {
        if (!path.starts_with('/')) {
            return std::nullopt;
        }
        return std::string(path.substr(1));
    }
    if (path == folder) {
        return std::string();
    }
    // The slash must follow directly: "/lib/a.wav" in "/lib" gives "a.wav", while "/lib2/a.wav"
    // merely shares the beginning and is outside.
    if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/') {
        return std::string(path.substr(folder.size() + 1));
    }
    return std::nullopt;
}

// A receipt's relative path names a file below the central folder: not empty, not absolute, no "." or ".."
// component.
bool isPlainRelativePath(const std::string& relative) {
    if (relative.empty() || relative.starts_with('/')) {
        return false;
    }
    // A trailing slash shows up as an empty last component, so "kicks/" is refused like
    // "kicks/../a.wav", while "kicks/a.wav" passes.
    for (const auto& part : std::filesystem::path(relative)) {
        if (part == "." || part == ".." || part.empty()) {
            return false;
        }
    }
    return true;
}

// Null both for a missing member and for one that is not text. The pointer leads into `object`, so
// use it before that member is written.
const std::string* stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

} // namespace

LibraryCentralCopies::LibraryCentralCopies(LibraryModelContext& model, LibraryLoading& loading,
                                           const MaintenanceServices& maintenance)
    : model_(model)
    , loading_(loading)
    , maintenance_(maintenance) {}

void LibraryCentralCopies::repointToCentralCopies(const std::filesystem::path& centralFolder,
                                                  const std::vector<SoundCentralization::Receipt>& receipts) {
    LibraryStore& store = model_.libraryStore();
    const std::filesystem::path central = maintenance_.resolvedFolderURL(centralFolder);
    const std::optional<std::string> bookmark = store.sourceBookmarkData(central);
    if (!bookmark) {
        throw Failure(kNoBookmark);
    }
    // With no earlier source there is no old root to translate ids from, so the bookmark is stored
    // and nothing is re-keyed.
    const std::optional<std::filesystem::path> source = store.sourceRootURL();
    if (!source) {
        store.storeSourceBookmark(*bookmark, central);
        loading_.reloadSource();
        return;
    }
    const std::string oldRoot = realPath(maintenance_.resolvedFolderURL(*source));
    const std::string centralPath = realPath(central);

    // Checks of the copies.
    const SoundCentralization& checks = maintenance_.centralization();
    // All receipts are checked before any reference changes; a single bad one stops the whole
    // move.
    for (const auto& receipt : receipts) {
        checks.checkContainment(receipt.destination, central);
        if (!isPlainRelativePath(receipt.relative)) {
            throw Failure(kOutsideDestination);
        }
        const std::string destination = realPath(receipt.destination);
        const auto inside = relativeInside(destination, centralPath);
        // The copy must lie strictly below the central folder and also be the file its relative
        // path names. With central "/c" and relative "a.wav", a destination "/c/b.wav" is inside
        // but still refused.
        if (!inside || inside->empty() || destination != realPath(central / receipt.relative)) {
            throw Failure(kOutsideDestination);
        }
        checks.fileStamp(receipt.destination);
    }

    // Old ids to new links: from the receipts, then from the sounds of the library.
    std::unordered_map<std::string, std::string> sourceMap;
    sourceMap.reserve(receipts.size());
    for (const auto& receipt : receipts) {
        // Keyed by the lexically normal source path, the same form the item paths are brought to
        // before the lookup below.
        sourceMap.emplace(receipt.source.lexically_normal().string(), receipt.relative);
    }
    std::map<std::string, Link> idMap;
    std::unordered_map<std::string, std::string> oldRelatives;
    for (const auto& receipt : receipts) {
        const auto oldRel = relativeInside(receipt.source.lexically_normal().string(), oldRoot);
        // A source outside the old root, or the root itself, has no path in the old library and
        // thus no old id to map.
        if (!oldRel || oldRel->empty()) {
            continue;
        }
        Link old = linkOfFile(*oldRel);
        idMap.insert_or_assign(old.id, linkOfFile(receipt.relative));
        oldRelatives[old.id] = std::move(old.rel);
    }
    // Runs after the receipts, so an item's own id and `rel` win over what a receipt implied. With
    // root "/lib" and central "/lib/C", an item "C/a.wav" without a receipt maps to "a.wav".
    for (const auto& item : model_.content().items()) {
        oldRelatives[item.id] = item.rel;
        const std::filesystem::path file =
            (std::filesystem::path(oldRoot) / fileNameBytes(item.rel)).lexically_normal();
        if (const auto found = sourceMap.find(file.string()); found != sourceMap.end()) {
            idMap.insert_or_assign(item.id, linkOfFile(found->second));
        } else if (const auto inside = relativeInside(realPath(file), centralPath);
                   inside && !inside->empty()) {
            // Already in the central folder: the sound keeps its place.
            idMap.insert_or_assign(item.id, linkOfFile(*inside));
        }
    }
    // The pointer leads into `idMap`, which is complete by now and must not change while links are
    // in use.
    const auto mapped = [&idMap](const std::string& id) -> const Link* {
        const auto found = idMap.find(id);
        return found == idMap.end() ? nullptr : &found->second;
    };

    // Project cues, rewritten in a copy of the document and saved before anything else changes.
    NativeProjectStore& projects = model_.projects();
    nlohmann::json document = projects.document();
    bool documentChanged = false;
    if (const auto list = document.find("projects"); list != document.end() && list->is_array()) {
        for (auto& project : *list) {
            if (!project.is_object()) {
                continue;
            }
            const auto cues = project.find("cues");
            if (cues == project.end() || !cues->is_array()) {
                continue;
            }
            for (auto& cue : *cues) {
                if (!cue.is_object()) {
                    continue;
                }
                const std::optional<LibrarySnapshot::Item> resolved = projects.resolveCue(cue).item;
                std::optional<std::string> candidateKey;
                // `rel` is preferred over a stored `id`, since the id can be computed from it.
                if (const std::string* rel = stringMember(cue, "rel")) {
                    candidateKey = linkOf(*rel).id;
                } else if (const std::string* id = stringMember(cue, "id")) {
                    candidateKey = *id;
                }
                // The sound the cue resolves to comes first; the cue's own key is the fallback,
                // for a sound that no longer resolves but was named by a receipt.
                const Link* target = resolved ? mapped(resolved->id) : nullptr;
                if (target == nullptr && candidateKey) {
                    target = mapped(*candidateKey);
                }
                if (target == nullptr) {
                    // A cue that resolves today would lose its sound after the switch, so the move
                    // is refused. A cue that resolves to nothing has nothing to lose and is left
                    // as it is.
                    if (resolved) {
                        throw Failure(kProjectSoundWithoutCopy + resolved->file);
                    }
                    continue;
                }
                const std::string* id = stringMember(cue, "id");
                const std::string* rel = stringMember(cue, "rel");
                // Cues already pointing at the target do not mark the document as changed; if all
                // do, the projects file is not written.
                if (id != nullptr && rel != nullptr && *id == target->id && *rel == target->rel) {
                    continue;
                }
                cue["id"] = target->id;
                cue["rel"] = target->rel;
                documentChanged = true;
            }
        }
    }
    if (documentChanged) {
        document["savedAt"] = utcTimestampNow();
        // Saved from the copy first: if this throws, the document in memory, the state and the
        // source are still untouched.
        projects.flush(document);
        projects.document() = std::move(document);
        projects.raisePresentationRevision();
    }

    // The state dictionary, re-keyed in place; values of another kind are left as they are.
    nlohmann::json& state = model_.stateStore().stateForDirectWrites();
    static constexpr const char* kVoicesKey = "native:generated-voices";
    static constexpr const char* kPoolPrefix = "zavlib:pool:";
    {
        const auto stored = state.find(kVoicesKey);
        const bool usable = stored == state.end() || stored->is_object();
        nlohmann::json voices =
            stored != state.end() && stored->is_object() ? *stored : nlohmann::json::object();
        bool marked = false;
        for (const auto& [oldID, link] : idMap) {
            const auto relative = oldRelatives.find(oldID);
            const bool designed =
                relative != oldRelatives.end() && relative->second.starts_with("Imports/Voice Designer/");
            const auto mark = voices.find(oldID);
            // Only a stored `true` counts as a mark; the old path's folder is the other sign of a
            // generated voice.
            if (designed || (mark != voices.end() && mark->is_boolean() && mark->get<bool>())) {
                voices[link.id] = true;
                marked = true;
                // A pool stored under the old id takes precedence, as the loop further down copies
                // it over. This default is for sounds without one.
                if (!state.contains(kPoolPrefix + oldID)) {
                    state[kPoolPrefix + link.id] = kVoicesPool;
                }
            }
        }
        // A value of another kind is replaced only when there is a mark to store; a missing one
        // becomes an object even without marks.
        if (usable || marked) {
            state[kVoicesKey] = std::move(voices);
        }
    }
    for (const auto& [oldID, link] : idMap) {
        // These keys hold one state entry per sound. The value is copied, so the entry under the
        // old id remains.
        for (const char* prefix : {"zavlib:name:", kPoolPrefix}) {
            if (const auto found = state.find(prefix + oldID); found != state.end()) {
                nlohmann::json value = *found;
                state[prefix + link.id] = std::move(value);
            }
        }
        // Here one dictionary holds all sounds, so the new id is added inside it.
        for (const char* key : {"zavlib:tags", "zavlib:favs"}) {
            const auto dictionary = state.find(key);
            if (dictionary == state.end() || !dictionary->is_object()) {
                continue;
            }
            if (const auto entry = dictionary->find(oldID); entry != dictionary->end()) {
                nlohmann::json value = *entry;
                (*dictionary)[link.id] = std::move(value);
            }
        }
    }
    // A list with even one value that is not text is skipped whole. Otherwise ids are replaced in
    // position, which keeps the order, and unmapped ids stay.
    if (const auto recent = state.find("zavlib:recent");
        recent != state.end() && recent->is_array() &&
        std::ranges::all_of(*recent, [](const auto& value) { return value.is_string(); })) {
        for (auto& id : *recent) {
            if (const Link* link = mapped(id.get<std::string>())) {
                id = link->id;
            }
        }
    }

    // The switch, last.
    store.storeSourceBookmark(*bookmark, central);
    // The rescan meets the sounds under their new ids, whose names, tags and pools are in the
    // state by now.
    loading_.reloadSource();
    model_.stateStore().setStateValue(kCentralLibraryKey, central.string());
}

} // namespace zav
