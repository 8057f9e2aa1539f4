#include "model/NativeLibraryModel.h"

#include "search/AudioSearchModelFolder.h"

#include "model/DesktopHost.h"
#include "model/LibraryModelTasks.h"
#include "model/NativeStateFile.h"
#include "model/PlayerServices.h"
#include "model/PoolStateValues.h"
#include "model/ProjectServices.h"
#include "model/SettingsServices.h"
#include "platform/Sha256.h"
#include "search/AudioSearchModelFolder.h"
#include "search/CatalogResource.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeSemanticIndex.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/app/NativeFeedback.h"
#include "storage/files/FolderWatcher.h"
#include "storage/library/FileNameText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zav {

namespace {

// Pool prompts scored by the model's audio search, kept alive while it scores.
Task<LibraryPools::PromptScores> scoreWithAudioSearch(std::weak_ptr<NativeLibraryModel> weakModel,
                                                      std::vector<std::string> prompts) {
    std::shared_ptr<NativeAudioSearch> index;
    SharedSoundIDs analysed;
    if (const auto model = weakModel.lock()) {
        index = model->audioSearch();
        analysed = model->content().audioValidIDs.shared();
    }
    if (!index) {
        co_return LibraryPools::PromptScores();
    }
    // Standardised over the library's analysed sounds only, so that the scores, and the pools they
    // decide, depend on the library and its analysis and not on what else the index file holds.
    co_return co_await index->searchBatch(std::move(prompts),
                                          NativeAudioSearch::SharedScope(std::move(analysed)));
}

} // namespace

std::uint16_t NativeLibraryModel::nameColorHash(std::uint16_t seed, std::string_view text) {
    return pool_values::nameColorHash(seed, text);
}

NativeLibraryModel::Link NativeLibraryModel::Link::fromRelativePath(std::string rel) {
    Link link;
    link.id = hexEncodeDigest(sha256(rel));
    link.rel = std::move(rel);
    return link;
}

std::shared_ptr<NativeLibraryModel>
NativeLibraryModel::make(MainQueue& mainQueue, Services services,
                         std::optional<std::filesystem::path> stateDirectory,
                         std::optional<std::filesystem::path> projectStateDirectory) {
    if (!services.desktop || !services.player || !services.projects || !services.settings ||
        !services.delivery || !services.maintenance || !services.makeTasks) {
        throw std::invalid_argument("The library model needs every one of its services.");
    }
    std::shared_ptr<NativeLibraryModel> model(new NativeLibraryModel(mainQueue, std::move(services)));
    model->construct(stateDirectory, projectStateDirectory);
    return model;
}

NativeLibraryModel::NativeLibraryModel(MainQueue& mainQueue, Services services)
    : mainQueue_(mainQueue)
    , services_(std::move(services)) {}

void NativeLibraryModel::construct(const std::optional<std::filesystem::path>& stateDirectory,
                                   const std::optional<std::filesystem::path>& projectStateDirectory) {
    // The undo manager is part of the state component, made with it below. Owned objects first.
    library_ = std::make_shared<LibraryStore>(services_.store);
    audio_ = services_.player->makePreviewEngine();
    activity_ = std::make_unique<NativeActivityCenter>(mainQueue_);

    listensAutomatically_ = !stateDirectory.has_value();
    stateFolder_ = stateDirectory ? *stateDirectory : applicationFolder();
    projectStateDirectory_ = projectStateDirectory ? *projectStateDirectory : stateFolder_;
    // The search indexes are made on first use, with their caches in the state folder.
    if (stateDirectory) {
        library_->indexFileURLOverride = stateFolder_ / LibraryStore::kIndexFileName;
    }
    LibraryModelContext& context = *this;
    state_ =
        std::make_unique<LibraryModelState>(context, stateFolder_ / kStateFileName, services_.stateFileWrite);
    if (const auto& keptAside = state_->keptAsideStateFile()) {
        // The user's favourites, tags and pools are in that file: say once where it went.
        std::string notice = unreadableStateNotice(keptAside->filename().string());
        activity_->postNotice(notice, NativeActivityCenter::LogEntry::Outcome::failed);
        setStatus(std::move(notice));
    }
    content_ = std::make_unique<LibraryContent>(context);
    annotations_ = std::make_unique<LibraryAnnotations>(context);
    previewPreparation_ = std::make_unique<PreviewPreparation>(context);
    search_ = std::make_unique<LibrarySearch>(context, *this, services_.translation);
    tasks_ = services_.makeTasks(context);
    smart_ = std::make_unique<LibrarySmartSearch>(context, *tasks_);
    catalog_ = readCatalog(services_.catalogFile ? *services_.catalogFile : catalogPath());
    LibraryPools::PromptScorer scorer = services_.scorePoolPrompts;
    if (!scorer) {
        scorer = [weak = weak_from_this()](std::vector<std::string> prompts) {
            return scoreWithAudioSearch(weak, std::move(prompts));
        };
    }
    pools_ = std::make_unique<LibraryPools>(context, catalog_, *services_.desktop, tasks_, std::move(scorer));
    if (!stateDirectory) {
        outputObserver_ = services_.player->observeDefaultOutput([weak = weak_from_this()](OutputChange change) {
            if (auto model = weak.lock()) {
                ++model->outputChanges_;
                if (change == OutputChange::defaultOutput) {
                    // A preview asked for after the old output was last known to be the default may
                    // already play on the new one (a click just after an output came back): it goes on.
                    // What was asked for before stops, as a change of the output ends what played on the
                    // old one, and the status line says why.
                    const auto unchangedAt =
                        model->outputObserver_ ? model->outputObserver_->unchangedAt() : std::nullopt;
                    const auto asked = model->transport_ ? model->transport_->playRequestedAt() : std::nullopt;
                    if (!(unchangedAt && asked && *asked > *unchangedAt && model->isPlaying())) {
                        model->transport_->stopForOutputChange(model->outputObserver_ &&
                                                               model->outputObserver_->defaultOutputGone());
                    }
                }
                if (model->onChange) {
                    model->onChange(); // the settings show the new output or list
                }
            }
        });
    }
    transport_ = std::make_unique<PreviewTransport>(context, *audio_, *services_.player, *tasks_);
    loading_ = std::make_unique<LibraryLoading>(context, library_);
    sending_ = std::make_unique<LibrarySending>(context, *services_.desktop, *services_.delivery, services_.player,
                                                *tasks_, projectStateDirectory_,
                                                cachesFolder() / "com.zavlib.mac" / "NativeFX");
    fileActions_ = std::make_unique<LibraryFileActions>(context, *loading_, *tasks_);
    duplicates_ = std::make_unique<LibraryDuplicates>(context, tasks_, services_.maintenance->duplicateFinder(),
                                                      services_.computeAudioPrints);
    centralCopies_ = std::make_unique<LibraryCentralCopies>(context, *loading_, *services_.maintenance);
    migration_ = std::make_unique<LibraryMigration>(context, *services_.settings);
    transport_->setVolume(clampedPreviewVolume(doubleStateValue("native:volume", kDefaultVolume)));
    NativeFeedback::enabled = storedBoolean(stateValue("native:feedback-sounds")).value_or(true);
    // A stored Boolean only; the start-up's reading also takes texts.
    transport_->setLoop(storedBoolean(stateValue("native:loop")).value_or(false));
}

NativeLibraryModel::~NativeLibraryModel() {
    startupTask_.cancel();
    if (transport_) {
        transport_->endTimer();
    }
    if (outputObserver_) {
        outputObserver_->stop();
    }
    if (state_ && state_->hasUnsavedChanges()) {
        state_->flush();
    }
}

// ---- LibraryModelContext --------------------------------------------------------------------------

std::weak_ptr<LibraryModelContext> NativeLibraryModel::weakContext() {
    auto self = weak_from_this().lock();
    if (!self) {
        return {};
    }
    return std::shared_ptr<LibraryModelContext>(self, static_cast<LibraryModelContext*>(this));
}

void NativeLibraryModel::notifyChange() {
    if (auto callback = onChange) {
        callback();
    }
}

void NativeLibraryModel::notifyTransport() {
    if (auto callback = onTransport) {
        callback();
    }
}

void NativeLibraryModel::setStatus(std::string text) {
    status_ = std::move(text);
    ++statusRevision_;
}

std::optional<std::filesystem::path> NativeLibraryModel::libraryFolder() {
    return library_->sourceRootURL();
}

void NativeLibraryModel::scheduleFeedbackPrompt(std::int64_t soundsUsed) {
    services_.settings->scheduleFeedbackPrompt(soundsUsed, *this);
}

bool NativeLibraryModel::previewRendersEffects(const std::string& soundID) const {
    // The transport sets its region for the sound it prepares before it reports the preparation.
    if (transport_ && transport_->playingID() == soundID && transport_->region()) {
        return true;
    }
    return savedEffects(soundID).hasEffects();
}

void NativeLibraryModel::setFilter(std::string filter) {
    filter_ = std::move(filter);
}

void NativeLibraryModel::setQuery(std::string query) {
    const std::string old = std::exchange(query_, std::move(query));
    smart_->queryDidSet(old);
}

void NativeLibraryModel::returnFromSimilar() {
    if (std::optional<LibrarySmartSearch::SimilarityReturn> back = smart_->leaveSimilarSounds()) {
        setQuery(std::move(back->query));
        filter_ = std::move(back->filter);
        setSelection(std::move(back->order), std::move(back->selection));
    } else {
        filter_ = "all";
    }
    search_->raiseSearchRevision();
    notifySimilarNavigation();
    notifyChange();
}

void NativeLibraryModel::notifySimilarNavigation() {
    if (auto callback = onSimilarNavigation) {
        callback();
    }
}

// ---- Start-up and shut-down -----------------------------------------------------------------------

std::optional<Job<void>> NativeLibraryModel::startUp() {
    if (startupStarted_ || isShuttingDown_) {
        return std::nullopt;
    }
    startupStarted_ = true;
    startupTask_ = spawn(mainQueue_, runStartUp(weak_from_this()));
    return startupTask_;
}

std::shared_ptr<NativeLibraryModel>
NativeLibraryModel::usable(const std::weak_ptr<NativeLibraryModel>& weakModel, const std::stop_token& stop) {
    auto model = weakModel.lock();
    if (!model || stop.stop_requested() || model->isShuttingDown_) {
        return nullptr;
    }
    return model;
}

Task<void> NativeLibraryModel::runStartUp(std::weak_ptr<NativeLibraryModel> weakModel) {
    bool migrated = false;
    {
        auto model = usable(weakModel, co_await currentStopToken());
        if (!model) {
            co_return;
        }
        migrated = model->stateValue("native:migrationVersion") != nullptr;
        if (migrated) {
            model->removeRetiredAppearanceKeys();
        }
    }
    if (!migrated) {
        co_await migrateState(weakModel);
    }

    std::shared_ptr<LibraryStore> store;
    std::int64_t sourceRevision = 0;
    Executor* background = nullptr;
    {
        auto model = usable(weakModel, co_await currentStopToken());
        if (!model) {
            co_return;
        }
        model->transport_->setVolume(clampedPreviewVolume(
            model->doubleStateValue("native:volume", model->doubleStateValue("zavlib:vol", kDefaultVolume))));
        model->transport_->setLoop(
            model->boolStateValue("native:loop", model->boolStateValue("zavlib:loop", false)));
        model->carryOlderProjects();
        model->makeTransportTimer();
        sourceRevision = model->loading_->sourceRevision();
        store = model->library_; // kept alive while it loads, without keeping the model
        background = &model->loading_->backgroundExecutor();
    }

    std::optional<LibraryScanResult> stored;
    try {
        stored = co_await store->loadStoredLibrary();
    } catch (const CancellationError&) {
    }
    store.reset();
    // Its lookups and signature are made off the main thread too.
    std::optional<LibraryLoading::PreparedLibrary> prepared;
    if (stored && !(co_await currentStopToken()).stop_requested()) {
        auto work = [held = std::move(*stored)]() mutable {
            return LibraryLoading::prepareLibrary(std::move(held));
        };
        stored.reset();
        try {
            prepared = co_await runOn(*background, std::move(work));
        } catch (const std::exception&) {
            // Out of memory: as if nothing was stored; the scan below reads the folder.
        }
    }

    const bool cancelled = (co_await currentStopToken()).stop_requested();
    auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    if (!cancelled && !model->isShuttingDown_ && model->loading_->sourceRevision() == sourceRevision) {
        if (prepared) {
            model->loading_->takePreparedLibrary(std::move(*prepared));
            prepared.reset();
            trimMemoryInBackground();
        }
        // Also without a stored library: a first run, or a folder whose index is gone, is scanned now, and
        // without a folder the scan's end says to choose one.
        model->scanLibrary(false);
        model->loading_->watchSourceFolder();
    }
    model->startupTask_ = Job<void>();
}

Task<void> NativeLibraryModel::migrateState(std::weak_ptr<NativeLibraryModel> weakModel) {
    std::optional<Task<void>> migration;
    {
        auto model = usable(weakModel, co_await currentStopToken());
        if (!model) {
            co_return;
        }
        migration.emplace(model->migration_->migrateLegacyState());
    }
    co_await std::move(*migration);
    // The removal of the retired keys ends migration, whether or not anything was taken over.
    auto model = usable(weakModel, co_await currentStopToken());
    if (model) {
        model->removeRetiredAppearanceKeys();
    }
}

void NativeLibraryModel::carryOlderProjects() {
    migration_->carryOlderProjects();
}

std::filesystem::path NativeLibraryModel::startOver() {
    std::filesystem::path backup = migration_->writeStartOver();
    // The defaults of the removed keys: volume, loop and feedback sounds; the query and filter start anew.
    stopPlayback();
    setVolume(kDefaultVolume);
    transport_->setLoop(false);
    setQuery(std::string());
    filter_ = "all";
    NativeFeedback::enabled = true;
    ++listRevision_;
    raiseSearchMetadataRevision();
    state_->scheduleStateSave();
    state_->flush();
    return backup;
}

void NativeLibraryModel::raiseSearchMetadataRevision() {
    ++searchMetadataRevision_;
    if (search_) {
        search_->noteSearchInputsChanged();
    }
}

void NativeLibraryModel::raiseSearchMetadataRevision(const std::set<std::string>& soundIDs) {
    ++searchMetadataRevision_;
    if (search_) {
        search_->noteSearchInputsChanged(soundIDs);
    }
}

void NativeLibraryModel::makeTransportTimer() {
    transport_->makeTimer();
}

void NativeLibraryModel::shutDown() {
    pools_->cancelGrouping();
    // Then audio indexing (its generation first), the similar-sounds search, the smart search and the
    // analysis pass.
    smart_->shutDown();
    if (outputObserver_) {
        outputObserver_->stop();
        outputObserver_.reset();
    }
    state_->undoManager().removeAllActions();
    isShuttingDown_ = true;
    startupTask_.cancel();
    loading_->cancelFileAction();
    loading_->cancelScan();
    search_->shutDown();
    sending_->cancel();
    // The drag tasks are cancelled here with their component; the search documents are emptied.
    stopPlayback();
    loading_->stopWatching(); // the watcher stays, without its stream
    transport_->endTimer();
    state_->flush();
    if (projectStore_) {
        projectStore_->flushWriter();
    }
    // The preview's temporary folders are deleted last, with the transport.
    for (const auto& folder : temporaryAudioFolders_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    temporaryAudioFolders_.clear();
}

// ---- Owned objects --------------------------------------------------------------------------------

double NativeLibraryModel::searchIdleRelease() const {
    return services_.searchIdleRelease.value_or(kSearchIdleRelease);
}

const std::shared_ptr<NativeSemanticIndex>& NativeLibraryModel::semanticIndex() {
    if (!semanticIndex_) {
        semanticIndex_ = NativeSemanticIndex::make(mainQueue_, stateFolder_ / "semantic-search-v2.bin",
                                                   stateFolder_ / "semantic-search-v1.plist",
                                                   std::chrono::duration<double>(searchIdleRelease()),
                                                   services_.semanticIndexEnvironment);
    }
    return semanticIndex_;
}

const std::shared_ptr<NativeAudioSearch>& NativeLibraryModel::audioSearch() {
    // A pair found not to load gives way to the next choice (another cached pair, else the program's
    // own model) from the next search or analysis (its own cache: the library is listened to anew); runs
    // still going keep the index they hold. The analysed set follows the new index, after the caller's
    // step (posted, so that no caller sees its state change under it).
    if (audioSearch_ && audioSearch_->directory() && NativeAudioSearch::isHubFolder(*audioSearch_->directory()) &&
        clapPairFailed(*audioSearch_->directory())) {
        audioSearch_.reset();
        mainQueue_.post([weak = weak_from_this()] {
            if (const auto model = weak.lock()) {
                model->smart_->audioIndexReplaced();
            }
        });
    }
    if (!audioSearch_) {
        NativeAudioSearch::Configuration configuration;
        configuration.cacheURL = stateFolder_ / "audio-search-v1.plist";
        // A trained CLAP pair where one is present, else the program's own model.
        configuration.directory = audioSearchModelChoice().folder;
        configuration.idleRelease = std::chrono::duration<double>(searchIdleRelease());
        configuration.clock = &mainQueue_;
        if (services_.configureAudioSearch) {
            services_.configureAudioSearch(configuration);
        }
        audioSearch_ = NativeAudioSearch::create(std::move(configuration));
    }
    return audioSearch_;
}

NativeProjectStore& NativeLibraryModel::projects() {
    if (!projectStore_) {
        projectStore_ = services_.projects->openProjectStore(*this, projectStateDirectory_);
        if (!projectStore_) {
            throw std::logic_error("The project services opened no project store.");
        }
    }
    return *projectStore_;
}

// ---- Small accessors ------------------------------------------------------------------------------

NativeEditorDestination NativeLibraryModel::defaultEditor() const {
    const auto text = storedString(stateValue("native:default-editor"));
    if (!text) {
        return NativeEditorDestination::afterEffects;
    }
    return editorDestinationFromString(*text).value_or(NativeEditorDestination::afterEffects);
}

bool NativeLibraryModel::studioBetaEnabled() const {
    return storedBoolean(stateValue("native:studio-beta-enabled")).value_or(true);
}

std::set<std::string> NativeLibraryModel::projectSoundPaths() {
    std::set<std::string> paths;
    const auto root = library_->sourceRootURL();
    if (!root) {
        return paths;
    }
    std::filesystem::path folder = root->lexically_normal();
    if (char* resolved = ::realpath(root->c_str(), nullptr)) {
        folder = std::filesystem::path(resolved).lexically_normal();
        std::free(resolved);
    }
    NativeProjectStore& store = projects();
    const nlohmann::json projectList = store.projects();
    for (const auto& project : projectList) {
        const auto cues = project.find("cues");
        if (cues == project.end() || !cues->is_array()) {
            continue;
        }
        // A malformed cue is skipped; the project's other cues still mark their sounds as in use.
        for (const auto& cue : *cues) {
            if (!cue.is_object()) {
                continue;
            }
            if (const auto item = store.resolveCue(cue)) {
                paths.insert((folder / fileNameBytes(item->rel)).string());
            }
        }
    }
    return paths;
}

// ---- What the transport reads ----------------------------------------------------------------------

void NativeLibraryModel::setSelection(std::vector<std::string> order, std::set<std::string> ids) {
    selectedOrder_ = std::move(order);
    selectedIDs_ = std::move(ids);
}

const LibrarySnapshot::Item* NativeLibraryModel::libraryItem(const std::string& id) const {
    return content_->byID().find(id);
}

const PeakSnapshot* NativeLibraryModel::storedPeaks(const std::string& id) const {
    const auto found = content_->peaks().find(id);
    return found == content_->peaks().end() ? nullptr : &found->second;
}

void NativeLibraryModel::storePeaks(const std::string& id, PeakSnapshot peaks) {
    content_->storePeaks(id, std::move(peaks));
}

NativeFXSettings NativeLibraryModel::savedEffects(const std::string& id) const {
    const auto found = effects_.find(id);
    return found == effects_.end() ? NativeFXSettings() : found->second;
}

void NativeLibraryModel::holdAudioIndexing(double seconds) {
    if (content_->audioIndexing) {
        audioSearch()->holdIndexing(seconds); // safe from any thread; quick on this one
    }
}

void NativeLibraryModel::noteRecentSound(const std::string& id) {
    annotations_->noteRecent(id);
}

// ---- What library loading asks of the model ---------------------------------------------------------

void NativeLibraryModel::pruneSelection() {
    std::erase_if(selectedIDs_, [this](const std::string& id) { return !content_->byID().contains(id); });
}

void NativeLibraryModel::clearSelection() {
    selectedIDs_.clear();
    selectedOrder_.clear();
}

void NativeLibraryModel::clearPreparedAudio() {
    transport_->clearPreviewRenders();
    if (sending_) {
        sending_->clearPreparedExports();
    }
}

std::optional<NativeFXSettings> NativeLibraryModel::storedEffects(const std::string& id) const {
    const auto found = effects_.find(id);
    return found == effects_.end() ? std::nullopt : std::optional(found->second);
}

void NativeLibraryModel::clearSoundSettings() {
    effects_.clear();
    // The acoustic measurements are emptied here with the analysis component.
}


} // namespace zav
