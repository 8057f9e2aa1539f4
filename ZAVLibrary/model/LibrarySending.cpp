/*
 * Hands library sounds to other programs, by direct drop into an editor or by a drag out of the
 * list, and keeps records of the copies it gives out. A sound without an edit goes out as its
 * library file, and an edited one as a copy found or made under its render token. A drag has to be
 * answered at once, so it uses copies that are ready and otherwise starts a background
 * preparation, whose results wait in the prepared exports for the next drag. The export coroutine
 * lets go of the model across its long waits and looks it up again after each.
 */
#include "model/LibrarySending.h"

#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibraryModelTasks.h"
#include "model/PlayerServices.h"
#include "model/ProjectServices.h"
#include "model/SentCopies.h"
#include "platform/Diagnostics.h"
#include "platform/Failure.h"
#include "platform/FolderBookmark.h"
#include "platform/StateFiles.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/files/FormatBridge.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace zav {

namespace {

// A path that cannot be examined counts as absent, since the error is dropped and nothing is
// thrown.
bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// The path with every symbolic link, "." and ".." resolved; none when it names nothing that exists.
std::optional<std::string> resolvedExistingPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it has to be released
    // with free and not delete.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

// Publishes a finished `partial` file at `destination` unless a file is there already; `partial` goes
// either way. A hard link fails on an existing name, so a copy never replaces another file.
void publishExclusively(const std::filesystem::path& partial, const std::filesystem::path& destination) {
    std::error_code error;
    std::filesystem::create_hard_link(partial, destination, error);
    if (error == std::errc::operation_not_permitted || error == std::errc::operation_not_supported) {
        // A file system without hard links: move, after checking the name is free.
        error.clear();
        // When the check itself fails, the name is not taken to be free: the error is kept and
        // thrown below.
        if (std::filesystem::exists(destination, error) || error) {
            error = error ? error : std::make_error_code(std::errc::file_exists);
        } else {
            std::filesystem::rename(partial, destination, error);
        }
    }
    // The removal has its own error code, so that its outcome cannot hide that of the link or
    // move. After a move there is nothing left to remove, which is no failure.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    if (error) {
        throw std::filesystem::filesystem_error("Could not create the sent copy", destination, error);
    }
}

// Copies `source` to a new file at `destination`; an existing file there is a failure and is kept.
void copyExclusively(const std::filesystem::path& source, const std::filesystem::path& destination) {
    // Checked first to spare copying a whole file for nothing. Publishing looks at the name again,
    // because a file may have appeared there during the copy.
    if (fileExists(destination)) {
        throw std::filesystem::filesystem_error("Could not create the sent copy", destination,
                                                std::make_error_code(std::errc::file_exists));
    }
    // Written under a locked partial name beside the copy, which the store's opening sweeps after a kill.
    const LockedPartialFile partial(destination.parent_path());
    std::filesystem::copy_file(source, partial.path(), std::filesystem::copy_options::overwrite_existing);
    // Handed to other programs as the user's own file, whatever the private render's bits were.
    partial.giveUserFileMode();
    publishExclusively(partial.path(), destination);
}

// The model when it still exists and is not shutting down; otherwise the export ends as cancelled.
std::shared_ptr<LibraryModelContext> usableModel(const std::weak_ptr<LibraryModelContext>& weakModel) {
    auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        throw CancellationError();
    }
    return model;
}

// The send preferences take a Boolean only; any other value reads as the default.
bool strictBoolean(LibraryModelContext& model, const std::string& key, bool fallback) {
    // A stored number 1 or the text "true" is not a Boolean and gives the fallback, as a missing
    // key does.
    const nlohmann::json* value = model.stateStore().value(key);
    return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

} // namespace

// Without a region or effects the library file can be dragged as it is, so nothing has to be
// rendered for it.
bool dragRequestNeedsPreparation(const NativeDragRequest& request) {
    return request.region.has_value() || request.settings.hasEffects();
}

// The edit must be equal in both parts, and the file is looked for each time because a prepared
// copy is only remembered by its path and may have been deleted since.
bool preparedCopyMatches(const NativePreparedCopy& copy, const NativeFXSettings& settings,
                         const std::optional<SoundRegion>& region) {
    return copy.settings == settings && copy.region == region && fileExists(copy.url);
}

LibrarySending::LibrarySending(LibraryModelContext& model, DesktopHost& desktop, DeliveryServices& delivery,
                               std::shared_ptr<PlayerServices> player, LibraryModelTasks& tasks,
                               std::filesystem::path projectStateDirectory, std::filesystem::path renderCache)
    : model_(model)
    , desktop_(desktop)
    , delivery_(delivery)
    , player_(std::move(player))
    , tasks_(tasks)
    , projectStateDirectory_(std::move(projectStateDirectory))
    , renderCache_(std::move(renderCache)) {}

// A preparation still running is of no use once its owner goes. Direct drops are not kept in a
// field and are not cancelled here.
LibrarySending::~LibrarySending() {
    dragPreparation_.cancel();
}

void LibrarySending::cancel() {
    dragPreparation_.cancel();
}

// ---- Sending to editors ------------------------------------------------------------------------------

void LibrarySending::sendToEditor(NativeEditorDestination destination,
                                  std::optional<std::vector<LibrarySnapshot::Item>> sounds,
                                  std::optional<std::int32_t> processIdentifier,
                                  std::function<bool()> isCurrent) {
    // Indexing is held before the list is even looked at, so a call with nothing to send holds it
    // as well.
    model_.holdAudioIndexing(kIndexingHold);
    std::vector<LibrarySnapshot::Item> list = sounds ? std::move(*sounds) : model_.selectedItems();
    if (list.empty()) {
        return;
    }
    const std::string name(displayName(destination));

    // A list of exactly the limit still passes. Destinations that take sounds by drag are exempt,
    // as they only get an instruction further down.
    if (!usesHandoffWindow(destination) && list.size() > kDirectDropLimit) {
        model_.setStatus(kLimitSentence);
        // The activity is begun and finished at once, as a failure, so that the refusal shows
        // among the activities as well as in the status.
        const std::string id = "task:" + newUuidText();
        model_.activityCenter().begin(id, "Direct Drop", 0);
        model_.activityCenter().finish(id, kLimitSentence, false);
        model_.notifyChange();
        return;
    }

    if (editorSendOverride_) {
        const EditorSendOverride override = editorSendOverride_; // it may replace itself
        override(destination, list);
        return;
    }

    // No audio is prepared for these destinations. The user is told to drag the sounds, and the
    // call ends there.
    if (usesHandoffWindow(destination)) {
        const std::string where = destination == NativeEditorDestination::resolve
                                      ? "onto the timeline on Resolve's Edit page"
                                      : "onto your Final Cut Pro timeline";
        reportDirectDropProblem("Drag sounds into " + name,
                                name + " takes sounds by drag. Drag them from the list " + where + ".");
        return;
    }

    LibraryModelTasks::DirectDropRequest request;
    request.sourceFolder = model_.libraryFolder();
    // The request stays valid only while the model exists, its source revision is the one read
    // here and the caller's own check, if one was given, agrees. If the revision was 4 at the
    // start and is 5 when asked, the answer is no, whatever the caller's check would say. The weak
    // reference keeps a waiting request from holding the model.
    request.isValid = [weakModel = model_.weakContext(), revision = model_.sourceRevision(),
                       isCurrent = std::move(isCurrent)] {
        const auto model = weakModel.lock();
        if (!model || model->sourceRevision() != revision) {
            return false;
        }
        return isCurrent ? isCurrent() : true;
    };
    request.destination = destination;
    request.processIdentifier = processIdentifier;
    request.activityID = "task:" + newUuidText();
    request.sounds = std::move(list);

    model_.setStatus("Preparing audio for " + name + "…");
    // The list was moved into the request above, so the count has to be taken from there.
    model_.activityCenter().begin(request.activityID, "Direct Drop to " + name + "…",
                                  static_cast<std::int64_t>(request.sounds.size()));
    model_.notifyChange();
    // Not tracked: the body owns its activity and finishes it; sends may overlap.
    spawn(model_.mainQueue(), tasks_.runDirectDrop(std::move(request)));
}

// In the active application the problem is shown as an alert. Otherwise it is posted as a failed
// notice in the activities and as a system notification, since the user is looking at another
// program.
void LibrarySending::reportDirectDropProblem(const std::string& title, const std::string& message) {
    // Copies: the arguments may live in a field the nested alert loop replaces.
    DirectDropDialog dialog{title, message};
    lastDirectDropDialog_ = dialog;
    if (desktop_.isApplicationActive()) {
        desktop_.showAlert(dialog.title, dialog.message);
        return;
    }
    model_.activityCenter().postNotice(dialog.title + ". " + dialog.message,
                                       NativeActivityCenter::LogEntry::Outcome::failed);
    desktop_.postSystemNotification(DesktopHost::NotificationKind::directDrop, dialog.title, dialog.message);
}

// The three send preferences differ in their defaults: placing the hit on the playhead and sending
// in a row are on until switched off, while keeping with the project is off until switched on.
bool LibrarySending::sendHitOnPlayhead() const {
    return strictBoolean(model_, kHitOnPlayheadKey, true);
}

bool LibrarySending::sendKeepWithProject() const {
    return strictBoolean(model_, kKeepWithProjectKey, false);
}

bool LibrarySending::sendInARow() const {
    return strictBoolean(model_, kInARowKey, true);
}

// ---- Dragging out ------------------------------------------------------------------------------------

std::pair<NativeFXSettings, std::optional<SoundRegion>>
LibrarySending::soundEdit(const LibrarySnapshot::Item& sound) const {
    return soundEdit(sound, model_.currentItem());
}

// Effects are stored for each sound, but the selected region belongs to the current sound alone,
// so any other sound comes back without one. The current sound is passed in so that a loop over
// many sounds reads it from the model once.
std::pair<NativeFXSettings, std::optional<SoundRegion>>
LibrarySending::soundEdit(const LibrarySnapshot::Item& sound,
                          const std::optional<LibrarySnapshot::Item>& current) const {
    NativeFXSettings settings = model_.storedEffects(sound.id).value_or(NativeFXSettings{});
    std::optional<SoundRegion> region;
    if (current && current->id == sound.id) {
        region = model_.selectedRegion();
    }
    return {std::move(settings), region};
}

// Answers while the drag is starting: either the files to drag, or nothing. One sound whose file
// is gone or lies outside the folder refuses the whole drag, and one that still needs rendering
// starts the background preparation instead.
std::optional<LibrarySending::Paths>
LibrarySending::dragFileURLs(const std::vector<LibrarySnapshot::Item>& sounds) {
    LibraryStore& store = model_.libraryStore();
    if (!store.sourceRootURL()) {
        return std::nullopt;
    }
    // Declared outside the try block so that access to the folder lasts until the function
    // returns, through the path checks and the copying below.
    FolderAccessScope access;
    try {
        access = store.accessSourceRoot();
    } catch (const LibraryStoreError&) {
        return std::nullopt;
    }

    const auto unavailable = [this]() -> std::optional<Paths> {
        model_.setStatus(kUnavailableForDrag);
        model_.notifyChange();
        return std::nullopt;
    };
    std::error_code error;
    // The root is resolved like the sounds' paths below. Were it left with a symbolic link in it,
    // no resolved file would begin with it.
    const std::filesystem::path realRoot = std::filesystem::canonical(access.folder(), error);
    if (error) {
        return unavailable();
    }
    // The closing slash keeps a neighbour out: "/a/Sounds2/x.wav" begins with "/a/Sounds" but not
    // with "/a/Sounds/".
    const std::string prefix = realRoot.string() + "/";

    std::vector<NativeDragRequest> requests;
    requests.reserve(sounds.size());
    const std::optional<LibrarySnapshot::Item> current = model_.currentItem();
    for (const auto& sound : sounds) {
        NativeDragRequest request;
        request.id = sound.id;
        // One resolution per sound (this runs as the drag starts): a file that is gone resolves to none.
        const auto source = resolvedExistingPath(prefix + fileNameBytes(sound.rel));
        // The test is made on the resolved path, so a link inside the folder that leads out of it
        // is refused too.
        if (!source || !source->starts_with(prefix)) {
            return unavailable();
        }
        request.source = *source;
        std::tie(request.settings, request.region) = soundEdit(sound, current);
        requests.push_back(std::move(request));
    }

    const auto& renders = model_.previewRenders();
    // An edit the user has already previewed need not be rendered again: its render is turned into
    // a sent copy here. Every sound gave exactly one request above, so the same index serves both
    // lists.
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const NativeDragRequest& request = requests[index];
        if (!dragRequestNeedsPreparation(request)) {
            continue;
        }
        const auto prepared = preparedExports_.find(request.id);
        if (prepared != preparedExports_.end() &&
            preparedCopyMatches(prepared->second, request.settings, request.region)) {
            continue;
        }
        const auto render = renders.find(request.id);
        // A render of earlier settings or of another region would send out an edit the user no
        // longer has, so both must match.
        if (render == renders.end() || render->second.settings != request.settings ||
            render->second.region != request.region) {
            continue;
        }
        try {
            const std::filesystem::path copy = tasks_.exportPreparedEdit(sounds[index], render->second.url,
                                                                         request.settings, request.region);
            preparedExports_[request.id] = NativePreparedCopy{request.settings, request.region, copy};
        } catch (const std::exception&) {
            // Left unprepared: the background preparation renders it instead.
        }
    }

    if (auto files = delivery_.partition(requests, preparedExports_)) {
        // Only files inside the store have records; a library file (already resolved) is passed on only
        // when it lies there, so that plain drags cost no further resolution.
        const auto now = model_.mainQueue().date();
        // From here to the end of this block the name means the store of sent copies, not the
        // library store above.
        NativeSentAudio& store = sentAudio();
        const auto storeRoot = resolvedExistingPath(store.directory().string());
        // The pointers lead into the requests, which therefore must not be moved or changed until
        // the loop below is done.
        std::map<std::string, const std::filesystem::path*> sources;
        for (const auto& request : requests) {
            sources[request.id] = &request.source;
        }
        for (const auto& [id, file] : *files) {
            // A prepared copy differs from its source path and is always noted. A library file
            // dragged as it is gets noted only if it lies below the sent copies' folder, as when
            // an earlier copy is itself a sound of the library.
            const bool isSource = file == *sources.at(id);
            if (!isSource || (storeRoot && file.string().starts_with(*storeRoot + "/"))) {
                store.noteUse(file, kDragged, now);
            }
        }
        return files;
    }

    // One preparation runs at a time. Another drag made meanwhile also gets nothing, but starts no
    // second one and leaves the status alone.
    if (!dragPreparation_.isValid()) {
        model_.setStatus(kPreparingVariations);
        model_.notifyChange();
        dragPreparation_ =
            spawn(model_.mainQueue(), tasks_.prepareDragVariations(sounds, std::move(requests)));
    }
    return std::nullopt;
}

// Called with the outcome of a drag. A cancelled drag, an empty one and a drop onto one of this
// application's visible windows leave no trace.
void LibrarySending::recordDraggedSounds(const std::vector<std::string>& soundIDs,
                                         NativeDragOperation operation, DesktopHost::ScreenPoint point) {
    if (operation == NativeDragOperation::none || soundIDs.empty()) {
        return;
    }
    if (desktop_.visibleWindowContains(point)) {
        return;
    }
    const auto frontmost = desktop_.frontmostApplication();
    // The name is used only if another application is in front and has one. In all other cases the
    // general label stands in for it.
    const bool named = frontmost && !frontmost->isThisApplication && !frontmost->name.empty();
    const std::string target = named ? frontmost->name : kAnotherApp;

    std::vector<LibrarySnapshot::Item> items;
    for (const auto& id : soundIDs) {
        // Sounds no longer in the library are left out of the collected ones.
        if (const LibrarySnapshot::Item* item = model_.libraryItem(id)) {
            items.push_back(*item);
        }
    }
    model_.projects().collectSentSounds(items, target);
    // A drop in a file manager is collected above but not counted as use. When the frontmost
    // application is unknown, the drop counts.
    if (!frontmost || !frontmost->isFileManager) {
        model_.addSoundsUsed(static_cast<std::int64_t>(soundIDs.size()), true);
    }
}

// One copy is remembered for each sound, so the copy of a new edit takes the place of the one
// before.
void LibrarySending::setPreparedExport(const std::string& soundID, NativePreparedCopy copy) {
    preparedExports_[soundID] = std::move(copy);
}

// ---- Copies handed out -------------------------------------------------------------------------------

NativeSentAudio& LibrarySending::sentAudio() {
    // The store is opened on first use, by whichever method needs it first, and then kept. Callers
    // should come through here rather than read the field, which is empty until then.
    if (!sentAudio_) {
        sentAudio_ = delivery_.openSentAudio(projectStateDirectory_);
    }
    return *sentAudio_;
}

void LibrarySending::removeExpiredCapCutCopies() {
    // The period is read from the stored state on each call, so a changed setting applies from the
    // next cleanup on.
    const NativeCopyCleanup period = delivery_.copyCleanup(model_.stateStore().state());
    const int removed = sentAudio().expireCopies(period, model_.mainQueue().date());
    if (removed > 0) {
        logDiagnostic("Removed " + std::to_string(removed) + " expired CapCut " +
                          (removed == 1 ? "copy" : "copies"),
                      true);
    }
}

// A sound counts as generated by where it lies or by a mark stored under its id. Either is enough,
// and the folder is tested first because it needs no lookup.
bool LibrarySending::isGeneratedVoice(const LibrarySnapshot::Item& sound) const {
    if (sound.rel.starts_with("Imports/Voice Designer/")) {
        return true;
    }
    const nlohmann::json* voices = model_.stateStore().value("native:generated-voices");
    if (voices == nullptr || !voices->is_object()) {
        return false;
    }
    const auto found = voices->find(sound.id);
    // Only a stored true counts. An entry of false or of another type reads as not generated.
    return found != voices->end() && found->is_boolean() && found->get<bool>();
}

// Keeps one record for each path in the store, renewing the one that is there or adding a new one,
// and saves the store after either.
void LibrarySending::recordCopy(const std::filesystem::path& copy, const std::string& token,
                                const LibrarySnapshot::Item& sound, const std::string& editText,
                                const std::optional<std::string>& application) {
    NativeSentAudio& store = sentAudio();
    const auto path = store.relativePath(copy);
    // A path outside the store has no relative path and gets no record.
    if (!path) {
        return;
    }
    const auto now = model_.mainQueue().date();
    auto& records = store.records();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const NativeSentRecord& record) { return record.path == *path; });
    // A known copy keeps its title, edit text, creation time and voice mark from when it was first
    // recorded. If its uses already name the application, a further send to it changes only the
    // token and the time of last use.
    if (found != records.end()) {
        found->token = token;
        found->lastUsed = now;
        if (application &&
            std::find(found->uses.begin(), found->uses.end(), *application) == found->uses.end()) {
            found->uses.push_back(*application);
        }
    } else {
        NativeSentRecord record;
        record.path = *path;
        record.token = token;
        record.soundID = sound.id;
        record.title = model_.displayName(sound);
        record.edit = editText;
        record.created = now;
        record.lastUsed = now;
        if (application) {
            record.uses.push_back(*application);
        }
        record.voice = isGeneratedVoice(sound);
        records.push_back(std::move(record));
    }
    store.save();
}

// The arguments are taken by value because the coroutine goes on after its caller's variables may
// be gone. The model comes as a weak reference, so a waiting export does not keep it alive.
Task<std::filesystem::path> LibrarySending::exportAudio(std::weak_ptr<LibraryModelContext> weakModel,
                                                        LibrarySnapshot::Item sound, bool save,
                                                        std::optional<SoundRegion> region,
                                                        std::optional<NativeFXSettings> settings,
                                                        std::optional<std::string> application) {
    auto model = usableModel(weakModel);

    // 1. The source folder, open for the whole export. A folder given directly needs no access.
    LibraryStore& store = model->libraryStore();
    const auto root = store.sourceRootURL();
    if (!root) {
        throw Failure(kNoSourceFolder);
    }
    // Kept in the coroutine's frame, so the folder stays open across every wait below until the
    // export ends or throws.
    FolderAccessScope access;
    try {
        access = store.accessSourceRoot();
    } catch (const LibraryStoreError&) {
        if (!store.rootURLOverride && !store.indexFileURLOverride) {
            throw Failure(kNoSourceFolder);
        }
    }

    // 2. The sound's file, inside the folder as written and with links resolved.
    const auto file = LibraryStore::fileInside(*root, sound.rel);
    if (!file || !fileExists(*file)) {
        throw Failure(kSoundUnavailable);
    }

    // 3 and 4. The edit: the given settings, else the stored ones; the selected region only for the
    // current sound and only when the settings are the stored ones.
    const std::optional<NativeFXSettings> stored = model->storedEffects(sound.id);
    const NativeFXSettings effective = settings ? *settings : stored.value_or(NativeFXSettings{});
    // A region passed in is used as it is. The selection is looked at only when none was given.
    if (!region) {
        const bool storedEdit =
            settings.has_value() == stored.has_value() && (!settings || *settings == *stored);
        const auto current = model->currentItem();
        if (storedEdit && current && current->id == sound.id) {
            region = model->selectedRegion();
        }
    }

    // 5. Nothing to change: the library file itself.
    if (!save && !effective.hasEffects() && !region) {
        // This path records nothing, as no copy was made. Asking to save skips it, so that even an
        // unedited sound yields a copy.
        co_return *file;
    }

    // 6. A copy named by the render token, found again or made.
    model.reset();
    // The model has been let go, so the library store taken from it above must not be touched from
    // here on. The wait may give a URL other than the library file, and it is that one which the
    // token and the render are made from.
    const FormatBridge::Outcome playable = co_await FormatBridge::playableURL(*file);
    model = usableModel(weakModel);
    // This reference is good only until the model is let go again, which is why the last step asks
    // the new model for it anew.
    LibrarySending& sending = model->sending();
    const std::shared_ptr<PlayerServices> player = sending.player_;
    // The token is made from the source, the settings and the region, so repeating an edit leads
    // to the copy made before instead of a second render.
    const std::string token = player->fxRenderToken(playable.url, effective, region);
    const std::string editText = sending.delivery_.describeEdit(effective, region);

    std::filesystem::path copy;
    if (const auto existing = sending.sentAudio().existingCopy(token)) {
        copy = *existing;
    } else {
        copy = sending.sentAudio().newCopyURL(token, model->displayName(sound), editText);
        // With the token "abc" this is "abc.wav" in the render cache. It need not exist: the
        // writing step looks for it and renders if it is absent.
        const std::filesystem::path cached = sending.renderCache_ / (token + ".wav");
        const std::stop_token stop = co_await currentStopToken();
        // Everything the worker needs is captured by value, the player as a shared owner, so the
        // work never reaches into the model from another thread and can finish if the model goes.
        auto produce = [player, source = playable.url, effective, region, copy, cached, stop] {
            writeSentCopy(copy, cached, source, effective, region, *player, stop);
        };
        model.reset();
        co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(produce));
        model = usableModel(weakModel);
    }

    // 7. The use, recorded (nothing for a file outside the store).
    model->sending().recordCopy(copy, token, sound, editText, application);
    co_return copy;
}

// ---- Bodies shared by the task components ------------------------------------------------------------

Task<void> prepareSelectedVariations(std::weak_ptr<LibraryModelContext> weakModel,
                                     std::vector<LibrarySnapshot::Item> sounds,
                                     std::vector<NativeDragRequest> requests) {
    // A failure is kept rather than reported on the spot, because the preparation must be marked
    // as ended first, whatever happened.
    std::optional<std::string> failure;
    try {
        // The lists are paired by index, so only the length they share is walked.
        const std::size_t count = std::min(sounds.size(), requests.size());
        for (std::size_t index = 0; index < count; ++index) {
            const NativeDragRequest& request = requests[index];
            if (!dragRequestNeedsPreparation(request)) {
                continue;
            }
            {
                // Looked up again for each sound, as a matching copy may have been prepared since
                // the drag. The braces let the model go before the export is awaited.
                const auto model = weakModel.lock();
                if (!model) {
                    co_return;
                }
                const auto& prepared = model->sending().preparedExports();
                const auto found = prepared.find(request.id);
                if (found != prepared.end() &&
                    preparedCopyMatches(found->second, request.settings, request.region)) {
                    continue;
                }
            }
            co_await checkCancellation();
            // The settings are those of the drag, not read anew, so effects changed while the
            // preparation runs do not slip into this copy.
            const std::filesystem::path file =
                co_await LibrarySending::exportAudio(weakModel, sounds[index], false, request.region,
                                                     request.settings, std::string(LibrarySending::kDragged));
            const auto model = weakModel.lock();
            if (!model) {
                co_return;
            }
            // Stored one by one, so copies finished before a failure or a cancellation are there
            // for the next drag.
            model->sending().setPreparedExport(request.id,
                                               NativePreparedCopy{request.settings, request.region, file});
        }
    } catch (const std::exception& error) {
        // The first failure ends the loop, and the sounds after it are not tried.
        failure = error.what();
    }
    const auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    // Comes before the shutdown check and the status, so that the ended preparation is reported on
    // every path where the model still exists.
    model->sending().dragPreparationDidEnd();
    if (model->isShuttingDown()) {
        co_return;
    }
    model->setStatus(failure ? *failure : LibrarySending::kVariationsReady);
    model->notifyChange();
}

// Makes the file for one sent copy, from the cached render if there is one and by rendering
// otherwise. It takes no model, which lets the export run it on a worker thread.
void writeSentCopy(const std::filesystem::path& destination, const std::filesystem::path& cachedRender,
                   const std::filesystem::path& source, const NativeFXSettings& settings,
                   const std::optional<SoundRegion>& region, PlayerServices& player, std::stop_token stop) {
    std::filesystem::create_directories(destination.parent_path());
    if (fileExists(cachedRender)) {
        // The cached render is copied rather than moved, so it stays in the cache for later use.
        copyExclusively(cachedRender, destination);
        return;
    }
    // Looked at before the render, which is the costly part. The copying path above makes the same
    // check itself.
    if (fileExists(destination)) {
        throw std::filesystem::filesystem_error("Could not create the sent copy", destination,
                                                std::make_error_code(std::errc::file_exists));
    }
    // The partial file lies in the folder of the finished copy because a hard link works only
    // within one file system. It also means the final name never shows a half-written render.
    const LockedPartialFile partial(destination.parent_path());
    player.renderFXEdit(source, settings, region, partial.path(), stop);
    partial.giveUserFileMode();
    publishExclusively(partial.path(), destination);
}

// Turns a finished render into a recorded sent copy without rendering and without a wait, so it
// can be called while something is waiting for the answer.
std::filesystem::path sentCopyForPreparedEdit(LibraryModelContext& model, const LibrarySnapshot::Item& sound,
                                              const std::filesystem::path& render,
                                              const NativeFXSettings& settings,
                                              const std::optional<SoundRegion>& region) {
    LibrarySending& sending = model.sending();
    // The render's file name without its extension is taken as the token: "abc.wav" gives "abc".
    // The render must therefore be named by its token, or later exports of the same edit will not
    // find this copy.
    const std::string token = render.stem().string();
    const std::string editText = sending.delivery().describeEdit(settings, region);
    NativeSentAudio& store = sending.sentAudio();
    // Asked before the render is looked for, so a copy made earlier still serves after its render
    // has gone. Its record is left as it is.
    if (const auto existing = store.existingCopy(token)) {
        return *existing;
    }
    if (!fileExists(render)) {
        throw Failure(LibrarySending::kEditNoLongerPrepared);
    }
    const std::filesystem::path copy = store.newCopyURL(token, model.displayName(sound), editText);
    std::filesystem::create_directories(copy.parent_path());
    copyExclusively(render, copy);
    // No application is named, so a new record starts with an empty list of uses.
    sending.recordCopy(copy, token, sound, editText, std::nullopt);
    return copy;
}

} // namespace zav
