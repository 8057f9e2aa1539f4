/*
 * Stands in for the services behind NativeLibraryModel, so that a test can drive the model step by
 * step and read back what it asked for. FakeServices::services() hands the shared fakes to a
 * model, and its makeTasks hook builds one FakeLibraryModelTasks for each model that calls it.
 * Calls from the model land in public recording fields, while other public fields hold the
 * answers, which a test sets before the call that reads them. Long-running bodies suspend on a
 * FakeReply and go on through their task's executor once the test answers or the task is
 * cancelled. Objects that a model owns are reached either through a shared record that outlives
 * them or through a raw pointer that is good only while the model keeps them.
 */
#pragma once

// Small stand-ins for the services the library model stands on, for tests and benchmarks. Each records
// what the model asked of it and answers what the test set.

#include "maintenance/MaintenanceServices.h"
#include "model/DeliveryServices.h"
#include "model/DesktopHost.h"
#include "model/LibraryContent.h"
#include "model/LibraryModelTasks.h"
#include "model/LibrarySending.h"
#include "model/NativeLibraryModel.h"
#include "model/PlayerServices.h"
#include "model/ProjectServices.h"
#include "model/SettingsServices.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/Sha256.h"
#include "storage/app/NativeActivityCenter.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace zav::fakes {

// An answer a fake body waits for until the test gives it (`give`). Cancelling the waiting task ends
// the wait at once with CancellationError. Main thread only.
template <class T>
class FakeReply {
public:
    // An answer may come before the wait: await_ready then finds the value and the body never
    // suspends. With a body waiting, the value must be stored before wake(), because await_resume
    // decides between returning and throwing by looking at value_.
    void give(T answer) {
        value_ = std::move(answer);
        wake();
    }
    bool given() const { return value_.has_value(); }
    // True from the suspension until wake() takes the handle. It is already false while the
    // resumption is still queued on the executor, so it does not tell whether the body has gone
    // on.
    bool waiting() const { return static_cast<bool>(waiter_); }
    bool cancelled() const { return cancelled_; }

    struct Awaiter {
        FakeReply* reply;
        bool await_ready() const { return reply->value_.has_value(); }
        // Accepts only coroutines whose promise is a task promise, since the wait takes both the
        // stop token and the executor to resume on from it.
        template <detail::TaskPromise Promise>
        bool await_suspend(std::coroutine_handle<Promise> handle) {
            auto& promise = handle.promise();
            // A task cancelled before it got here does not suspend: returning false continues it
            // at once, and await_resume throws because no value is held. Checking first also keeps
            // the stop callback below from running inside its own constructor, as it would on a
            // token already stopped.
            if (promise.stopToken.stop_requested()) {
                reply->cancelled_ = true;
                return false;
            }
            // The handle and the executor must be in place before the callback is registered,
            // since the callback calls wake(), which uses both.
            reply->waiter_ = handle;
            reply->home_ = promise.executor;
            // A token that can never be stopped needs no callback; such a wait ends only through
            // give().
            if (promise.stopToken.stop_possible()) {
                FakeReply* raw = reply;
                // The callback holds a plain pointer to the reply, which is why the reply has to
                // outlive the wait. It stores no value, and that absence is what turns the
                // resumption into CancellationError.
                reply->cancelLink_.emplace(promise.stopToken, std::function<void()>([raw] {
                                               raw->cancelled_ = true;
                                               raw->wake();
                                           }));
            }
            return true;
        }
        T await_resume() {
            // Unregisters the callback first, so that a stop requested later in the task's life no
            // longer touches this reply.
            reply->cancelLink_.reset();
            // The value decides, not cancelled_: if an answer and a cancellation both arrive
            // before the body resumes, in either order, the body gets the answer even though
            // cancelled() reports true.
            if (!reply->value_) {
                throw CancellationError();
            }
            // Returns a copy and keeps the value, so a later wait on the same reply is answered at
            // once with the same value. T must therefore be copyable.
            return *reply->value_;
        }
    };
    // Awaited by the fake body; the reply must outlive the wait (the body holds it).
    Awaiter wait() { return Awaiter{this}; }

private:
    // Taking the handle out before scheduling makes a second call do nothing, as when give()
    // follows a cancellation. Resuming one suspension twice would be undefined behaviour. The
    // resumption goes through the waiting task's executor instead of being called directly from
    // give() or the stop callback.
    void wake() {
        if (waiter_) {
            const auto handle = std::exchange(waiter_, {});
            home_->execute([handle] { handle.resume(); });
        }
    }

    std::optional<T> value_;
    bool cancelled_ = false;
    std::coroutine_handle<> waiter_;
    // The executor of the body that waited last; not owned, and it must live until the resumption
    // has run.
    Executor* home_ = nullptr;
    // Optional because the callback can only be built once a waiter's token is known, and
    // destroying it is what unregisters it. A stop_callback can be neither copied nor moved, so
    // neither can the reply, and the recorded requests below share theirs by pointer.
    std::optional<std::stop_callback<std::function<void()>>> cancelLink_;
};

// Alerts and notifications pile up in the order they were raised, while the pasteboard keeps only
// the last text set.
class FakeDesktopHost final : public DesktopHost {
public:
    struct Notification {
        NotificationKind kind;
        std::string title;
        std::string body;
    };

    bool active = true;
    std::optional<FrontmostApplication> frontmost;
    // Until a test replaces it, every point counts as outside the windows. It is called without a
    // check, so it must hold a callable; an empty one would throw std::bad_function_call.
    std::function<bool(ScreenPoint)> windowContains = [](ScreenPoint) { return false; };
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<Notification> notifications;
    std::string pasteboard;

    bool isApplicationActive() const override { return active; }
    void showAlert(const std::string& title, const std::string& text) override {
        alerts.emplace_back(title, text);
    }
    void postSystemNotification(NotificationKind kind, const std::string& title,
                                const std::string& body) override {
        notifications.push_back({kind, title, body});
    }
    void setPasteboardText(const std::string& text) override { pasteboard = text; }
    std::optional<FrontmostApplication> frontmostApplication() const override { return frontmost; }
    bool visibleWindowContains(ScreenPoint point) const override { return windowContains(point); }
};

// A file player on a clock the test moves: `advance` plays time forward and stops at the end.
class FakePreviewEngine final : public AudioPreviewEngine {
public:
    std::vector<std::filesystem::path> loads;
    std::set<std::filesystem::path> unplayable;        // loading these throws
    std::map<std::filesystem::path, double> durations; // seconds per file; others last `defaultDuration`
    double defaultDuration = 10;
    int stops = 0;
    bool playing = false;
    double time = 0;
    double length = 0; // of the loaded file
    float volume = 1;

    void load(const std::filesystem::path& file) override {
        // Clears what the previous file left and raises the generation, even if the new file then
        // fails to load.
        stop();
        // Takes back the count that the inner stop() added, so `stops` holds only the calls made
        // from outside.
        --stops;
        // Recorded before the failure check, so refused files appear in the list too. After a
        // refusal there is no player and the length is 0.
        loads.push_back(file);
        if (unplayable.contains(file)) {
            throw Failure("The file could not be played.");
        }
        const auto found = durations.find(file);
        length = found == durations.end() ? defaultDuration : found->second;
        // Loading leaves the player paused at time 0; only play() starts it.
        player_ = true;
    }
    // Counts each call, even one made with nothing loaded, and each raises the generation, so a
    // reader can tell playback from before and after a stop apart.
    void stop() override {
        ++stops;
        ++generation_;
        player_ = false;
        playing = false;
        time = 0;
        length = 0;
    }
    bool hasPlayer() const override { return player_; }
    std::int64_t generation() const override { return generation_; }
    // Does nothing without a loaded file or at its end. With a length of 10 and a time of 10 the
    // player stays stopped until setCurrentTime moves back below 10.
    void play() override { playing = player_ && time < length; }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing; }
    double currentTime() const override { return time; }
    // Takes the value as it is, without clamping it to the length; at or beyond the length, play()
    // will not start.
    void setCurrentTime(double seconds) override { time = seconds; }
    double duration() const override { return length; }
    void setVolume(float value) override { volume = value; }
    std::optional<std::string> outputFailure() const override { return failure; }
    // Only reported through outputFailure(). Setting it does not stop the player, so a test that
    // wants playback to have ended changes `playing` as well.
    std::optional<std::string> failure; // why playing stopped, as a device would say

    // Plays `seconds` forward; at the end the player stops by itself.
    void advance(double seconds) {
        // Time stands still while paused or stopped, so a test may advance at any moment.
        if (!playing) {
            return;
        }
        time += seconds;
        // Holds the time at the length instead of running past it: at 8 of 10 seconds, advance(5)
        // ends at 10 with `playing` false. The player stays loaded, so hasPlayer() is still true.
        if (time >= length) {
            time = length;
            playing = false;
        }
    }

private:
    bool player_ = false;
    std::int64_t generation_ = 0;
};

// What a test sees and sets of one stream player; it outlives the player, which its model owns.
struct FakeStream {
    std::string url;
    bool playing = false;
    double time = 0;
    double duration = std::numeric_limits<double>::quiet_NaN(); // unknown until set
    // The two levels keep "no failure" (outer empty) apart from a failure that carries no text
    // (outer set, inner empty).
    std::optional<std::optional<std::string>> failure;
    float volume = 1;
    std::vector<std::pair<std::int64_t, std::int64_t>> seeks;
    bool destroyed = false;
};

// Holds no state of its own: every call reads or writes the shared FakeStream, so changes the test
// makes there show in the player's next answer.
class FakeStreamPlayer final : public StreamPlayer {
public:
    explicit FakeStreamPlayer(std::shared_ptr<FakeStream> stream)
        : stream_(std::move(stream)) {}
    // The record stays with the test, which can see from this flag that the model let its player
    // go.
    ~FakeStreamPlayer() override { stream_->destroyed = true; }
    void play() override { stream_->playing = true; }
    void pause() override { stream_->playing = false; }
    // The position is a fraction of seconds: seek(1500, 1000) sets the time to 1.5. Both numbers
    // are converted first, because integer division would give 1. The raw pair is kept too, for
    // tests that check the timescale.
    void seek(std::int64_t value, std::int64_t timescale) override {
        stream_->seeks.emplace_back(value, timescale);
        stream_->time = static_cast<double>(value) / static_cast<double>(timescale);
    }
    double currentTime() const override { return stream_->time; }
    double itemDuration() const override { return stream_->duration; }
    std::optional<std::optional<std::string>> failure() const override { return stream_->failure; }
    // Only 1 or 0, following play() and pause(). The time does not move by itself at rate 1; a
    // test sets it.
    double rate() const override { return stream_->playing ? 1.0 : 0.0; }
    void setVolume(float volume) override { stream_->volume = volume; }

private:
    std::shared_ptr<FakeStream> stream_;
};

// What a test sees of one output observer; it outlives the observer, which its model owns.
struct FakeOutputWatch {
    std::function<void(OutputChange)> onChange;
    bool stopped = false;
    bool destroyed = false;
    // What the observer answers for the last reading that still found the previous output.
    std::optional<MainQueue::Clock::time_point> unchangedAt;
    // Whether the change left no default output.
    bool outputGone = false;

    // The default output changed (or, with `outputList`, only the other outputs).
    void fire(OutputChange change = OutputChange::defaultOutput) const {
        // After stop() or the observer's destruction the callback is no longer called, since
        // whatever it refers to may be gone by then. A test can therefore go on firing through the
        // record at any time.
        if (!stopped && !destroyed && onChange) {
            onChange(change);
        }
    }
};

// Links the model's observer to the test's record: the model's stop and destruction are noted
// there, and the answers are read from there. Nothing here clears `stopped` again, so a stopped
// observer stays silent.
class FakeOutputObserver final : public NativeOutputObserver {
public:
    explicit FakeOutputObserver(std::shared_ptr<FakeOutputWatch> watch)
        : watch_(std::move(watch)) {}
    ~FakeOutputObserver() override { watch_->destroyed = true; }
    void stop() override { watch_->stopped = true; }
    std::optional<MainQueue::Clock::time_point> unchangedAt() const override { return watch_->unchangedAt; }
    bool defaultOutputGone() const override { return watch_->outputGone; }

private:
    std::shared_ptr<FakeOutputWatch> watch_;
};

class FakePlayerServices final : public PlayerServices {
public:
    // In order of creation. An entry stays in the list after its model has destroyed the engine,
    // so use a pointer only while that model still holds it.
    std::vector<FakePreviewEngine*> engines; // owned by their models
    std::vector<std::shared_ptr<FakeOutputWatch>> observers;
    std::vector<std::shared_ptr<FakeStream>> streams;

    std::unique_ptr<AudioPreviewEngine> makePreviewEngine() override {
        auto engine = std::make_unique<FakePreviewEngine>();
        engines.push_back(engine.get());
        return engine;
    }
    std::unique_ptr<StreamPlayer> makeStreamPlayer(const std::string& url) override {
        auto stream = std::make_shared<FakeStream>();
        stream->url = url;
        // The list and the player share the record, so `streams` can be read after the player is
        // gone.
        streams.push_back(stream);
        return std::make_unique<FakeStreamPlayer>(stream);
    }
    std::unique_ptr<NativeOutputObserver>
    observeDefaultOutput(std::function<void(OutputChange)> onChange) override {
        auto watch = std::make_shared<FakeOutputWatch>();
        // The callback lives in the shared record, not in the observer, so that fire() can reach
        // it from the test.
        watch->onChange = std::move(onChange);
        observers.push_back(watch);
        return std::make_unique<FakeOutputObserver>(watch);
    }

    // A content address of our own: the path, the file's size and modification time, every setting and
    // the region, hashed. It changes whenever the real one would.
    std::string fxRenderToken(const std::filesystem::path& source, const NativeFXSettings& settings,
                              const std::optional<SoundRegion>& region) override {
        // The overloads that take an error code do not throw, so a missing source still gets a
        // token, with "nil" in place of its size and time. The second call sets the code anew, so
        // a failed size does not carry over to the time.
        std::error_code error;
        const auto size = std::filesystem::file_size(source, error);
        const std::string sizeText = error ? "nil" : std::to_string(size);
        const auto time = std::filesystem::last_write_time(source, error);
        const std::string timeText = error ? "nil" : std::to_string(time.time_since_epoch().count());
        std::ostringstream text;
        // Seventeen significant digits tell any two doubles apart. With the default six, 0.1234567
        // and 0.1234568 would both be written as 0.123457 and two different edits would share a
        // token.
        text.precision(17);
        text << source.string() << '|' << sizeText << '|' << timeText << '|' << settings.pitch << settings.reverse
             << settings.channels << settings.fade << settings.fadeMs << settings.normalize << settings.peakDb
             << settings.gainDb << settings.speed << settings.lowCut << settings.highCut << settings.room
             << settings.roomMix << settings.echo << settings.echoTime << settings.echoFeedback << '|';
        // A missing region is written as "nil", so an edit of the whole sound does not share its
        // text with one that has a region.
        if (region) {
            text << region->lower << "..." << region->upper;
        } else {
            text << "nil";
        }
        return hexEncodeDigest(sha256(text.str()));
    }

    // Writes a small file naming the source at the destination, or throws `renderFailure`. Runs on any
    // thread; what it was asked is kept under a lock.
    struct Render {
        std::filesystem::path source;
        NativeFXSettings settings;
        std::optional<SoundRegion> region;
        std::filesystem::path destination;
    };
    // Applies to every source and wins over renderFailuresByName. Renders read it on their own
    // threads, so set it before one can start.
    std::optional<std::string> renderFailure;
    // Sentences thrown for sources of these file names only.
    std::map<std::string, std::string> renderFailuresByName;
    void renderFXEdit(const std::filesystem::path& source, const NativeFXSettings& settings,
                      const std::optional<SoundRegion>& region, const std::filesystem::path& destination,
                      std::stop_token stop) override {
        // Copied out while the lock is held, then thrown after the lock is released.
        std::optional<std::string> failure;
        {
            std::lock_guard lock(renderMutex_);
            // Recorded before the outcome is known, so renders that fail or are stopped appear in
            // renders() as well.
            renders_.push_back({source, settings, region, destination});
            failure = renderFailure;
            if (const auto found = renderFailuresByName.find(source.filename().string());
                !failure && found != renderFailuresByName.end()) {
                failure = found->second;
            }
        }
        // Sleeps without the lock, so that other renders can run at the same time and renders()
        // answers while this one is under way.
        if (renderDelay.count() > 0) {
            std::this_thread::sleep_for(renderDelay);
        }
        // A stop is only counted. The render still goes on to throw its failure or write its file,
        // so a test can see how the model deals with a result that arrives after it gave up.
        if (stop.stop_requested()) {
            ++stoppedRenders;
        }
        if (failure) {
            throw Failure(*failure);
        }
        // The content names the source: for /s/kick.wav the file reads "render of /s/kick.wav",
        // which lets a test tell which render it was given.
        writeFileAtomically(destination, "render of " + source.string());
    }
    // Renders whose stop was requested by the time they ended.
    std::atomic<int> stoppedRenders{0};
    std::vector<Render> renders() const {
        // Returns a copy made under the lock, so the caller can walk it while further renders are
        // being recorded.
        std::lock_guard lock(renderMutex_);
        return renders_;
    }
    // How long each render takes (a pool thread sleeps).
    std::chrono::milliseconds renderDelay{0};

    // Channel copies: the source itself without a channel; else a small file "<stem>.ch<N>.wav" in
    // `channelFolder` (the source's folder when empty), or none while `channelCopyFails` is set.
    struct ChannelRequest {
        std::filesystem::path source;
        std::optional<int> channel;
    };
    bool channelCopyFails = false;
    std::filesystem::path channelFolder;
    std::optional<std::filesystem::path> makeChannelCopy(const std::filesystem::path& source,
                                                         std::optional<int> channel) override {
        {
            std::lock_guard lock(renderMutex_);
            channelRequests_.push_back({source, channel});
        }
        // Asking for no channel comes before the failure switch, so it returns the source even
        // while channelCopyFails is set. The request has been recorded by then.
        if (!channel) {
            return source;
        }
        if (channelCopyFails) {
            return std::nullopt;
        }
        const std::filesystem::path folder = channelFolder.empty() ? source.parent_path() : channelFolder;
        // Channel 1 of /s/kick.wav becomes /s/kick.ch1.wav when no channelFolder is set. A
        // repeated request for the same channel writes to the same path.
        const auto copy = folder / (source.stem().string() + ".ch" + std::to_string(*channel) + ".wav");
        writeFileAtomically(copy, "channel " + std::to_string(*channel) + " of " + source.string());
        return copy;
    }
    std::vector<ChannelRequest> channelRequests() const {
        std::lock_guard lock(renderMutex_);
        return channelRequests_;
    }

private:
    // Guards renders_ and channelRequests_ and nothing else; mutable so that the const getters can
    // lock it.
    mutable std::mutex renderMutex_;
    std::vector<Render> renders_;
    std::vector<ChannelRequest> channelRequests_;
};

// A projects document in memory: cues resolve by "id" against the items the test gives. Saves and
// synchronous writes are recorded; `flushFailure` makes the synchronous write throw.
class FakeProjectStore final : public NativeProjectStore {
public:
    // The code here reads three of its keys: "projects" (an array of records), "active" and
    // "working" (ids or null). A test may fill it directly, without raising the revision or
    // counting a save.
    nlohmann::json documentValue = nlohmann::json::object();
    bool stored = false;
    // Raised by raisePresentationRevision(), setActiveProject() and save(). Calls that use two of
    // these raise it twice: createProject() moves it from 0 to 2.
    std::int64_t revision = 0;
    std::map<std::string, LibrarySnapshot::Item> itemsByID;
    // Counts flushWriter() only; synchronous writes through flush() appear in flushedDocuments
    // instead.
    int flushes = 0;
    int saves = 0;
    std::vector<nlohmann::json> flushedDocuments;
    std::optional<std::string> flushFailure;

    const nlohmann::json& document() const override { return documentValue; }
    nlohmann::json& document() override { return documentValue; }
    void raisePresentationRevision() override { ++revision; }
    // Changes the document and the revision but does not save: `saves` and `stored` stay as they
    // were unless the caller saves too.
    void setActiveProject(const std::optional<std::string>& projectID) override {
        documentValue["active"] = projectID ? nlohmann::json(*projectID) : nlohmann::json(nullptr);
        ++revision;
    }
    void save() override {
        ++saves;
        ++revision;
        stored = true;
    }
    void flush(const nlohmann::json& document) override {
        // Recorded before the failure check, so attempts that throw are in the list. A failed
        // write leaves `stored` unchanged.
        flushedDocuments.push_back(document);
        if (flushFailure) {
            throw Failure(*flushFailure);
        }
        stored = true;
    }
    bool hasStoredDocument() const override { return stored; }
    std::int64_t presentationRevision() const override { return revision; }
    // Returns a copy with the entries that are not objects left out. A missing or malformed
    // "projects" value gives an empty array.
    nlohmann::json projects() const override {
        nlohmann::json list = nlohmann::json::array();
        const auto found = documentValue.find("projects");
        if (found != documentValue.end() && found->is_array()) {
            for (const auto& project : *found) {
                if (project.is_object()) {
                    list.push_back(project);
                }
            }
        }
        return list;
    }
    // A cue without a text "id", or with an id not in itemsByID, gives a resolution that carries
    // no item. The cue's "rel" is not looked at, so a cue with only a path does not resolve here.
    CueResolution resolveCue(const nlohmann::json& cue) const override {
        CueResolution resolution;
        if (!cue.is_object() || !cue.contains("id") || !cue["id"].is_string()) {
            return resolution;
        }
        const auto found = itemsByID.find(cue["id"].get<std::string>());
        if (found != itemsByID.end()) {
            resolution.item = found->second;
            resolution.match = CueResolution::Match::id;
        }
        return resolution;
    }

    // Reading and changing projects, plainly: no undo, no library beyond `itemsByID`, no status line.
    std::optional<std::string> notice;
    bool savingNow = false;
    int refusedAdds = 0;
    bool refuseAdds = false; // as while sounds are being centralized

    // The pointer leads into documentValue and is valid only until the projects array or the
    // document changes, for example when createProject() appends a record. Entries that are not
    // objects are passed over, since find() on them gives end().
    const nlohmann::json* project(const std::string& projectID) const override {
        const auto list = documentValue.find("projects");
        if (list == documentValue.end() || !list->is_array()) {
            return nullptr;
        }
        for (const auto& record : *list) {
            const auto id = record.find("id");
            if (id != record.end() && id->is_string() && *id == projectID) {
                return &record;
            }
        }
        return nullptr;
    }
    // Falls back to "Project" for an unknown id as well as for a missing or non-text name, so the
    // result alone does not prove that the project exists.
    std::string projectName(const std::string& projectID) const override {
        const nlohmann::json* record = project(projectID);
        return record && record->contains("name") && (*record)["name"].is_string()
                   ? (*record)["name"].get<std::string>()
                   : "Project";
    }
    // Counts the stored cues as they are, including repeated ones and those that do not resolve,
    // so it can be larger than the list resolvedCues() returns.
    std::int64_t cueCount(const std::string& projectID) const override {
        const nlohmann::json* record = project(projectID);
        return record && record->contains("cues") && (*record)["cues"].is_array()
                   ? static_cast<std::int64_t>((*record)["cues"].size())
                   : 0;
    }
    // An id that no longer belongs to a project counts as no working project, so callers get only
    // ids that project() can find.
    std::optional<std::string> workingProjectID() const override {
        const auto working = documentValue.find("working");
        if (working == documentValue.end() || !working->is_string() ||
            !project(working->get<std::string>())) {
            return std::nullopt;
        }
        return working->get<std::string>();
    }
    std::vector<LibrarySnapshot::Item> resolvedCues(const std::string& projectID) const override {
        std::vector<LibrarySnapshot::Item> items;
        std::set<std::string> seen;
        if (const nlohmann::json* record = project(projectID); record && record->contains("cues")) {
            const nlohmann::json& cues = (*record)["cues"];
            // Walks backwards because addCues() appends: the newest cue comes first, and a
            // repeated sound keeps its newest place. Cues A, B, A give the items A, B.
            for (auto cue = cues.rbegin(); cue != cues.rend(); ++cue) {
                // The item is tested before its id is used, since a cue that does not resolve has
                // none. insert() reports false for an id already seen, which drops the repeat.
                if (auto resolution = resolveCue(*cue);
                    resolution.item && seen.insert(resolution.item->id).second) {
                    items.push_back(*resolution.item);
                }
            }
        }
        return items;
    }
    std::vector<ProjectMatch> matchingProjects(const std::string& query) const override {
        std::vector<ProjectMatch> rows;
        for (const auto& record : projects()) {
            if (record.contains("id") && record["id"].is_string()) {
                const std::string id = record["id"].get<std::string>();
                const std::string name = projectName(id);
                // A plain, case-sensitive search for part of the name; an empty query lists every
                // project that has a text id. Unnamed projects are matched by their fallback name.
                if (query.empty() || name.find(query) != std::string::npos) {
                    rows.push_back({id, name, cueCount(id)});
                }
            }
        }
        return rows;
    }
    const std::optional<std::string>& loadNotice() const override { return notice; }
    bool saving() const override { return savingNow; }

    std::string createProject(const std::string& name) override {
        // Numbered by the current count: with two projects held, the next one is PROJECT-3. A
        // document without "projects" also works, because the subscript adds a null entry of size
        // 0, which push_back then turns into an array.
        const std::string id = "PROJECT-" + std::to_string(documentValue["projects"].size() + 1);
        documentValue["projects"].push_back({{"id", id}, {"name", name}, {"cues", nlohmann::json::array()}});
        setActiveProject(id);
        save();
        return id;
    }
    void setWorkingProject(const std::optional<std::string>& projectID) override {
        documentValue["working"] = projectID ? nlohmann::json(*projectID) : nlohmann::json(nullptr);
        save();
    }
    std::vector<std::optional<std::string>> undoNames; // of every change that was made
    // An unknown id does nothing at all: no undo name, no call of `change`, no save. `change` gets
    // a reference into the projects array, so it must not add or remove projects.
    void updateProject(const std::string& projectID, const std::optional<std::string>& undoName,
                       const std::function<void(nlohmann::json&)>& change) override {
        for (auto& record : documentValue["projects"]) {
            if (record.contains("id") && record["id"] == projectID) {
                undoNames.push_back(undoName);
                change(record);
                save();
                return;
            }
        }
    }
    int addCues(const std::vector<LibrarySnapshot::Item>& items, const std::string& projectID) override {
        // A refused call returns 0 like a call that found nothing new; refusedAdds tells the two
        // apart. It leaves the document, the undo names and the saves alone.
        if (refuseAdds) {
            ++refusedAdds;
            return 0;
        }
        int added = 0;
        // Runs inside updateProject(), so the whole batch is one change with one save, and an
        // empty undo name is recorded. The save happens even when each sound was already held.
        updateProject(projectID, std::nullopt, [&](nlohmann::json& record) {
            for (const auto& item : items) {
                bool held = false;
                for (const auto& cue : record["cues"]) {
                    // A sound counts as held if either its id or its path matches. The loop sees
                    // cues added earlier in this call, so repeats within `items` are dropped too:
                    // with A held, adding A, B, B adds B once and returns 1. Cues must be objects,
                    // as value() throws on anything else.
                    held = held || cue.value("id", "") == item.id || cue.value("rel", "") == item.rel;
                }
                if (!held) {
                    record["cues"].push_back(makeCue(item));
                    ++added;
                }
            }
        });
        return added;
    }
    void removeCues(const std::string& projectID, const std::optional<std::string>& undoName,
                    const std::set<std::string>& ids, const std::set<std::string>& rels) override {
        updateProject(projectID, undoName, [&](nlohmann::json& record) {
            // Builds a new array because erasing from the one being walked would upset the loop.
            // The cues that are kept stay in order.
            nlohmann::json kept = nlohmann::json::array();
            for (const auto& cue : record["cues"]) {
                // A match in either set is enough to remove a cue, so callers may pass just ids or
                // just paths and leave the other set empty.
                if (!ids.contains(cue.value("id", "")) && !rels.contains(cue.value("rel", ""))) {
                    kept.push_back(cue);
                }
            }
            record["cues"] = std::move(kept);
        });
    }
    nlohmann::json makeCue(const LibrarySnapshot::Item& item) const override {
        // Each inner list is a pair that starts with a text, so nlohmann::json builds an object.
        // The "id" and "rel" written here are what resolveCue(), addCues() and removeCues() look
        // up later.
        return {{"id", item.id}, {"rel", item.rel}, {"name", item.name}, {"sizeKb", item.sizeKb}};
    }
    void flushWriter() override { ++flushes; }

    // Each collected send: the sound ids and the destination.
    std::vector<std::pair<std::vector<std::string>, std::string>> collected;
    void collectSentSounds(const std::vector<LibrarySnapshot::Item>& items,
                           const std::string& destination) override {
        std::vector<std::string> ids;
        for (const auto& item : items) {
            ids.push_back(item.id);
        }
        // Only recorded: no project is created and the document stays as it is.
        collected.emplace_back(std::move(ids), destination);
    }
};

class FakeProjectServices final : public ProjectServices {
public:
    // The store the next opening hands out (a fresh one when none is set).
    std::unique_ptr<FakeProjectStore> nextStore = std::make_unique<FakeProjectStore>();
    // The store handed out last. The caller of openProjectStore() owns it, so the pointer is good
    // only as long as that store lives.
    FakeProjectStore* opened = nullptr;
    std::vector<std::filesystem::path> openedFolders;

    std::unique_ptr<NativeProjectStore>
    openProjectStore(NativeLibraryModel&, const std::filesystem::path& projectStateFolder) override {
        openedFolders.push_back(projectStateFolder);
        // Moving leaves nextStore empty, so a second opening gets a fresh store unless the test
        // has set another one. What the first store held is not carried over.
        auto store = nextStore ? std::move(nextStore) : std::make_unique<FakeProjectStore>();
        opened = store.get();
        return store;
    }
};

// The import answers with `legacySettings` and counts its runs, and feedback prompts are recorded
// without showing anything.
class FakeSettingsServices final : public SettingsServices {
public:
    std::string legacySettings;
    int imports = 0;
    std::vector<std::int64_t> prompts;

    Task<std::string> importLegacySettings() override {
        ++imports;
        co_return legacySettings;
    }
    void scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel&) override {
        prompts.push_back(soundsUsed);
    }
};

// The sent-audio store in memory over the folder it was opened in: records are kept as the test and the
// model leave them (`save` only counts), copies are real files.
class FakeSentAudio final : public NativeSentAudio {
public:
    explicit FakeSentAudio(std::filesystem::path directory)
        : directory_(std::move(directory)) {}

    int saves = 0;
    std::vector<std::tuple<std::filesystem::path, std::string, Date>> noted; // every noteUse call

    const std::filesystem::path& directory() const override { return directory_; }
    const std::vector<NativeSentRecord>& records() const override { return records_; }
    std::vector<NativeSentRecord>& records() override { return records_; }
    void setOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }

    // Looks for a record first and then for a file named after the token alone, and returns a path
    // only when the file exists.
    std::optional<std::filesystem::path> existingCopy(const std::string& token) const override {
        for (const auto& record : records_) {
            if (record.token == token) {
                const auto file = directory_ / record.path;
                // Checks the resolved path, so a record such as "Sent Audio/../x.wav", which leads
                // out of the folder, is not returned.
                if (insideSentAudio(file) && std::filesystem::exists(file)) {
                    return file;
                }
                // The first record with the token decides. If its file cannot be used, the search
                // goes on with the plain token name below, not with further records.
                break;
            }
        }
        const auto legacy = directory_ / "Sent Audio" / (token + ".wav");
        return std::filesystem::exists(legacy) ? std::optional(legacy) : std::nullopt;
    }
    // Only composes a path; no file or record is made. "Kick.wav" with the edit "reversed" and the
    // token "a1b2c3d4" gives "Kick – reversed a1b2c3.wav" in the "Sent Audio" folder. The start of
    // the token keeps copies of different edits apart when their texts are the same.
    std::filesystem::path newCopyURL(const std::string& token, const std::string& soundName,
                                     const std::string& editText) const override {
        std::string base = clean(std::filesystem::path(soundName).replace_extension().string());
        if (base.empty()) {
            base = "Sound";
        }
        if (const std::string edit = clean(editText); !edit.empty()) {
            base += " \u2013 " + edit;
        }
        return directory_ / "Sent Audio" / (base + " " + token.substr(0, 6) + ".wav");
    }
    std::optional<std::string> relativePath(const std::filesystem::path& file) const override {
        // Both sides are resolved, so a path that goes through a link still matches, and the file
        // itself need not exist. The closing slash keeps /x/Lib2/a.wav from passing as a file
        // inside /x/Lib.
        const std::string root = std::filesystem::weakly_canonical(directory_).string() + "/";
        const std::string path = std::filesystem::weakly_canonical(file).string();
        if (!path.starts_with(root)) {
            return std::nullopt;
        }
        return path.substr(root.size());
    }
    // Writes nothing to disk; it counts and tells the listener, if one is set. Changing records()
    // directly does not notify anyone until this is called.
    void save() override {
        ++saves;
        if (onChange_) {
            onChange_();
        }
    }
    void noteUse(const std::filesystem::path& file, const std::string& use, Date date) override {
        // Recorded first, so calls for files outside the folder or without a record can be seen as
        // well. Those calls change no record and do not save.
        noted.emplace_back(file, use, date);
        const auto path = relativePath(file);
        if (!path) {
            return;
        }
        for (auto& record : records_) {
            if (record.path == *path) {
                // Takes the given date even if it is earlier than the one held. This date is what
                // expireCopies() compares.
                record.lastUsed = date;
                // A use is listed once however often it is noted, while lastUsed moves each time.
                if (std::find(record.uses.begin(), record.uses.end(), use) == record.uses.end()) {
                    record.uses.push_back(use);
                }
                save();
                return;
            }
        }
    }
    int expireCopies(NativeCopyCleanup period, Date now) override {
        expiries.emplace_back(period, now);
        if (period == NativeCopyCleanup::never) {
            return 0;
        }
        // The number behind the period is taken as days of 24 hours: a value of 14 puts the limit
        // 336 hours before `now`. The comparison below is strict, so a copy last used exactly at
        // the limit stays.
        const Date cutOff = now - std::chrono::hours(24 * static_cast<int>(period));
        int removed = 0;
        // The predicate runs once for each record, so deleting the file and counting inside it is
        // exact.
        std::erase_if(records_, [&](const NativeSentRecord& record) {
            // A copy expires only if it is no voice recording, has a use, and has no use other
            // than the one compared below. The test for an empty list is needed because all_of is
            // true for an empty range, which would expire copies with no noted use.
            const bool expires = !record.voice && !record.uses.empty() &&
                                 std::all_of(record.uses.begin(), record.uses.end(),
                                             [](const std::string& use) { return use == "CapCut"; }) &&
                                 record.lastUsed < cutOff;
            if (expires) {
                // A file that is already gone is no error here; its record is still dropped and
                // counted.
                std::filesystem::remove(directory_ / record.path);
                ++removed;
            }
            return expires;
        });
        // A sweep that removes nothing does not save, so the listener is not called for it.
        if (removed > 0) {
            save();
        }
        return removed;
    }
    // Every sweep asked for, with its period and time, including those with the period `never`,
    // which return before anything is examined.
    std::vector<std::pair<NativeCopyCleanup, Date>> expiries;

    // Deletes the files outright and forgets their records.
    std::vector<std::filesystem::path> remove(const std::vector<std::filesystem::path>& files) override {
        for (const auto& file : files) {
            // Collected but not acted on: a file that is missing or cannot be deleted still loses
            // its record, and the loop goes on to the next file.
            std::error_code error;
            std::filesystem::remove(file, error);
            // Compares the paths as written, without resolving links, so a record is found only if
            // the file is spelled as the store's folder followed by the record's path.
            std::erase_if(records_, [&](const NativeSentRecord& record) { return directory_ / record.path == file; });
        }
        // Runs once after the whole batch, and for an empty list too, so the listener is called
        // once per call.
        save();
        return {};
    }

private:
    // Keeps a name to a single path component by replacing separators and control characters one
    // for one: "A/B: x" becomes "A-B- x". The length does not change, so the result is empty only
    // for an empty text.
    static std::string clean(std::string text) {
        for (char& character : text) {
            if (character == '/' || character == ':' || character == '\\' || character == '\n' ||
                character == '\r' || character == '\t' || character == '\0') {
                character = '-';
            }
        }
        return text;
    }
    bool insideSentAudio(const std::filesystem::path& file) const {
        const std::string root = std::filesystem::weakly_canonical(directory_ / "Sent Audio").string() + "/";
        return std::filesystem::weakly_canonical(file).string().starts_with(root);
    }

    std::filesystem::path directory_;
    // Handed out by reference, so the model and the test edit the same list. References to single
    // records do not survive an erase or a growing list.
    std::vector<NativeSentRecord> records_;
    std::function<void()> onChange_;
};

// Delivery as the model sees it: the sent-audio store above, a short edit text, the cleanup period from
// the state and the drag partition as the delivery subsystem defines it.
class FakeDeliveryServices final : public DeliveryServices {
public:
    std::vector<std::filesystem::path> openedFolders;
    FakeSentAudio* opened = nullptr; // owned by its model
    // Records the store starts with.
    std::vector<NativeSentRecord> initialRecords;

    std::unique_ptr<NativeSentAudio> openSentAudio(const std::filesystem::path& directory) override {
        openedFolders.push_back(directory);
        auto store = std::make_unique<FakeSentAudio>(directory);
        // Copied, not moved, so each store opened later starts with the same records. Setting them
        // this way does not count as a save.
        store->records() = initialRecords;
        opened = store.get();
        return store;
    }
    // Names only the region, reversal, gain and pitch, in that order, joined by a middle dot;
    // other settings leave no trace in the text. std::to_string writes a floating-point number
    // with six decimals, so 1.5 reads 1.500000. With none of the four the text is empty, and
    // newCopyURL() leaves out the dash for an empty edit text.
    std::string describeEdit(const NativeFXSettings& settings,
                             const std::optional<SoundRegion>& region) const override {
        std::vector<std::string> parts;
        if (region) {
            parts.push_back(std::to_string(region->lower) + "-" + std::to_string(region->upper) + " s");
        }
        if (settings.reverse) {
            parts.push_back("reversed");
        }
        if (settings.gainDb != 0) {
            parts.push_back(std::to_string(settings.gainDb) + " dB");
        }
        if (settings.pitch != 0) {
            parts.push_back(std::to_string(settings.pitch) + " st");
        }
        std::string text;
        for (const auto& part : parts) {
            text += (text.empty() ? "" : " \u00b7 ") + part;
        }
        return text;
    }
    NativeCopyCleanup copyCleanup(const nlohmann::json& state) const override {
        const auto found = state.find("native:copy-cleanup-days");
        // A missing or non-integer setting means a week, not "never"; only an explicit 0 turns the
        // cleanup off.
        if (found == state.end() || !found->is_number_integer()) {
            return NativeCopyCleanup::week;
        }
        switch (found->get<int>()) {
        case 0:
            return NativeCopyCleanup::never;
        case 2:
            return NativeCopyCleanup::twoDays;
        case 14:
            return NativeCopyCleanup::twoWeeks;
        case 30:
            return NativeCopyCleanup::month;
        // Any other number also falls back to a week: 7 lands here, and so does 5.
        default:
            return NativeCopyCleanup::week;
        }
    }
    // All or nothing: one request that cannot be served makes the whole answer empty, so a caller
    // never gets files for only part of a drag. A request without an edit maps to its source and
    // an edited one to its prepared copy.
    std::optional<std::map<std::string, std::filesystem::path>>
    partition(const std::vector<NativeDragRequest>& requests,
              const std::map<std::string, NativePreparedCopy>& prepared) const override {
        // Counted before any check, so empty and refused drags are included. The method is const,
        // hence the mutable counter.
        ++partitions;
        if (requests.empty()) {
            return std::nullopt;
        }
        std::map<std::string, std::filesystem::path> files;
        for (const auto& request : requests) {
            // The source must exist even when the request would be served by a prepared copy.
            if (!std::filesystem::exists(request.source)) {
                return std::nullopt;
            }
            if (!request.settings.hasEffects() && !request.region) {
                files[request.id] = request.source;
                continue;
            }
            const auto found = prepared.find(request.id);
            // The copy must have been made for exactly this edit. If the settings or the region
            // changed since, or its file is gone, the copy is refused and the drag with it.
            if (found == prepared.end() || !(found->second.settings == request.settings) ||
                found->second.region != request.region || !std::filesystem::exists(found->second.url)) {
                return std::nullopt;
            }
            files[request.id] = found->second.url;
        }
        return files;
    }
    mutable int partitions = 0;
};

// Play tasks end only when the test says so: `ready` and `fail` run the model's steps for a recorded
// request, as the real body does at its end; a request never ended stays pending. Waveform reads answer
// at once with what `waveforms` holds for the file.
class FakeLibraryModelTasks final : public LibraryModelTasks {
public:
    explicit FakeLibraryModelTasks(LibraryModelContext& model)
        : model(&model) {}
    // Not owned: the model owns this object, so the pointer must not be used once the model is
    // gone. Bodies that wait take a weak pointer instead.
    LibraryModelContext* model;
    std::vector<PreviewRequest> previews;
    std::map<std::filesystem::path, PeakSnapshot> waveforms;
    std::vector<std::filesystem::path> waveformReads;

    Task<void> preparePreview(PreviewRequest request) override {
        previews.push_back(std::move(request));
        co_return;
    }
    Task<std::optional<PeakSnapshot>> playbackWaveform(std::filesystem::path file) override {
        // Noted before the lookup. A file without an entry in `waveforms` answers with an empty
        // optional.
        waveformReads.push_back(file);
        const auto found = waveforms.find(file);
        co_return found == waveforms.end() ? std::nullopt : std::optional(found->second);
    }
    // Digests as the test sets them by id; other candidates come back as they came.
    std::map<std::string, std::optional<std::string>> digests;
    std::vector<DuplicateCandidate>
    digestDuplicateCandidates(std::vector<DuplicateCandidate> candidates,
                              const std::optional<std::filesystem::path>& libraryFolder,
                              const std::unordered_map<std::string, std::string>&) override {
        // Without a library folder the digests are not applied, whatever the test has set.
        if (libraryFolder) {
            for (DuplicateCandidate& candidate : candidates) {
                if (const auto found = digests.find(candidate.id); found != digests.end()) {
                    candidate.contentHash = found->second;
                }
            }
        }
        return candidates;
    }

    // Direct Drops are recorded and end at once; the test plays the body's part.
    std::vector<DirectDropRequest> directDrops;
    Task<void> runDirectDrop(DirectDropRequest request) override {
        directDrops.push_back(std::move(request));
        co_return;
    }
    // Preparations run the model's own body; each is recorded first.
    std::vector<std::vector<NativeDragRequest>> preparations;
    Task<void> prepareDragVariations(std::vector<LibrarySnapshot::Item> sounds,
                                     std::vector<NativeDragRequest> requests) override {
        // Copied here because the requests are moved into the model's body on the next line.
        preparations.push_back(requests);
        return prepareSelectedVariations(model->weakContext(), std::move(sounds), std::move(requests));
    }
    // Copies of preview renders are the model's own, unless `preparedEditFailure` is set.
    std::optional<std::string> preparedEditFailure;
    std::vector<std::filesystem::path> preparedEdits; // the renders asked for
    std::filesystem::path exportPreparedEdit(const LibrarySnapshot::Item& sound, const std::filesystem::path& render,
                                             const NativeFXSettings& settings,
                                             const std::optional<SoundRegion>& region) override {
        // Noted before the failure is thrown, so a test can see which render was asked for even
        // when the copy fails.
        preparedEdits.push_back(render);
        if (preparedEditFailure) {
            throw Failure(*preparedEditFailure);
        }
        return sentCopyForPreparedEdit(*model, sound, render, settings, region);
    }

    // ---- Listening: each body waits for the test's answer ----

    // An analysis pass ends when given any value (or when cancelled).
    struct AnalysisPass {
        std::filesystem::path folder;
        // Shared between the recorded entry and the waiting body: the test answers through the
        // list, and the reply stays alive even if the list is cleared in the meantime.
        std::shared_ptr<FakeReply<bool>> reply = std::make_shared<FakeReply<bool>>();
    };
    std::vector<AnalysisPass> analysisPasses;
    Task<void> runAnalysisPass(std::filesystem::path folder) override {
        AnalysisPass pass{std::move(folder)};
        // Stores a copy and waits on the local one. A reference into the list would dangle as soon
        // as a later pass made the vector grow.
        analysisPasses.push_back(pass);
        // The value is dropped. A cancellation leaves through this line as CancellationError, so
        // the task ends with it.
        co_await pass.reply->wait();
    }

    // Indexing ends as the real body does: given the indexed ids, it stores them and finishes the
    // activity as complete; cancelled, it finishes it as paused. Nothing once the generation moved on.
    struct AudioAnalysis {
        std::filesystem::path folder;
        std::int64_t generation = 0;
        std::size_t items = 0;
        std::shared_ptr<FakeReply<std::set<std::string>>> reply = std::make_shared<FakeReply<std::set<std::string>>>();
    };
    std::vector<AudioAnalysis> audioAnalyses;
    Task<void> runAudioAnalysis(std::filesystem::path folder, std::int64_t generation,
                                std::shared_ptr<const std::vector<LibrarySnapshot::Item>> items) override {
        AudioAnalysis analysis{std::move(folder), generation, items->size()};
        audioAnalyses.push_back(analysis);
        // The model may be destroyed while this body waits, and this object with it. After the
        // wait the code works through the locked pointer and does not touch the members.
        const std::weak_ptr<LibraryModelContext> weakModel = model->weakContext();
        // Still empty after the wait means cancelled. Unlike the other waiting bodies, this one
        // catches the exception because a pause still has to be written to the model.
        std::optional<std::set<std::string>> indexed;
        try {
            indexed = co_await analysis.reply->wait();
        } catch (const CancellationError&) {
        }
        const auto alive = weakModel.lock();
        // If the generation has moved on, the flags and the task below belong to a newer run, and
        // clearing them would make that run look finished.
        if (!alive || alive->isShuttingDown() || alive->content().audioIndexGeneration() != generation) {
            co_return;
        }
        LibraryContent& content = alive->content();
        // A pause leaves the earlier valid ids as they are; only a real answer replaces them, and
        // an empty set is a real answer.
        if (indexed) {
            content.audioValidIDs = std::move(*indexed);
        }
        content.audioIndexing = false;
        content.audioIndexTask = Job<void>();
        // Both endings close the same activity and differ only in the text.
        alive->activityCenter().finish("audio-search", indexed ? "All sounds analyzed" : "Analysis paused", true);
    }

    struct AudioRestore {
        std::filesystem::path folder;
        std::shared_ptr<FakeReply<std::set<std::string>>> reply = std::make_shared<FakeReply<std::set<std::string>>>();
    };
    std::vector<AudioRestore> audioRestores;
    Task<std::set<std::string>> runAudioRestore(std::filesystem::path folder) override {
        AudioRestore restore{std::move(folder)};
        audioRestores.push_back(restore);
        // A cancellation passes through as CancellationError, so the caller gets no set in that
        // case.
        co_return co_await restore.reply->wait();
    }

    using Ranking = std::optional<std::vector<std::string>>;
    struct SimilarSearch {
        std::string id;
        std::set<std::string> indexed;
        std::optional<std::filesystem::path> folder;
        // An empty ranking is an answer in its own right: after give(std::nullopt), given() is
        // true and the body resumes with no ranking instead of throwing.
        std::shared_ptr<FakeReply<Ranking>> reply = std::make_shared<FakeReply<Ranking>>();
    };
    std::vector<SimilarSearch> similarSearches;
    Task<Ranking> runSimilarSearch(LibrarySnapshot::Item item, SharedSoundIDs indexed,
                                   std::shared_ptr<NativeAudioSearch>,
                                   std::optional<std::filesystem::path> folder) override {
        // Copies the ids, so the record shows the set as it was at the time of the search.
        SimilarSearch search{item.id, std::set<std::string>(indexed->begin(), indexed->end()),
                             std::move(folder)};
        similarSearches.push_back(search);
        co_return co_await search.reply->wait();
    }

    // Names the folder index only; its tree is the sending component's.
    NativeFolderPoolIndex buildFolderPoolIndex(std::string rootName,
                                               std::span<const LibrarySnapshot::Item> items) override {
        // Counted for both paths below, so a test can check how often the index was built even
        // with its own builder set.
        folderIndexBuilds.push_back(items.size());
        if (folderIndex) {
            return folderIndex(std::move(rootName), items);
        }
        NativeFolderPoolIndex index;
        index.rootName = std::move(rootName);
        return index;
    }
    std::vector<std::size_t> folderIndexBuilds; // the item count of each build
    // Builds the tree when set (a test of the folder board gives the real builder).
    std::function<NativeFolderPoolIndex(std::string, std::span<const LibrarySnapshot::Item>)> folderIndex;

    // Imports are recorded; the body's report is the import component's.
    std::vector<std::vector<std::filesystem::path>> imports;
    Task<void> runImport(std::vector<std::filesystem::path> files) override {
        imports.push_back(std::move(files));
        co_return;
    }

    // Ends the latest request (or `request`) ready, with the file the test names.
    void ready(PreparedPreview prepared, std::optional<PreviewRequest> request = std::nullopt) {
        // Without an explicit request this takes the last recorded one, so a preview must have
        // been asked for before; back() on an empty list is undefined. Name an earlier request to
        // see how the model treats a late result.
        model->finishPreview(request ? *request : previews.back(), prepared);
    }
    // Has the same need for a recorded request as ready(). `stopEngine` is passed on unchanged to
    // the model's failPreview.
    void fail(const std::string& message, bool stopEngine = true,
              std::optional<PreviewRequest> request = std::nullopt) {
        model->failPreview(request ? *request : previews.back(), message, stopEngine);
    }
};

// The audio scoring of pool prompts: records each batch of prompts and answers `scores` (or throws
// `failure`), after `delay` seconds of the main queue's clock when a queue is set.
class FakePromptScorer {
public:
    // The same answer for every batch, whichever prompts were asked.
    LibraryPools::PromptScores scores;
    std::optional<std::string> failure;
    MainQueue* queue = nullptr;
    double delay = 0;
    std::vector<std::vector<std::string>> batches;

    // The prompts are taken by value because a coroutine may suspend, and a reference to the
    // caller's list could dangle by then.
    Task<LibraryPools::PromptScores> score(std::vector<std::string> prompts) {
        // Recorded before the delay, so a test can see the batch while the answer is still
        // pending.
        batches.push_back(prompts);
        // Without a queue the delay is ignored and the answer comes at once.
        if (queue != nullptr && delay > 0) {
            co_await sleepFor(*queue, MainQueue::Seconds(delay));
        }
        // Read after the delay, like the scores, so a test may still change the outcome while the
        // batch waits.
        if (failure) {
            throw Failure(*failure);
        }
        co_return scores;
    }
};

// Groups candidates that share a content digest, then those left whose audio prints are equal, each group
// in candidate order and the groups in the order of their first candidate. Asks for the prints of the
// candidates the test names (`wantPrints`), else of every candidate. Safe from any thread once set up.
class FakeDuplicateFinder final : public DuplicateFinder {
public:
    std::optional<std::vector<std::string>> wantPrints;

    std::vector<std::string> printCandidates(const std::vector<DuplicateCandidate>& candidates) const override {
        if (wantPrints) {
            // Returned as set, without comparing it to the candidates; an empty list asks for no
            // prints at all.
            return *wantPrints;
        }
        std::vector<std::string> ids;
        for (const auto& candidate : candidates) {
            ids.push_back(candidate.id);
        }
        return ids;
    }
    std::vector<std::vector<DuplicateCandidate>>
    groups(const std::vector<DuplicateCandidate>& candidates) const override {
        std::vector<std::vector<DuplicateCandidate>> result;
        // Marks candidates by index and is shared by both passes, so one grouped by digest is not
        // grouped again by print.
        std::vector<bool> taken(candidates.size(), false);
        // Runs one pass, comparing each free candidate with the ones after it. The digest pass
        // comes first and its groups stand first: if A and D share a print and B and C a digest,
        // the result is [B, C], [A, D].
        const auto gather = [&](auto same) {
            for (std::size_t first = 0; first < candidates.size(); ++first) {
                if (taken[first]) {
                    continue;
                }
                std::vector<DuplicateCandidate> group{candidates[first]};
                std::vector<std::size_t> members{first};
                for (std::size_t other = first + 1; other < candidates.size(); ++other) {
                    if (!taken[other] && same(candidates[first], candidates[other])) {
                        group.push_back(candidates[other]);
                        members.push_back(other);
                    }
                }
                // A candidate without a match is not marked, which leaves it free for the second
                // pass. That is why members are collected first and marked only when the group has
                // at least two.
                if (group.size() >= 2) {
                    for (const std::size_t index : members) {
                        taken[index] = true;
                    }
                    result.push_back(std::move(group));
                }
            }
        };
        gather([](const DuplicateCandidate& a, const DuplicateCandidate& b) {
            // The first test matters because two missing digests compare equal; without it, all
            // candidates lacking one would form a group. The print comparison below is guarded in
            // the same way.
            return a.contentHash && a.contentHash == b.contentHash;
        });
        gather([](const DuplicateCandidate& a, const DuplicateCandidate& b) {
            return a.audioPrint && a.audioPrint == b.audioPrint;
        });
        return result;
    }
};

// The transfer checks on the real file system, in their simplest form (the lexical containment, no link
// walk), recording what was checked; `failContainment` and `failStamp` make the check of that path throw.
class FakeSoundCentralization final : public SoundCentralization {
public:
    // Both lists are filled before the outcome is known, so paths that fail are included. They are
    // mutable because the checks are const.
    mutable std::vector<std::filesystem::path> contained;
    mutable std::vector<std::filesystem::path> stamped;
    std::set<std::filesystem::path> failContainment;
    std::set<std::filesystem::path> failStamp;

    void checkContainment(const std::filesystem::path& file, const std::filesystem::path& root) const override {
        contained.push_back(file);
        // Normalizing resolves ".." in the text alone: with the root /lib, /lib/../etc/x becomes
        // /etc/x and fails.
        const std::string path = file.lexically_normal().string();
        const std::string folder = root.lexically_normal().string();
        // The added slash keeps /lib2/a.wav from passing for the root /lib, and also means the
        // root itself does not pass. Give the root without a trailing slash, since normalizing
        // keeps one and the prefix would then end in two.
        if (failContainment.contains(file) || !path.starts_with(folder + "/")) {
            throw Failure("A folder changed since review. Scan again: " + root.string());
        }
    }
    Stamp fileStamp(const std::filesystem::path& file) const override {
        stamped.push_back(file);
        struct stat info {};
        // lstat does not follow a link, so a symbolic link is refused even if it leads to a
        // regular file. The order matters: the mode is read only after lstat has succeeded and
        // filled `info`.
        if (failStamp.contains(file) || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            throw Failure("The sound is no longer a regular file: " + file.string());
        }
        Stamp stamp;
        stamp.size = static_cast<std::uint64_t>(info.st_size);
        // Inode and device together identify the file itself, so a file replaced under the same
        // path can be told from the one stamped before.
        stamp.inode = info.st_ino;
        stamp.device = info.st_dev;
        return stamp;
    }
};

class FakeMaintenanceServices final : public MaintenanceServices {
public:
    std::shared_ptr<FakeDuplicateFinder> finder = std::make_shared<FakeDuplicateFinder>();
    FakeSoundCentralization centralizationChecks;

    std::filesystem::path resolvedFolderURL(const std::filesystem::path& folder) const override {
        std::error_code error;
        // canonical() needs the folder to exist. With the error code it does not throw, and a
        // missing folder comes back tidied as text only, with its links unresolved.
        std::filesystem::path resolved = std::filesystem::canonical(folder, error);
        return error ? folder.lexically_normal() : resolved;
    }
    // Returns a reference into this object, so it is valid only while these services live. The
    // finder below is shared and may outlive them.
    const SoundCentralization& centralization() const override { return centralizationChecks; }
    std::shared_ptr<const DuplicateFinder> duplicateFinder() const override { return finder; }
};

// Every fake, and the services that hand them to a model.
struct FakeServices {
    std::shared_ptr<FakeDesktopHost> desktop = std::make_shared<FakeDesktopHost>();
    std::shared_ptr<FakePlayerServices> player = std::make_shared<FakePlayerServices>();
    std::shared_ptr<FakeProjectServices> projects = std::make_shared<FakeProjectServices>();
    std::shared_ptr<FakeSettingsServices> settings = std::make_shared<FakeSettingsServices>();
    std::shared_ptr<FakeDeliveryServices> delivery = std::make_shared<FakeDeliveryServices>();
    std::shared_ptr<FakeMaintenanceServices> maintenance = std::make_shared<FakeMaintenanceServices>();
    std::shared_ptr<FakePromptScorer> scorer = std::make_shared<FakePromptScorer>();
    std::vector<FakeLibraryModelTasks*> tasks; // owned by their models
    // Set it before calling services(), which copies the pointer into what it returns; a later
    // change does not reach services already handed out. The queue is not owned.
    MainQueue* queue = nullptr;                // where the search indexes run; none: their own queues

    NativeLibraryModel::Services services() {
        NativeLibraryModel::Services result;
        result.desktop = desktop;
        result.player = player;
        result.projects = projects;
        result.settings = settings;
        result.delivery = delivery;
        result.maintenance = maintenance;
        // Captures the shared pointer itself, so the scorer stays alive as long as the model holds
        // this callback, even after this struct is gone.
        result.scorePoolPrompts = [scorer = scorer](std::vector<std::string> prompts) {
            return scorer->score(std::move(prompts));
        };
        // The search indexes find no models unless a test gives them some, and run on `queue` when set.
        result.semanticIndexEnvironment.loadModels = [] { return NativeSemanticIndex::Models{}; };
        result.semanticIndexEnvironment.relieveMemoryPressure = [] {};
        result.semanticIndexEnvironment.logFootprint = [](std::string_view) {};
        // Runs on each configuration it is given: the directory is always cleared, and the
        // executor is left as it was when no queue is set.
        result.configureAudioSearch = [queue = queue](NativeAudioSearch::Configuration& configuration) {
            configuration.directory.reset();
            if (queue != nullptr) {
                configuration.executor = queue;
            }
        };
        if (queue != nullptr) {
            result.semanticIndexEnvironment.executor = queue;
            result.semanticIndexEnvironment.releaseExecutor = queue;
        }
        // Captures `this`, unlike the callbacks above, because it adds to `tasks`. The struct must
        // therefore stay in place, neither moved nor destroyed, for as long as a model may still
        // call it.
        result.makeTasks = [this](LibraryModelContext& model) {
            auto component = std::make_unique<FakeLibraryModelTasks>(model);
            // Noted before ownership passes to the caller, as this raw pointer is the test's way
            // to reach the component later. Entries are in creation order, one for each call.
            tasks.push_back(component.get());
            return component;
        };
        return result;
    }
};

} // namespace zav::fakes
