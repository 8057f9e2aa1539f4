/*
 * Sends the open sound to a video editor as a WAV file and brings comp data back from After
 * Effects. A send waits on the main queue for pending audio, takes the finished mix, writes it in
 * the background and passes the file with an anchor to the editor sender. One comp reader serves
 * matching, starting the next sound, reopening a selected layer and refitting on activation. The
 * tasks that use this object hold a weak life token and check it after each wait before touching
 * self. The sent-files record in the library links file names to mix ids, which is how a layer's
 * file leads back to its draft.
 */
#include "studio/session/StudioSessionSend.h"

#include "composition/engine/StudioSeparation.h"
#include "platform/Failure.h"
#include "platform/MainQueue.h"
#include "platform/Workspace.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioLibraryPort.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioSentFiles.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSessionOutput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

namespace zav {

namespace fs = std::filesystem;
using Outcome = NativeActivityCenter::LogEntry::Outcome;

namespace {

constexpr double kSendPollInterval = 0.02;

// The lambda takes unsigned char because std::toupper is undefined for the negative values a plain
// char can hold.
std::string sendUpperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Picks the plainest text available: a Failure's own message, then the bare text of a system
// error's code, whose what() may carry extra context, and what() for the rest.
std::string sendErrorText(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        return failure->message();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return system->code().message();
    }
    return error.what();
}

// A missing key or a value of another type counts as false.
bool sendStoredBool(const StudioLibraryPort& library, const char* key) {
    const nlohmann::json* value = library.stateValue(key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Equal times, two that are not numbers counting as equal, so a comp read with such a time twice is
// the same comp.
bool sameCompTime(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameCompTimes(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameCompTime);
}

// The comp's time is compared as well, so a caller that doesn't care about it has to make the two
// equal first, as refitTask does. A new field that matters for fitting must be added here, or a
// change in it goes unnoticed.
bool sameComp(const SpotComp& a, const SpotComp& b) {
    const auto sameOptional = [](const std::optional<double>& x, const std::optional<double>& y) {
        return x.has_value() == y.has_value() && (!x || sameCompTime(*x, *y));
    };
    return a.name == b.name && sameCompTime(a.fps, b.fps) && sameCompTime(a.duration, b.duration) &&
           sameCompTime(a.time, b.time) && sameCompTime(a.workStart, b.workStart) &&
           sameCompTime(a.workDuration, b.workDuration) && a.id == b.id && sameCompTimes(a.markers, b.markers) &&
           sameOptional(a.keyframe, b.keyframe) && sameCompTimes(a.otherKeyframes, b.otherKeyframes) &&
           a.layerFile == b.layerFile;
}

// The first running application that is `target`'s editor, in the order the desktop lists them.
std::optional<RunningApplication> runningEditorApplication(const Workspace& workspace, const SpotTarget& target) {
    for (RunningApplication& application : workspace.runningApplications()) {
        // An empty name is passed on as no name, so a matcher isn't handed an empty string as if
        // it were one.
        const std::optional<std::string> name =
            application.localizedName.empty() ? std::nullopt : std::optional(application.localizedName);
        if (target.isProcess != nullptr && target.isProcess(name, application.bundleIdentifier)) {
            return std::move(application);
        }
    }
    return std::nullopt;
}

// Finds the running editor and lets the target place the file on the background executor. The
// failures are tested from the most specific: a target that is unavailable reports its own reason
// before any process is looked for.
Task<SpotResult> sendToEditorByDefault(std::shared_ptr<const Workspace> workspace, MainQueue* clock, Executor* background,
                               SpotTarget target, fs::path file, std::optional<SpotAnchor> anchor) {
    if (target.unavailable) {
        co_return SpotResult::failure(*target.unavailable);
    }
    const std::optional<RunningApplication> application = runningEditorApplication(*workspace, target);
    if (!application) {
        co_return SpotResult::failure(target.notRunning);
    }
    // A background-only or ended process is refused here, although isAfterEffectsRunning counts it
    // as running.
    if (application->activationPolicy == ActivationPolicy::prohibited || application->terminated) {
        co_return SpotResult::failure(target.label + " is not available");
    }
    std::string appName = application->localizedName.empty() ? target.fallbackAppName : application->localizedName;
    // The context holds only a raw pointer to the workspace. The shared pointer in this
    // coroutine's parameters keeps it alive until the placing has been awaited.
    SpotContext context;
    context.clock = clock;
    context.workspace = workspace.get();
    Task<SpotResult> placing = target.place(std::move(context), std::move(file), std::nullopt, true, std::move(anchor),
                                            std::nullopt, std::move(appName));
    Job<SpotResult> running = spawn(*background, std::move(placing));
    co_return co_await running;
}

// Answers with a comp, or with a SpotResult that says why there is none. Unlike sending, it
// doesn't look at the activation policy or whether the process has ended.
Task<SpotCompReading> readCompByDefault(std::shared_ptr<const Workspace> workspace, MainQueue* clock,
                                    Executor* background, SpotTarget target) {
    const std::optional<RunningApplication> application = runningEditorApplication(*workspace, target);
    if (!application) {
        co_return SpotCompReading(SpotResult::failure(target.notRunning));
    }
    std::string appName = application->localizedName.empty() ? target.fallbackAppName : application->localizedName;
    SpotContext context;
    context.clock = clock;
    context.workspace = workspace.get();
    Job<SpotCompReading> running = spawn(*background, target.fetchComp(std::move(context), std::move(appName)));
    co_return co_await running;
}

} // namespace

// What a send fixes at the press: name, options, target and file. The audio is not part of it,
// since it is taken only when the renders are done; mixID and session are there to tell whether
// the same sound is still open by then.
struct StudioSessionSend::Captured {
    std::string mixID;
    std::string name;
    std::int64_t session = 0;
    bool mono = false;
    bool normalize = false;
    SpotTarget target;
    fs::path file;
};

StudioSessionSend::StudioSessionSend(StudioSession& session, MainQueue& mainQueue, Executor& background,
                                     Services services)
    : session_(session)
    , mainQueue_(mainQueue)
    , background_(background)
    , services_(std::move(services)) {
    sendsDirectory_ = services_.sendsDirectory.empty() ? applicationFolder() / kStudioSendsFolderName
                                                       : services_.sendsDirectory;
    // A purely textual cleanup that resolves dots and double separators without touching the disk,
    // so the folder need not exist yet.
    sendsDirectory_ = sendsDirectory_.lexically_normal();
    // The workspace has to be set before the sender and the reader, because both defaults capture
    // it.
    if (!services_.workspace) {
        services_.workspace = std::make_shared<LinuxWorkspace>();
    }
    if (!services_.editorSender) {
        services_.editorSender = defaultEditorSender(services_.workspace, mainQueue_, background_);
    }
    if (!services_.compReader) {
        services_.compReader = defaultCompReader(services_.workspace, mainQueue_, background_);
    }
}

StudioSessionSend::EditorSender StudioSessionSend::defaultEditorSender(std::shared_ptr<const Workspace> workspace,
                                                                       MainQueue& clock, Executor& background) {
    // The workspace is shared, but the clock and the executor are held as raw pointers and must
    // outlive the returned function.
    return [workspace = std::move(workspace), clock = &clock, background = &background](
               SpotTarget target, fs::path file, std::optional<SpotAnchor> anchor) {
        return sendToEditorByDefault(workspace, clock, background, std::move(target), std::move(file), std::move(anchor));
    };
}

StudioSessionSend::CompReader StudioSessionSend::defaultCompReader(std::shared_ptr<const Workspace> workspace,
                                                                   MainQueue& clock, Executor& background) {
    return [workspace = std::move(workspace), clock = &clock, background = &background](SpotTarget target) {
        return readCompByDefault(workspace, clock, background, std::move(target));
    };
}

bool StudioSessionSend::isAfterEffectsRunning() const {
    if (services_.afterEffectsRunning) {
        return services_.afterEffectsRunning();
    }
    // A background-only or ended After Effects still counts.
    return runningEditorApplication(*services_.workspace, SpotTarget::afterEffects()).has_value();
}

// ---- Sending

SpotTarget StudioSessionSend::sendTarget() const {
    const nlohmann::json* stored = session_.services().library.stateValue(kSendTargetKey);
    if (stored != nullptr && stored->is_string()) {
        if (auto target = SpotTarget::lookup(stored->get<std::string>()); target && !target->unavailable) {
            return *target;
        }
    }
    return SpotTarget::afterEffects();
}

// Covers both stages of rendering. No false gap shows between them, because the last layer render
// removes its task and schedules the remix within one call on the main thread.
bool StudioSessionSend::pendingAudio() const {
    return !session_.renderWork().renderTasks.empty() || session_.renderWork().remixTask.has_value();
}

// Gives the path the open mix is written to, creating the folder first; a failure there is thrown
// and reported by sendSound. The record is saved only when a new name was added to it.
fs::path StudioSessionSend::sendFileURL() {
    fs::create_directories(sendsDirectory_);
    StudioLibraryPort& library = session_.services().library;
    // Ids are upper-cased for the record, and reopenSentSound does the same before comparing, so
    // letter case can't separate a file from its draft.
    const std::string key = sendUpperCased(session_.mix().id);
    const nlohmann::json* record = library.stateValue(kStudioSentFilesKey);
    const fs::path folder = sendsDirectory_;
    const StudioSentFileName named =
        studioSentFileName(record, key, studioSafeName(session_.mix().name), [&folder](const std::string& name) {
            std::error_code error;
            // fs::exists follows links, so a link whose target is gone would look like a free
            // name; the second test counts it as taken.
            return fs::exists(folder / name, error) || fs::is_symlink(folder / name, error);
        });
    if (named.added) {
        library.setStateValue(kStudioSentFilesKey, studioSentFilesWith(record, key, named.fileName));
    }
    return folder / named.fileName;
}

void StudioSessionSend::sendSound(std::optional<SpotTarget> target) {
    if (session_.renderWork().isolating || StudioSeparation::shared().hasWanted()) {
        session_.services().activity.postNotice(StudioSessionOutput::kIsolationNotice, Outcome::notice);
        return;
    }
    const StudioMix& mix = session_.mix();
    // Also true for a mix without any layers, so an empty sound and a fully muted one both end in
    // a beep.
    if (std::none_of(mix.layers.begin(), mix.layers.end(), [](const StudioLayer& layer) { return !layer.muted; })) {
        if (services_.host) {
            services_.host->beep();
        }
        return;
    }
    const SpotTarget chosen = target ? *target : sendTarget();
    // Remembered as soon as the target is chosen, so it is the default next time even if this send
    // fails later.
    session_.services().library.setStateValue(kSendTargetKey, chosen.id);
    fs::path file;
    // The name is settled before the activity begins, so an error here is shown by the host and
    // leaves no activity open.
    try {
        file = sendFileURL();
    } catch (const std::exception& error) {
        if (services_.host) {
            services_.host->presentError(sendErrorText(error));
        }
        return;
    }
    // The values must stay in the order in which Captured declares its fields.
    Captured captured{mix.id,
                      mix.name,
                      session_.renderWork().session,
                      sendStoredBool(session_.services().library, kStudioExportMonoKey),
                      sendStoredBool(session_.services().library, kStudioExportNormalizeKey),
                      chosen,
                      std::move(file)};
    session_.services().activity.begin(kSendActivity, "Sending " + mix.name + " to " + chosen.label + "\u2026", 0);
    spawn(mainQueue_, sendTask(life_, this, std::move(captured)));
}

// Runs on the main queue and leaves it only for mixing, writing and placing. Each way out except a
// vanished owner finishes the activity that sendSound began.
Task<void> StudioSessionSend::sendTask(std::weak_ptr<const void> life, StudioSessionSend* self, Captured captured) {
    if (life.expired()) {
        co_return;
    }
    const auto started = self->mainQueue_.now();
    // Both are needed: the mix id tells sounds apart, and the session number shows that the
    // session has moved on even when the id is the same.
    const auto sameSound = [self, &captured] {
        return self->session_.renderWork().session == captured.session && self->session_.mix().id == captured.mixID;
    };
    // Waits until the audio is ready, the sound changes or renderWait runs out. Sleeping between
    // the checks leaves the main queue free, which the renders need in order to land their results
    // there.
    while (self->pendingAudio() && sameSound() &&
           MainQueue::Seconds(self->mainQueue_.now() - started).count() < self->services_.renderWait) {
        try {
            co_await sleepFor(self->mainQueue_, MainQueue::Seconds(kSendPollInterval));
        } catch (const CancellationError&) {
            // A cancelled wait only checks again at once.
        }
        if (life.expired()) {
            co_return;
        }
    }
    NativeActivityCenter& activity = self->session_.services().activity;
    // Tested before the pending audio, so after a change of sound the message names that reason
    // and not the slow preparation.
    if (!sameSound()) {
        activity.finish(kSendActivity, "Not sent: Studio moved on before " + captured.name + " was ready. Send it again.",
                        false);
        co_return;
    }
    if (self->pendingAudio()) {
        activity.finish(kSendActivity,
                        "Not sent: " + captured.name + " is still being prepared. Send it again in a moment.", false);
        co_return;
    }
    // Read in the same main-thread step that found nothing pending, so it belongs to the mix being
    // sent. After the next wait the session may hold a newer hit.
    const std::optional<double> hit = self->session_.renderWork().mixHit;
    // The current mix when nothing is pending, which is the case here; mixed now in the background
    // when there is none yet.
    const StudioAudio mixed = co_await self->session_.awaitFinishedMix();
    if (life.expired()) {
        co_return;
    }
    // Owns all it needs, with the audio kept alive by the shared pointer. Errors come back as
    // text, and an empty result means the file was written.
    auto write = [mixed, file = captured.file, mono = captured.mono,
                  normalize = captured.normalize]() -> std::optional<std::string> {
        try {
            if (!mixed) {
                return std::string("There is nothing to hear in this sound yet.");
            }
            writeExportWav(*mixed, file, mono, normalize);
            return std::nullopt;
        } catch (const std::exception& error) {
            return sendErrorText(error);
        }
    };
    const std::optional<std::string> failure = co_await runOn(self->background_, std::move(write));
    if (life.expired()) {
        co_return;
    }
    if (failure) {
        activity.finish(kSendActivity, *failure, false);
        if (self->services_.host) {
            self->services_.host->presentError(*failure);
        }
        co_return;
    }
    SpotAnchor anchor;
    // The time of the hit within the file, or 0 when the mix has none.
    anchor.lead = hit.value_or(0);
    // Comps are read from After Effects only, so the remembered place in a comp is of use to no
    // other target.
    if (captured.target.id == SpotTarget::afterEffects().id) {
        const auto& anchors = self->session_.renderWork().compAnchors;
        if (const auto found = anchors.find(captured.mixID); found != anchors.end()) {
            anchor.comp = found->second.comp;
            anchor.time = found->second.time;
            anchor.compID = found->second.compID;
            anchor.offset = found->second.offset;
        }
    }
    // Copied into the coroutine, so the function object survives the wait even if this object is
    // destroyed meanwhile.
    const EditorSender sender = self->services_.editorSender;
    const SpotResult result = co_await sender(captured.target, captured.file, anchor);
    if (life.expired()) {
        co_return;
    }
    if (result.ok) {
        activity.finish(kSendActivity, captured.name + ": " + result.message, true);
        activity.postNotice(captured.name + " " + result.message, Outcome::done);
    } else {
        activity.finish(kSendActivity, result.message, false);
        activity.postNotice(result.message, Outcome::failed);
    }
}

// ---- Reopening a sent sound

StudioSessionSend::Reopened StudioSessionSend::reopenSentSound(const std::optional<std::string>& layerFile) {
    if (!layerFile || layerFile->empty()) {
        return {false, kSelectLayerFirst};
    }
    const auto key = studioSentSoundKey(*layerFile, sendsDirectory_,
                                        session_.services().library.stateValue(kStudioSentFilesKey));
    if (!key) {
        return {false, kNotSentFromStudio};
    }
    for (const StudioMix& stored : session_.loadDrafts()) {
        if (sendUpperCased(stored.id) != *key) {
            continue;
        }
        const std::string name = stored.name;
        if (services_.open) {
            services_.open(stored);
        } else {
            (void)session_.openDraft(stored);
        }
        return {true, "\u201C" + name + "\u201D is open. Press Ctrl+Return to update it in After Effects"};
    }
    return {false, kNotSentFromStudio};
}

void StudioSessionSend::reopenSelectedLayer() {
    readComp("Reading the selected layer in After Effects\u2026", CompBody::selectedLayer);
}

// ---- The After Effects comp

bool StudioSessionSend::followsComp() const {
    return sendStoredBool(session_.services().library, kFollowCompKey);
}

void StudioSessionSend::toggleFollowComp() {
    session_.services().library.setStateValue(kFollowCompKey, !followsComp());
}

void StudioSessionSend::matchComp() {
    readComp("Reading the comp in After Effects\u2026", CompBody::match);
}

void StudioSessionSend::startFromComp() {
    readComp("Reading the comp in After Effects\u2026", CompBody::nextSound);
}

// The three comp commands share this activity and task; body alone decides what is done with the
// comp once it has been read.
void StudioSessionSend::readComp(const std::string& title, CompBody body) {
    session_.services().activity.begin(kCompActivity, title, 0);
    spawn(mainQueue_, readTask(life_, this, body));
}

void StudioSessionSend::failComp(const std::string& message) {
    NativeActivityCenter& activity = session_.services().activity;
    activity.finish(kCompActivity, message, false);
    activity.postNotice(message, Outcome::failed);
}

Task<void> StudioSessionSend::readTask(std::weak_ptr<const void> life, StudioSessionSend* self, CompBody body) {
    if (life.expired()) {
        co_return;
    }
    const CompReader reader = self->services_.compReader;
    const SpotCompReading reading = co_await reader(SpotTarget::afterEffects());
    if (life.expired()) {
        co_return;
    }
    // The reading holds either a comp or a failure; the failure finishes the activity and is also
    // posted as a notice.
    if (const auto* failure = std::get_if<SpotResult>(&reading)) {
        self->failComp(failure->message);
        co_return;
    }
    const SpotComp& comp = std::get<SpotComp>(reading);
    NativeActivityCenter& activity = self->session_.services().activity;
    switch (body) {
    case CompBody::match: {
        const std::string sentence = self->session_.placeOnComp(comp);
        activity.finish(kCompActivity, sentence, true);
        activity.postNotice(sentence, Outcome::done);
        break;
    }
    case CompBody::nextSound: {
        // Set before the templates appear, so a sound picked there already finds the comp waiting.
        // It is placed by placeOnWaitingComp once the new sound's remix has a hit.
        self->session_.waitForNextSound(comp);
        if (self->services_.showTemplates) {
            self->services_.showTemplates();
        }
        const std::string message =
            "Pick a sound for " + (comp.name.empty() ? std::string("the comp") : "\u201C" + comp.name + "\u201D") +
            ": it opens fitted to it, " +
            (comp.keyframe ? "its hit on the selected keyframe." : "with its markers and frame rate.");
        activity.finish(kCompActivity, message, true);
        activity.postNotice(message, Outcome::done);
        break;
    }
    case CompBody::selectedLayer: {
        const Reopened reopened = self->reopenSentSound(comp.layerFile);
        activity.finish(kCompActivity, reopened.message, reopened.opened);
        activity.postNotice(reopened.message, reopened.opened ? Outcome::done : Outcome::failed);
        break;
    }
    }
}

// Starts a silent refit when the user comes back, provided following is on, the editor is shown
// and this mix was matched to a comp before. The search through running applications comes last,
// after the cheap checks, and following_ allows one refit at a time.
void StudioSessionSend::refitCompOnActivation(bool editorShown) {
    if (!followsComp() || following_ || !editorShown) {
        return;
    }
    const std::string mixID = session_.mix().id;
    const auto& matched = session_.renderWork().matchedComps;
    const auto found = matched.find(mixID);
    if (found == matched.end() || !isAfterEffectsRunning()) {
        return;
    }
    following_ = true;
    // The mix id and the comp are passed as copies, because the session's map may change while the
    // comp is being read.
    spawn(mainQueue_, refitTask(life_, this, mixID, found->second));
}

Task<void> StudioSessionSend::refitTask(std::weak_ptr<const void> life, StudioSessionSend* self, std::string mixID,
                                        SpotComp followed) {
    if (life.expired()) {
        co_return;
    }
    const CompReader reader = self->services_.compReader;
    const SpotCompReading reading = co_await reader(SpotTarget::afterEffects());
    if (life.expired()) {
        co_return;
    }
    // Another sound may have been opened during the read, or another comp may have come back; in
    // both cases nothing is changed. A failed read is passed over without a notice, since nobody
    // asked for it.
    if (const auto* comp = std::get_if<SpotComp>(&reading);
        comp != nullptr && self->session_.mix().id == mixID && comp->name == followed.name) {
        SpotComp probe = *comp;
        // The earlier time is put back, so a moved time alone is no change: going from 1.0 to 3.5
        // with all else equal does nothing. If the duration changes from 10 to 12 as well, the
        // sound is fitted to the new comp at the old time 1.0.
        probe.time = followed.time;
        if (!sameComp(probe, followed)) {
            const std::string sentence = self->session_.placeOnComp(probe);
            self->session_.services().activity.postNotice(
                "Fitted again to the changed comp. " + sentence + ". Undo (Ctrl+Z) goes back.", Outcome::done);
        }
    }
    // Reached whether or not a refit was needed, so the next activation can start another one.
    self->following_ = false;
}

} // namespace zav
