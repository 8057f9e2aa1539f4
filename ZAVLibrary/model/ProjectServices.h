#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zav {

class NativeLibraryModel;

// The projects document of one library model ("projects.json" in its project state folder).
//
// Main thread only. The store reads its file when it is opened; an unreadable file leaves an empty
// document and `hasStoredDocument` false. Cues resolve against the model's current library.
class NativeProjectStore {
public:
    virtual ~NativeProjectStore() = default;

    // The document: its "projects" member is the list of projects, its "active" member the active
    // project's id.
    virtual const nlohmann::json& document() const = 0;

    // Whether a projects file was read when the store was opened.
    virtual bool hasStoredDocument() const = 0;

    // Raised on every save of the document and whenever the active or working project changes.
    virtual std::int64_t presentationRevision() const = 0;

    // The document's "projects" member as a JSON array of objects; an empty array when it is absent or
    // of another kind (members that are not objects are left out).
    virtual nlohmann::json projects() const = 0;

    // The library sound a cue points to: by "id", then by library-relative "rel", then by "name" with a
    // size within 2 kB of the cue's "sizeKb"; none when nothing matches or the cue is not an object.
    virtual std::optional<LibrarySnapshot::Item> resolveCue(const nlohmann::json& cue) const = 0;

    // Writes a save still waiting in the store's background writer and returns when the writer is idle.
    // Failures are the store's to report; this never throws.
    virtual void flushWriter() = 0;

    // Records sounds just sent to an editor or dragged into another application (`destination`: the
    // editor's or the application's name). When the user works on a project and collecting is on, the
    // sounds become cues of that project (or are marked used), the send enters its history and the
    // document is saved; otherwise nothing changes. Never throws.
    virtual void collectSentSounds(const std::vector<LibrarySnapshot::Item>& items,
                                   const std::string& destination) = 0;
    // ---- Changes made by the library model ----

    // The document for the few callers that change it in place (the model's start-up moving older
    // projects in, re-pointing cues to central copies); they raise the presentation revision themselves
    // and save or flush.
    virtual nlohmann::json& document() = 0;
    virtual void raisePresentationRevision() = 0;

    // Sets the document's "active" member to the project id, or to null for none, and raises the
    // presentation revision. Neither saves nor calls the model's change callback; callers save.
    virtual void setActiveProject(const std::optional<std::string>& projectID) = 0;

    // Stamps "savedAt", raises the presentation revision, counts the document as stored and hands it to the
    // background writer. Does nothing once the model is shutting down.
    virtual void save() = 0;

    // Writes `document` (not necessarily the store's own) synchronously, after any pending write, and
    // counts the store's document as stored. Does not replace the store's document: the caller assigns it
    // after success. Throws `Failure` with the writer's failure text when the write fails; the shut-down
    // flag is not consulted.
    virtual void flush(const nlohmann::json& document) = 0;
};

// What the library model needs from the projects subsystem. Main thread only.
class ProjectServices {
public:
    virtual ~ProjectServices() = default;

    // Opens the projects document in `projectStateFolder` for `model`. Called at most once per model, on
    // the first use of its project store; the store may keep a reference to the model, which outlives it.
    virtual std::unique_ptr<NativeProjectStore> openProjectStore(NativeLibraryModel& model,
                                                                 const std::filesystem::path& projectStateFolder) = 0;
};

} // namespace zav
