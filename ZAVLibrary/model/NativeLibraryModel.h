#pragma once

#include "maintenance/MaintenanceServices.h"
#include "model/LibraryAnnotations.h"
#include "model/LibraryCentralCopies.h"
#include "model/LibraryContent.h"
#include "model/LibraryDuplicates.h"
#include "model/LibraryFileActions.h"
#include "model/LibraryLoading.h"
#include "model/LibraryMigration.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibraryPools.h"
#include "model/LibrarySearch.h"
#include "model/LibrarySending.h"
#include "model/LibrarySmartSearch.h"
#include "model/NativeEditorDestination.h"
#include "model/PreviewPreparation.h"
#include "model/PreviewTransport.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "search/NativeSearchModel.h"
#include "search/NativeSemanticIndex.h"
#include "storage/library/LibrarySnapshot.h"
#include "storage/library/LibraryStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav {

class AudioPreviewEngine;
class DeliveryServices;
class DesktopHost;
class FolderWatcher;
class LibraryModelTasks;
class NativeActivityCenter;
class NativeAudioSearch;
class NativeOutputObserver;
class NativeProjectStore;
class PlayerServices;
class ProjectServices;
class SettingsServices;

// The one object through which every page sees the user's sound library: the state dictionary, the
// library store and its scans, the preview transport, searches, pools, sending and file actions. Pages
// read its fields and revision counters, call its operations and are told of changes through five
// callbacks.
//
// How it is built (keep to this when adding to it):
// - This class is a facade. It owns one component per concern, each a class in its own files holding
//   the fields of its concern: `LibraryModelState` (state dictionary, saves and undo), `LibraryContent`
//   (the sounds and the state derived from them), `LibraryAnnotations` (favourites, tags, names, recents),
//   `PreviewPreparation`, `PreviewTransport`, `LibraryLoading` (scans, folder changes, the status line),
//   `LibraryPools`, `LibrarySearch` (search entries, settings, interactive search and the result list),
//   `LibraryFileActions`, `LibraryDuplicates`, `LibraryCentralCopies`, `LibraryMigration` (migration and
//   start over); later smart search and similar sounds, sending (the `LibraryModelTasks` component made
//   through `Services`). A component past about 800 lines is two.
// - The model's public operations keep their names and forward to the component that holds the fields.
// - Components reach the model and each other only through `LibraryModelContext`, the model's small
//   internal interface, never through each other's fields or friendship.
// - Everything runs on the main thread. Background work is a `Task` spawned on the main queue and kept
//   as a `Job` field; it holds the model weakly and, after every `co_await`, checks that the model
//   exists, that the task was not cancelled and that the model is not shutting down. Counters, not
//   locks, drop stale results.
//
// Lifecycle: `make` reads the state and the catalogue and starts nothing; `startUp` starts loading once;
// `shutDown` stops everything for good and waits for the state and project writers. Call `shutDown`
// before letting go of the model; dropping it without one still writes a pending state change.
class NativeLibraryModel final : private LibraryModelContext,
                                 public NativeSearchModel,
                                 public std::enable_shared_from_this<NativeLibraryModel> {
public:
    // What the model stands on. Every member is required except where noted.
    struct Services {
        std::shared_ptr<DesktopHost> desktop;
        std::shared_ptr<PlayerServices> player;
        std::shared_ptr<ProjectServices> projects;
        std::shared_ptr<SettingsServices> settings;
        std::shared_ptr<DeliveryServices> delivery;
        // The centralization checks and the duplicate finder.
        std::shared_ptr<MaintenanceServices> maintenance;
        // Makes the sending and preview component for the model (called once, during `make`).
        std::function<std::unique_ptr<LibraryModelTasks>(LibraryModelContext&)> makeTasks;
        // The library store's services; empty members are the process-wide ones.
        LibraryStore::Services store;
        // The catalogue file; none: the one shipped with the application.
        std::optional<std::filesystem::path> catalogFile;
        // How background saves store the state file; empty: replaced atomically, its folder made first.
        SnapshotWrite stateFileWrite;
        // Scores pool and category descriptions against the analysed sounds; empty: the model's audio
        // search (`NativeAudioSearch::searchBatch`).
        LibraryPools::PromptScorer scorePoolPrompts;
        // The query translator and language guess; empty members: the process's own.
        LibrarySearch::Translation translation;
        // The full duplicate check's audio prints; empty: the library store's "sound-prints.plist".
        LibraryDuplicates::PrintComputer computeAudioPrints;
        // The meaning index's surroundings (empty members: the system's own), and changes to the sound
        // index's configuration after the model filled it in (none: as filled in).
        NativeSemanticIndex::Environment semanticIndexEnvironment;
        // Seconds both search indexes keep their models after their last use; none: `kSearchIdleRelease`.
        std::optional<double> searchIdleRelease;
        std::function<void(NativeAudioSearch::Configuration&)> configureAudioSearch;
    };

    using InteractiveSearchKey = LibrarySearch::InteractiveSearchKey;

    // A sound's identity and its place in the library.
    struct Link {
        std::string id;  // 64 lower-case hex digits: SHA-256 of the UTF-8 bytes of `rel`
        std::string rel; // the path relative to the library folder

        // The link of a relative path; the id is the one a scan gives the sound.
        static Link fromRelativePath(std::string rel);
        friend bool operator==(const Link&, const Link&) = default;
    };

    static constexpr const char* kLoadingStatus = "Loading library…";
    static constexpr double kTransportInterval = PreviewTransport::kInterval;
    static constexpr double kSearchIdleRelease = 180; // seconds before idle search models go
    static constexpr float kDefaultVolume = 0.8f;

    // Builds a ready but idle model. Without `stateDirectory` it is the main model and keeps its files
    // in the application folder; with one it is a private model that keeps its state, library index and
    // search caches there, listens to nothing by itself and has no output observer. Its projects live in
    // `projectStateDirectory`, else in its state folder. Reads the state and the catalogue; starts no
    // task. Cannot fail: unreadable files count as empty. Throws std::invalid_argument when a required
    // service is missing.
    static std::shared_ptr<NativeLibraryModel>
    make(MainQueue& mainQueue, Services services, std::optional<std::filesystem::path> stateDirectory = {},
         std::optional<std::filesystem::path> projectStateDirectory = {});
    ~NativeLibraryModel();
    NativeLibraryModel(const NativeLibraryModel&) = delete;
    NativeLibraryModel& operator=(const NativeLibraryModel&) = delete;

    // ---- Lifecycle -------------------------------------------------------------------------------

    // Starts loading the library: the stored index at once, then a scan and the folder watcher. Runs
    // once: none when it ran before or the model is shutting down.
    std::optional<Job<void>> startUp();

    // Stops every task, the preview, the watcher and the transport timer, forgets undo, and writes the
    // state (and the projects, when opened) before it returns. Nothing starts afterwards and results
    // still on their way change nothing. Calling it again changes nothing more.
    void shutDown();

    bool isShuttingDown() const override { return isShuttingDown_; }
    bool startupStarted() const { return startupStarted_; }
    // The running start-up; an invalid job when none runs.
    const Job<void>& startupTask() const { return startupTask_; }

    // ---- Change callbacks (set by the window that shows the model; each optional) --------------------

    std::function<void()> onChange;            // after any change a page may show
    std::function<void()> onTransport;         // after any change of the preview transport
    std::function<void()> onSimilarNavigation; // the Explorer must switch to or from a similar list
    std::function<void(const LibrarySnapshot::Item&)> onEditInStudio;
    std::function<void(bool)> onStudioEnabledChange;

    // ---- Owned objects and folders ----------------------------------------------------------------

    LibraryStore& library() { return *library_; }
    NativeActivityCenter& activity() { return *activity_; }
    AudioPreviewEngine& audio() { return *audio_; }
    UndoStack& editUndoManager() { return state_->undoManager(); }
    LibraryModelTasks& tasks() { return *tasks_; }
    const nlohmann::json& catalog() const override { return catalog_; }

    // The search indexes, made on first use with their caches in the state folder.
    const std::shared_ptr<NativeSemanticIndex>& semanticIndex() override;
    // How long the search indexes keep their models unused, in seconds.
    double searchIdleRelease() const;
    const std::shared_ptr<NativeAudioSearch>& audioSearch() override;

    // The projects document, opened on first use.
    NativeProjectStore& projects() override;
    bool projectStoreWasOpened() const { return projectStore_ != nullptr; }

    const std::filesystem::path& stateFolder() const { return stateFolder_; }
    const std::filesystem::path& projectStateDirectory() const { return projectStateDirectory_; }
    const std::filesystem::path& stateURL() const { return state_->stateURL(); }
    bool listensAutomatically() const override { return listensAutomatically_; }
    // The main model listens by itself; a private one only when told to.
    void setListensAutomatically(bool listens) { listensAutomatically_ = listens; }
    bool hasOutputObserver() const { return outputObserver_ != nullptr; }
    // How many times the desktop's default output has changed while the model ran.
    std::uint64_t outputChanges() const { return outputChanges_; }
    // The watcher of the library folder, made by start-up when there is a folder.
    const FolderWatcher* watcher() const { return loading_->watcher(); }

    // ---- Status line and lists --------------------------------------------------------------------

    // Raised when the recent-sounds list, anything list rows show, or anything search indexes changed.
    std::int64_t recentRevision() const override { return recentRevision_; }
    std::int64_t listRevision() const override { return listRevision_; }
    std::int64_t searchMetadataRevision() const override { return searchMetadataRevision_; }

    const std::string& status() const { return status_; }
    std::int64_t statusRevision() const { return statusRevision_; }
    // The window's and the project store's own status texts: replaces the status and raises its revision;
    // calls no callback.
    void postStatus(std::string text) { setStatus(std::move(text)); }
    // True while sounds are being centralized: the project store refuses to add cues meanwhile.
    bool centralizingSounds = false;
    const std::string& libraryStatus() const { return loading_->libraryStatus(); }
    std::int64_t sourceRevision() const override { return loading_->sourceRevision(); }

    std::string query() const override { return query_; }
    void setQuery(std::string query) override;
    const std::string& filter() const override { return filter_; }
    void setFilter(std::string filter) override;

    // ---- Preview transport (see PreviewTransport) -----------------------------------------------------

    PreviewTransport& transport() { return *transport_; }
    const PreviewTransport& transport() const { return *transport_; }
    void playSound(const LibrarySnapshot::Item& item, bool useRegion, bool resume,
                   std::optional<double> start, std::optional<bool> autoplay) {
        transport_->playSound(item, useRegion, resume, start, autoplay);
    }
    void togglePlayback() { transport_->togglePlayback(); }
    void stopPlayback() override { transport_->stopPlayback(); }
    void seek(double seconds) { transport_->seek(seconds); }
    void setVolume(float value) { transport_->setVolume(value); }
    void playExternalAudio(const std::filesystem::path& file, const std::string& title) {
        transport_->playExternalAudio(file, title);
    }
    // Folders of previewed voice takes, kept while they may still play; `shutDown` removes them.
    void addTemporaryAudioFolder(std::filesystem::path folder) {
        temporaryAudioFolders_.push_back(std::move(folder));
    }
    const std::vector<std::filesystem::path>& temporaryAudioFolders() const { return temporaryAudioFolders_; }
    void playStream(const std::string& url, const std::string& title) { transport_->playStream(url, title); }
    void suspendForRegionEditing() { transport_->suspendForRegionEditing(); }
    void resumeAfterRegionEditing() { transport_->resumeAfterRegionEditing(); }
    bool isPlaying() const { return transport_->isPlaying(); }
    double playbackPosition() const { return transport_->playbackPosition(); }
    double playbackDuration() const { return transport_->playbackDuration(); }
    double sourcePosition() const { return transport_->sourcePosition(); }
    bool currentSoundIsReversed() const { return transport_->currentSoundIsReversed(); }
    std::optional<LibrarySnapshot::Item> currentItem() const override { return transport_->currentItem(); }
    std::vector<LibrarySnapshot::Item> selectedItems() const override { return transport_->selectedItems(); }

    float volume() const { return transport_->volume(); }
    bool loop() const { return transport_->loop(); }
    bool transportSuspended() const { return transport_->suspended(); }
    void setTransportSuspended(bool suspended) { transport_->setSuspended(suspended); }
    // Whether start-up made the transport timer, and whether it is registered (not parked or stopped).
    bool hasTransportTimer() const { return transport_->hasTimer(); }
    bool transportTimerIsRunning() const { return transport_->timerIsRunning(); }

    // ---- The selection and the saved Sound FX settings the transport reads, which the facade holds itself,
    // with no component of their own ----------------------------------------------------------------------

    const std::vector<std::string>& selectedOrder() const override { return selectedOrder_; }
    const std::set<std::string>& selectedIDs() const override { return selectedIDs_; }
    void setSelection(std::vector<std::string> order, std::set<std::string> ids);
    void setSavedEffects(const std::string& id, NativeFXSettings settings) {
        effects_[id] = std::move(settings);
    }
    void removeSavedEffects(const std::string& id) { effects_.erase(id); }
    const std::map<std::string, NativeFXSettings>& effects() const { return effects_; }

    // ---- The state dictionary (see LibraryModelState) ----------------------------------------------

    const nlohmann::json& state() const override { return state_->state(); }
    const nlohmann::json* stateValue(const std::string& key) const { return state_->value(key); }
    void setStateValue(const std::string& key, nlohmann::json value) {
        state_->setStateValue(key, std::move(value));
    }
    bool boolStateValue(const std::string& key, bool fallback) const {
        return state_->boolStateValue(key, fallback);
    }
    double doubleStateValue(const std::string& key, double fallback) const {
        return state_->doubleStateValue(key, fallback);
    }
    void saveStateNow() { state_->saveStateNow(); }
    // Hands a change still waiting for the end of the turn to the background writer and waits until the
    // writer is idle (its outcome is reported as usual).
    void flushStateSaves() { state_->flush(); }
    // The outcome of the background save of write revision `revision` (reported by the writer).
    void stateSaveDidFinish(const std::optional<std::string>& failure, std::int64_t revision) {
        state_->stateSaveDidFinish(failure, revision);
    }
    void removeRetiredAppearanceKeys() { state_->removeRetiredAppearanceKeys(); }
    void registerStateUndo(const std::vector<std::string>& keys, const std::string& actionName,
                           const std::optional<LibraryModelState::TagPair>& tagPair = std::nullopt) {
        state_->registerStateUndo(keys, actionName, tagPair);
    }
    void restoreStateSnapshot(const LibraryModelState::Snapshot& snapshot, const std::string& actionName,
                              const std::optional<LibraryModelState::TagPair>& tagPair) {
        state_->restoreStateSnapshot(snapshot, actionName, tagPair);
    }
    static std::vector<std::string> poolPlacementKeys(const std::set<std::string>& soundIDs) {
        return LibraryModelState::poolPlacementKeys(soundIDs);
    }
    std::int64_t stateWriteRevision() const { return state_->stateWriteRevision(); }
    // Where a state file that could not be read was kept when the model was made.
    const std::optional<std::filesystem::path>& keptAsideStateFile() const {
        return state_->keptAsideStateFile();
    }

    // ---- Small accessors ---------------------------------------------------------------------------

    // The editor of the Send button: "native:default-editor", else After Effects.
    NativeEditorDestination defaultEditor() const;
    // "native:studio-beta-enabled" when it holds a Boolean, else true.
    bool studioBetaEnabled() const;
    // The absolute paths of the library sounds that the cues of all projects point to (opens the
    // project store); empty without a library folder.
    std::set<std::string> projectSoundPaths();

    // ---- Library content and its bookkeeping (see LibraryContent) ----------------------------------

    const std::vector<LibrarySnapshot::Item>& items() const { return content_->items(); }
    const LibraryContent::ItemsByKey& byID() const { return content_->byID(); }
    const LibraryContent::ItemsByKey& byRel() const { return content_->byRel(); }
    const PeaksByID& peaks() const { return content_->peaks(); }
    std::int64_t libraryRevision() const { return content_->libraryRevision(); }
    std::int64_t peaksRevision() const { return content_->peaksRevision(); }
    LibraryContent& content() override { return *content_; }
    void resetDerivedState() { content_->resetDerivedState(); }
    void setPeaks(PeaksByID peaks) { content_->setPeaks(std::move(peaks)); }
    void resetAutomaticPools() { content_->resetAutomaticPools(); }
    void applyPartialScan(const LibraryScanResult& result) { content_->applyPartialScan(result); }

    // ---- Favourites, recents, tags and display names (see LibraryAnnotations) ---------------------

    std::set<std::string> favoriteIDs() const override { return annotations_->favoriteIDs(); }
    void toggleFavorites(const std::set<std::string>& ids) { annotations_->toggleFavorites(ids); }
    std::vector<std::string> recentSoundIDs() const override { return annotations_->recentSoundIDs(); }
    std::map<std::string, std::vector<std::string>> tagsBySound() const override {
        return annotations_->tagsBySound();
    }
    std::map<std::string, std::vector<std::string>> tagsBySound(const std::set<std::string>& ids) const override {
        return annotations_->tagsBySound(&ids);
    }
    void addTag(const std::string& tag, const std::set<std::string>& ids) { annotations_->addTag(tag, ids); }
    void renameTag(const std::string& oldTag, const std::string& newTag) {
        annotations_->renameTag(oldTag, newTag);
    }
    void removeTag(const std::string& tag, const std::set<std::string>& ids) {
        annotations_->removeTag(tag, ids);
    }
    std::string displayName(const LibrarySnapshot::Item& item) const override {
        return annotations_->displayName(item);
    }
    std::pair<std::int64_t, std::int64_t> soundsUsedCounts() const {
        return annotations_->soundsUsedCounts();
    }
    void addSoundsUsed(std::int64_t count, bool dragged) override { annotations_->addSoundsUsed(count, dragged); }

    // ---- Preview preparation (see PreviewPreparation) ---------------------------------------------

    const NativePreviewPreparation& previewPreparation() const { return previewPreparation_->value(); }
    void setPreviewPreparation(NativePreviewPreparation value) override {
        previewPreparation_->set(std::move(value));
    }
    // Called after every change of `previewPreparation` while `owner` lives.
    void observePreviewPreparation(const std::shared_ptr<const void>& owner, std::function<void()> block) {
        previewPreparation_->observe(owner, std::move(block));
    }

    // ---- Pools (see LibraryPools) -------------------------------------------------------------------

    using PoolBrowsingMode = LibraryPools::BrowsingMode;
    using SoundCategory = zav::SoundCategory;
    using PoolProposal = zav::PoolProposal;
    static const std::vector<SoundCategory>& soundCategories() { return zav::soundCategories(); }
    static std::uint16_t nameColorHash(std::uint16_t seed, std::string_view text);

    LibraryPools& pools() { return *pools_; }
    const nlohmann::json& builtInPools() { return pools_->builtInPools(); }
    std::vector<std::pair<std::string, std::string>> customPools() const { return pools_->customPools(); }
    std::map<std::string, std::vector<std::string>> customPoolKeywords() const {
        return pools_->customPoolKeywords();
    }
    std::set<std::string> deletedPools() const override { return pools_->deletedPools(); }
    nlohmann::json poolList() const override { return pools_->poolList(); }
    const std::vector<NativeSearchCatalog::InferencePool>& inferencePools() {
        return pools_->inferencePools();
    }
    const std::map<std::string, SearchWordSet>& poolKeywords() { return pools_->poolKeywords(); }
    NativeSearchCatalog poolCatalog() const override { return pools_->poolCatalog(); }
    const NativeSearchCatalog& placementCatalog() const override { return pools_->placementCatalog(); }
    std::string poolName(std::string_view poolID) const override { return pools_->poolName(poolID); }
    std::string storedPoolColor(const std::string& poolID) const { return pools_->storedPoolColor(poolID); }
    std::string poolColorHex(const std::string& poolID) { return pools_->poolColorHex(poolID); }
    void setPoolColor(const std::string& poolID, const std::optional<std::string>& color) {
        pools_->setPoolColor(poolID, color);
    }
    PoolBrowsingMode poolBrowsingMode() const { return pools_->poolBrowsingMode(); }
    void setPoolBrowsingMode(PoolBrowsingMode mode) { pools_->setPoolBrowsingMode(mode); }
    const NativeFolderPoolIndex& folderPoolIndex() { return pools_->folderPoolIndex(); }
    const NativeFolderPoolIndex* builtFolderPoolIndex() { return pools_->builtFolderPoolIndex(); }
    const Job<void>& folderPoolIndexTask() const { return pools_->folderPoolIndexTask(); }

    std::string poolID(const LibrarySnapshot::Item& item) const override { return pools_->poolID(item); }
    std::optional<std::string> soundClassPool(const LibrarySnapshot::Item& item) {
        return pools_->soundClassPool(item);
    }
    const LibraryPools::Grouping* soundIDsByPool() { return pools_->soundIDsByPool(); }
    const Job<void>& poolGroupingTask() const { return pools_->poolGroupingTask(); }
    std::int64_t poolGroupingRevision() const { return pools_->poolGroupingRevision(); }
    void startPoolAffinity() { pools_->startPoolAffinity(); }
    std::string poolAffinityText(const std::string& poolID) { return pools_->poolAffinityText(poolID); }
    std::optional<int> poolMatchRank(const std::string& poolID, std::string_view query) {
        return pools_->poolMatchRank(poolID, query);
    }
    bool poolPlacementRunning() const { return pools_->poolPlacementRunning(); }

    void moveSoundsToPool(const std::set<std::string>& soundIDs, const std::string& poolID) {
        pools_->moveSoundsToPool(soundIDs, poolID);
    }
    std::optional<std::string> createCustomPool(const std::string& name) {
        return pools_->createCustomPool(name);
    }
    std::size_t poolSoundCount(const std::string& poolID) { return pools_->poolSoundCount(poolID); }
    void deletePool(const std::string& poolID) { pools_->deletePool(poolID); }
    Task<std::optional<std::vector<PoolProposal>>> proposeNewPools() { return pools_->proposeNewPools(); }
    void createPoolsFromProposals(const std::vector<PoolProposal>& proposals) {
        pools_->createPoolsFromProposals(proposals);
    }
    void copySelectedPaths() { pools_->copySelectedPaths(); }

    // ---- Library loading and the status line (see LibraryLoading) --------------------------------

    LibraryLoading& loading() { return *loading_; }
    bool busy() const { return loading_->busy(); }
    bool mutatingSounds() const { return loading_->mutatingSounds(); }
    const Job<void>& fileActionTask() const { return loading_->fileActionTask(); }
    void scanLibrary(bool full) override { loading_->scanLibrary(full); }
    void applyLibrarySnapshot(LibraryScanResult result) { loading_->applyLibrarySnapshot(std::move(result)); }
    // The same, prepared off the main thread and taken in one step on it.
    Job<void> takeLibrary(LibraryScanResult result) { return loading_->takeLibrary(std::move(result)); }
    void reloadSource() { loading_->reloadSource(); }

    // ---- Searches of the library (see LibrarySearch) -----------------------------------------------

    LibrarySearch& librarySearch() override { return *search_; }
    const std::string& searchStatus() const { return search_->searchStatus(); }
    std::int64_t searchRevision() const { return search_->searchRevision(); }
    std::int64_t semanticVersion() const { return search_->semanticVersion; }
    const std::optional<std::string>& missingTranslationLanguage() const {
        return search_->missingTranslationLanguage();
    }
    const std::string& missingTranslationPackage() const { return search_->missingTranslationPackage(); }
    Job<LibrarySearch::SharedEntries> searchEntries() { return search_->searchEntries(); }
    Job<LibrarySearch::SharedTable> searchTable() { return search_->searchTable(); }
    std::optional<std::string> savedPool(const LibrarySnapshot::Item& item) const {
        return search_->savedPool(item);
    }
    std::vector<std::string> searchOptionValues() const { return search_->searchOptionValues(); }
    std::vector<std::string> soundAutomaticTags(const LibrarySnapshot::Item& item) const {
        return search_->soundAutomaticTags(item);
    }
    const NativeSearch& cachedSearchResults(const std::string& query) {
        return search_->cachedSearchResults(query);
    }
    std::string expandedQuery(const std::string& query) const { return search_->expandedQuery(query); }
    // Runs on the main queue (spawn it there or await it from a main-queue task).
    Task<void> translateQueryIfNeeded(std::string query) {
        return LibrarySearch::translateQueryIfNeeded(weakContext(), std::move(query));
    }
    InteractiveSearchKey interactiveSearchKey(const std::optional<std::string>& sortKey, bool ascending) {
        return search_->interactiveSearchKey(sortKey, ascending);
    }
    std::optional<Job<void>> startInteractiveSearch(const std::optional<std::string>& sortKey,
                                                    bool ascending) {
        return search_->startInteractiveSearch(sortKey, ascending);
    }
    const NativeSearchRows* interactiveResults(const std::optional<std::string>& sortKey, bool ascending,
                                               bool byName) {
        return search_->interactiveResults(sortKey, ascending, byName);
    }
    bool interactiveSearchPending() const { return search_->interactiveSearchPending(); }
    std::set<std::string> projectMembers(const std::string& filter) {
        return search_->projectMembers(filter);
    }
    std::vector<LibrarySnapshot::Item> orderedResults(const NativeSearch* search = nullptr) {
        return search_->orderedResults(search);
    }
    bool precedesInSearchOrder(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                               std::string_view sortKey,
                               const std::unordered_map<std::string, int>& scores) const {
        return search_->precedesInSearchOrder(a, b, sortKey, scores);
    }
    // The similar-sounds ranks of a "similar:" filter (see LibrarySmartSearch).
    std::map<std::string, int, std::less<>> similarRanks(const std::string& filter) override {
        return smart_->similarRanks(filter);
    }

    // NativeSearchModel: what prepared searches read.
    const std::vector<NativeSearchTranslationRule>& searchTranslationRules() const override {
        return search_->searchTranslationRules();
    }
    std::vector<std::string> automaticTagsForItem(const LibrarySnapshot::Item& item) const override {
        return search_->soundAutomaticTags(item);
    }
    NativeSearchFields normalizedSearchFields(const std::string& soundID,
                                              const NativeSearchFields& raw) const override {
        return search_->normalizedSearchFields(soundID, raw);
    }
    std::optional<NativeSearchMeasurement> measurement(const std::string& soundID) const override {
        return search_->measurement(soundID);
    }
    std::optional<double> semanticScore(const std::string& soundID) const override {
        return search_->semanticScore(soundID);
    }

    // ---- Sending to editors, dragging out and exports (see LibrarySending) ---------------------------

    LibrarySending& sending() override { return *sending_; }
    void sendToEditor(NativeEditorDestination destination,
                      std::optional<std::vector<LibrarySnapshot::Item>> sounds = std::nullopt,
                      std::optional<std::int32_t> processIdentifier = std::nullopt,
                      std::function<bool()> isCurrent = {}) {
        sending_->sendToEditor(destination, std::move(sounds), processIdentifier, std::move(isCurrent));
    }
    void reportDirectDropProblem(const std::string& title, const std::string& message) {
        sending_->reportDirectDropProblem(title, message);
    }
    const std::optional<LibrarySending::DirectDropDialog>& lastDirectDropDialog() const {
        return sending_->lastDirectDropDialog();
    }
    void setEditorSendOverride(LibrarySending::EditorSendOverride override) {
        sending_->setEditorSendOverride(std::move(override));
    }
    bool sendHitOnPlayhead() const { return sending_->sendHitOnPlayhead(); }
    bool sendKeepWithProject() const { return sending_->sendKeepWithProject(); }
    bool sendInARow() const { return sending_->sendInARow(); }
    std::pair<NativeFXSettings, std::optional<SoundRegion>> soundEdit(const LibrarySnapshot::Item& sound) const {
        return sending_->soundEdit(sound);
    }
    std::optional<LibrarySending::Paths> dragFileURLs(const std::vector<LibrarySnapshot::Item>& sounds) {
        return sending_->dragFileURLs(sounds);
    }
    void recordDraggedSounds(const std::vector<std::string>& soundIDs, NativeDragOperation operation,
                             DesktopHost::ScreenPoint point) {
        sending_->recordDraggedSounds(soundIDs, operation, point);
    }
    const std::map<std::string, NativePreparedCopy>& preparedExports() const { return sending_->preparedExports(); }
    const Job<void>& dragPreparation() const { return sending_->dragPreparation(); }
    NativeSentAudio& sentAudio() { return sending_->sentAudio(); }
    void removeExpiredCapCutCopies() { sending_->removeExpiredCapCutCopies(); }
    // Runs on the main queue (spawn it there or await it from a main-queue task).
    Task<std::filesystem::path> exportAudio(const LibrarySnapshot::Item& sound, bool save,
                                            std::optional<SoundRegion> region = std::nullopt,
                                            std::optional<NativeFXSettings> settings = std::nullopt,
                                            std::optional<std::string> application = std::nullopt) {
        return LibrarySending::exportAudio(weakContext(), sound, save, region, std::move(settings),
                                           std::move(application));
    }

    // ---- Library files: duplicate, Trash and import; duplicates; central copies; start over -----------
    // (see LibraryFileActions, LibraryDuplicates, LibraryCentralCopies, LibraryMigration)

    std::optional<Job<void>> duplicateOrTrashSounds(LibraryFileAction action,
                                                    const std::vector<LibrarySnapshot::Item>& sounds,
                                                    LibraryLoading::FileActionCompletion completion = {}) {
        return fileActions_->duplicateOrTrashSounds(action, sounds, std::move(completion));
    }
    void importSounds(std::vector<std::filesystem::path> files) { fileActions_->importSounds(std::move(files)); }
    const Job<void>& importTask() const { return fileActions_->importTask(); }
    bool isGeneratedVoice(const LibrarySnapshot::Item& item) const { return fileActions_->isGeneratedVoice(item); }

    std::optional<DuplicateCandidate> duplicateCandidate(const LibrarySnapshot::Item& item) const {
        return duplicates_->duplicateCandidate(item);
    }
    std::vector<DuplicateCandidate> duplicateCandidates() const { return duplicates_->duplicateCandidates(); }
    std::unordered_map<std::string, std::string> relativePathsByID() const {
        return duplicates_->relativePathsByID();
    }
    LibraryDuplicates::Groups duplicateItemGroups(const LibraryDuplicates::CandidateGroups& groups) const {
        return duplicates_->duplicateItemGroups(groups);
    }
    LibraryDuplicates::Groups findExactDuplicates() { return duplicates_->findExactDuplicates(); }
    // Runs on the main queue (spawn it there or await it from a main-queue task).
    Task<LibraryDuplicates::Groups> findAudioDuplicates() { return duplicates_->findAudioDuplicates(); }

    void repointToCentralCopies(const std::filesystem::path& centralFolder,
                                const std::vector<SoundCentralization::Receipt>& receipts) {
        centralCopies_->repointToCentralCopies(centralFolder, receipts);
    }

    // Resets the application's settings, keeping the library's annotations: a backup of the whole state
    // beside the state file first, then the reduced state written at once and the runtime values back to
    // their defaults. The backup's path; throws the first failing step's `Failure`.
    std::filesystem::path startOver();
    static nlohmann::json startOverRemainingState(const nlohmann::json& state) {
        return LibraryMigration::startOverRemainingState(state);
    }
    // ---- Smart search, analysis scheduling and similar sounds (see LibrarySmartSearch) ----------------

    LibrarySmartSearch& smartSearch() override { return *smart_; }
    std::optional<Job<void>> startSemanticSearch(bool warmUp) { return smart_->startSemanticSearch(warmUp); }
    std::optional<Job<void>> restoreAudioSearch() { return smart_->restoreAudioSearch(); }
    // Runs on the main queue (spawn it there or await it from a main-queue task).
    Task<LibrarySmartSearch::SharedDocuments> prepareSemanticDocuments() {
        return LibrarySmartSearch::prepareSemanticDocuments(weakContext(), smart_.get());
    }
    void warmUpSmartSearch() { smart_->warmUpSmartSearch(); }
    void startAnalysisPass() override { smart_->startAnalysisPass(); }
    std::optional<Job<void>> startAudioAnalysis() { return smart_->startAudioAnalysis(); }
    std::string analysisActionTitle() const { return smart_->analysisActionTitle(); }
    std::vector<std::string> topSoundClasses(const LibrarySnapshot::Item& item) const {
        return smart_->topSoundClasses(item);
    }
    std::vector<std::pair<LibrarySnapshot::Item, double>> similarByListening(const LibrarySnapshot::Item& item,
                                                                             int limit) const {
        return smart_->similarByListening(item, limit);
    }
    void showSimilarSounds(const LibrarySnapshot::Item& item, bool navigate) { smart_->showSimilarSounds(item, navigate); }
    // Run on the main queue (spawn them there or await them from a main-queue task).
    Task<std::optional<NativeSearchResultSets>> quickSearchRows(std::string expandedQuery, std::string query,
                                                                std::optional<std::string> pool,
                                                                std::optional<std::set<std::string>> sounds, int limit) {
        return LibrarySmartSearch::quickSearchRows(weakContext(), smart_.get(), std::move(expandedQuery), std::move(query),
                                                   std::move(pool), std::move(sounds), limit);
    }
    Task<std::optional<std::map<std::string, int>>> searchPoolCounts() {
        return LibrarySmartSearch::searchPoolCounts(weakContext(), smart_.get());
    }
    Task<std::optional<NativeSearchResultSets>> assistantSearchRows(std::string query, std::optional<std::string> pool,
                                                                    std::optional<std::set<std::string>> sounds,
                                                                    int limit) {
        return LibrarySmartSearch::assistantSearchRows(weakContext(), smart_.get(), std::move(query), std::move(pool),
                                                       std::move(sounds), limit);
    }
    bool quickSearchRestarts() const { return smart_->quickSearchRestarts(); }
    // The analysis pass and the warm-up as library loading sees them.
    const Job<void>& analysisTask() const { return smart_->analysisTask(); }
    void setAnalysisTask(Job<void> task) { smart_->setAnalysisTask(std::move(task)); }
    bool pendingAnalysis() const { return smart_->pendingAnalysis(); }
    bool warmupAfterAnalysis() const { return smart_->warmupAfterAnalysis(); }
    int warmupRetries() const { return smart_->warmupRetries(); }
    // Pauses a running audio analysis or resumes it; the run's task, or none (the Explorer's control).
    std::optional<Job<void>> toggleAnalysis() { return smart_->toggleAnalysis(); }
    // Starts audio indexing when it should run by itself for a library of `documents` sounds.
    std::optional<Job<void>> startAnalysisIfNeeded(std::size_t documents) {
        return smart_->startAnalysisIfNeeded(documents);
    }
    // Leaves a similar-sounds list: back to the query, filter and selection kept when it opened, else
    // to all sounds (the Explorer's back control).
    void returnFromSimilar();

    // ---- Operations built with later components ----------------------------------------------------

    void poolsDidChange() override { pools_->poolsDidChange(); }

private:
    // LibraryModelContext: the preview transport
    LibraryStore& libraryStore() override { return *library_; }
    std::shared_ptr<LibraryStore> sharedLibraryStore() override { return library_; }
    const LibrarySnapshot::Item* libraryItem(const std::string& id) const override;
    const PeakSnapshot* storedPeaks(const std::string& id) const override;
    void storePeaks(const std::string& id, PeakSnapshot peaks) override;
    NativeFXSettings savedEffects(const std::string& id) const override;
    void holdAudioIndexing(double seconds) override;
    void noteRecentSound(const std::string& id) override;
    bool previewIsCurrent(std::int64_t generation) const override {
        return transport_->previewIsCurrent(generation);
    }
    void setPreviewProcessing(Job<void> render) override {
        transport_->setPreviewProcessing(std::move(render));
    }
    void loadPlaybackWaveform(const std::filesystem::path& file, std::optional<std::string> soundID,
                              bool keepPeak) override {
        transport_->loadPlaybackWaveform(file, std::move(soundID), keepPeak);
    }
    void finishPreview(const PreviewRequest& request, const PreparedPreview& prepared) override {
        transport_->finishPreview(request, prepared);
    }
    void failPreview(const PreviewRequest& request, const std::string& message, bool stopEngine) override {
        transport_->failPreview(request, message, stopEngine);
    }
    void setPreviewSpan(double rawDuration, std::optional<SoundRegion> region) override {
        transport_->setPreviewSpan(rawDuration, region);
    }
    std::optional<SoundRegion> clampedRegion(SoundRegion region) const override {
        return transport_->clampedRegion(region);
    }
    std::optional<int> previewChannel() const override { return transport_->channel(); }
    std::shared_ptr<PlayerServices> playerServices() override { return services_.player; }

    NativeLibraryModel(MainQueue& mainQueue, Services services);
    void construct(const std::optional<std::filesystem::path>& stateDirectory,
                   const std::optional<std::filesystem::path>& projectStateDirectory);

    // LibraryModelContext
    MainQueue& mainQueue() const override { return mainQueue_; }
    std::weak_ptr<LibraryModelContext> weakContext() override;
    LibraryModelState& stateStore() override { return *state_; }
    void notifyChange() override;
    void notifyTransport() override;
    void setStatus(std::string text) override;
    void raiseRecentRevision() override { ++recentRevision_; }
    void raiseListRevision() override { ++listRevision_; }
    void raiseSearchMetadataRevision() override;
    void raiseSearchMetadataRevision(const std::set<std::string>& soundIDs) override;
    NativeActivityCenter& activityCenter() override { return *activity_; }
    std::optional<std::filesystem::path> libraryFolder() override;
    void clearSimilarResult() override { smart_->clearSimilarResult(); }
    void clearSimilarCache() override { smart_->clearSimilarCache(); }
    void clearFolderPoolCache() override {
        if (pools_) {
            pools_->clearFolderPoolCache();
        }
    }
    void scheduleFeedbackPrompt(std::int64_t soundsUsed) override;
    bool previewRendersEffects(const std::string& soundID) const override;
    // LibraryModelContext: library loading
    void pruneSelection() override;
    void clearSelection() override;
    void clearPreparedAudio() override;
    void clearSoundSettings() override;
    bool analysisIsRunning() const override { return smart_->analysisIsRunning(); }
    void cancelAnalysisPass() override { smart_->cancelAnalysisPass(); }
    void warmUpAfterLibraryTaken() override { smart_->warmUpAfterLibraryTaken(); }
    void forgetAnalyzedSignature() override { loading_->forgetAnalyzedSignature(); }
    // LibraryModelContext: smart search and similar sounds
    void notifySimilarNavigation() override;
    LibraryPools& libraryPools() override { return *pools_; }
    // LibraryModelContext: sending
    DesktopHost& desktop() override { return *services_.desktop; }
    std::optional<SoundRegion> selectedRegion() const override { return transport_->region(); }
    std::optional<NativeFXSettings> storedEffects(const std::string& id) const override;
    const std::map<std::string, NativePreparedCopy>& previewRenders() const override {
        return transport_->previewRenders();
    }

    static Task<void> runStartUp(std::weak_ptr<NativeLibraryModel> weakModel);
    static Task<void> migrateState(std::weak_ptr<NativeLibraryModel> weakModel);
    // The model when it still exists, is not shutting down and `stop` was not requested.
    static std::shared_ptr<NativeLibraryModel> usable(const std::weak_ptr<NativeLibraryModel>& weakModel,
                                                      const std::stop_token& stop);
    void carryOlderProjects();
    void makeTransportTimer();

    MainQueue& mainQueue_;
    Services services_;

    // Owned objects and files.
    std::shared_ptr<LibraryStore> library_; // shared so that a running store task keeps it alive
    std::unique_ptr<NativeActivityCenter> activity_;
    std::unique_ptr<AudioPreviewEngine> audio_;
    std::unique_ptr<NativeOutputObserver> outputObserver_;
    std::uint64_t outputChanges_ = 0;
    std::unique_ptr<LibraryModelState> state_;
    std::shared_ptr<LibraryModelTasks> tasks_; // shared with background work that may outlive the model
    std::unique_ptr<LibraryContent> content_;
    std::unique_ptr<LibraryAnnotations> annotations_;
    std::unique_ptr<PreviewPreparation> previewPreparation_;
    std::unique_ptr<PreviewTransport> transport_;
    std::unique_ptr<LibraryPools> pools_;
    std::unique_ptr<LibraryLoading> loading_;
    std::unique_ptr<LibrarySearch> search_;
    std::unique_ptr<LibrarySending> sending_;
    std::unique_ptr<LibraryFileActions> fileActions_;
    std::unique_ptr<LibraryDuplicates> duplicates_;
    std::unique_ptr<LibraryCentralCopies> centralCopies_;
    std::unique_ptr<LibraryMigration> migration_;
    std::unique_ptr<LibrarySmartSearch> smart_;
    std::unique_ptr<NativeProjectStore> projectStore_;
    std::shared_ptr<NativeSemanticIndex> semanticIndex_;
    std::shared_ptr<NativeAudioSearch> audioSearch_;
    nlohmann::json catalog_ = nlohmann::json::object();
    std::filesystem::path stateFolder_;
    std::filesystem::path projectStateDirectory_;
    bool listensAutomatically_ = true;

    // Lifecycle.
    bool isShuttingDown_ = false;
    std::vector<std::filesystem::path> temporaryAudioFolders_;
    bool startupStarted_ = false;
    Job<void> startupTask_;

    // Counters of library content.
    std::int64_t recentRevision_ = 0;
    std::int64_t listRevision_ = 0;
    std::int64_t searchMetadataRevision_ = 0;

    // Status line, library folder and lists.
    std::string status_ = kLoadingStatus;
    std::int64_t statusRevision_ = 0;
    std::string query_;
    std::string filter_ = "all";

    // The selection and the saved Sound FX settings, held by the facade itself.
    std::map<std::string, NativeFXSettings> effects_;
    std::vector<std::string> selectedOrder_;
    std::set<std::string> selectedIDs_;
};

} // namespace zav
