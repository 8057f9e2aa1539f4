/*
 * Routes a list of sounds to one editor and answers with one SpotResult. Both public send
 * functions pass through dispatch, which picks the route: a compact handoff window, scripted
 * placements run one at a time, or prepared assets shown in a window. The progress variant differs
 * just by the hook that records copies. Services travel by value down the chain, while the objects
 * behind their pointers are shared with the caller. Refusals such as an editor that isn't running
 * come back as results, whereas window and copying errors are thrown.
 */
#include "delivery/EditorSending.h"

#include "platform/Failure.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "storage/app/ApplicationFolders.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace zav {
namespace fs = std::filesystem;

namespace {

SpotResult success(std::string message) {
    return SpotResult{true, std::move(message), false};
}

// Sends to After Effects or Premiere Pro, one placement after another.
Task<SpotResult> sendByScript(std::vector<NativeEditorAudio> sounds, const SpotTarget& target,
                              EditorSendServices services) {
    if (sounds.empty()) {
        co_return SpotResult::failure(kSelectSoundFirstMessage);
    }
    Executor& background = services.background != nullptr
                               ? *services.background
                               : ThreadPool::shared().executor(TaskPriority::userInitiated);
    SpotResult last;
    for (const NativeEditorAudio& sound : sounds) {
        if (target.unavailable) {
            co_return SpotResult::failure(*target.unavailable);
        }
        // Looked up anew for each sound, since the editor may quit between two placements. Without
        // a workspace the editor counts as not running.
        std::optional<RunningApplication> application;
        if (services.workspace != nullptr) {
            application = target.runningApplication(*services.workspace);
        }
        if (!application) {
            co_return SpotResult::failure(target.notRunning);
        }
        if (application->activationPolicy == ActivationPolicy::prohibited || application->terminated) {
            co_return SpotResult::failure(target.label + " is not available");
        }
        std::string appName =
            application->localizedName.empty() ? target.fallbackAppName : application->localizedName;
        Task<SpotResult> placement = services.place
                                         ? services.place(target, sound.url, std::move(appName))
                                         : target.place(services.spot, sound.url, std::nullopt, false,
                                                        std::nullopt, std::nullopt, std::move(appName));
        // Its own task, away from the main thread; the next sound starts only once
        // this one has answered.
        Job<SpotResult> job = spawn(background, std::move(placement));
        SpotResult result = co_await job;
        // If the second of three sounds fails, the first stays placed, the third is never tried,
        // and the second's own result goes back.
        if (!result.ok) {
            co_return result;
        }
        last = std::move(result);
    }
    co_return last;
}

Task<SpotResult> sendCopiesToCapCut(std::vector<NativeEditorAudio> sounds, bool prepareCopies,
                                    std::optional<EditorAssetCopyHook> hook, EditorSendServices services) {
    const fs::path applicationRoot =
        services.applicationFolder.empty() ? applicationFolder() : services.applicationFolder;
    // A new folder for each send lets a failure below remove the whole of it without touching the
    // copies of other sends.
    const fs::path transfer = applicationRoot / "Editor Transfers" / newUuidText();
    std::vector<NativeEditorAsset> assets;
    std::exception_ptr failure;
    try {
        EditorAssetHook assetHook;
        if (hook) {
            assetHook = std::move(*hook);
        }
        assets = co_await prepareEditorAssets(std::move(sounds), transfer, prepareCopies, std::nullopt,
                                              std::move(assetHook), services.assets);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        removeItemIgnoringErrors(transfer);
        std::rethrow_exception(failure);
    }
    // This step lies outside the try block, so an error from the window goes to the caller and
    // leaves the transfer folder where it is. Without a handoff the assets are still prepared and
    // reported as ready.
    if (services.handoff != nullptr) {
        services.handoff->presentPrepared(NativeEditorDestination::capCut, assets);
    }
    co_return success(capCutReadyMessage(assets.size()));
}

Task<SpotResult> dispatch(std::vector<NativeEditorAudio> sounds, NativeEditorDestination destination,
                          bool prepareCopies, std::optional<fs::path> sourceFolder,
                          std::optional<EditorAssetCopyHook> hook, EditorSendServices services) {
    // Tested ahead of the size limit, because these windows take a selection of any length. They
    // use neither `prepareCopies` nor the hook.
    if (destination == NativeEditorDestination::finalCut || destination == NativeEditorDestination::resolve) {
        if (services.handoff == nullptr) {
            throw Failure("Direct Drop windows are not available here.");
        }
        services.handoff->presentCompact(sounds, destination, sourceFolder);
        co_return success("Ready to drag into " + std::string(displayName(destination)));
    }
    // The limit holds for the CapCut route too: 50 sounds go on, 51 are refused before a script or
    // copy is started.
    if (sounds.size() > kScriptedSendLimit) {
        co_return SpotResult::failure(kTooManySoundsMessage);
    }
    if (destination == NativeEditorDestination::afterEffects) {
        // sendByScript takes the target by reference. Awaiting it inside this expression keeps
        // even a temporary target alive until the send has ended.
        co_return co_await sendByScript(std::move(sounds), SpotTarget::afterEffects(), std::move(services));
    }
    if (destination == NativeEditorDestination::premiere) {
        co_return co_await sendByScript(std::move(sounds), SpotTarget::premiere(), std::move(services));
    }
    co_return co_await sendCopiesToCapCut(std::move(sounds), prepareCopies, std::move(hook),
                                          std::move(services));
}

} // namespace

// One sound gives "1 sound ready for CapCut"; zero takes the plural, as in "0 sounds ready for
// CapCut".
std::string capCutReadyMessage(std::size_t count) {
    return formatDecimal(static_cast<std::int64_t>(count)) + (count == 1 ? " sound" : " sounds") +
           " ready for CapCut";
}

Task<SpotResult> sendToEditor(std::vector<NativeEditorAudio> sounds, NativeEditorDestination destination,
                              bool prepareCopies, std::optional<fs::path> sourceFolder,
                              EditorSendServices services) {
    co_return co_await dispatch(std::move(sounds), destination, prepareCopies, std::move(sourceFolder),
                                std::nullopt, std::move(services));
}

Task<SpotResult> sendToEditorWithProgress(std::vector<NativeEditorAudio> sounds,
                                          NativeEditorDestination destination, bool prepareCopies,
                                          std::optional<fs::path> sourceFolder,
                                          std::vector<LibrarySnapshot::Item> items, SentSoundRecorder record,
                                          NativeEditorDestination recordAs, EditorSendServices services) {
    // The closure owns the items and the recorder, so they last as long as the hook does. With
    // three items, index 3 is skipped, and an empty recorder does nothing. Routes that use a
    // handoff window for the sounds' own files, or a script, drop the hook unused.
    EditorAssetCopyHook hook;
    hook.copied = [items = std::move(items), record = std::move(record), recordAs](std::size_t index,
                                                                                   const fs::path& copy) {
        if (record && index < items.size()) {
            record(index, copy, items, recordAs);
        }
    };
    co_return co_await dispatch(std::move(sounds), destination, prepareCopies, std::move(sourceFolder),
                                std::move(hook), std::move(services));
}

} // namespace zav
