#pragma once

#include "model/DeliveryServices.h"
#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "search/NativeSearchCatalog.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zav {

class DesktopHost;
class LibraryContent;
class LibraryModelState;
class LibraryPools;
class LibrarySearch;
class LibrarySending;
class LibrarySmartSearch;
class NativeAudioSearch;
class NativeSemanticIndex;
class NativeProjectStore;
class NativeActivityCenter;
class PlayerServices;
class LibraryStore;

// The library model's internal interface: what its components may ask of the model and of each other.
// `NativeLibraryModel` implements it; a component gets it when the model makes the component and keeps it
// for the model's life. Components never reach into each other's fields: what one needs of another goes
// through an operation here (add one when a new component needs it, and keep it small).
//
// Main thread only. Work that outlives the current call (posted closures, tasks) holds `weakContext()`
// and, once it runs again, checks that the model still exists and is not shutting down.
class LibraryModelContext {
public:
    virtual MainQueue& mainQueue() const = 0;

    // The model, held weakly; empty once the model is being destroyed.
    virtual std::weak_ptr<LibraryModelContext> weakContext() = 0;

    // Set once by shut-down and never cleared: no new work starts and late results change nothing.
    virtual bool isShuttingDown() const = 0;

    // The state dictionary component.
    virtual LibraryModelState& stateStore() = 0;

    // Calls the model's `onChange` / `onTransport` callback when one is set.
    virtual void notifyChange() = 0;
    virtual void notifyTransport() = 0;

    // The model's revision counters that several components raise (each by 1).
    virtual void raiseRecentRevision() = 0;         // the recent-sounds list changed
    virtual void raiseListRevision() = 0;           // something that list rows show changed
    virtual void raiseSearchMetadataRevision() = 0; // something search indexes changed
    // The same for a change of what search reads about these sounds alone (their tags, display name,
    // placement or waveform), so that search rebuilds only their entries.
    virtual void raiseSearchMetadataRevision(const std::set<std::string>& soundIDs) = 0;
    virtual std::int64_t listRevision() const = 0;

    // Replaces the status line and raises its revision by 1; does not call `onChange`.
    virtual void setStatus(std::string text) = 0;

    // The list filter ("all", "recent", "tag:" followed by a tag, …).
    virtual const std::string& filter() const = 0;
    virtual void setFilter(std::string filter) = 0;

    // Drops every pool cache and tells the pages that pools changed.
    virtual void poolsDidChange() = 0;

    // ---- Library content, annotations and preview preparation ----
    virtual NativeActivityCenter& activityCenter() = 0;
    // The sounds, their waveforms and the state derived from them.
    virtual LibraryContent& content() = 0;
    // The library store's source folder, none when there is none.
    virtual std::optional<std::filesystem::path> libraryFolder() = 0;
    // Caches that belong to the similar-sounds and pool components, dropped by the content's bookkeeping.
    virtual void clearSimilarResult() = 0;
    virtual void clearSimilarCache() = 0;
    virtual void clearFolderPoolCache() = 0;
    // Hands the total of sounds sent and dragged to the settings' feedback prompt.
    virtual void scheduleFeedbackPrompt(std::int64_t soundsUsed) = 0;
    // Whether preparing the sound's preview renders Sound FX or a region (its saved settings have effects,
    // or a region is set).
    virtual bool previewRendersEffects(const std::string& soundID) const = 0;
    // ---- Preview transport ---------------------------------------------------------------------------
    // What the transport reads of the library.
    virtual LibraryStore& libraryStore() = 0;
    // The same store, for background work that must keep it alive after the model goes.
    virtual std::shared_ptr<LibraryStore> sharedLibraryStore() = 0;
    virtual const LibrarySnapshot::Item* libraryItem(const std::string& id) const = 0;
    virtual const PeakSnapshot* storedPeaks(const std::string& id) const = 0;
    // Stores a sound's waveform and raises the list, peaks and search metadata revisions.
    virtual void storePeaks(const std::string& id, PeakSnapshot peaks) = 0;
    virtual NativeFXSettings savedEffects(const std::string& id) const = 0;
    // The selection: the ids in the order they were selected, and the selected set.
    virtual const std::vector<std::string>& selectedOrder() const = 0;
    virtual const std::set<std::string>& selectedIDs() const = 0;
    // The selected sounds that are in the library, in the order they were selected.
    virtual std::vector<LibrarySnapshot::Item> selectedItems() const = 0;
    // Holds audio indexing for `seconds` when it runs (so that a preview is not starved).
    virtual void holdAudioIndexing(double seconds) = 0;
    // Moves a sound to the front of the recent sounds.
    virtual void noteRecentSound(const std::string& id) = 0;

    virtual void setPreviewPreparation(NativePreviewPreparation preparation) = 0;

    // ---- Library loading -----------------------------------------------------------------------------
    virtual void stopPlayback() = 0;
    // Asks for a scan of the library (`full` also rebuilds every waveform); see `LibraryLoading`.
    virtual void scanLibrary(bool full) = 0;
    // Removes from the selected set every id that is no longer a library sound (the order stays).
    virtual void pruneSelection() = 0;
    // Empties the selected set and the selection order.
    virtual void clearSelection() = 0;
    // Forgets the rendered previews and the copies prepared for dragging and sending.
    virtual void clearPreparedAudio() = 0;
    // Forgets the saved Sound FX settings and the acoustic measurements (a new folder).
    virtual void clearSoundSettings() = 0;
    // Whether an analysis pass runs.
    virtual bool analysisIsRunning() const = 0;
    // Asks for an analysis pass of the library.
    virtual void startAnalysisPass() = 0;
    // Cancels the running analysis pass (its handle stays) and asks for another once possible.
    virtual void cancelAnalysisPass() = 0;
    // After a library was taken: resets the smart search's warm-up retries and warms it up now, or once
    // the running analysis pass ends.
    virtual void warmUpAfterLibraryTaken() = 0;

    // The play task's steps (see `LibraryModelTasks::preparePreview`).
    virtual bool previewIsCurrent(std::int64_t generation) const = 0;
    virtual void setPreviewProcessing(Job<void> render) = 0;
    virtual void loadPlaybackWaveform(const std::filesystem::path& file, std::optional<std::string> soundID,
                                      bool keepPeak) = 0;
    virtual void finishPreview(const PreviewRequest& request, const PreparedPreview& prepared) = 0;
    // `stopEngine` false for a failure before anything was loaded.
    virtual void failPreview(const PreviewRequest& request, const std::string& message, bool stopEngine) = 0;
    // Records the previewed sound's measured duration and its effective region, before anything is
    // rendered (a failure after this leaves them).
    virtual void setPreviewSpan(double rawDuration, std::optional<SoundRegion> region) = 0;
    // A region limited to 0…the recorded duration; none when nothing of it is left.
    virtual std::optional<SoundRegion> clampedRegion(SoundRegion region) const = 0;
    // The channel chosen for previews now (none: all channels).
    virtual std::optional<int> previewChannel() const = 0;
    // The player services: render tokens, renders and channel copies (held by work off the main thread).
    virtual std::shared_ptr<PlayerServices> playerServices() = 0;

    // ---- Searches ------------------------------------------------------------------------------------
    // The search component (search entries, settings, interactive search, result list).
    virtual LibrarySearch& librarySearch() = 0;
    virtual std::string query() const = 0;
    virtual std::int64_t recentRevision() const = 0;
    virtual std::int64_t searchMetadataRevision() const = 0;
    // The catalogue shipped with the application (a JSON object).
    virtual const nlohmann::json& catalog() const = 0;
    // The projects document, opened on first use.
    virtual NativeProjectStore& projects() = 0;
    virtual std::string displayName(const LibrarySnapshot::Item& item) const = 0;
    virtual std::map<std::string, std::vector<std::string>> tagsBySound() const = 0;
    // The same restricted to the given sounds (those without tags left out).
    virtual std::map<std::string, std::vector<std::string>> tagsBySound(const std::set<std::string>& ids) const = 0;
    virtual std::set<std::string> favoriteIDs() const = 0;
    virtual std::vector<std::string> recentSoundIDs() const = 0;
    // The similar-sounds ranks of a "similar:" filter (sound id → rank, 0 closest); empty otherwise.
    virtual std::map<std::string, int, std::less<>> similarRanks(const std::string& filter) = 0;
    // What search reads of the pools: a sound's pool, the deleted pool ids, the search catalogue with
    // names, and the catalogue pool placement keeps (its names left empty).
    virtual std::string poolID(const LibrarySnapshot::Item& item) const = 0;
    virtual std::set<std::string> deletedPools() const = 0;
    virtual NativeSearchCatalog poolCatalog() const = 0;
    virtual const NativeSearchCatalog& placementCatalog() const = 0;

    // ---- Sending and dragging out ----------------------------------------------------------------------
    // The sending component (send entry, drags, exports, the sent-audio store).
    virtual LibrarySending& sending() = 0;
    virtual DesktopHost& desktop() = 0;
    // Raised whenever the library source changes.
    virtual std::int64_t sourceRevision() const = 0;
    // The sound being previewed, else the first selected one.
    virtual std::optional<LibrarySnapshot::Item> currentItem() const = 0;
    // The selected region of the current sound.
    virtual std::optional<SoundRegion> selectedRegion() const = 0;
    // The sound's saved Sound FX settings; none when it has none (unlike `savedEffects`).
    virtual std::optional<NativeFXSettings> storedEffects(const std::string& id) const = 0;
    // The rendered previews of edits, by sound id.
    virtual const std::map<std::string, NativePreparedCopy>& previewRenders() const = 0;
    // Adds sounds to the sent or dragged count.
    virtual void addSoundsUsed(std::int64_t count, bool dragged) = 0;
    // ---- Smart search and similar sounds --------------------------------------------------------------
    // Sets the query of the current screen (with the smart search's reaction to a changed query).
    virtual void setQuery(std::string query) = 0;
    // Calls the model's `onSimilarNavigation` callback when one is set.
    virtual void notifySimilarNavigation() = 0;
    // The pools component (placement and pool affinity, which the smart search waits for).
    virtual LibraryPools& libraryPools() = 0;
    // The two search indexes, made on first use.
    virtual const std::shared_ptr<NativeSemanticIndex>& semanticIndex() = 0;
    virtual const std::shared_ptr<NativeAudioSearch>& audioSearch() = 0;

    // ---- Listening to the library ----------------------------------------------------------------------
    // The smart search component (analysis status, the analysed set, similar sounds).
    virtual LibrarySmartSearch& smartSearch() = 0;
    // Whether audio indexing starts by itself when sounds are missing (the main model only).
    virtual bool listensAutomatically() const = 0;
    // Forgets the library signature the last analysis pass was asked for (a pass that did not finish).
    virtual void forgetAnalyzedSignature() = 0;

protected:
    ~LibraryModelContext() = default;
};

} // namespace zav
