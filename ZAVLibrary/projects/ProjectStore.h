#pragma once

#include "model/ProjectServices.h"
#include "model/ProjectValues.h"
#include "platform/Failure.h"
#include "projects/ProjectsDocument.h"
#include "storage/app/NativeSnapshotWriter.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zav {

class MainQueue;
class NativeLibraryModel;

// The error of a synchronous save that failed: domain "ZAVProjectPersistence", code 1, with the write's
// failure text as its message.
class ProjectPersistenceError : public Failure {
public:
    static constexpr const char* kDomain = "ZAVProjectPersistence";
    static constexpr int kCode = 1;
    explicit ProjectPersistenceError(std::string text)
        : Failure(std::move(text)) {}
    const char* domain() const { return kDomain; }
    int code() const { return kCode; }
};

// The projects of one library model: the projects document held in memory as the single source of
// truth, changed only through this store, stamped and saved in the background through the shared
// snapshot writer of its "projects.json".
//
// Main thread only. Loading never fails: a broken file falls back to the previous generation or to the
// empty document, with a notice in the model's status line. Saves are revisioned: only the completion of
// the newest write clears `saving` or reports a failure. Once the model shuts down nothing is saved.
// The model outlives the store; pending writes hold neither of them.
class ProjectStore final : public NativeProjectStore {
public:
    using Failure = ProjectDocumentFailure;
    // Edits one project record in place.
    using Change = std::function<void(nlohmann::json& project)>;

    static constexpr const char* kRecoveredNotice = "Projects recovered from the previous saved copy.";
    static constexpr const char* kUnreadableNotice =
        "Could not read saved projects or the previous copy. Existing files were kept.";
    static constexpr const char* kSaveFailurePrefix = "Could not save projects: ";
    static constexpr const char* kCentralizingStatus =
        "Finish centralizing sounds before adding project cues.";
    static constexpr std::size_t kHistoryLimit = 200;

    // Loads the document from `folder`, else from the model's project-state folder, after the shared
    // writer of that file has written whatever an earlier store left pending.
    ProjectStore(NativeLibraryModel& model, MainQueue& mainQueue,
                 const std::optional<std::filesystem::path>& folder = std::nullopt);
    ~ProjectStore() override;
    ProjectStore(const ProjectStore&) = delete;
    ProjectStore& operator=(const ProjectStore&) = delete;

    // ---- NativeProjectStore ----
    // The reference stays valid until the next change of the document.
    const nlohmann::json& document() const override { return *document_; }
    // For callers that change the document in place; they raise the revision and save or flush.
    nlohmann::json& document() override { return mutableDocument(); }
    void raisePresentationRevision() override { ++presentationRevision_; }
    bool hasStoredDocument() const override { return hasStoredDocument_; }
    std::int64_t presentationRevision() const override { return presentationRevision_; }
    nlohmann::json projects() const override;
    CueResolution resolveCue(const nlohmann::json& cue) const override { return resolve(cue); }
    void flushWriter() override;

    // ---- Persistence ----
    const std::optional<std::string>& loadNotice() const override { return loadNotice_; }
    bool saving() const override { return saving_; }
    std::int64_t saveRevision() const { return saveRevision_; }
    const std::filesystem::path& fileURL() const { return file_; }
    // When set, writes go through it instead of `persist` (it runs on the writer's queue).
    SnapshotWrite writeOverride;

    // Stamps "savedAt" and writes in the background; nothing once the model is shutting down.
    void save() override;
    // Hands `document` to the writer under a new save revision.
    void write(std::shared_ptr<const nlohmann::json> document);
    // The completion of the write of `revision`, on the main thread.
    void finishWrite(std::int64_t revision, const std::optional<std::string>& failure);
    // Writes `document` now (not necessarily the store's own, which it leaves as it is) and waits for it.
    // Throws ProjectPersistenceError with the failure text when the write failed.
    void flush(const nlohmann::json& document) override;
    // The default write step: `writeProjectsDocument` into the folder of `file`.
    static void persist(const std::string& bytes, const std::filesystem::path& file);

    // ---- Reading ----
    // The first project whose "id" is the text `id`, else null; valid until the next change.
    const nlohmann::json* project(const std::string& id) const override;
    std::string projectName(const std::string& id) const override;
    std::int64_t cueCount(const std::string& id) const override;
    // "working" when it names an existing project.
    std::optional<std::string> workingProjectID() const override;

    // ---- Changes ----
    // Appends a project with exactly eleven keys, makes it active and saves; returns its id.
    std::string createProject(const std::string& name) override;
    // Sets "active" (none: null); does not save.
    void setActiveProject(const std::optional<std::string>& id) override;
    // Sets "working" (none: null), saves and tells the model.
    void setWorkingProject(const std::optional<std::string>& id) override;
    // Applies `change` to the project, stamps "updated", saves and tells the model; with `undoName` the
    // project's cues can be brought back by undo. Nothing happens for an unknown id.
    void updateProject(const std::string& id, const std::optional<std::string>& undoName,
                       const Change& change) override;
    // Adds the items the project does not hold yet (by "id" or "rel"), once each, in order. Refused while
    // sounds are being centralized (status line). Returns how many cues were added.
    int addCues(const std::vector<LibrarySnapshot::Item>& items, const std::string& id) override;
    // Removes the cues whose "id" is in `ids` or whose "rel" is in `rels`.
    void removeCues(const std::string& id, const std::optional<std::string>& undoName,
                    const std::set<std::string>& ids, const std::set<std::string>& rels) override;
    nlohmann::json makeCue(const LibrarySnapshot::Item& item) const override;
    void registerCuesUndo(const std::string& id, const nlohmann::json& record, const std::string& name);
    void restoreCues(const std::string& id, const nlohmann::json& record, const std::string& name);

    // ---- Collecting and matching ----
    // Adds the sounds just sent or dragged into an editor to the working project (or marks them used)
    // with one history entry, unless there is no working project or collecting is turned off.
    void collectSentSounds(const std::vector<LibrarySnapshot::Item>& items,
                           const std::string& destination) override;
    void recordSend(nlohmann::json& record, const std::vector<LibrarySnapshot::Item>& items,
                    const std::string& timestamp, const std::string& destination) const;
    // The projects matching `query`, the working project first.
    std::vector<ProjectMatch> matchingProjects(const std::string& query) const override;

    // ---- Resolution ----
    CueResolution resolve(const nlohmann::json& cue) const;
    // The library sounds a project's cues point to, the most recently added first, each once.
    std::vector<LibrarySnapshot::Item> resolvedCues(const std::string& id) const override;

private:
    // The document, copied first when the writer may still be reading it.
    nlohmann::json& mutableDocument();
    nlohmann::json& projectArray();
    std::optional<std::size_t> projectIndex(std::string_view id) const;
    void notifyModel();
    bool modelShuttingDown() const;
    // The library items with the own name `name`, in library order (index built once per library).
    std::vector<const LibrarySnapshot::Item*> itemsNamed(const std::string& name) const;

    struct NameIndex {
        std::int64_t revision = -1;
        const void* items = nullptr;
        std::size_t count = 0;
        std::unordered_map<std::string, std::vector<std::uint32_t>> positions;
    };

    NativeLibraryModel& model_;
    std::weak_ptr<NativeLibraryModel> weakModel_;
    std::shared_ptr<ProjectStore*> self_; // completions and undo steps hold it weakly
    std::int64_t presentationRevision_ = 0;
    std::shared_ptr<nlohmann::json> document_;
    bool hasStoredDocument_ = false;
    std::optional<std::string> loadNotice_;
    std::shared_ptr<NativeSnapshotWriter> writer_;
    std::int64_t saveRevision_ = 0;
    bool saving_ = false;
    std::filesystem::path file_;
    mutable NameIndex nameIndex_;
};

// The real projects subsystem for library models on `mainQueue`.
std::shared_ptr<ProjectServices> makeProjectServices(MainQueue& mainQueue);

} // namespace zav
