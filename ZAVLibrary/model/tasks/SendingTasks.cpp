/*
 * Sends library sounds to an editor, either placed on its timeline or handed over as files, and
 * reports the outcome through the model. A direct drop enters through directDropBody, which
 * prepares and transfers files itself or passes the sounds to spotSoundsBody. That body builds one
 * job per sound with makeSpotJobBody, sends the jobs as a batch or one by one, and sends a
 * finished file again where an editor refuses an adjustable edit. The coroutines hold the model
 * weakly: they let go of it before long waits and lock it again afterwards, so a wait does not
 * keep it alive. Settings, services and senders sit in one Shared object that every running task
 * co-owns.
 */
#include "model/tasks/SendingTasks.h"

#include "delivery/EditDescription.h"
#include "delivery/RenderedFXCache.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibrarySending.h"
#include "model/NativeEditorDestination.h"
#include "model/ProjectServices.h"
#include "model/QuickSearchLog.h"
#include "model/tasks/PeakHitTime.h"
#include "platform/AudioFileReader.h"
#include "platform/Diagnostics.h"
#include "platform/Failure.h"
#include "platform/FolderBookmark.h"
#include "platform/NumberFormat.h"
#include "platform/Sha256.h"
#include "platform/ThreadPool.h"
#include "platform/Workspace.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

namespace zav {

namespace fs = std::filesystem;

namespace {

// Thrown as a Failure and so ends a whole send; the next sentence is the result of a single sound
// inside a batch whose other sounds are already placed.
constexpr const char* kChanged = "The editor or source folder changed. Try Direct Drop again.";
constexpr const char* kChangedForOneSound = "The editor or source folder changed";
constexpr const char* kSelectSoundFirst = "Select a sound first";

using Item = LibrarySnapshot::Item;

// The model while it exists and is not shutting down; a placement ends as cancelled otherwise.
std::shared_ptr<LibraryModelContext> usable(const std::weak_ptr<LibraryModelContext>& weakModel) {
    // Throwing instead of returning null lets the coroutine bodies call this after a wait and go
    // on without a check. directDropBody catches the CancellationError and ends without a status,
    // a log line or a dialog.
    auto model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        throw CancellationError();
    }
    return model;
}

// An empty function counts as valid, so callers without a condition can leave it out. The bodies
// ask again after waits, because the editor or the folder may have changed in the meantime.
bool passes(const std::function<bool()>& isValid) {
    return !isValid || isValid();
}

// Asked before an activity is finished, so that one which is no longer listed is not finished
// again.
bool activityRuns(const NativeActivityCenter& center, const std::string& id) {
    return std::ranges::any_of(center.activities(),
                               [&id](const auto& activity) { return activity.id == id; });
}

// "Hit.WAV" gives "wav", and a file without an extension gives an empty string. The lambda takes
// an unsigned char because std::tolower is undefined for negative values, which bytes outside
// ASCII can be where char is signed.
std::string lowerExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Seconds from the placed audio's start to its hit, from the stored waveform over start…end.
double hitLead(const std::optional<PeakSnapshot>& peaks, double start, double end, bool reversed,
               double divisor) {
    // Written as a negated comparison so that an empty range, a reversed one and a NaN bound all
    // end here. A lead of 0 means the start of the audio is what gets placed.
    if (!peaks || !(start < end)) {
        return 0;
    }
    const auto hit = peakHitTime(*peaks, PeakHitRegion{start, end});
    if (!hit) {
        return 0;
    }
    // Reversed audio begins at `end`, so its lead is measured back from there. With a range of 2
    // to 6 s, a hit at 3 s and a divisor of 2, the lead is (3 - 2) / 2 = 0.5 s forwards and (6 -
    // 3) / 2 = 1.5 s reversed.
    return reversed ? (end - *hit) / divisor : (*hit - start) / divisor;
}

} // namespace

// ---- Files -----------------------------------------------------------------------------------------------

std::optional<std::string> keepAsName(const fs::path& file) {
    // The name carries the first four bytes of the content's SHA-256 as eight hex digits:
    // "Hit.wav" with a digest starting 12 34 56 78 becomes "Hit 12345678.wav". The same content
    // under the same name gives the same result again, while two different sounds called "Hit.wav"
    // get names of their own. This reads the whole file, so it belongs on a background thread. A
    // file that cannot be read gives none.
    try {
        const Sha256Digest digest = sha256OfFile(file);
        const std::string hex = hexEncodeDigest(std::span<const std::uint8_t>(digest.data(), 4));
        std::string name = file.stem().string() + " " + hex;
        if (file.has_extension()) {
            name += file.extension().string();
        }
        return name;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives 0 for a file that cannot be opened, has no usable sample rate or does not state its frame
// count, so callers treat 0 as an unknown length. Otherwise 96,000 frames at 48,000 Hz give 2 s.
double audioFileDuration(const fs::path& file) {
    try {
        const auto reader = openAudioFile(file);
        const AudioFileFormat& format = reader->format();
        if (!(format.sampleRate > 0) || !format.frameCount) {
            return 0;
        }
        return static_cast<double>(*format.frameCount) / format.sampleRate;
    } catch (const std::exception&) {
        return 0;
    }
}

// ---- What the tasks share ------------------------------------------------------------------------------

struct SendingTasks::Shared {
    // What the component was given. Null pointers and empty functions in it mean "use the
    // default", which the methods below fill in on each use.
    SendingServices services;
    // The model's main queue, set by the constructor before any task can run.
    MainQueue* clock = nullptr;
    // Made by the constructor only when the services bring no workspace, which is what lets
    // `workspace()` dereference one of the two without a check.
    std::unique_ptr<LinuxWorkspace> ownWorkspace;
    // Both senders are set by the constructor, either from the services or to the defaults, so the
    // bodies call them without testing for an override.
    SpotSender spotSender;
    SpotBatchSender spotBatchSender;

    Workspace& workspace() const {
        return services.workspace != nullptr ? *services.workspace : *ownWorkspace;
    }
    Executor& background() const {
        return services.background != nullptr ? *services.background
                                              : ThreadPool::shared().executor(TaskPriority::userInitiated);
    }
    // Works on a copy and fills only the gaps, so a clock or workspace given by the services stays
    // in force.
    SpotContext spotContext() const {
        SpotContext context = services.spot;
        if (context.clock == nullptr) {
            context.clock = clock;
        }
        if (context.workspace == nullptr) {
            context.workspace = &workspace();
        }
        return context;
    }
    EditorSendServices editorSendServices() const {
        EditorSendServices result = services.editorSend;
        if (result.workspace == nullptr) {
            result.workspace = &workspace();
        }
        // A missing clock is taken as the sign that no spot context was given for editor sends.
        // The context is then replaced as a whole, not completed field by field.
        if (result.spot.clock == nullptr) {
            result.spot = spotContext();
        }
        return result;
    }
    // The fallback log line is stamped with the main queue's date, so it follows the same clock as
    // the rest of the component.
    void log(const std::string& line) const {
        if (services.log) {
            services.log(line);
        } else {
            QuickSearchLog::write(clock->date(), line);
        }
    }
};

namespace {

using Shared = SendingTasks::Shared;

// Runs a script task away from the main thread and waits for its answer.
Task<SpotResult> placeDetached(std::shared_ptr<Shared> shared, SpotTarget target, SpotJob job,
                               std::string appName, std::optional<std::int32_t> process) {
    // `target` and `job` are parameters of this coroutine and so live in its frame until the
    // answer has arrived.
    Task<SpotResult> placing = target.place(shared->spotContext(), job.fileURL, job.edit, false, job.anchor,
                                            job.keepAs, std::move(appName), process);
    // Spawned on the background executor: the caller is suspended during the script and its thread
    // stays free.
    Job<SpotResult> running = spawn(shared->background(), std::move(placing));
    co_return co_await running;
}

// The sender for a placement without a given process. It looks through the running applications
// and lets the first one the target recognizes decide the answer, whether that is a placement or a
// failure. A target marked unavailable answers with its reason before any application is looked
// at.
Task<SpotResult> defaultSend(std::shared_ptr<Shared> shared, SpotTarget target, fs::path file,
                             std::optional<NativeAdobeEdit> edit, std::optional<SpotAnchor> anchor,
                             std::optional<std::string> keepAs) {
    if (target.unavailable) {
        co_return SpotResult::failure(*target.unavailable);
    }
    for (const RunningApplication& application : shared->workspace().runningApplications()) {
        // An empty name is passed on as none, so the target's test can tell a missing name from a
        // real one. The same optional later falls back to the target's own application name.
        const std::optional<std::string> name =
            application.localizedName.empty() ? std::nullopt : std::optional(application.localizedName);
        if (target.isProcess == nullptr || !target.isProcess(name, application.bundleIdentifier)) {
            continue;
        }
        // A matching application that is ending or may not be activated stops the search, with an
        // answer that differs from the one for an editor that is not running at all.
        if (application.activationPolicy == ActivationPolicy::prohibited || application.terminated) {
            co_return SpotResult::failure(target.label + " is not available");
        }
        // Moving the arguments inside the loop is sound because this iteration returns, so no
        // later one sees them empty.
        SpotJob job{std::move(file), std::move(edit), std::move(anchor), std::move(keepAs)};
        Task<SpotResult> placing = placeDetached(shared, target, std::move(job),
                                                 name.value_or(target.fallbackAppName), std::nullopt);
        co_return co_await std::move(placing);
    }
    co_return SpotResult::failure(target.notRunning);
}

// Hands all jobs to the target in a single call on the background executor. spotSoundsBody counts
// that call as one Undo step, however many sounds it holds.
Task<std::vector<SpotResult>> defaultBatch(std::shared_ptr<Shared> shared, SpotTarget target,
                                           std::vector<SpotJob> jobs, std::optional<std::int32_t> process) {
    Task<std::vector<SpotResult>> sending = target.send(shared->spotContext(), std::move(jobs), process);
    Job<std::vector<SpotResult>> running = spawn(shared->background(), std::move(sending));
    co_return co_await running;
}

// Runs the Premiere handoff with what the services provide and fills in a copy step and a setup
// prompt where they provide none. The sounds are not exported here: the handoff receives
// `exportSounds` as a function.
Task<SpotResult> defaultPremiereDrop(std::shared_ptr<Shared> shared, int count,
                                     std::function<void(int)> progress, std::optional<std::int32_t> process,
                                     std::function<bool()> isCurrent,
                                     NativePremiereHandoff::StatusPoster postStatus,
                                     NativePremiereHandoff::ExportStep exportSounds) {
    const SendingServices& services = shared->services;
    NativePremiereHandoff::PrepareCopies copies = services.premiereCopies;
    if (!copies) {
        // Captures the asset settings by value, so the step does not depend on this coroutine's
        // frame.
        copies = [assets = services.editorSend.assets](std::vector<NativeEditorAudio> sounds,
                                                       fs::path copiesFolder, fs::path cacheFolder,
                                                       std::function<void(int)> progress) {
            EditorAssetCopyHook hook;
            // The hook gets a zero-based index and the progress function a count of finished
            // copies, hence the + 1: the copy at index 0 reports 1.
            hook.copied = [progress](std::size_t index, const fs::path&) {
                if (progress) {
                    progress(static_cast<int>(index + 1));
                }
            };
            return prepareEditorAssets(std::move(sounds), std::move(copiesFolder), true,
                                       std::move(cacheFolder), std::move(hook), assets);
        };
    }
    NativePremiereHandoff::SetupPrompt prompt = services.premierePrompt;
    if (!prompt) {
        // The desktop host asks nothing with two answers yet: the setup is declined.
        prompt = [](const NativePremiereHandoff::SetupQuestion&) { return 0; };
    }
    // The environment is given the clock and the workspace that `shared` provides. The coroutine's
    // own shared pointer keeps both alive until the handoff has answered.
    NativePremiereHandoff::Environment environment{*shared->clock,
                                                   shared->workspace(),
                                                   std::move(prompt),
                                                   std::move(copies),
                                                   services.premiereWallClock,
                                                   services.premiereStorage,
                                                   {}};
    Task<SpotResult> dropping =
        NativePremiereHandoff::send(count, std::move(progress), process, std::move(isCurrent),
                                    std::move(postStatus), std::move(exportSounds), std::move(environment));
    co_return co_await std::move(dropping);
}

// ---- Hooks on the model ---------------------------------------------------------------------------------

void postStatusOn(LibraryModelContext& model, const std::string& text) {
    model.setStatus(text);
    model.activityCenter().postNotice(text, NativeActivityCenter::LogEntry::Outcome::notice);
    // Last, so that whoever reacts to the change already finds the new status and the notice.
    model.notifyChange();
}

// Keeps one record per sent file, found by its path relative to the store. Sending the same file
// again updates the time and the list of editors; title, sound and creation time stay as they were
// first written.
void recordSentSoundOn(LibraryModelContext& model, std::size_t index, const fs::path& file,
                       const std::vector<Item>& items, NativeEditorDestination destination) {
    // An index without a matching sound is ignored, so a copy that belongs to no item leaves no
    // record.
    if (index >= items.size()) {
        return;
    }
    const Item& sound = items[index];
    LibrarySending& sending = model.sending();
    NativeSentAudio& store = sending.sentAudio();
    const std::string title = model.displayName(sound);
    const bool voice = sending.isGeneratedVoice(sound);
    const auto now = model.mainQueue().date();
    const auto path = store.relativePath(file);
    // A file the store cannot express as a relative path is not recorded, because that path is the
    // key of the records.
    if (!path) {
        return;
    }
    const std::string editor(displayName(destination));
    auto& records = store.records();
    const auto found =
        std::ranges::find_if(records, [&](const NativeSentRecord& r) { return r.path == *path; });
    if (found != records.end()) {
        found->lastUsed = now;
        // Each editor is listed once, however often the file goes to it.
        if (std::ranges::find(found->uses, editor) == found->uses.end()) {
            found->uses.push_back(editor);
        }
    } else {
        NativeSentRecord record;
        record.path = *path;
        record.soundID = sound.id;
        record.title = title;
        record.created = now;
        record.lastUsed = now;
        record.uses = {editor};
        record.voice = voice;
        records.push_back(std::move(record));
    }
    // Saved after every recorded sound, so the records of earlier copies are already stored if a
    // later copy of the same send fails.
    store.save();
}

// The file handed over for one sound: its own file or a rendered copy with its stored edit; with
// `convert`, a file in a format the editor does not take becomes a rendered WAV copy.
Task<fs::path> prepareSendFile(std::weak_ptr<LibraryModelContext> weakModel, Item sound, std::string label,
                               bool convert) {
    // Exports with a copy of `sound`, because a conversion may need it again; the second export is
    // the last use and can take it.
    Task<fs::path> exporting =
        LibrarySending::exportAudio(weakModel, sound, false, std::nullopt, std::nullopt, label);
    fs::path file = co_await std::move(exporting);
    // Looks at the exported file, not the source. A sound whose edit was already rendered into an
    // accepted format is therefore not rendered a second time.
    if (convert && !isEditorReadyExtension(lowerExtension(file))) {
        Task<fs::path> converting =
            LibrarySending::exportAudio(weakModel, std::move(sound), true, std::nullopt, std::nullopt, label);
        file = co_await std::move(converting);
    }
    co_return file;
}

// Exports the sounds one after another for the handoff, without conversion. It is all or nothing:
// a failed check or export throws, and the files listed so far are not returned.
Task<std::vector<NativeEditorAudio>> exportForHandoffBody(std::weak_ptr<LibraryModelContext> weakModel,
                                                          std::vector<Item> items,
                                                          std::function<bool(const Item&)> check,
                                                          SpotTarget target) {
    std::vector<NativeEditorAudio> exported;
    for (const Item& item : items) {
        // Asked before each sound, not once, because every export is a wait during which the
        // editor or the folder can change.
        if (check && !check(item)) {
            throw Failure(kChanged);
        }
        Task<fs::path> preparing =
            LibrarySending::exportAudio(weakModel, item, false, std::nullopt, std::nullopt, target.label);
        fs::path file = co_await std::move(preparing);
        // Locked again after the wait, since only the display name needs the model. The strong
        // pointer ends with this pass of the loop, so the next export does not keep the model
        // alive.
        const auto model = usable(weakModel);
        exported.push_back(NativeEditorAudio{model->displayName(item), std::move(file)});
    }
    co_return exported;
}

// Sends one prepared job. Without a process it goes through the configured sender, which finds the
// application by itself. With a process it bypasses that sender and places the job in exactly that
// application.
Task<SpotResult> sendSpotJobBody(std::shared_ptr<Shared> shared, SpotJob job, SpotTarget target,
                                 std::optional<std::int32_t> process) {
    if (!process) {
        // Copied, so the function object lives in this coroutine's frame for the whole wait.
        const SpotSender sender = shared->spotSender;
        Task<SpotResult> sending = sender(target, job.fileURL, job.edit, job.anchor, job.keepAs);
        co_return co_await std::move(sending);
    }
    if (target.unavailable) {
        co_return SpotResult::failure(*target.unavailable);
    }
    // Looked up anew for each job, so an editor that quit between two sounds is noticed here and
    // answered as not running.
    const auto application = target.runningApplication(shared->workspace(), process);
    if (!application) {
        co_return SpotResult::failure(target.notRunning);
    }
    if (application->activationPolicy == ActivationPolicy::prohibited || application->terminated) {
        co_return SpotResult::failure(target.label + " is not available");
    }
    std::string appName =
        application->localizedName.empty() ? target.fallbackAppName : application->localizedName;
    Task<SpotResult> placing = placeDetached(shared, target, std::move(job), std::move(appName), process);
    co_return co_await std::move(placing);
}

// Turns one sound into a job: either the source file with an edit the editor applies itself
// (adjustable), or a finished file that already contains the edit. It also works out how long the
// placed audio lasts and how far into it the hit lies, which the caller needs for alignment and
// for placing sounds in a row. With `allowAdjustable` false the result is a finished file, which
// is how a refused edit is made again.
Task<PreparedSpotJob> makeSpotJobBody(std::weak_ptr<LibraryModelContext> weakModel,
                                      std::shared_ptr<Shared> shared, Item sound, SpotTarget target,
                                      bool alignHit, bool allowAdjustable, double offset) {
    auto model = usable(weakModel);

    // The inputs, read now: later changes do not reach this job.
    const NativeFXSettings settings = model->storedEffects(sound.id).value_or(NativeFXSettings{});
    std::optional<SoundRegion> region;
    // The selected region belongs to the current sound. For any other sound in the same send it
    // would cut at unrelated times, so those go without a region.
    if (const auto current = model->currentItem(); current && current->id == sound.id) {
        region = model->selectedRegion();
    }
    const bool keepWithProject = model->sending().sendKeepWithProject();
    const std::optional<fs::path> root = model->libraryFolder();
    // Inside the folder as written and with links resolved on both sides: a link in the library never
    // sends an edit of a file outside it.
    const std::optional<fs::path> file = root ? LibraryStore::fileInside(*root, sound.rel) : std::nullopt;

    // The duration from the stored waveform, else measured on the file.
    std::optional<PeakSnapshot> peaks;
    double duration = 0;
    // Copied out through the pointer while the model is still held; the copy remains usable after
    // the model is released for the waits below.
    if (const PeakSnapshot* stored = model->storedPeaks(sound.id)) {
        peaks = *stored;
        duration = stored->d;
    } else if (file) {
        // Released for the measurement. The result is used only after `usable` has confirmed that
        // the model still exists.
        model.reset();
        auto measure = [path = *file] { return audioFileDuration(path); };
        duration = co_await runOn(shared->background(), std::move(measure));
        model = usable(weakModel);
    }
    // An unreadable length becomes 0, which the code below turns into a length and lead of 0 where
    // no explicit region end is known.
    if (!std::isfinite(duration) || duration < 0) {
        duration = 0;
    }

    // Adjustable or finished, by the checks in order.
    const bool hasEffects = settings.hasEffects();
    std::error_code error;
    // The order matters: `file` is tested before it is dereferenced. A sound with neither effects
    // nor a region is not adjustable, since there is nothing to adjust and its file can go as it
    // is. The overload of `fs::exists` that takes an error code reports an unreachable file as
    // absent instead of throwing.
    bool adjustable = allowAdjustable &&
                      editSendingFromState(model->stateStore().state()) == NativeEditSending::adjustable &&
                      (hasEffects || region.has_value()) && file.has_value() && fs::exists(*file, error) &&
                      isEditorReadyExtension(lowerExtension(*file));
    double normalizationGain = 0;
    if (adjustable && settings.normalize) {
        model.reset();
        // Measures the level over the region when there is one, else over the whole file, so the
        // gain fits the part that will be heard.
        auto measure = [path = *file, region] {
            return region ? peakLevel(path, region->lower, region->upper, false)
                          : peakLevel(path, 0, 0, true);
        };
        const std::optional<float> level = co_await runOn(shared->background(), std::move(measure));
        model = usable(weakModel);
        // Silence or an unreadable file has no level to take a logarithm of, so the sound is sent
        // as a finished file instead.
        if (!level || !(*level > 0)) {
            adjustable = false;
        } else {
            // The gain that lifts or lowers the measured peak to the wanted one. For a target of
            // -1 dB and a level of 0.5 (about -6 dB) it is -1 + 6.02 = 5.02 dB.
            normalizationGain = settings.peakDb - 20 * std::log10(static_cast<double>(*level));
        }
    }
    adjustable = adjustable && settings.channels == "none";
    if (adjustable) {
        // Each editor takes only the edits listed for it here. Premiere gets a bare region without
        // effects. After Effects gets pitch within 24 semitones, reverse, gain and fade, but no
        // separate speed, filter, room or echo. Any other target gets a finished file. An effect
        // added to the settings must be excluded here too, or it would be dropped silently from
        // adjustable sends.
        if (target.id == "premiere") {
            adjustable = !hasEffects && region.has_value();
        } else if (target.id == "after-effects") {
            adjustable = std::abs(settings.pitch) <= 24 && settings.speed == 1 && !(settings.lowCut > 0) &&
                         !(settings.highCut > 0) && settings.room == "none" && !settings.echo;
        } else {
            adjustable = false;
        }
    }

    PreparedSpotJob prepared;
    if (adjustable) {
        NativeAdobeEdit edit;
        if (target.id == "premiere") {
            // The region is present here, because the Premiere case above requires one.
            edit.start = region->lower;
            edit.end = region->upper;
        } else {
            edit.start = region ? region->lower : 0;
            edit.end = region ? std::optional(region->upper) : std::nullopt;
            // Pitch is carried as playback speed: 12 semitones give 2, -12 give 0.5, and the limit
            // of 24 keeps the speed between 0.25 and 4.
            edit.speed = std::pow(2.0, settings.pitch / 12);
            edit.reverse = settings.reverse;
            // The user's gain and the normalization gain are both in dB and therefore add up.
            edit.gainDb = settings.gainDb + normalizationGain;
            // Milliseconds to seconds: 250 becomes 0.25. A negative fade counts as none.
            edit.fade = settings.fade ? std::max(settings.fadeMs, 0.0) / 1000 : 0;
        }
        // An open end stands for the end of the sound. If the duration is unknown (0), the range
        // is empty and both length and lead come out as 0.
        const double end = edit.end.value_or(duration);
        const double start = edit.start;
        const double divisor = std::max(edit.speed, 0.01);
        // The length on the timeline, not in the source: 2 to 6 s at speed 2 lasts (6 - 2) / 2 = 2
        // s.
        prepared.length = end > start ? (end - start) / divisor : 0;
        prepared.lead = hitLead(peaks, start, end, edit.reverse, divisor);
        prepared.job.fileURL = file->lexically_normal();
        prepared.job.edit = edit;
        prepared.adjustable = true;
    } else {
        model.reset();
        Task<fs::path> preparing = prepareSendFile(weakModel, sound, target.label, false);
        fs::path finished = co_await std::move(preparing);
        model = usable(weakModel);
        // The finished file already holds the edit, but its length and lead are computed from the
        // settings and the stored waveform, so the rendered file is not measured again.
        if (hasEffects || region) {
            const double start = region ? region->lower : 0;
            const double end = region ? region->upper : duration;
            // A render can change pitch and speed together, so both count: pitch 12 with speed 1.5
            // plays 2 * 1.5 = 3 times as fast. Speeds outside 0.25 to 4 are clamped before they
            // enter the length.
            const double rate = std::pow(2.0, settings.pitch / 12) * std::clamp(settings.speed, 0.25, 4.0);
            const double divisor = std::max(rate, 0.01);
            prepared.length = end > start ? (end - start) / divisor : 0;
            prepared.lead = hitLead(peaks, start, end, settings.reverse, divisor);
        } else {
            prepared.length = duration;
            // Without an edit the hit is searched in the whole waveform. A sound without a stored
            // waveform has no known hit and is placed by its start.
            const auto hit = peaks ? peakHitTime(*peaks) : std::nullopt;
            prepared.lead = hit.value_or(0);
        }
        prepared.job.fileURL = std::move(finished);
    }
    // Both values reach the editor and the running offset in spotSoundsBody, where one infinite or
    // NaN value would spoil the position of every later sound.
    if (!std::isfinite(prepared.length)) {
        prepared.length = 0;
    }
    if (!std::isfinite(prepared.lead)) {
        prepared.lead = 0;
    }

    // Anchor and the name kept with the editor's project.
    if (!alignHit || !model->sending().sendHitOnPlayhead()) {
        prepared.lead = 0;
    }
    // A job without an anchor stays at the playhead by its start. One is needed only when the hit
    // or a later place in the row shifts the audio.
    if (prepared.lead > 0 || offset != 0) {
        prepared.job.anchor = SpotAnchor{std::nullopt, 0, prepared.lead, std::nullopt, offset};
    }
    if (keepWithProject) {
        // The file is hashed on the background executor, and the model is not needed any more. If
        // hashing fails, the job simply carries no name to keep.
        model.reset();
        auto name = [path = prepared.job.fileURL] { return keepAsName(path); };
        prepared.job.keepAs = co_await runOn(shared->background(), std::move(name));
    }
    co_return prepared;
}

// One step reads "one Undo step there", three read "3 Undo steps there".
std::string undoText(int steps) {
    return steps == 1 ? std::string("one Undo step there") : formatDecimal(steps) + " Undo steps there";
}

// Places all sounds and sums up the outcome in one result. Premiere goes through its own handoff;
// other targets take a batch when a batch sender is set, else one sound at a time. A change found
// through `isValid` before anything is sent throws, while refusals by the editor come back as
// failed results.
Task<SpotResult> spotSoundsBody(std::weak_ptr<LibraryModelContext> weakModel, std::shared_ptr<Shared> shared,
                                std::vector<Item> sounds, SpotTarget target,
                                std::optional<std::int32_t> process, std::function<bool()> isValid,
                                std::function<void(int)> progress) {
    if (sounds.empty()) {
        co_return SpotResult::failure(kSelectSoundFirst);
    }
    if (target.id == "premiere") {
        // Holds the model weakly, so a status that arrives after the model has gone is dropped.
        auto poster = [weakModel](const std::string& text) {
            if (const auto model = weakModel.lock(); model && !model->isShuttingDown()) {
                postStatusOn(*model, text);
            }
        };
        // Not a coroutine itself: it passes copies into exportForHandoffBody, whose frame then
        // owns them. The export therefore does not depend on how long this function object lives.
        auto exportSounds = [weakModel, sounds, isValid, target]() {
            return exportForHandoffBody(
                weakModel, sounds, [isValid](const Item&) { return passes(isValid); }, target);
        };
        const int count = static_cast<int>(sounds.size());
        Task<SpotResult> dropping =
            shared->services.premiereDrop
                ? shared->services.premiereDrop(count, progress, process, isValid, poster, exportSounds)
                : defaultPremiereDrop(shared, count, progress, process, isValid, poster, exportSounds);
        co_return co_await std::move(dropping);
    }
    if (target.unavailable) {
        co_return SpotResult::failure(*target.unavailable);
    }

    const std::size_t count = sounds.size();
    bool inARow = false;
    SpotBatchSender batch;
    {
        const auto model = usable(weakModel);
        // A single sound has no row, so it is placed at the playhead whatever the setting says.
        inARow = count > 1 && model->sending().sendInARow();
        batch = shared->spotBatchSender;
    }
    const std::string placement = inARow ? "one after another from the playhead" : "at the playhead";
    const std::string& label = target.label;
    // Where the next sound of a row starts, in seconds after the playhead.
    double acc = 0;
    // In a row only the first sound puts its hit on the playhead, and the others follow end to
    // start. Without a row every sound is aligned by its own hit.
    const auto alignFor = [&](std::size_t index) { return index == 0 || !inARow; };
    const auto offsetFor = [&](std::size_t index) { return inARow && index > 0 ? acc : 0.0; };
    const auto advance = [&](std::size_t index, const PreparedSpotJob& prepared) {
        // The first sound begins `lead` seconds before the playhead, so it ends that much earlier.
        // With a length of 3 s and a lead of 1 s the second sound starts at 2 s, and if that lasts
        // 4 s the third starts at 6 s. Later sounds have no lead, so their full length is added.
        acc = index == 0 ? prepared.length - prepared.lead : acc + prepared.length;
    };
    const auto report = [&](int done) {
        if (progress) {
            progress(done);
        }
    };

    if (batch) {
        // What the retry below needs to rebuild a sound for the same position: its offset and its
        // alignment, and whether the job carried an edit at all.
        struct Element {
            SpotJob job;
            bool isEdit = false;
            double offset = 0;
            bool align = false;
        };
        if (!passes(isValid)) {
            throw Failure(kChanged);
        }
        std::vector<Element> elements;
        for (std::size_t index = 0; index < count; ++index) {
            const bool align = alignFor(index);
            const double offset = offsetFor(index);
            Task<PreparedSpotJob> making =
                makeSpotJobBody(weakModel, shared, sounds[index], target, align, true, offset);
            PreparedSpotJob prepared = co_await std::move(making);
            advance(index, prepared);
            elements.push_back(Element{std::move(prepared.job), prepared.adjustable, offset, align});
            // Preparing counts as the first half of the progress, and the batch answer brings the
            // rest. With four sounds it reports 0, 1, 1, 2 and then 4.
            report(static_cast<int>((index + 1) / 2));
            if (index + 1 < count && !passes(isValid)) {
                throw Failure(kChanged);
            }
        }
        // The last moment to stop without a trace: up to here files were only prepared and the
        // editor has not been touched.
        if (!passes(isValid)) {
            throw Failure(kChanged);
        }
        std::vector<SpotJob> jobs;
        jobs.reserve(count);
        for (const Element& element : elements) {
            jobs.push_back(element.job);
        }
        // The batch sender takes no process, so a given one goes to the default batch directly.
        Task<std::vector<SpotResult>> sending =
            process ? defaultBatch(shared, target, std::move(jobs), process) : batch(target, std::move(jobs));
        std::vector<SpotResult> results = co_await std::move(sending);
        report(static_cast<int>(count));

        // The batch is one step and each resend adds one: five sounds of which two are sent again
        // make 3.
        int undoSteps = 1;
        // Bounded by both counts, because the editor may answer for fewer sounds than were sent.
        // Only a refused edit is tried again; a finished file that was refused would be refused
        // again.
        for (std::size_t index = 0; index < std::min(results.size(), count); ++index) {
            if (!results[index].unsupported || !elements[index].isEdit) {
                continue;
            }
            // Made with adjustable edits switched off but with the same alignment and offset, so
            // the replacement lands where the edit would have been.
            Task<PreparedSpotJob> remaking =
                makeSpotJobBody(weakModel, shared, sounds[index], target, elements[index].align, false,
                                elements[index].offset);
            PreparedSpotJob finished = co_await std::move(remaking);
            if (!passes(isValid)) {
                // Other sounds of the batch may be placed already, so a change marks only this
                // sound as failed instead of throwing away the whole result.
                results[index] = SpotResult::failure(kChangedForOneSound);
                continue;
            }
            Task<SpotResult> resending = sendSpotJobBody(shared, std::move(finished.job), target, process);
            results[index] = co_await std::move(resending);
            ++undoSteps;
        }

        std::vector<std::size_t> failed;
        for (std::size_t index = 0; index < count; ++index) {
            // A sound without an answer counts as not placed.
            if (index >= results.size() || !results[index].ok) {
                failed.push_back(index);
            }
        }
        if (failed.empty()) {
            co_return SpotResult{true,
                                 formatDecimal(static_cast<std::int64_t>(count)) + " sounds placed " +
                                     placement + " in " + label + " (" + undoText(undoSteps) + ")",
                                 false};
        }
        const std::string first =
            failed.front() < results.size() ? results[failed.front()].message : label + " didn't answer";
        // Nothing was placed, so the first reason alone is the answer, without a count or names.
        if (failed.size() == count) {
            co_return SpotResult::failure(first);
        }
        const auto model = usable(weakModel);
        std::string names;
        // At most three names are quoted. With five failures the message lists three and adds "
        // and 2 more".
        for (std::size_t shown = 0; shown < std::min<std::size_t>(failed.size(), 3); ++shown) {
            names += (shown == 0 ? "" : ", ") + std::string("\u201c") +
                     model->displayName(sounds[failed[shown]]) + "\u201d";
        }
        const std::string more =
            failed.size() >= 4 ? " and " + std::to_string(failed.size() - 3) + " more" : std::string();
        co_return SpotResult::failure(std::to_string(count - failed.size()) + " of " + std::to_string(count) +
                                      " sounds placed in " + label + " (" + undoText(undoSteps) +
                                      "); not placed: " + names + more + " \u2014 " + first);
    }

    // One at a time.
    for (std::size_t index = 0; index < count; ++index) {
        const bool align = alignFor(index);
        const double offset = offsetFor(index);
        Task<PreparedSpotJob> making =
            makeSpotJobBody(weakModel, shared, sounds[index], target, align, true, offset);
        PreparedSpotJob prepared = co_await std::move(making);
        // Asked after the preparation, which can take a while, and directly before the editor is
        // touched.
        if (!passes(isValid)) {
            throw Failure(kChanged);
        }
        Task<SpotResult> sending = sendSpotJobBody(shared, prepared.job, target, process);
        SpotResult answer = co_await std::move(sending);
        // The editor does not take this edit, so the same sound is rendered and sent once more at
        // the same position. A second refusal is final.
        if (answer.unsupported && prepared.adjustable) {
            logDiagnostic(label + ": " + answer.message + "; sending a finished file", true);
            Task<PreparedSpotJob> remaking =
                makeSpotJobBody(weakModel, shared, sounds[index], target, align, false, offset);
            prepared = co_await std::move(remaking);
            if (!passes(isValid)) {
                throw Failure(kChanged);
            }
            Task<SpotResult> resending = sendSpotJobBody(shared, prepared.job, target, process);
            answer = co_await std::move(resending);
        }
        report(static_cast<int>(index + 1));
        if (answer.ok) {
            // The running offset moves on only after a successful placement, using the length of
            // the job that was really sent, which may be the remade one.
            if (index + 1 < count) {
                advance(index, prepared);
                continue;
            }
            // For a single sound the editor's own message is kept.
            if (count == 1) {
                co_return answer;
            }
            // Every sound was placed by a call of its own, so there are as many Undo steps as
            // sounds.
            const std::string n = formatDecimal(static_cast<std::int64_t>(count));
            co_return SpotResult{
                true, n + " sounds placed " + placement + " in " + label + " (" + n + " Undo steps there)",
                false};
        }
        // The first sound failed, so nothing is placed yet and the plain reason says enough.
        if (index == 0) {
            co_return answer;
        }
        const auto model = usable(weakModel);
        // The send stops at the first failure. `index` is therefore also the number of sounds
        // placed before it: a failure at index 2 of 5 reads "2 of 5 sounds placed".
        co_return SpotResult::failure(std::to_string(index) + " of " + std::to_string(count) +
                                      " sounds placed in " + label + "; \u201c" +
                                      model->displayName(sounds[index]) + "\u201d wasn't: " + answer.message);
    }
    co_return SpotResult::failure(kSelectSoundFirst); // not reached: every sound answers above
}

// Runs one direct drop from the first check to the final message. The `try` block leaves either an
// answer or a failure text, and the part after it turns that into log, status, activity and
// dialog. A cancelled drop leaves neither and tells the user nothing.
Task<void> directDropBody(std::weak_ptr<LibraryModelContext> weakModel, std::shared_ptr<Shared> shared,
                          LibraryModelTasks::DirectDropRequest request) {
    auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    const std::string name(displayName(request.destination));
    const auto count = static_cast<std::int64_t>(request.sounds.size());
    const std::string activityID = request.activityID;

    // Declared outside the `try` blocks so that the access lasts until the whole drop has ended,
    // not just until the folder was opened.
    FolderAccessScope access;
    if (request.sourceFolder) {
        try {
            access = model->libraryStore().accessSourceRoot();
        } catch (const std::exception&) {
            // Sent without the folder's access; preparing each sound says what is missing.
        }
    }

    std::optional<SpotResult> answer;
    std::optional<std::string> failure;
    try {
        if (!passes(request.isValid)) {
            throw Failure(kChanged);
        }
        // Looks the model up on each call, so progress that arrives after shutdown is ignored.
        auto progress = [weakModel, activityID, count](std::int64_t done) {
            if (const auto owner = weakModel.lock(); owner && !owner->isShuttingDown()) {
                owner->activityCenter().progress(activityID, done, count);
            }
        };
        if (request.destination == NativeEditorDestination::afterEffects ||
            request.destination == NativeEditorDestination::premiere) {
            const SpotTarget& target = request.destination == NativeEditorDestination::premiere
                                           ? SpotTarget::premiere()
                                           : SpotTarget::afterEffects();
            // spotSoundsBody works from the weak pointer; holding the model here as well would
            // keep it alive for the entire placement.
            model.reset();
            Task<SpotResult> placing =
                spotSoundsBody(weakModel, shared, request.sounds, target, request.processIdentifier,
                               request.isValid, [progress](int done) { progress(done); });
            answer = co_await std::move(placing);
        } else {
            const bool finished =
                editSendingFromState(model->stateStore().state()) == NativeEditSending::finished;
            std::vector<NativeEditorAudio> audio;
            for (std::size_t index = 0; index < request.sounds.size(); ++index) {
                const Item& sound = request.sounds[index];
                // Conversion is skipped when the user wants finished files. Otherwise it is
                // allowed if the source folder is unknown or the source's format is not one the
                // editor takes. It is only a permission: prepareSendFile still checks the format
                // of the exported file.
                const bool convert =
                    !finished && (!request.sourceFolder ||
                                  !isEditorReadyExtension(lowerExtension(*request.sourceFolder / fileNameBytes(sound.rel))));
                model.reset();
                Task<fs::path> preparing = prepareSendFile(weakModel, sound, "CapCut", convert);
                fs::path file = co_await std::move(preparing);
                model = usable(weakModel);
                audio.push_back(NativeEditorAudio{model->displayName(sound), std::move(file)});
                progress(static_cast<std::int64_t>(index + 1));
            }
            // Called with each copy made, and records it against the sound at the same index. It
            // ignores a copy that arrives once the model is gone.
            SentSoundRecorder record = [weakModel](std::size_t index, const fs::path& copy,
                                                   const std::vector<Item>& items,
                                                   NativeEditorDestination as) {
                if (const auto owner = weakModel.lock(); owner && !owner->isShuttingDown()) {
                    recordSentSoundOn(*owner, index, copy, items, as);
                }
            };
            model.reset();
            Task<SpotResult> transfer =
                sendToEditorWithProgress(std::move(audio), NativeEditorDestination::capCut, finished,
                                         request.sourceFolder, request.sounds, std::move(record),
                                         NativeEditorDestination::capCut, shared->editorSendServices());
            answer = co_await std::move(transfer);
            model = usable(weakModel);
            // Cleared out only after the transfer has answered, not while its copies are being
            // made.
            model->sending().removeExpiredCapCutCopies();
        }
    } catch (const CancellationError&) {
        // Handled apart from other errors: a cancelled drop is not a problem to report, and the
        // model may be gone by now.
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }

    // Locked by hand and not with `usable`, because a CancellationError thrown here would be
    // outside the `try` block and leave the coroutine.
    model = weakModel.lock();
    if (!model || model->isShuttingDown()) {
        co_return;
    }
    NativeActivityCenter& center = model->activityCenter();
    const std::string title = "Direct Drop to " + name + " didn't happen";
    if (answer) {
        shared->log("Send result (" + name + ", " + std::to_string(count) +
                    "): " + (answer->ok ? "ok" : "failed") + " \u2014 " + answer->message);
        // Only a complete success counts as use. A partly placed send answers with `ok` false, so
        // none of its sounds are collected or counted.
        if (answer->ok) {
            model->projects().collectSentSounds(request.sounds, name);
            model->addSoundsUsed(count, false);
        }
        model->setStatus(answer->message);
        // The finish logs the outcome, posts its notice and plays the completion or the problem sound; a
        // failure is told by the dialog below as well.
        if (activityRuns(center, activityID)) {
            center.finish(activityID, answer->message, answer->ok);
        }
        // Comes before the dialog, so status and activity already show the outcome when the dialog
        // appears.
        model->notifyChange();
        if (!answer->ok) {
            model->sending().reportDirectDropProblem(title, answer->message);
        }
        co_return;
    }
    // Reached only without an answer, so the text is the message of the exception caught above.
    const std::string description = failure.value_or(std::string());
    shared->log("Send error (" + name + "): " + description);
    model->setStatus(description);
    if (activityRuns(center, activityID)) {
        center.finish(activityID, description, false);
    }
    model->notifyChange();
    model->sending().reportDirectDropProblem(title, description);
}

} // namespace

// ---- The component ------------------------------------------------------------------------------------

SendingTasks::SendingTasks(LibraryModelContext& model, SendingServices services)
    : model_(model)
    , shared_(std::make_shared<Shared>()) {
    // Comes first, because everything below decides by what the services contain.
    shared_->services = std::move(services);
    shared_->clock = &model.mainQueue();
    if (shared_->services.workspace == nullptr) {
        shared_->ownWorkspace = std::make_unique<LinuxWorkspace>();
    }
    // The default senders hold what they share weakly: they are stored in it.
    const std::weak_ptr<Shared> weakShared = shared_;
    if (shared_->services.spotSender) {
        shared_->spotSender = *shared_->services.spotSender;
    } else {
        // A strong pointer here would make Shared own itself through its sender and never be
        // freed. The lock fails once the component and all its tasks have let go, and the call
        // then ends as cancelled.
        shared_->spotSender =
            [weakShared](SpotTarget target, fs::path file, std::optional<NativeAdobeEdit> edit,
                         std::optional<SpotAnchor> anchor, std::optional<std::string> keepAs) {
                const auto shared = weakShared.lock();
                if (!shared) {
                    throw CancellationError();
                }
                return defaultSend(shared, std::move(target), std::move(file), std::move(edit),
                                   std::move(anchor), std::move(keepAs));
            };
    }
    if (shared_->services.spotBatchSender) {
        shared_->spotBatchSender = *shared_->services.spotBatchSender;
    } else {
        shared_->spotBatchSender = [weakShared](SpotTarget target, std::vector<SpotJob> jobs) {
            const auto shared = weakShared.lock();
            if (!shared) {
                throw CancellationError();
            }
            return defaultBatch(shared, std::move(target), std::move(jobs), std::nullopt);
        };
    }
}

// Running tasks own Shared through their own pointer, so destroying the component does not take
// the services or senders away from them.
SendingTasks::~SendingTasks() = default;

Task<void> SendingTasks::runDirectDrop(LibraryModelTasks::DirectDropRequest request) {
    // Passes the weak model and the shared state instead of `this`, so the coroutine can outlive
    // the component. The other task methods do the same.
    return directDropBody(model_.weakContext(), shared_, std::move(request));
}

Task<SpotResult> SendingTasks::spotSounds(std::vector<LibrarySnapshot::Item> sounds, SpotTarget target,
                                          std::optional<std::int32_t> process, std::function<bool()> isValid,
                                          std::function<void(int)> progress) {
    return spotSoundsBody(model_.weakContext(), shared_, std::move(sounds), std::move(target), process,
                          std::move(isValid), std::move(progress));
}

Task<PreparedSpotJob> SendingTasks::makeSpotJob(LibrarySnapshot::Item sound, SpotTarget target, bool alignHit,
                                                bool allowAdjustable, double offset) {
    return makeSpotJobBody(model_.weakContext(), shared_, std::move(sound), std::move(target), alignHit,
                           allowAdjustable, offset);
}

Task<SpotResult> SendingTasks::sendSpotJob(SpotJob job, SpotTarget target,
                                           std::optional<std::int32_t> process) {
    return sendSpotJobBody(shared_, std::move(job), std::move(target), process);
}

// For callers that already know the model is alive: it uses the component's reference directly,
// without the weak lookup of the coroutines.
void SendingTasks::postStatus(const std::string& text) {
    postStatusOn(model_, text);
}

Task<std::vector<NativeEditorAudio>>
SendingTasks::exportForHandoff(std::vector<LibrarySnapshot::Item> items,
                               std::function<bool(const LibrarySnapshot::Item&)> check, SpotTarget target) {
    return exportForHandoffBody(model_.weakContext(), std::move(items), std::move(check), std::move(target));
}

void SendingTasks::recordSentSound(std::size_t index, const fs::path& file,
                                   const std::vector<LibrarySnapshot::Item>& items,
                                   NativeEditorDestination destination) {
    recordSentSoundOn(model_, index, file, items, destination);
}

fs::path SendingTasks::exportPreparedEdit(const LibrarySnapshot::Item& sound, const fs::path& render,
                                          const NativeFXSettings& settings,
                                          const std::optional<SoundRegion>& region) {
    return sentCopyForPreparedEdit(model_, sound, render, settings, region);
}

// Goes to the built-in sender even when the services have replaced `spotSender`. The batch method
// below does the same for batches.
Task<SpotResult> SendingTasks::defaultSpotSender(SpotTarget target, fs::path file,
                                                 std::optional<NativeAdobeEdit> edit,
                                                 std::optional<SpotAnchor> anchor,
                                                 std::optional<std::string> keepAs) {
    return defaultSend(shared_, std::move(target), std::move(file), std::move(edit), std::move(anchor),
                       std::move(keepAs));
}

Task<std::vector<SpotResult>> SendingTasks::defaultSpotBatchSender(SpotTarget target,
                                                                   std::vector<SpotJob> jobs) {
    return defaultBatch(shared_, std::move(target), std::move(jobs), std::nullopt);
}

// The reference stays valid as long as the shared state does; a caller that waits should take a
// copy, as sendSpotJobBody does.
const SpotSender& SendingTasks::spotSender() const {
    return shared_->spotSender;
}

const SpotBatchSender& SendingTasks::spotBatchSender() const {
    return shared_->spotBatchSender;
}

} // namespace zav
