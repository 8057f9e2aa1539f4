#pragma once

#include "model/NativeStateValues.h"
#include "model/UndoStack.h"
#include "platform/Task.h"
#include "storage/app/NativeJSONSnapshot.h"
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
// is handed to the writer once per main-queue turn. The writer is given an immutable copy of the
// dictionary that is kept from one save to the next and brought up to date key by key (and, for the large
// per-sound dictionaries, member by member), so a save converts only what changed since the last one. The
// first save, and the first after a writer that bypassed the keys, builds that copy anew in slices of
// about 1 ms while the dictionary is shared with it.
class LibraryModelState {
public:
    // A saved value per key for undo; none stands for a key that was absent.
    using Snapshot = std::map<std::string, std::optional<nlohmann::json>>;
    // Saved members of the dictionary under one key for undo; none stands for an absent member.
    struct MemberSnapshot {
        std::string key;
        std::map<std::string, std::optional<nlohmann::json>> members;
    };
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
    // The same for a dictionary value that differs from the stored one only in the members
    // `changedMembers` (each a sound id that search reads again): only they are checked and saved again.
    void setStateMembers(const std::string& key, nlohmann::json value, const std::set<std::string>& changedMembers);

    // Takes the value under `key` out of the state for an edit in place (null when absent, and the key
    // stays absent). The caller puts the value back with `setStateValue` or `setStateMembers` in the same
    // turn.
    nlohmann::json takeStateValue(const std::string& key);

    // The value under `key`, or null when absent.
    const nlohmann::json* value(const std::string& key) const;
    // A number that grows whenever the value under `key` may have changed (by any writer), so that a
    // reader may keep what it learned about the value until the number moves.
    std::uint64_t valueRevision(const std::string& key) const;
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
    // The value of one key for such a writer (made null when absent); the rest of the state stays as is.
    nlohmann::json& stateValueForDirectWrite(const std::string& key);
    void scheduleStateSave();

    // Records one undo step named `actionName` that restores `keys` to their current values.
    void registerStateUndo(const std::vector<std::string>& keys, const std::string& actionName,
                           const std::optional<TagPair>& tagPair = std::nullopt);
    // The undo handler: registers the inverse, restores the values, stamps "native:changedAt" and tells
    // the pages.
    void restoreStateSnapshot(const Snapshot& snapshot, const std::string& actionName,
                              const std::optional<TagPair>& tagPair);
    // The same for an edit of some members of the dictionary under `key`: the step keeps only those
    // members, so recording it copies no other. When the key holds no dictionary, the whole key is kept
    // (`registerStateUndo`).
    void registerStateMemberUndo(const std::string& key, const std::set<std::string>& members,
                                 const std::string& actionName, const std::optional<TagPair>& tagPair = std::nullopt);
    void restoreStateMembers(const MemberSnapshot& snapshot, const std::string& actionName,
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
    // Every form of `setStateValue`; `searchedSounds` null: search reads the change for every sound;
    // `changedMembers` non-null: only these members of the dictionary value changed.
    void storeStateValue(const std::string& key, nlohmann::json value, const std::set<std::string>* searchedSounds,
                         const std::set<std::string>* changedMembers = nullptr);
    // Hands a waiting save to the writer. Without a kept copy, `now` builds one at once, else in slices
    // (the save follows when it is done).
    void startPendingSave(bool now = false);
    // The kept copy: what changed since it was last brought up to date.
    void noteChangedKey(const std::string& key);
    void noteChangedMembers(const std::string& key, const std::set<std::string>& members);
    void forgetSavedCopy();
    // Keys (with the members or elements of their values) and members changed since the copy was brought
    // up to date; above `kLargestChange` the copy is made anew in slices instead.
    std::size_t changeCount() const;
    static constexpr std::size_t kLargestChange = 256;
    // Brings the kept copy up to date; throws `Failure` for a value with no JSON form (nothing changes).
    void updateSavedCopy();
    static Task<void> buildSavedCopy(std::weak_ptr<LibraryModelContext> weak,
                                     std::shared_ptr<const nlohmann::json> base, std::int64_t generation);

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
    // The immutable copy of the dictionary of the last save (a JSON object), valid when `hasSavedCopy_`.
    NativeJSONSnapshot savedCopy_;
    bool hasSavedCopy_ = false;
    // Keys changed since the copy was made, and keys of which only some members changed.
    std::set<std::string> changedKeys_;
    std::map<std::string, std::set<std::string>> changedMembers_;
    Job<void> savedCopyBuild_;
    std::int64_t savedCopyGeneration_ = 0; // raised whenever a copy being built becomes useless
    // The value revisions: the last change of each key changed by name, and of the whole dictionary.
    std::uint64_t revisionCounter_ = 0;
    std::map<std::string, std::uint64_t, std::less<>> keyChangedAt_;
    std::uint64_t wholeChangedAt_ = 0;
};

} // namespace zav
