/*
 * Keeps the state dictionary in memory and saves it in the background. A change raises the model's
 * revisions, is noted by key or by member, and leads to one posted save per turn of the main
 * queue. The save brings a kept snapshot up to date from those notes and hands it to the writer
 * shared by all users of the file. The dictionary is copied on write, so a snapshot can be built
 * in slices from a fixed base while edits go on. Undo stores the values from before an edit, and
 * restoring them registers the reverse step first, which makes redo work.
 */
#include "model/LibraryModelState.h"

#include "model/LibraryModelContext.h"
#include "model/NativeStateFile.h"
#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/Failure.h"
#include "platform/ThreadPool.h"

#include <algorithm>
#include <chrono>

namespace zav {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.starts_with(prefix);
}

// Every state component alive in the process (main thread only), so that a new one for a file can have
// the changes another one still holds for that file handed to their shared writer before it reads.
std::vector<LibraryModelState*>& liveStates() {
    static std::vector<LibraryModelState*> states;
    return states;
}

} // namespace

LibraryModelState::LibraryModelState(LibraryModelContext& model, std::filesystem::path stateFile,
                                     SnapshotWrite write)
    : model_(model)
    , stateURL_(std::move(stateFile))
    , write_(write ? std::move(write) : SnapshotWrite(writeSnapshotFile)) {
    writer_ = NativeSnapshotWriter::shared(model_.mainQueue(), stateURL_);
    // A write still pending for this file ends before the file is read, including changes another model
    // of the same file keeps for the end of the turn.
    for (LibraryModelState* other : liveStates()) {
        // An equal writer means the same file. The save is started with `now`, since a copy built
        // in slices would reach the writer only after the flush below.
        if (other->writer_ == writer_) {
            other->startPendingSave(true);
        }
    }
    writer_->flush();
    NativeStateFileContent content = readStateFile(stateURL_, model_.mainQueue().date());
    state_ = std::make_shared<nlohmann::json>(std::move(content.state));
    keptAside_ = std::move(content.keptAside);
    // Registered last: the loop above never meets this object, and a read that throws leaves no
    // dangling pointer in the list.
    liveStates().push_back(this);
}

LibraryModelState::~LibraryModelState() {
    // A build still running has no use any more, and a pointer left in the list would be followed
    // by the next constructor.
    savedCopyBuild_.cancel();
    std::erase(liveStates(), this);
}

const std::vector<std::string>& LibraryModelState::retiredAppearanceKeys() {
    static const std::vector<std::string> keys = {
        "native:appearance",       "native:color-theme",       "native:custom-themes", "native:color-overrides",
        "native:dark-design",      "native:component-design",  "zavlib:look:theme",    "native:navigation-style"};
    return keys;
}

// Copy on write. While a sliced build shares the dictionary, the first change moves this component
// to its own copy and the build keeps reading the old one. Pointers and references taken before a
// change must therefore not be used after it.
nlohmann::json& LibraryModelState::unshared() {
    if (state_.use_count() > 1) {
        state_ = std::make_shared<nlohmann::json>(*state_);
    }
    return *state_;
}

// The caller may change any key unnoticed, so every key's revision rises through `wholeChangedAt_`
// and the saved copy is dropped, to be built anew. No save is scheduled here.
nlohmann::json& LibraryModelState::stateForDirectWrites() {
    wholeChangedAt_ = ++revisionCounter_;
    forgetSavedCopy();
    return unshared();
}

// An absent key is created with a null value. The key is noted, but no save is scheduled.
nlohmann::json& LibraryModelState::stateValueForDirectWrite(const std::string& key) {
    noteChangedKey(key);
    return unshared()[key];
}

// Moves the value out without copying it and leaves null under the key. Nothing is noted or
// scheduled here; the set call that puts the value back does both. An absent key and a stored null
// look the same to the caller.
nlohmann::json LibraryModelState::takeStateValue(const std::string& key) {
    if (!state_->contains(key)) {
        return nullptr;
    }
    return std::move(unshared()[key]);
}

const nlohmann::json* LibraryModelState::value(const std::string& key) const {
    const auto found = state_->find(key);
    return found == state_->end() ? nullptr : &*found;
}

// Both numbers come from one counter and can be compared. With the whole dictionary changed at 7
// and the key at 5 the result is 7; the key's next change makes it 8 or more. A key never noted
// follows the whole dictionary.
std::uint64_t LibraryModelState::valueRevision(const std::string& key) const {
    const auto found = keyChangedAt_.find(key);
    return std::max(wholeChangedAt_, found == keyChangedAt_.end() ? std::uint64_t{0} : found->second);
}

bool LibraryModelState::boolStateValue(const std::string& key, bool fallback) const {
    return readBooleanSetting(value(key), fallback);
}

double LibraryModelState::doubleStateValue(const std::string& key, double fallback) const {
    return readRealSetting(value(key), fallback);
}

void LibraryModelState::setStateValue(const std::string& key, nlohmann::json newValue) {
    storeStateValue(key, std::move(newValue), nullptr);
}

// The sounds narrow only what search rebuilds; for the save the whole value counts as changed.
void LibraryModelState::setStateValue(const std::string& key, nlohmann::json newValue,
                                      const std::set<std::string>& searchedSounds) {
    storeStateValue(key, std::move(newValue), &searchedSounds);
}

// `changedMembers` must name every member that differs, removed ones too. Only these are checked
// and copied into the saved copy, so a member left out keeps its old value in the file until the
// key is saved whole.
void LibraryModelState::setStateMembers(const std::string& key, nlohmann::json newValue,
                                        const std::set<std::string>& changedMembers) {
    storeStateValue(key, std::move(newValue), &changedMembers, &changedMembers);
}

// Checks, raises the model's revisions, notes the change, stores and schedules, in that order. A
// refused value thus changes nothing, and the revisions rise while the old value is still in
// place.
void LibraryModelState::storeStateValue(const std::string& key, nlohmann::json newValue,
                                        const std::set<std::string>* searchedSounds,
                                        const std::set<std::string>* changedMembers) {
    // The other members of a dictionary of which only some changed were checked when they got in.
    const auto writable = [&] {
        if (changedMembers == nullptr || !newValue.is_object()) {
            return hasStateFileForm(newValue);
        }
        return std::ranges::all_of(*changedMembers, [&](const std::string& member) {
            const auto found = newValue.find(member);
            // A named member that is missing was removed and needs no check. The 2 is its depth,
            // one below the 1 that `updateSavedCopy` passes for a key's whole value.
            return found == newValue.end() || hasStateFileForm(*found, 2);
        });
    };
    // A value the file cannot hold (NaN, an infinity) would make every later save of the whole
    // dictionary fail: it never gets in.
    if (!writable()) {
        logDiagnostic("The setting " + key +
                          " was not changed: its value has no JSON form (a number that is not finite, or nested "
                          "too deep)",
                      false);
        return;
    }
    if (key == "zavlib:recent") {
        model_.raiseRecentRevision();
    }
    // Without a closing colon the prefix covers "zavlib:pooledits" as well as the placements under
    // "zavlib:pool:".
    const bool pools = startsWith(key, "zavlib:pool");
    const bool names = startsWith(key, "zavlib:name:");
    const bool annotations = pools || names || key == "zavlib:tags" || key == "native:changedAt";
    if (annotations || key == "zavlib:favs" ||
        (startsWith(key, "native:search-") && key != "native:search-result-kind")) {
        model_.raiseListRevision();
    }
    if (annotations) {
        // One sound's display name or hand placement is read for that sound alone.
        constexpr std::string_view kNamePrefix = "zavlib:name:";
        constexpr std::string_view kPlacementPrefix = "zavlib:pool:";
        // The narrowest known set wins: the caller's sounds, else the id in the key
        // ("zavlib:name:abc" gives "abc"), else everything, as for "zavlib:pooledits".
        if (searchedSounds != nullptr) {
            model_.raiseSearchMetadataRevision(*searchedSounds);
        } else if (names) {
            model_.raiseSearchMetadataRevision({key.substr(kNamePrefix.size())});
        } else if (startsWith(key, kPlacementPrefix)) {
            model_.raiseSearchMetadataRevision({key.substr(kPlacementPrefix.size())});
        } else {
            model_.raiseSearchMetadataRevision();
        }
    }
    // A value that is no object has no members to patch, so it is noted whole.
    if (changedMembers != nullptr && newValue.is_object()) {
        noteChangedMembers(key, *changedMembers);
    } else {
        noteChangedKey(key);
    }
    unshared()[key] = std::move(newValue);
    scheduleStateSave();
}

void LibraryModelState::scheduleStateSave() {
    // Ten changes in one turn raise the revision by ten but post one closure.
    ++stateWriteRevision_;
    savePending_ = true;
    if (savePosted_) {
        return;
    }
    savePosted_ = true;
    model_.mainQueue().post([weak = model_.weakContext()] {
        if (auto model = weak.lock()) {
            // Cleared before the save starts, so that a later change posts again.
            model->stateStore().savePosted_ = false;
            model->stateStore().startPendingSave();
        }
    });
}

// Without a saved copy, `now` makes one at once; otherwise a sliced build is started and this
// returns with `savePending_` still set, and `buildSavedCopy` calls again when it is done. With a
// copy, the noted changes are worked in and the result goes to the writer.
void LibraryModelState::startPendingSave(bool now) {
    if (!savePending_) {
        return;
    }
    const std::int64_t revision = stateWriteRevision_;
    if (!hasSavedCopy_ && now) {
        savedCopyBuild_.cancel();
        savedCopyBuild_ = Job<void>();
        // The new generation makes a cancelled build that still finishes drop its result.
        ++savedCopyGeneration_;
        try {
            savedCopy_ = makeSnapshotNow(*state_);
        } catch (const Failure& error) {
            // The attempt ends here; the next change sets the flag again and retries.
            savePending_ = false;
            stateSaveDidFinish(error.message(), revision);
            return;
        }
        hasSavedCopy_ = true;
        changedKeys_.clear();
        changedMembers_.clear();
    }
    // `now` skips this limit, because its caller needs the snapshot handed over before the call
    // returns.
    if (hasSavedCopy_ && !now && changeCount() > kLargestChange) {
        // Brought up to date at once, so many changes would hold the main thread longer than a copy made
        // anew in slices.
        forgetSavedCopy();
    }
    if (!hasSavedCopy_) {
        // Built in slices from the dictionary as it is now; changes meanwhile are noted against it and
        // the save follows the build.
        if (!savedCopyBuild_.isValid()) {
            changedKeys_.clear();
            changedMembers_.clear();
            savedCopyBuild_ = spawn(model_.mainQueue(), buildSavedCopy(model_.weakContext(),
                                                                       std::shared_ptr<const nlohmann::json>(state_),
                                                                       savedCopyGeneration_));
        }
        return;
    }
    savePending_ = false;
    try {
        // A failure here leaves the copy and the notes as they were, so the next save tries the
        // same changes again.
        updateSavedCopy();
    } catch (const Failure& error) {
        stateSaveDidFinish(error.message(), revision);
        return;
    }
    auto completion = [weak = model_.weakContext(), revision](const std::optional<std::string>& failure) {
        if (auto model = weak.lock()) {
            model->stateStore().stateSaveDidFinish(failure, revision);
        }
    };
    writer_->scheduleSnapshot(savedCopy_, write_, std::move(completion));
}

// Static and given a weak model, so a suspended build does not keep the model alive; `base` keeps
// only the dictionary it reads.
Task<void> LibraryModelState::buildSavedCopy(std::weak_ptr<LibraryModelContext> weak,
                                             std::shared_ptr<const nlohmann::json> base, std::int64_t generation) {
    NativeJSONPreparation preparation;
    std::optional<NativeJSONSnapshot> copy;
    std::optional<std::string> failure;
    try {
        copy = co_await makeSnapshotInSlices(std::move(base), preparation);
    } catch (const CancellationError&) {
        co_return;
    } catch (const Failure& error) {
        failure = error.message();
    }
    const bool cancelled = (co_await currentStopToken()).stop_requested();
    auto model = weak.lock();
    if (!model || cancelled) {
        co_return;
    }
    LibraryModelState& self = model->stateStore();
    if (generation != self.savedCopyGeneration_) {
        co_return; // a writer bypassed the keys meanwhile: the next save builds again
    }
    // The empty handle lets `startPendingSave` start another build, after a failure or when too
    // many changes came in meanwhile.
    self.savedCopyBuild_ = Job<void>();
    if (!copy) {
        // As a failed write: reported for the newest revision; the next change tries again.
        self.savePending_ = false;
        self.stateSaveDidFinish(failure, self.stateWriteRevision_);
        co_return;
    }
    self.savedCopy_ = std::move(*copy);
    self.hasSavedCopy_ = true;
    // Now that a copy exists, this call works in the changes noted during the build and writes.
    self.startPendingSave();
}

// A whole key takes the place of its noted members. With the opposite test in
// `noteChangedMembers`, this keeps a key out of one set while it is in the other.
void LibraryModelState::noteChangedKey(const std::string& key) {
    keyChangedAt_[key] = ++revisionCounter_;
    changedKeys_.insert(key);
    changedMembers_.erase(key);
}

void LibraryModelState::noteChangedMembers(const std::string& key, const std::set<std::string>& members) {
    keyChangedAt_[key] = ++revisionCounter_;
    // The revision has risen already; the members are covered by the whole value, which will be
    // copied anyway.
    if (changedKeys_.contains(key)) {
        return;
    }
    changedMembers_[key].insert(members.begin(), members.end());
}

// A changed list of 300 elements counts 301, a removed key 1 and two members of another dictionary
// 2, together 304.
std::size_t LibraryModelState::changeCount() const {
    // A whole value counts with its members or elements.
    std::size_t count = 0;
    for (const auto& key : changedKeys_) {
        const nlohmann::json* changed = value(key);
        count += 1 + (changed != nullptr && changed->is_structured() ? changed->size() : 0);
    }
    for (const auto& [key, members] : changedMembers_) {
        count += members.size();
    }
    return count;
}

// The notes describe differences from the dropped copy and mean nothing without it, so they go
// too. The new generation shuts out a build that is past cancelling.
void LibraryModelState::forgetSavedCopy() {
    hasSavedCopy_ = false;
    // A copy of a large state is many small blocks: they are freed on the shared pool.
    auto dropped = std::make_shared<NativeJSONSnapshot>(std::exchange(savedCopy_, NativeJSONSnapshot()));
    ThreadPool::shared().post(TaskPriority::utility, [dropped = std::move(dropped)]() mutable { dropped.reset(); });
    changedKeys_.clear();
    changedMembers_.clear();
    savedCopyBuild_.cancel();
    savedCopyBuild_ = Job<void>();
    ++savedCopyGeneration_;
}

// Copies only what changed: one edited member in a dictionary of 5000 makes one new member
// snapshot, and the rest comes from the kept copy. An empty optional stands for a removal.
void LibraryModelState::updateSavedCopy() {
    if (changedKeys_.empty() && changedMembers_.empty()) {
        return;
    }
    // Both sets are sorted by key, as the changes must be; a key is in one of them only.
    std::map<std::string, std::optional<NativeJSONSnapshot>> top;
    for (const auto& key : changedKeys_) {
        const nlohmann::json* source = value(key);
        top[key] = source == nullptr ? std::nullopt : std::optional(makeValueSnapshotNow(*source, 1));
    }
    for (const auto& [key, names] : changedMembers_) {
        const nlohmann::json* source = value(key);
        const NativeJSONSnapshot* kept = savedCopy_.member(key);
        // Patching needs an object on both sides; a key new to the copy, or of another kind there,
        // is copied whole.
        if (source == nullptr || !source->is_object() || kept == nullptr ||
            kept->kind() != NativeJSONSnapshot::Kind::object) {
            top[key] = source == nullptr ? std::nullopt : std::optional(makeValueSnapshotNow(*source, 1));
            continue;
        }
        NativeJSONSnapshot::MemberChanges members;
        members.reserve(names.size());
        for (const auto& name : names) {
            const auto found = source->find(name);
            members.emplace_back(name, found == source->end() ? std::nullopt
                                                              : std::optional(makeValueSnapshotNow(*found, 2)));
        }
        top[key] = kept->withMembers(members);
    }
    // Assigned only after every snapshot was made, and the notes are cleared last, so an exception
    // before this loses no change.
    savedCopy_ = savedCopy_.withMembers(NativeJSONSnapshot::MemberChanges(top.begin(), top.end()));
    changedKeys_.clear();
    changedMembers_.clear();
}

// Only a failure of the newest revision is shown. When revision 4 fails while 5 is already noted,
// the save of 5 holds the same changes and reports for itself.
void LibraryModelState::stateSaveDidFinish(const std::optional<std::string>& failure, std::int64_t revision) {
    if (model_.isShuttingDown() || revision != stateWriteRevision_ || !failure) {
        return;
    }
    model_.setStatus(kSaveFailurePrefix + *failure);
    model_.notifyChange();
}

// The order matters: the pending change must be with the writer before the writer is emptied.
void LibraryModelState::flush() {
    startPendingSave(true);
    writer_->flush();
}

bool LibraryModelState::hasUnsavedChanges() const {
    // The flag stays set during a sliced build, so changes waiting for one count as unsaved.
    return savePending_ || writer_->preparing();
}

// Writes on the calling thread and throws, where the background save reports through the status
// line. The flush comes first so that an older queued snapshot cannot replace this file.
void LibraryModelState::saveStateNow() {
    flush();
    try {
        const std::string bytes = encodeCompactState(*state_);
        std::filesystem::create_directories(stateURL_.parent_path());
        writeFileAtomically(stateURL_, bytes);
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& error) {
        throw Failure(error.what());
    }
}

void LibraryModelState::removeRetiredAppearanceKeys() {
    bool removed = false;
    for (const auto& key : retiredAppearanceKeys()) {
        if (state_->contains(key)) {
            // The note makes the next save find no value under the key and drop it from the copy.
            // However many keys go, one save is scheduled.
            noteChangedKey(key);
            unshared().erase(key);
            removed = true;
        }
    }
    if (removed) {
        scheduleStateSave();
    }
}

// Must be called before the edit, since it copies the values as they are now. A key without a
// value is stored as none, and undo then removes it.
void LibraryModelState::registerStateUndo(const std::vector<std::string>& keys, const std::string& actionName,
                                          const std::optional<TagPair>& tagPair) {
    Snapshot snapshot;
    for (const auto& key : keys) {
        const nlohmann::json* current = value(key);
        snapshot[key] = current == nullptr ? std::nullopt : std::optional<nlohmann::json>(*current);
    }
    // A group is opened only for a fresh edit; while the stack undoes or redoes, the action is
    // registered without one.
    const bool grouping = !undo_.isUndoing() && !undo_.isRedoing();
    if (grouping) {
        undo_.beginGroup();
    }
    // The stack belongs to this component, so its actions never outlive it.
    undo_.registerUndo([this, snapshot = std::move(snapshot), actionName, tagPair] {
        restoreStateSnapshot(snapshot, actionName, tagPair);
    });
    undo_.setActionName(actionName);
    if (grouping) {
        undo_.endGroup();
    }
}

// Registering first captures the values about to be replaced, which is what redo puts back. The
// tag pair is turned round for it: undoing with ("b", "a") moves the filter from "tag:b" to
// "tag:a", and redo gets ("a", "b").
void LibraryModelState::restoreStateSnapshot(const Snapshot& snapshot, const std::string& actionName,
                                             const std::optional<TagPair>& tagPair) {
    std::vector<std::string> keys;
    keys.reserve(snapshot.size());
    for (const auto& [key, saved] : snapshot) {
        keys.push_back(key);
    }
    std::optional<TagPair> swapped;
    if (tagPair) {
        swapped = TagPair(tagPair->second, tagPair->first);
    }
    registerStateUndo(keys, actionName, swapped);
    if (tagPair && model_.filter() == "tag:" + tagPair->first) {
        model_.setFilter("tag:" + tagPair->second);
    }
    nlohmann::json& state = unshared();
    for (const auto& [key, saved] : snapshot) {
        noteChangedKey(key);
        if (saved) {
            state[key] = *saved;
        } else {
            state.erase(key);
        }
    }
    const double now = std::chrono::duration<double>(model_.mainQueue().date().time_since_epoch()).count();
    // This call also serves the writes above, which only noted their keys: it raises the list and
    // search revisions and schedules the save.
    setStateValue("native:changedAt", now);
    if (snapshot.contains("native:custom-pools") || snapshot.contains("zavlib:pooledits")) {
        model_.poolsDidChange();
    }
    model_.notifyChange();
}

// Copies just the named members, which keeps an undo step small for a large dictionary. When the
// key holds no dictionary there are no members to keep, and the whole value is stored instead.
void LibraryModelState::registerStateMemberUndo(const std::string& key, const std::set<std::string>& members,
                                                const std::string& actionName, const std::optional<TagPair>& tagPair) {
    const nlohmann::json* dictionary = value(key);
    if (dictionary == nullptr || !dictionary->is_object()) {
        registerStateUndo({key}, actionName, tagPair);
        return;
    }
    MemberSnapshot snapshot{key, {}};
    for (const auto& member : members) {
        const auto found = dictionary->find(member);
        snapshot.members[member] =
            found == dictionary->end() ? std::nullopt : std::optional<nlohmann::json>(*found);
    }
    const bool grouping = !undo_.isUndoing() && !undo_.isRedoing();
    if (grouping) {
        undo_.beginGroup();
    }
    undo_.registerUndo([this, snapshot = std::move(snapshot), actionName, tagPair] {
        restoreStateMembers(snapshot, actionName, tagPair);
    });
    undo_.setActionName(actionName);
    if (grouping) {
        undo_.endGroup();
    }
}

// The member form of `restoreStateSnapshot`: other members keep what they have now, even when
// changed since the edit.
void LibraryModelState::restoreStateMembers(const MemberSnapshot& snapshot, const std::string& actionName,
                                            const std::optional<TagPair>& tagPair) {
    std::set<std::string> members;
    for (const auto& [member, saved] : snapshot.members) {
        members.insert(member);
    }
    std::optional<TagPair> swapped;
    if (tagPair) {
        swapped = TagPair(tagPair->second, tagPair->first);
    }
    registerStateMemberUndo(snapshot.key, members, actionName, swapped);
    if (tagPair && model_.filter() == "tag:" + tagPair->first) {
        model_.setFilter("tag:" + tagPair->second);
    }
    nlohmann::json& state = unshared();
    // A missing key is created as null here and then takes the branch that makes a new dictionary.
    nlohmann::json& dictionary = state[snapshot.key];
    if (dictionary.is_object()) {
        noteChangedMembers(snapshot.key, members);
    } else {
        // Replaced by something else since the edit: the saved members make the dictionary again.
        dictionary = nlohmann::json::object();
        noteChangedKey(snapshot.key);
    }
    for (const auto& [member, saved] : snapshot.members) {
        if (saved) {
            dictionary[member] = *saved;
        } else {
            dictionary.erase(member);
        }
    }
    const double now = std::chrono::duration<double>(model_.mainQueue().date().time_since_epoch()).count();
    // Comes after the last use of `dictionary`; it raises the revisions and schedules the save for
    // the members written above.
    setStateValue("native:changedAt", now);
    model_.notifyChange();
}

// Builds the keys `storeStateValue` takes apart again: "a" and "b" give "zavlib:pool:a" and
// "zavlib:pool:b", in the set's order and without duplicates.
std::vector<std::string> LibraryModelState::poolPlacementKeys(const std::set<std::string>& soundIDs) {
    std::vector<std::string> keys;
    keys.reserve(soundIDs.size());
    for (const auto& id : soundIDs) {
        keys.push_back("zavlib:pool:" + id);
    }
    return keys;
}

} // namespace zav
