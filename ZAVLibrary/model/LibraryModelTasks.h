#pragma once

#include "maintenance/DuplicateCandidate.h"
#include "model/DeliveryServices.h"
#include "model/NativeEditorDestination.h"
#include "model/NativeFolderPoolIndex.h"
#include "model/PreviewRequest.h"
#include "model/SoundIDSet.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zav {

class NativeAudioSearch;

// The model's sending and preview component: the bodies of the background work that prepares previews,
// analyses the library by sound, finds similar sounds and sends sounds to editors. The model starts each
// body from its own operations and keeps the task handle; the body is the component's.
//
// The contract of every body:
// - It is made once per model, by `NativeLibraryModel::Services::makeTasks`, with the model's internal
//   interface (`LibraryModelContext`). Every model field it reads or writes goes through that interface;
//   it holds the model only weakly (`weakContext`), never through a strong reference or friendship.
// - It runs as a `Task` on the model's main queue. After every `co_await` it first checks that the model
//   still exists, that its task was not cancelled and that the model is not shutting down, and then that
//   the counter guarding its result is unchanged; otherwise it ends without touching the model.
// - Heavy work runs off the main thread on values it was given; it never shares a model container with
//   another thread.
// - Failures that the user must see reach the status line or the activity center through the model;
//   nothing is swallowed where a message is named, and nothing is reported after shut-down began.
//
// Its operations are added here as the model's operations that start them are built.
class LibraryModelTasks {
public:
    virtual ~LibraryModelTasks() = default;

    // The play task of one library sound. It resolves the file inside the library folder (keeping the
    // folder's access for playback), converts it when needed, starts the playback waveform through
    // `LibraryModelContext::loadPlaybackWaveform` (keep peak: `request.same`), measures it, clamps the
    // region, renders region and Sound FX or a channel copy when needed (the render job handed to
    // `setPreviewProcessing`), and ends with exactly one of `LibraryModelContext::finishPreview` or
    // `failPreview` — or with nothing once `previewIsCurrent(request.generation)` is false.
    virtual Task<void> preparePreview(PreviewRequest request) = 0;

    // The waveform of a file for the playback view, from the small playback waveform cache (computed
    // off the main thread); none when the file cannot be read.
    virtual Task<std::optional<PeakSnapshot>> playbackWaveform(std::filesystem::path file) = 0;

    // The library's folder tree for browsing pools as folders, its top folder named `rootName`, from the
    // items' relative paths alone. Synchronous and pure; the model caches the answer.
    virtual NativeFolderPoolIndex buildFolderPoolIndex(std::string rootName,
                                                       std::span<const LibrarySnapshot::Item> items) = 0;

    // The candidates with content digests for those that could hold the same bytes as another (same
    // format family, size and length), read from the files at `libraryFolder` and their relative paths.
    // Synchronous, on the caller's thread, inside the folder access the caller holds.
    virtual std::vector<DuplicateCandidate>
    digestDuplicateCandidates(std::vector<DuplicateCandidate> candidates,
                              const std::optional<std::filesystem::path>& libraryFolder,
                              const std::unordered_map<std::string, std::string>& relativePathsByID) = 0;

    // ---- Sending ----

    // What a Direct Drop is handed by the send entry.
    struct DirectDropRequest {
        std::optional<std::filesystem::path> sourceFolder; // the library folder when the send began
        // False once the model is gone, the library source changed or the caller no longer wants the
        // send; asked again before anything is delivered.
        std::function<bool()> isValid;
        NativeEditorDestination destination = NativeEditorDestination::afterEffects;
        std::vector<LibrarySnapshot::Item> sounds;          // in send order
        std::optional<std::int32_t> processIdentifier;      // the editor instance to address
        std::string activityID;                             // begun by the entry; the body finishes it
    };

    // The Direct Drop body: prepares the audio (`LibrarySending::exportAudio`), delivers it to the editor,
    // finishes the activity with the result, reports problems through `reportDirectDropProblem` and
    // records the send.
    virtual Task<void> runDirectDrop(DirectDropRequest request) = 0;

    // The background preparation of dragged variations, started by the drag entry and kept as its
    // `dragPreparation` (see `prepareSelectedVariations`). `sounds` and `requests` are in step.
    virtual Task<void> prepareDragVariations(std::vector<LibrarySnapshot::Item> sounds,
                                             std::vector<NativeDragRequest> requests) = 0;

    // A recorded copy in the sent-audio folder of a preview render of the sound's edit (see
    // `sentCopyForPreparedEdit`). Main thread; throws.
    virtual std::filesystem::path exportPreparedEdit(const LibrarySnapshot::Item& sound,
                                                     const std::filesystem::path& render,
                                                     const NativeFXSettings& settings,
                                                     const std::optional<SoundRegion>& region) = 0;
    // The import body: copies `files` into the library's "Imports/Added" folder through the library store,
    // then shows "Imported 3 sounds" (decimal style, "1 sound" in the singular) in the status line,
    // finishes the running activity "import" as succeeded with it and asks for a plain scan; a failure
    // finishes the activity as failed with the error's sentence, shows that sentence, calls `onChange` and
    // does not scan.
    virtual Task<void> runImport(std::vector<std::filesystem::path> files) = 0;
    // ---- Listening to the library (the model schedules these and applies what they give) ----

    // The analysis pass over the library in `folder`, whose access the model holds until the pass ends:
    // measures and classifies the sounds, stores what it learns through the model, and resets the
    // automatic pools after re-tagging. The model ends the pass when this returns or throws.
    virtual Task<void> runAnalysisPass(std::filesystem::path folder) = 0;

    // Audio indexing of `items` in `folder` under audio index generation `generation`: indexes the sounds
    // for search by sound, reports progress on the activity "audio-search", keeps the covered ids, the
    // index status and the skipped count current, and at its end clears `audioIndexing` and the indexing
    // task and finishes the activity ("All sounds analyzed", or "Analysis paused" when cancelled). It
    // changes nothing once the generation moved on.
    virtual Task<void> runAudioAnalysis(std::filesystem::path folder, std::int64_t generation,
                                        std::shared_ptr<const std::vector<LibrarySnapshot::Item>> items) = 0;

    // Restores the saved audio index and gives the ids of the library's sounds in `folder` whose saved
    // vectors still match their files (empty when none do). The model applies the answer only while its
    // restore stamp is unchanged.
    virtual Task<std::set<std::string>> runAudioRestore(std::filesystem::path folder) = 0;

    // The sounds ranked by sound against `item` among the `indexed` ids, best first; none when no ranking
    // by sound can be made (no folder, no index, the sound not indexed). The model applies the answer
    // only while its similar list still names the sound and the audio index generation is unchanged.
    virtual Task<std::optional<std::vector<std::string>>>
    runSimilarSearch(LibrarySnapshot::Item item, SharedSoundIDs indexed,
                     std::shared_ptr<NativeAudioSearch> audioSearch,
                     std::optional<std::filesystem::path> folder) = 0;
};

} // namespace zav
