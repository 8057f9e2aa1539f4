#pragma once

#include "model/NativeStateValues.h"
#include "model/UndoStack.h"
#include "storage/app/NativeSnapshotWriter.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zav {

class LibraryModelContext;

// The model's state dictionary: every setting and every annotation of the library, saved as
// "native-state.json". It keeps the dictionary and its write revision, raises the model's counters a
// change affects, saves the dictionary (in the background after each change, or at once on request),
// reads values by kind and records undo steps of state edits.
//
// Main thread only. A burst of changes costs one or two file writes ending with the last value: the save
// is handed to the writer once per main-queue turn, and the dictionary is shared with the writer while it
// makes its copy, so a change copies the dictionary at most once per save, never once per change.
class LibraryModelState {
public:
    // A saved value per key for undo; none stands for a key that was absent.
    using Snapshot = std::map<std::string, std::optional<nlohmann::json>>;
    // (new tag name, old tag name) of a tag rename.
    using TagPair = std::pair<std::string, std::string>;

    static constexpr const char* kSaveFailurePrefix = "Could not save changes: ";

    // Opens the state at `stateFile`: finishes a write of the same file still pending in its writer, then
    // reads the file (see `readStateFile`). Background saves store their bytes with `write` (none: the
    // file is replaced atomically, its folder made when missing).
    LibraryModelState(LibraryModelContext& model, std::filesystem::path stateFile, SnapshotWrite write = {});
    ~LibraryModelState();
    LibraryModelState(const LibraryModelState&) = delete;
    LibraryModelState& operator=(const LibraryModelState&) = delete;

    // The dictionary, a JSON object. The reference stays valid until the next change of the state.
    const nlohmann::json& state() const { return *state_; }
    const std::filesystem::path& stateURL() const { return stateURL_; }
    // Where a state file that could not be read was kept at construction.
    const std::optional<std::filesystem::path>& keptAsideStateFile() const { return keptAside_; }

    std::int64_t stateWriteRevision() const { return stateWriteRevision_; }

    // The only way pages change the state: raises the model's counters the key affects (recent, list,
    // search metadata), stores the value and schedules a save. Calls no callback. A value the state file
    // cannot hold (a number that is not finite, nesting too deep) is refused: logged with its key, nothing
    // changes.
    void setStateValue(const std::string& key, nlohmann::json value);
    // The same for a change that, as far as search reads it, concerns only `searchedSounds` (the tags of
    // these sounds, their placement), so that search rebuilds only their entries. A sound's own display
    // name or placement key is recognised without it.
    void setStateValue(const std::string& key, nlohmann::json value, const std::set<std::string>& searchedSounds);

    // The value under `key`, or null when absent.
    const nlohmann::json* value(const std::string& key) const;
    bool boolStateValue(const std::string& key, bool fallback) const;
    double doubleStateValue(const std::string& key, double fallback) const;

    // Writes the whole state at once as compact JSON after the pending background save. Throws `Failure`
    // with the file system's text; the state stays as it is.
    void saveStateNow();

    // Removes the retired appearance keys; saves only when one was there.
    void removeRetiredAppearanceKeys();

    // For the writers that bypass `setStateValue`: they change the state here, raise no counter, and call
    // `scheduleStateSave` (or end with a `setStateValue`).
    nlohmann::json& stateForDirectWrites();
    void scheduleStateSave();

    // Records one undo step named `actionName` that restores `keys` to their current values.
    void registerStateUndo(const std::vector<std::string>& keys, const std::string& actionName,
                           const std::optional<TagPair>& tagPair = std::nullopt);
    // The undo handler: registers the inverse, restores the values, stamps "native:changedAt" and tells
    // the pages.
    void restoreStateSnapshot(const Snapshot& snapshot, const std::string& actionName,
                              const std::optional<TagPair>& tagPair);
    UndoStack& undoManager() { return undo_; }

    // The outcome of the background save of write revision `revision`.
    void stateSaveDidFinish(const std::optional<std::string>& failure, std::int64_t revision);

    // Hands a save waiting for the end of the turn to the writer and waits until the writer is idle.
    void flush();
    // Whether a change is not yet written (waiting for the turn's end or in the writer's copy).
    bool hasUnsavedChanges() const;

    // The "zavlib:pool:" key of every sound id, in id order.
    static std::vector<std::string> poolPlacementKeys(const std::set<std::string>& soundIDs);

    // The appearance keys no version reads any more.
    static const std::vector<std::string>& retiredAppearanceKeys();

private:
    nlohmann::json& unshared();
    // Both forms of `setStateValue`; `searchedSounds` null: search reads the change for every sound.
    void storeStateValue(const std::string& key, nlohmann::json value, const std::set<std::string>* searchedSounds);
    void startPendingSave();

    LibraryModelContext& model_;
    const std::filesystem::path stateURL_;
    std::shared_ptr<NativeSnapshotWriter> writer_;
    SnapshotWrite write_;
    // Shared with the writer while it copies; changed in place only when no one else holds it.
    std::shared_ptr<nlohmann::json> state_;
    std::optional<std::filesystem::path> keptAside_;
    UndoStack undo_;
    std::int64_t stateWriteRevision_ = 0;
    bool savePending_ = false; // a change waits to be handed to the writer
    bool savePosted_ = false;  // the hand-over is queued for the end of the turn
};

} // namespace zav
