#pragma once

#include "model/ProjectValues.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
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

    // How a cue is found in the current library: by "id", then by a non-empty library-relative "rel",
    // then as a guess when exactly one sound has the cue's own "name" and a size within 2 kB of its
    // "sizeKb" (an unknown size on either side fits); "ambiguous" for several, "missing" for none or a
    // cue that is not an object. Only "id" and "rel" count as found without asking.
    virtual CueResolution resolveCue(const nlohmann::json& cue) const = 0;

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

    // ---- Reading ----

    // The first project whose "id" is the text `projectID`; none otherwise. Valid until the next change.
    virtual const nlohmann::json* project(const std::string& projectID) const = 0;
    // Its "name" when that is text, else "Project" (also for an unknown project).
    virtual std::string projectName(const std::string& projectID) const = 0;
    // Its cues when they are a list of objects, else 0.
    virtual std::int64_t cueCount(const std::string& projectID) const = 0;
    // The document's "working" project when it names an existing one.
    virtual std::optional<std::string> workingProjectID() const = 0;
    // The library sounds a project's cues point to (found by id, path or a single guess), the most
    // recently added first, each once; empty for an unknown project.
    virtual std::vector<LibrarySnapshot::Item> resolvedCues(const std::string& projectID) const = 0;
    // The projects matching a typed query (lower-cased, trimmed of spaces and tabs): names that begin
    // with it first, then names, clients or tag beginnings that hold it; the working project before all,
    // archived projects last, newer "updated" first. An empty query lists every project with an id.
    virtual std::vector<ProjectMatch> matchingProjects(const std::string& query) const = 0;
    // The load or save notice the projects page shows; none when all is well.
    virtual const std::optional<std::string>& loadNotice() const = 0;
    // True from handing a write to the writer until the newest write has reported.
    virtual bool saving() const = 0;

    // ---- Changes (each saves, except where noted) ----

    // Appends a project named `name` with a new id and makes it active; returns the id.
    virtual std::string createProject(const std::string& name) = 0;
    // Sets the document's "working" project (none: null) and tells the model.
    virtual void setWorkingProject(const std::optional<std::string>& projectID) = 0;
    // Applies `change` to the project's record, stamps "updated" and tells the model; with `undoName`
    // the project's cues (only they) can be brought back by undo. Nothing for an unknown project.
    virtual void updateProject(const std::string& projectID, const std::optional<std::string>& undoName,
                               const std::function<void(nlohmann::json& project)>& change) = 0;
    // Adds the sounds the project does not hold yet (by id or path), once each, and returns how many were
    // added. Refused (0, with a status line) while sounds are being centralized.
    virtual int addCues(const std::vector<LibrarySnapshot::Item>& items, const std::string& projectID) = 0;
    // Removes the cues whose "id" is in `ids` or whose "rel" is in `rels`.
    virtual void removeCues(const std::string& projectID, const std::optional<std::string>& undoName,
                            const std::set<std::string>& ids, const std::set<std::string>& rels) = 0;
    // A new cue of a library sound: "id", "rel", "name" (display name), "pool", "category", "file", "dur",
    // "sizeKb" and "added". Does not change the document.
    virtual nlohmann::json makeCue(const LibrarySnapshot::Item& item) const = 0;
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
