// The Direct Drop itself: find Premiere Pro, set up and wait for its plug-in, export and copy the sounds,
// write the request and wait for the receipt.

#include "delivery/NativePremiereHandoff.h"

#include "delivery/SpotTarget.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/MainQueue.h"
#include "platform/NumberFormat.h"
#include "platform/Uuid.h"
#include "platform/Workspace.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace zav::NativePremiereHandoff {

namespace {

using namespace std::chrono_literals;

// Read and written on the main thread only.
bool gDropInProgress = false;

// Both waits below sleep this long between two reads of the plug-in's file, so 90 s allows about
// 180 reads and 30 s about 60.
constexpr MainQueue::Seconds kPollInterval = 0.5s;
constexpr MainQueue::Seconds kConnectionWait = 90s;
constexpr MainQueue::Seconds kReceiptWait = 30s;

// The texts down to kStillQueued end a drop: they go back in a SpotResult, except
// kDestinationChanged, which is thrown as a Failure.
constexpr const char* kEditorOrSourceChanged = "The editor or source folder changed. Try Direct Drop again.";
constexpr const char* kAlreadyInProgress = "A Premiere drop is already in progress.";
constexpr const char* kOpenPremiere =
    "Open Premiere and a saved project, then try Direct Drop again. You can also drag sounds into Premiere.";
constexpr const char* kSetupUnavailable =
    "Premiere setup is unavailable. You can still drag sounds into Premiere.";
constexpr const char* kInstallerNotOpened =
    "Creative Cloud could not open the installer. You can still drag sounds into Premiere.";
constexpr const char* kSetupDeclined =
    "Drag sounds into Premiere. The plugin is only needed for automatic placement.";
constexpr const char* kNotConnected =
    "Premiere did not connect. If you approved setup, reopen Premiere and try "
    "again. You can also drag sounds into Premiere.";
constexpr const char* kNoProject = "Open and save a Premiere project before using Direct Drop.";
constexpr const char* kNoSequence = "Open a Premiere sequence before using Direct Drop.";
constexpr const char* kAlreadyQueued = "Audio is already queued for this Premiere project.";
// The range is spelled out by hand here and must change together with kMaxDropCount.
constexpr const char* kWrongCount = "Choose 1 to 50 sounds for Direct Drop.";
constexpr const char* kDestinationChanged =
    "The active Premiere destination changed. Try Direct Drop from the intended project.";
constexpr const char* kStillQueued =
    "Audio is queued for the original Premiere project. Reopen that project to finish placing the audio.";

// This text and the next two are only posted as status while the drop carries on.
constexpr const char* kWaitingForConnection =
    "Waiting for the Premiere connection. Reopen Premiere if it does not connect.";
constexpr const char* kApproveInCreativeCloud =
    "Approve the included plugin in Creative Cloud to finish setup.";
constexpr const char* kWaitingForPlacement = "Waiting for Premiere to organize and place the audio.";

// Clears the drop flag when the drop ends, whichever way it ends (the coroutine frame going away too).
class DropInProgress {
public:
    // Sets the flag without testing it, so the caller must have seen it clear first; a second
    // guard would clear the flag of the drop still running.
    DropInProgress() { gDropInProgress = true; }
    ~DropInProgress() { gDropInProgress = false; }
    // A copy's destructor would clear the flag while the original drop still runs.
    DropInProgress(const DropInProgress&) = delete;
    DropInProgress& operator=(const DropInProgress&) = delete;
};

// Builds the result for every ending in which the sounds were not all reported as placed.
SpotResult outcome(std::string message) {
    return SpotResult{false, std::move(message), false};
}

// Called from catch blocks, so file system errors go into a discarded error code; a throw here
// would replace the exception being passed on. A folder that was never made is no error.
void removeIgnoringErrors(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

std::optional<std::string> nonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The first running application, in the workspace's order, that is Premiere Pro (and has `process`).
std::optional<RunningApplication> findPremiere(const Workspace& workspace,
                                               std::optional<std::int32_t> process) {
    const auto isPremiere = SpotTarget::premiere().isProcess;
    for (auto& application : workspace.runningApplications()) {
        // With a process given there is no fallback to another running Premiere Pro: the pid must
        // match and the application must still pass the identity test.
        if (process && application.pid != *process) {
            continue;
        }
        if (isPremiere(nonEmpty(application.localizedName), application.bundleIdentifier)) {
            return application;
        }
    }
    return std::nullopt;
}

// Compares pid and bundle identifier together, so a pid reused by a different application does not
// pass for the old Premiere Pro. An application no longer in the list counts as terminated.
bool hasTerminated(const Workspace& workspace, const RunningApplication& premiere) {
    for (const auto& application : workspace.runningApplications()) {
        if (application.pid == premiere.pid && application.bundleIdentifier == premiere.bundleIdentifier) {
            return application.terminated;
        }
    }
    return true;
}

std::string placedMessage(int count, const Receipt& receipt) {
    std::string message = formatDecimal(count);
    message += count == 1 ? " sound" : " sounds";
    message += " placed on the Premiere timeline. ";
    // With 3 sounds and 3 organized the bin is named; with 2 organized the other sentence is used,
    // although the drop still succeeded.
    message += receipt.organized == count ? "Sources are in ZAV-Vorlek."
                                          : "Existing sources keep their original bins.";
    return message;
}

// For 3 imported, 1 placed and the error "No track." this gives "3 imported; 1 placed. No track."
std::string failedMessage(const Receipt& receipt) {
    return std::to_string(receipt.imported) + " imported; " + std::to_string(receipt.placed) + " placed. " +
           receipt.error.value_or("");
}

} // namespace

bool dropInProgress() {
    return gDropInProgress;
}

// Checks come first, then connection, export and copies, and last the request and its receipt.
// Until the request is written, a failure removes both transfer folders; afterwards nothing is
// removed. The arguments are taken by value so that they live in the coroutine frame across every
// suspension, where the lambdas below refer to them.
Task<SpotResult> send(int count, std::function<void(int)> progress, std::optional<std::int32_t> process,
                      std::function<bool()> isCurrent, StatusPoster postStatus, ExportStep exportSounds,
                      Environment environment) {
    if (!isCurrent()) {
        co_return outcome(kEditorOrSourceChanged);
    }
    // Tested before the guard exists, so refusing a second drop leaves the first one's flag set.
    // Nothing suspends between this test and the guard, so no other drop on the main thread can
    // slip in between.
    if (gDropInProgress) {
        co_return outcome(kAlreadyInProgress);
    }
    const DropInProgress dropping;
    const std::stop_token cancellation = co_await currentStopToken();

    MainQueue& queue = environment.mainQueue;
    const Workspace& workspace = environment.workspace;
    WallClock wallClock = environment.wallClock;
    if (!wallClock) {
        wallClock = [] { return std::chrono::system_clock::now(); };
    }
    const auto post = [&postStatus](const std::string& text) {
        if (postStatus) {
            postStatus(text);
        }
    };

    const auto premiere = findPremiere(workspace, process);
    if (!premiere || !premiere->location) {
        co_return outcome(kOpenPremiere);
    }
    const auto versionText = workspace.bundleShortVersion(*premiere->location);
    const auto major = versionText ? majorVersion(*versionText) : std::nullopt;
    if (!major) {
        co_return outcome(kOpenPremiere);
    }

    const Folders places = folders(environment.storage.value_or(Storage::standard()), *major);

    // A live status skips setup altogether, whether or not the installed marker exists.
    if (!readStatus(places.pluginData, wallClock)) {
        // With an error code, a failed lookup gives false and is handled like a missing marker.
        std::error_code error;
        if (std::filesystem::exists(places.installedMarker, error)) {
            post(kWaitingForConnection);
        } else {
            const auto installer = environment.installer ? environment.installer() : installerURL();
            if (!installer) {
                co_return outcome(kSetupUnavailable);
            }
            const SetupQuestion question{
                "Set up Direct Drop to Premiere Pro?",
                "The included plugin organizes sounds in a bin and adds them to your open timeline. "
                "Approve it once in Creative Cloud, or drag sounds into Premiere without setting it up.",
                {"Open Creative Cloud", "Use Drag and Drop"}};
            // Without a prompt the answer is 0, which differs from kSetupAccepted and so declines.
            const int answer = environment.prompt ? environment.prompt(question) : 0;
            if (answer != kSetupAccepted) {
                co_return outcome(kSetupDeclined);
            }
            if (!environment.workspace.openFile(*installer)) {
                co_return outcome(kInstallerNotOpened);
            }
            post(kApproveInCreativeCloud);
        }

        // The deadline runs on the queue's clock, while the wall clock only measures the status's
        // age; changing the system time does not stretch this wait.
        const auto deadline =
            queue.now() + std::chrono::duration_cast<MainQueue::Clock::duration>(kConnectionWait);
        while (!readStatus(places.pluginData, wallClock) && queue.now() < deadline) {
            // Throws when the task is cancelled; no transfer folder exists yet, so there is
            // nothing to remove.
            co_await checkCancellation();
            co_await sleepFor(queue, kPollInterval);
        }
    }

    // Read afresh for both ways of getting here. It catches a status written during the last
    // sleep, and one that has since passed its 6 s lifetime counts as not connected.
    const auto status = readStatus(places.pluginData, wallClock);
    if (!status) {
        co_return outcome(kNotConnected);
    }
    if (!status->project) {
        co_return outcome(kNoProject);
    }
    if (!status->timeline) {
        co_return outcome(kNoSequence);
    }
    // Fixed here for the rest of the drop: the request is addressed to these values, and the check
    // after copying compares against them.
    const Destination destination = *status->project;
    const Timeline timeline = *status->timeline;

    // Checked before the costly export. Only a transfer waiting for this same project id and path
    // blocks the drop.
    if (hasQueuedTransfer(places.pluginData, destination)) {
        co_return outcome(kAlreadyQueued);
    }

    // One UUID names both folders; isQueued only recognises transfer folders with such a name.
    const std::string uuid = newUuidText();
    const auto copiesFolder = places.copiesFolder(uuid);
    const auto transferFolder = places.transferFolder(uuid);
    // Leaves the media folder alone, because its copies are shared by other transfers.
    const auto removeBothFolders = [&] {
        removeIgnoringErrors(copiesFolder);
        removeIgnoringErrors(transferFolder);
    };

    auto exporting = exportSounds();
    const std::vector<NativeEditorAudio> exported = co_await std::move(exporting);
    // The lower bound is tested before the cast, so a negative count never turns into a huge
    // unsigned number. An export of 2 files for a count of 3 is refused too.
    if (count < 1 || count > kMaxDropCount || exported.size() != static_cast<std::size_t>(count)) {
        co_return outcome(kWrongCount);
    }

    std::vector<NativeEditorAsset> assets;
    try {
        auto copying = environment.prepareCopies(exported, copiesFolder, places.media, progress);
        assets = co_await std::move(copying);
    } catch (...) {
        removeBothFolders();
        throw;
    }

    // The copying may finish normally although a stop was requested meanwhile. This is the last
    // point where cancelling undoes the transfer.
    if (cancellation.stop_requested()) {
        removeBothFolders();
        throw CancellationError();
    }
    // Export and copying may take long, so the destination is verified again. The project must
    // match in id and path, the sequence only in id: moved ticks are accepted, and the request
    // keeps the ones read at the start.
    const auto stillCurrent = [&] {
        if (!isCurrent() || hasTerminated(workspace, *premiere)) {
            return false;
        }
        const auto now = readStatus(places.pluginData, wallClock);
        return now && now->project == destination && now->timeline && now->timeline->id == timeline.id;
    };
    if (!stillCurrent()) {
        removeBothFolders();
        throw Failure(kDestinationChanged);
    }

    try {
        // Made without its parents, and never taken over when something is already there.
        if (!std::filesystem::create_directory(transferFolder)) {
            // create_directory reports an existing directory by returning false, so the error has
            // to be raised here.
            throw std::filesystem::filesystem_error("Cannot create the transfer folder", transferFolder,
                                                    std::make_error_code(std::errc::file_exists));
        }
        Request request;
        request.project = destination;
        request.timeline = timeline;
        request.files.reserve(assets.size());
        for (const auto& asset : assets) {
            request.files.push_back(asset.url.string());
        }
        // Written last, once the copies exist, because this file is what makes the folder a queued
        // transfer.
        writeFileAtomically(transferFolder / "request.json", encodeRequest(request));
    } catch (...) {
        removeBothFolders();
        throw;
    }

    // From here on the transfer is the plug-in's: whatever happens, its files stay.
    post(kWaitingForPlacement);
    const auto deadline = queue.now() + std::chrono::duration_cast<MainQueue::Clock::duration>(kReceiptWait);
    // Cancelling now ends the wait with the ordinary result below instead of an exception, since
    // the plug-in may already be working on the request.
    while (queue.now() < deadline && !cancellation.stop_requested()) {
        const auto receipt = readReceipt(transferFolder);
        if (receipt && receipt->version == kExchangeVersion) {
            // Tested before the counts, so a receipt with an error fails the drop even when both
            // counts are full.
            if (receipt->error) {
                co_return outcome(failedMessage(*receipt));
            }
            // Both counts must match exactly: with 3 sounds, 3 imported and 2 placed keeps the
            // loop reading. The organized count only affects the message.
            if (receipt->imported == count && receipt->placed == count) {
                if (progress) {
                    progress(count);
                }
                co_return SpotResult{true, placedMessage(count, *receipt), false};
            }
        }
        try {
            co_await sleepFor(queue, kPollInterval);
        } catch (const CancellationError&) {
            // The loop's own test ends the wait.
        }
    }
    // Reached by timeout and by cancellation alike. The files stay, so the plug-in can still
    // finish, and until a receipt appears another drop into this project gets kAlreadyQueued.
    co_return outcome(kStillQueued);
}

} // namespace zav::NativePremiereHandoff
