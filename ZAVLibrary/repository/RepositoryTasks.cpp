/*
 * Runs downloads and sends to an editor as coroutines on the services' queue and reports their
 * course to the activity centre and the page's host. A download starts by opening an activity,
 * spawning the coroutine, storing its job under the activity's id and giving the activity a
 * stopper; the coroutine removes the job again through `end`. Sends are not stored, so stopping or
 * cancelling downloads does not touch them. The coroutines share one State with the owner and
 * check `alive` after suspensions, because the owner may be gone by then.
 */
#include "repository/RepositoryTasks.h"

#include "platform/FailureSentence.h"
#include "platform/FolderBookmark.h"
#include "platform/HttpClient.h"
#include "platform/MainQueue.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryStore.h"

#include <exception>

namespace zav {

namespace fs = std::filesystem;

// Each coroutine holds this through a shared_ptr, so it outlives the RepositoryTasks object when
// work is still under way. The activities, library and queue services are used without a null
// check and must be set; host, folderAccess, session and background may be null, and the download
// and send functions may be empty.
struct RepositoryTasks::State {
    Services services;
    bool alive = true; // false once the owner is gone: the tasks tell nobody anything more
    std::string pageMessage;
    std::map<std::string, Job<void>> downloadTasks;

    NativeActivityCenter& activities() const { return *services.activities; }
    FolderAccess& access() const {
        return services.folderAccess != nullptr ? *services.folderAccess : FolderAccess::system();
    }

    void showMessage(const std::string& message, const std::shared_ptr<State>& self) {
        if (!alive) {
            return;
        }
        // Compared before `pageMessage` is overwritten. The host hears of a repeated text too;
        // only the notice is held back. An empty message in between makes the same text count as
        // new again.
        const bool repeated = message == pageMessage;
        pageMessage = message;
        if (services.host != nullptr) {
            services.host->pageMessageChanged(message);
        }
        // A repeated text was posted already; a streaming preview shows in the player, not as a toast.
        if (message.empty() || repeated || message.starts_with("Streaming preview")) {
            return;
        }
        // The queued function holds the state weakly, so a waiting notice does not prolong its
        // life.
        std::weak_ptr<State> weak = self;
        services.queue->post([weak, message] {
            const auto state = weak.lock();
            if (!state || !state->alive) {
                return;
            }
            // Checked when the queue gets here, not when the message was set: callers often pass
            // the same text to `finish` straight afterwards, and a text already on show needs no
            // second notice.
            if (!state->activities().isShowingMessage(message)) {
                state->activities().postNotice(message, NativeActivityCenter::LogEntry::Outcome::notice);
            }
        });
    }

    void refreshAndScan() const {
        if (alive && services.host != nullptr) {
            services.host->refresh(true);
            services.host->scanLibrary(false);
        }
    }

    void presentError(const std::string& message) const {
        if (alive && services.host != nullptr) {
            services.host->presentError(message);
        }
    }

    // Controls are updated only when the id is new, not when a job replaces another. This must
    // come before `end` for the same id, or the entry would stay until `cancelTasks` empties the
    // map.
    void store(const std::string& id, Job<void> job) {
        const std::size_t before = downloadTasks.size();
        downloadTasks[id] = std::move(job);
        if (downloadTasks.size() != before) {
            updateControls();
        }
    }

    // The last step of a download whether it succeeded, failed or was stopped, so the id may
    // already be finished when it is cancelled here. After `cancelTasks` has emptied the map
    // nothing is erased and the controls are left alone.
    void end(const std::string& id) {
        activities().cancel(id);
        if (downloadTasks.erase(id) > 0) {
            updateControls();
        }
    }

    void updateControls() const {
        if (alive && services.host != nullptr) {
            services.host->updateControls(!downloadTasks.empty());
        }
    }

    // A download function among the services takes the place of DownloadManager entirely; the
    // session and background executor, or their shared defaults, matter only without one.
    Task<InboxEntry> download(const std::string& link, const fs::path& folder,
                              const DownloadManager::Request& request) const {
        if (services.download) {
            return services.download(link, folder, request);
        }
        HttpClient& session = services.session != nullptr ? *services.session : HttpClient::system();
        Executor& background = services.background != nullptr
                                   ? *services.background
                                   : ThreadPool::shared().executor(TaskPriority::userInitiated);
        return DownloadManager::download(link, folder, request, session, background);
    }
};

namespace {

using State = RepositoryTasks::State;

// The library folder held open for a download task, and its Downloads folder.
struct PreparedFolder {
    FolderAccessScope access;
    fs::path root;
    fs::path downloads;
};

// Throws when no source folder is set or access to it is refused; the calling coroutine's catch
// block turns that into the message for the user.
PreparedFolder prepareLibraryFolder(State& state) {
    const auto root = state.services.library->sourceRootURL();
    if (!root || !state.access().startAccessing(*root)) {
        throw DownloadManager::Failure(RepositoryTasks::kNoSourceFolderMessage);
    }
    // The scope is built right after access has started, so it is already in charge if making the
    // Downloads folder throws. `second` ends with this function, while the scope in `prepared`
    // goes on to the caller.
    PreparedFolder prepared{FolderAccessScope(state.access(), *root), *root, {}};
    const FolderAccessScope second = state.services.library->accessSourceRoot();
    prepared.downloads = LibraryStore::makeDownloadsFolder(second.folder());
    return prepared;
}

// `error` must not be null, since std::rethrow_exception has undefined behaviour for a null
// pointer; callers test it first. The same holds for `isCancellation`.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& other) {
        return failureSentence(other);
    } catch (...) {
        return "Something went wrong";
    }
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Without a send function this fails with a sentence naming the destination, which the callers
// report like any other failed send.
Task<RepositoryTasks::SendOutcome> sendSounds(std::shared_ptr<State> state,
                                              std::vector<NativeEditorAudio> sounds,
                                              NativeEditorDestination destination, fs::path root) {
    if (!state->services.send) {
        throw Failure("Sending to " + std::string(displayName(destination)) + " is not available");
    }
    auto sending = state->services.send(std::move(sounds), destination, true, root);
    co_return co_await sending;
}

// The parameters are taken by value because they must live in the coroutine's frame: `download`
// receives references to the item's link and request that are in use across the suspension.
Task<void> runSingleDownload(std::shared_ptr<State> state, std::string id, RepositoryTasks::Item item,
                             std::optional<NativeEditorDestination> destination) {
    const std::stop_token stop = co_await currentStopToken();
    std::exception_ptr error;
    if (!stop.stop_requested() && state->alive) {
        try {
            PreparedFolder prepared = prepareLibraryFolder(*state);
            auto fetch = state->download(item.link, prepared.downloads, item.request);
            const InboxEntry entry = co_await fetch;
            // A stop or the owner's end may have come during the download. Nothing is reported or
            // sent then, though the file may already be saved.
            if (!stop.stop_requested() && state->alive) {
                state->showMessage("Downloaded " + entry.name, state);
                if (!destination) {
                    state->activities().finish(id, state->pageMessage, true, {}, true);
                } else {
                    std::vector<NativeEditorAudio> sounds{{entry.name, prepared.downloads / entry.file}};
                    auto sending = sendSounds(state, std::move(sounds), *destination, prepared.root);
                    const RepositoryTasks::SendOutcome sent = co_await sending;
                    state->showMessage(sent.message, state);
                    state->activities().finish(id, sent.message, true, {}, true);
                }
                // Clears the page's text once the activity carries the result. The notice queued
                // above captured its own copy of the message, so it is not lost.
                state->showMessage("", state);
                state->refreshAndScan();
            }
        } catch (...) {
            error = std::current_exception();
        }
    }
    // A stop or cancellation is no failure to the user: it skips the message and goes straight to
    // `end`.
    if (error && !stop.stop_requested() && !isCancellation(error) && state->alive) {
        const std::string message = describe(error);
        state->showMessage(message, state);
        state->activities().finish(id, message, false, {}, true);
    }
    if (state->alive) {
        state->end(id);
    }
}

// Downloads the items one after another in their order. A failed item is noted and the rest go on,
// while a stop ends the loop and keeps what was saved. An error outside a single item, from
// preparing the folder or from sending, ends the whole batch.
Task<void> runBatchDownload(std::shared_ptr<State> state, std::string id,
                            std::vector<RepositoryTasks::Item> items,
                            std::optional<NativeEditorDestination> destination) {
    const std::stop_token stop = co_await currentStopToken();
    if (stop.stop_requested() || !state->alive) {
        if (state->alive) {
            state->end(id);
        }
        co_return;
    }
    const auto total = static_cast<std::int64_t>(items.size());
    std::vector<NativeEditorAudio> saved;
    std::vector<std::string> failures;
    bool stopped = false;
    std::exception_ptr error;
    try {
        PreparedFolder prepared = prepareLibraryFolder(*state);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (stop.stop_requested()) {
                stopped = true;
                break;
            }
            const RepositoryTasks::Item& item = items[i];
            std::exception_ptr itemError;
            try {
                auto fetch = state->download(item.link, prepared.downloads, item.request);
                const InboxEntry entry = co_await fetch;
                saved.push_back({entry.name, prepared.downloads / entry.file});
            } catch (...) {
                itemError = std::current_exception();
            }
            if (itemError) {
                // A cancelled item counts as a stop, not as a failure, so it never appears among
                // the names that could not be downloaded.
                if (stop.stop_requested() || isCancellation(itemError)) {
                    stopped = true;
                    break;
                }
                failures.push_back(item.request.title.empty() ? item.link : item.request.title);
            }
            // Progress counts items dealt with, failed ones included: with three items of which
            // the second fails, it still goes 1, 2, 3 of 3.
            if (state->alive) {
                state->activities().progress(id, static_cast<std::int64_t>(i) + 1, total);
            }
        }
        if (!stopped && state->alive) {
            std::string result;
            if (failures.empty()) {
                result = "Downloaded " + std::to_string(saved.size()) + " sounds";
            } else {
                std::string names;
                for (const std::string& name : failures) {
                    names += (names.empty() ? "" : ", ") + name;
                }
                // With three items and "Rain" failing this reads "Downloaded 2 of 3 sounds · could
                // not download Rain", and the activity finishes as unsuccessful.
                result = "Downloaded " + std::to_string(saved.size()) + " of " + std::to_string(total) +
                         " sounds · could not download " + names;
            }
            if (destination && !saved.empty()) {
                // `saved` is copied, not moved, because a cancellation while sending leads to the
                // stopped branch below, which still needs its size.
                auto sending = sendSounds(state, saved, *destination, prepared.root);
                const RepositoryTasks::SendOutcome sent = co_await sending;
                result += " · " + sent.message;
            }
            if (state->alive) {
                state->activities().finish(id, result, failures.empty(), {}, true);
                // Full success clears the page's text and leaves the result to the activity; with
                // failures the result stays on the page as well.
                state->showMessage(failures.empty() ? std::string() : result, state);
                state->refreshAndScan();
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (stop.stop_requested() || isCancellation(error)) {
            stopped = true;
        } else if (state->alive) {
            const std::string message = describe(error);
            state->showMessage(message, state);
            state->activities().finish(id, message, false, {}, true);
        }
    }
    // Stopped in the third of five items, with two saved, this says "Stopped · kept 2 of 5
    // sounds". With nothing saved there is no message. No `finish` is made here; `end` cancels the
    // activity.
    if (stopped && !saved.empty() && state->alive) {
        state->showMessage("Stopped · kept " + std::to_string(saved.size()) + " of " + std::to_string(total) +
                               " sounds",
                           state);
        state->refreshAndScan();
    }
    if (state->alive) {
        state->end(id);
    }
}

// Sends a sound that is already in the Downloads folder. It is not in `downloadTasks` and never
// calls `end`, so while the owner lives each way out has to finish the activity itself.
Task<void> runSend(std::shared_ptr<State> state, std::string id, DownloadRecord selected,
                   NativeEditorDestination destination) {
    if (!state->alive) {
        co_return;
    }
    const auto root = state->services.library->sourceRootURL();
    if (!root || !state->access().startAccessing(*root)) {
        state->activities().finish(id, RepositoryTasks::kNoSourceFolderMessage, false, {}, true);
        co_return;
    }
    // Held until the coroutine ends, so the folder stays open while the file is being sent;
    // `second` below only covers working out the path.
    FolderAccessScope access(state->access(), *root);
    fs::path file;
    std::exception_ptr error;
    try {
        const FolderAccessScope second = state->services.library->accessSourceRoot();
        file = LibraryStore::downloadFileURL(second.folder(), selected.file);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        try {
            auto sending = sendSounds(state, {{selected.name, file}}, destination, *root);
            const RepositoryTasks::SendOutcome sent = co_await sending;
            if (state->alive) {
                state->showMessage(sent.message, state);
                state->activities().finish(id, sent.message, true, {}, true);
            }
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error && state->alive) {
        const std::string message = describe(error);
        state->activities().finish(id, message, false, {}, true);
        // Unlike a failed download, which leaves its sentence on the page, a failed send is
        // presented by the host as an error.
        state->presentError(message);
    }
}

} // namespace

RepositoryTasks::RepositoryTasks(Services services)
    : state_(std::make_shared<State>()) {
    state_->services = std::move(services);
}

// Cancelling only asks the downloads to stop. A coroutine that resumes later still has the shared
// state, finds `alive` false and tells the host nothing more; a running send is not cancelled but
// falls silent in the same way.
RepositoryTasks::~RepositoryTasks() {
    cancelTasks();
    state_->alive = false;
}

DownloadManager::Request RepositoryTasks::linkRequest() {
    DownloadManager::Request request;
    request.source = "url";
    return request;
}

void RepositoryTasks::startDownload(const std::string& link, const DownloadManager::Request& request,
                                    std::optional<NativeEditorDestination> destination) {
    const std::string id = "download:" + newUuidText();
    state_->activities().begin(id, "Downloading sound…", 0);
    // Clearing the old text also lets an identical result, such as the same sound downloaded
    // twice, be announced again.
    showMessage("");
    Job<void> job =
        spawn(*state_->services.queue, runSingleDownload(state_, id, Item{link, request}, destination));
    state_->store(id, job);
    // The stopper keeps its own copy of the job handle and only requests the stop; the coroutine
    // notices it and cleans up through `end`.
    state_->activities().setStopper(id, [job] { job.cancel(); });
}

void RepositoryTasks::startBatchDownload(std::vector<Item> items,
                                         std::optional<NativeEditorDestination> destination) {
    const std::string id = "download:" + newUuidText();
    // The count is read here, before the items are moved into the coroutine below.
    state_->activities().begin(id, "Downloading " + std::to_string(items.size()) + " sounds…",
                               static_cast<std::int64_t>(items.size()));
    showMessage("");
    Job<void> job =
        spawn(*state_->services.queue, runBatchDownload(state_, id, std::move(items), destination));
    state_->store(id, job);
    state_->activities().setStopper(id, [job] { job.cancel(); });
}

void RepositoryTasks::sendSelectedDownload(const std::optional<DownloadRecord>& selected,
                                           NativeEditorDestination destination) {
    if (!selected) {
        return;
    }
    const std::string id = "task:" + newUuidText();
    state_->activities().begin(id, "Sending to " + std::string(displayName(destination)) + "…", 0);
    // The job handle is dropped and no stopper is set, so the send runs on to its own end.
    static_cast<void>(spawn(*state_->services.queue, runSend(state_, id, *selected, destination)));
}

// The ids are gathered first because a stopped download erases its entry through `end`, which must
// not happen to the map while it is being walked. Activities without a stopper are passed over.
void RepositoryTasks::stopDownloads() {
    std::vector<std::string> ids;
    for (const auto& [id, job] : state_->downloadTasks) {
        ids.push_back(id);
    }
    for (const std::string& id : ids) {
        if (state_->activities().hasStopper(id)) {
            state_->activities().stop(id);
        }
    }
}

void RepositoryTasks::cancelTasks() {
    // The map is emptied before any job is cancelled, so a coroutine reaching `end` finds no entry
    // left and does not change the map during this loop.
    const auto tasks = std::exchange(state_->downloadTasks, {});
    for (const auto& [id, job] : tasks) {
        job.cancel();
        state_->activities().cancel(id);
    }
}

void RepositoryTasks::showMessage(const std::string& message) {
    state_->showMessage(message, state_);
}

const std::string& RepositoryTasks::pageMessage() const {
    return state_->pageMessage;
}

const std::map<std::string, Job<void>>& RepositoryTasks::downloadTasks() const {
    return state_->downloadTasks;
}

} // namespace zav
