#include "model/LibraryPools.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/LibraryModelTasks.h"
#include "model/NativeStateValues.h"
#include "model/PoolStateValues.h"
#include "platform/TextCase.h"
#include "platform/ThreadPool.h"
#include "platform/Utf8.h"
#include "search/PoolInference.h"

#include <algorithm>
#include <chrono>

namespace zav {

namespace values = pool_values;

namespace {

constexpr auto kGroupingSlice = std::chrono::milliseconds(2);
constexpr auto kGroupingPause = std::chrono::milliseconds(1);

// The last component of a folder path, ignoring trailing separators.
std::string folderPathName(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos || text.size() == 1) {
        return text;
    }
    return text.substr(slash + 1);
}

} // namespace

std::optional<LibraryPools::BrowsingMode> LibraryPools::browsingModeFromString(std::string_view text) {
    if (text == "automatic") {
        return BrowsingMode::automatic;
    }
    if (text == "folders") {
        return BrowsingMode::folders;
    }
    return std::nullopt;
}

LibraryPools::LibraryPools(LibraryModelContext& model, const nlohmann::json& catalog, DesktopHost& desktop,
                           std::shared_ptr<LibraryModelTasks> tasks, PromptScorer scorer)
    : model_(model)
    , catalog_(catalog)
    , desktop_(desktop)
    , tasks_(std::move(tasks))
    , scorer_(std::move(scorer)) {}

LibraryPools::~LibraryPools() {
    poolGroupingTask_.cancel();
    poolAffinityTask_.cancel();
    folderIndexTask_.cancel();
}

// ---- The pool list --------------------------------------------------------------------------------------

const nlohmann::json& LibraryPools::builtInPools() {
    if (!builtInPools_) {
        const nlohmann::json* pools = values::catalogPools(catalog_);
        builtInPools_ = pools != nullptr ? *pools : nlohmann::json::array();
    }
    return *builtInPools_;
}

const std::map<std::string, std::string>& LibraryPools::originalPoolNames() {
    if (!originalPoolNames_) {
        std::map<std::string, std::string> names;
        for (const auto& entry : builtInPools()) {
            if (entry.size() >= 2 && entry[0].is_string() && entry[1].is_string()) {
                names.try_emplace(entry[0].get<std::string>(), entry[1].get<std::string>());
            }
        }
        originalPoolNames_ = std::move(names);
    }
    return *originalPoolNames_;
}

std::vector<std::pair<std::string, std::string>> LibraryPools::customPools() const {
    return values::customPools(model_.stateStore().value(kCustomPoolsKey));
}

std::map<std::string, std::vector<std::string>> LibraryPools::customPoolKeywords() const {
    return values::customPoolKeywords(model_.stateStore().value(kCustomPoolsKey));
}

std::set<std::string> LibraryPools::deletedPools() const {
    return values::deletedPools(model_.stateStore().value(kDeletedPoolsKey));
}

const nlohmann::json& LibraryPools::poolList() {
    const auto custom = customPools();
    const auto deleted = deletedPools();
    std::string key;
    for (std::size_t index = 0; index < custom.size(); ++index) {
        if (index > 0) {
            key += '\x02';
        }
        key += custom[index].first;
        key += '\x01';
        key += custom[index].second;
    }
    key += '|';
    for (auto id = deleted.begin(); id != deleted.end(); ++id) {
        if (id != deleted.begin()) {
            key += ',';
        }
        key += *id;
    }
    if (poolListCache_ && poolListCache_->first == key) {
        return poolListCache_->second;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : builtInPools()) {
        if (!entry.empty() && entry[0].is_string() && !deleted.contains(entry[0].get<std::string>())) {
            list.push_back(entry);
        }
    }
    std::size_t position = list.size();
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index][0] == kMiscPool) {
            position = index;
            break;
        }
    }
    const auto keywords = customPoolKeywords();
    nlohmann::json customEntries = nlohmann::json::array();
    for (const auto& [id, name] : custom) {
        const auto found = keywords.find(id);
        customEntries.push_back(
            {id, name, found != keywords.end() ? nlohmann::json(found->second) : nlohmann::json::array()});
    }
    auto& entries = list.get_ref<nlohmann::json::array_t&>();
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), customEntries.begin(),
                   customEntries.end());
    poolListCache_.emplace(std::move(key), std::move(list));
    return poolListCache_->second;
}

const std::vector<NativeSearchCatalog::InferencePool>& LibraryPools::inferencePools() {
    if (!inferencePoolsCache_) {
        std::vector<NativeSearchCatalog::InferencePool> pools;
        const nlohmann::json& catalogPools = builtInPools();
        // The catalogue's last entry is its catch-all pool and takes no part in inference.
        for (std::size_t index = 0; index + 1 < catalogPools.size(); ++index) {
            const auto& entry = catalogPools[index];
            if (entry.size() >= 3 && entry[0].is_string() && values::isTextList(entry[2])) {
                pools.emplace_back(entry[0].get<std::string>(), entry[2].get<std::vector<std::string>>());
            }
        }
        const auto keywords = customPoolKeywords();
        for (const auto& [id, name] : customPools()) {
            if (const auto found = keywords.find(id); found != keywords.end()) {
                pools.emplace_back(id, found->second);
            }
        }
        inferencePoolsCache_ = std::move(pools);
    }
    return *inferencePoolsCache_;
}

const std::map<std::string, SearchWordSet>& LibraryPools::poolKeywords() {
    if (!poolKeywordsCache_) {
        std::map<std::string, SearchWordSet> keywords;
        for (const auto& [id, words] : inferencePools()) {
            keywords.try_emplace(id, words.begin(), words.end());
        }
        poolKeywordsCache_ = std::move(keywords);
    }
    return *poolKeywordsCache_;
}

NativeSearchCatalog LibraryPools::poolCatalog() {
    NativeSearchCatalog catalog;
    catalog.inferencePools = inferencePools();
    catalog.keywords = poolKeywords();
    catalog.names = originalPoolNames();
    for (const auto& [id, name] : customPools()) {
        catalog.names[id] = name;
    }
    if (const nlohmann::json* edits = values::poolEdits(model_.stateStore().value(kPoolEditsKey))) {
        for (const auto& [id, edit] : edits->items()) {
            if (const auto name = edit.find("name"); name != edit.end()) {
                catalog.names[id] = name->get<std::string>();
            }
        }
    }
    return catalog;
}

const NativeSearchCatalog& LibraryPools::placementCatalog() {
    if (!poolCatalogCache_) {
        poolCatalogCache_ = NativeSearchCatalog{inferencePools(), poolKeywords(), {}};
    }
    return *poolCatalogCache_;
}

const std::vector<SoundClassPool>& LibraryPools::classifierPools() {
    if (!classifierPoolsCache_) {
        std::vector<SoundClassPool> pools;
        for (const auto& [id, keywords] : placementCatalog().inferencePools) {
            pools.push_back({id, keywords});
        }
        classifierPoolsCache_ = std::move(pools);
    }
    return *classifierPoolsCache_;
}

std::string LibraryPools::poolName(std::string_view poolID) {
    if (poolID.starts_with(kFolderPrefix)) {
        const std::string_view path = poolID.substr(std::string_view(kFolderPrefix).size());
        if (path.empty()) {
            return folderPoolIndex().rootName;
        }
        std::string name;
        for (const char c : path) {
            if (c == '/') {
                name += " / ";
            } else {
                name += c;
            }
        }
        return name;
    }
    const std::string id(poolID);
    if (auto edited = values::poolEditEntry(model_.stateStore().value(kPoolEditsKey), id, "name")) {
        return std::move(*edited);
    }
    const auto& original = originalPoolNames();
    if (const auto found = original.find(id); found != original.end()) {
        return found->second;
    }
    for (auto& [customID, name] : customPools()) {
        if (customID == id) {
            return std::move(name);
        }
    }
    return id;
}

std::string LibraryPools::storedPoolColor(const std::string& poolID) const {
    if (auto edited = values::poolEditEntry(model_.stateStore().value(kPoolEditsKey), poolID, "color")) {
        return std::move(*edited);
    }
    if (const nlohmann::json* colors = values::catalogPoolColors(catalog_)) {
        if (const auto found = colors->find(poolID); found != colors->end()) {
            return found->get<std::string>();
        }
    }
    return {};
}

std::string LibraryPools::poolColorHex(const std::string& poolID) {
    std::string stored = storedPoolColor(poolID);
    if (!stored.empty()) {
        return stored;
    }
    std::size_t index = values::nameColorHash(0, poolID);
    const nlohmann::json& list = poolList();
    for (std::size_t position = 0; position < list.size(); ++position) {
        if (list[position][0] == poolID) {
            index = position;
            break;
        }
    }
    const auto& colors = values::automaticPoolColors();
    return colors[index % colors.size()];
}

void LibraryPools::setPoolColor(const std::string& poolID, const std::optional<std::string>& color) {
    LibraryModelState& state = model_.stateStore();
    nlohmann::json edits = values::editablePoolEdits(state.value(kPoolEditsKey));
    nlohmann::json edit = edits.contains(poolID) ? edits[poolID] : nlohmann::json::object();
    if (color) {
        edit["color"] = *color;
    } else {
        edit.erase("color");
    }
    if (edit.empty()) {
        edits.erase(poolID);
    } else {
        edits[poolID] = std::move(edit);
    }
    state.setStateValue(kPoolEditsKey, std::move(edits));
    model_.notifyChange();
}

LibraryPools::BrowsingMode LibraryPools::poolBrowsingMode() const {
    const auto text = storedString(model_.stateStore().value(kBrowsingKey));
    return text && *text == "folders" ? BrowsingMode::folders : BrowsingMode::automatic;
}

void LibraryPools::setPoolBrowsingMode(BrowsingMode mode) {
    if (mode == poolBrowsingMode()) {
        return;
    }
    model_.stateStore().setStateValue(kBrowsingKey, std::string(toString(mode)));
    model_.notifyChange();
}

std::string LibraryPools::folderRootName() const {
    const auto folder = model_.libraryFolder();
    std::string rootName = folder ? folderPathName(*folder) : std::string();
    return rootName.empty() ? std::string("Library") : rootName;
}

const NativeFolderPoolIndex& LibraryPools::folderPoolIndex() {
    if (!folderPoolCache_) {
        folderPoolCache_ = tasks_->buildFolderPoolIndex(folderRootName(), model_.content().items());
    }
    return *folderPoolCache_;
}

const NativeFolderPoolIndex* LibraryPools::builtFolderPoolIndex() {
    if (folderPoolCache_) {
        return &*folderPoolCache_;
    }
    if (model_.content().items().size() <= kImmediateGroupingLimit) {
        return &folderPoolIndex();
    }
    if (!folderIndexTask_.isValid() || folderIndexTask_.isDone()) {
        // The list is shared, not copied: the index reads it on the pool while the model may move on to
        // another list (which drops this build's answer).
        folderIndexTask_ = spawn(model_.mainQueue(),
                                 runFolderIndex(model_.weakContext(), this, tasks_, folderIndexGeneration_,
                                                folderRootName(), model_.content().sharedItems()));
    }
    return nullptr;
}

void LibraryPools::clearFolderPoolCache() {
    folderPoolCache_.reset();
    ++folderIndexGeneration_;
    folderIndexTask_.cancel();
    folderIndexTask_ = Job<void>();
}

Task<void> LibraryPools::runFolderIndex(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools,
                                        std::shared_ptr<LibraryModelTasks> tasks, std::uint64_t generation,
                                        std::string rootName, std::shared_ptr<const LibraryItems> items) {
    const std::stop_token stop = co_await currentStopToken();
    auto work = [tasks = std::move(tasks), rootName = std::move(rootName),
                 items = std::move(items)]() mutable {
        return tasks->buildFolderPoolIndex(std::move(rootName), items->items());
    };
    std::optional<NativeFolderPoolIndex> index;
    try {
        index = co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(work));
    } catch (const std::exception&) {
        // Cancelled, or out of memory: the tree is built where it is next asked for.
    }
    const auto model = weakModel.lock();
    if (!index || !model || stop.stop_requested() || model->isShuttingDown() ||
        pools->folderIndexGeneration_ != generation) {
        co_return;
    }
    if (!pools->folderPoolCache_) {
        pools->folderPoolCache_ = std::move(*index);
        model->notifyChange();
    }
}

void LibraryPools::poolsDidChange() {
    model_.content().inferredPools.clear();
    inferencePoolsCache_.reset();
    poolKeywordsCache_.reset();
    poolCatalogCache_.reset();
    classifierPoolsCache_.reset();
    model_.raiseListRevision();
    model_.raiseSearchMetadataRevision();
    startPoolAffinity();
    model_.notifyChange();
}

// ---- Placement ------------------------------------------------------------------------------------------

std::string LibraryPools::poolID(const LibrarySnapshot::Item& item) {
    const LibraryModelState& state = model_.stateStore();
    // Manual placements are read first and never cached, so pinning a sound needs no cache drop. The key
    // is built in a kept buffer: this runs for every sound on every refresh.
    placementKey_.assign(kPlacementPrefix);
    placementKey_ += item.id;
    if (const nlohmann::json* placed = state.value(placementKey_); placed && placed->is_string()) {
        const auto& pool = placed->get_ref<const std::string&>();
        return values::isDeletedPool(state.value(kDeletedPoolsKey), pool) ? std::string(kMiscPool) : pool;
    }
    auto& inferred = model_.content().inferredPools;
    if (const auto found = inferred.find(item.id); found != inferred.end()) {
        return found->second;
    }
    const auto suggestions = inferPoolsForSound(item, placementCatalog().inferencePools);
    PoolAffinity affinity;
    if (const auto scores = poolAffinity_.find(item.id); scores != poolAffinity_.end()) {
        affinity = scores->second;
    }
    std::string choice = decidePool(suggestions, affinity, poolAffinityOrder_);
    if (choice == kMiscPool) {
        if (auto heard = soundClassPool(item)) {
            choice = std::move(*heard);
        }
    }
    if (values::isDeletedPool(state.value(kDeletedPoolsKey), choice)) {
        choice = kMiscPool;
    }
    if (inferred.empty()) {
        // Every sound gets its entry soon: room for all at once, rather than rehashes as the map grows
        // (the last ones moved 130,000 entries in one go, 25-45 ms at 250,000 sounds).
        inferred.reserve(model_.content().items().size());
    }
    inferred.emplace(item.id, choice);
    return choice;
}

std::optional<std::string> LibraryPools::soundClassPool(const LibrarySnapshot::Item& item) {
    const auto classes = soundClasses.find(item.id);
    if (classes == soundClasses.end()) {
        return std::nullopt;
    }
    return SoundClasses::inferredCategory(classifierPools(), classes->second);
}

std::optional<int> LibraryPools::poolMatchRank(const std::string& poolID, std::string_view query) {
    const std::string typed = unicodeLowercased(trimmedWhitespaceAndNewlines(query));
    if (typed.empty()) {
        return 3;
    }
    const std::string name = unicodeLowercased(poolName(poolID));
    if (name.starts_with(typed) || poolID.starts_with(typed)) {
        return 0;
    }
    if (name.find(typed) != std::string::npos) {
        return 1;
    }
    const auto& keywords = poolKeywords();
    if (const auto found = keywords.find(poolID); found != keywords.end()) {
        for (const auto& keyword : found->second) {
            if (keyword.starts_with(typed) || typed.starts_with(keyword)) {
                return 2;
            }
        }
    }
    return std::nullopt;
}

// ---- Grouping -------------------------------------------------------------------------------------------

std::pair<std::int64_t, std::int64_t> LibraryPools::groupingKey() const {
    // Waveform arrivals raise the list and waveform revisions together and so never regroup.
    const LibraryContent& content = model_.content();
    return {content.libraryRevision(), model_.listRevision() - content.peaksRevision()};
}

const LibraryPools::Grouping* LibraryPools::soundIDsByPool() {
    const auto key = groupingKey();
    const std::string stamp = std::to_string(key.first) + ":" + std::to_string(key.second);
    if (stamp == poolGroupingStamp_) {
        return poolGroupingCache_ ? &*poolGroupingCache_ : nullptr;
    }
    poolGroupingStamp_ = stamp;
    poolGroupingTask_.cancel();
    poolGroupingTask_ = Job<void>();
    poolGroupingCache_.reset();
    const auto& items = model_.content().items();
    if (items.size() > kImmediateGroupingLimit) {
        poolGroupingTask_ = spawn(model_.mainQueue(), runGrouping(model_.weakContext(), this, key));
        return nullptr;
    }
    Grouping grouping;
    for (const auto& item : items) {
        grouping[poolID(item)].push_back(item);
    }
    poolGroupingCache_ = std::move(grouping);
    return &*poolGroupingCache_;
}

Task<void> LibraryPools::runGrouping(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools,
                                     std::pair<std::int64_t, std::int64_t> key) {
    using Clock = std::chrono::steady_clock;
    const std::stop_token stop = co_await currentStopToken();
    // Two passes in slices: each sound's pool first (counted per pool), then the sounds copied into lists
    // made as long as they will be. Grown one sound at a time, the largest lists were moved whole into
    // new memory now and then, far past a slice (at 250,000 sounds: 20-40 ms turns).
    std::map<std::string, std::uint32_t> poolIndex;
    std::vector<std::string> poolIDs;
    std::vector<std::size_t> counts;
    std::vector<std::uint32_t> poolOfItem;
    std::vector<std::vector<LibrarySnapshot::Item>> lists;
    bool sized = false;
    std::size_t next = 0;
    for (;;) {
        MainQueue* queue = nullptr;
        {
            const auto model = weakModel.lock();
            if (!model || stop.stop_requested() || model->isShuttingDown()) {
                co_return;
            }
            queue = &model->mainQueue();
            // Items are read by position and only while the stamp holds: every change of the list moves
            // the library revision, so a slice never reads a list other than the one it started with.
            const auto sliceStart = Clock::now();
            for (;;) {
                if (stop.stop_requested() || model->isShuttingDown() || pools->groupingKey() != key) {
                    co_return;
                }
                const auto& items = model->content().items();
                if (!sized && next >= items.size()) {
                    lists.resize(poolIDs.size());
                    for (std::size_t pool = 0; pool < poolIDs.size(); ++pool) {
                        lists[pool].reserve(counts[pool]);
                    }
                    sized = true;
                    next = 0;
                } else if (sized && next >= items.size()) {
                    Grouping grouping;
                    for (std::size_t pool = 0; pool < poolIDs.size(); ++pool) {
                        grouping.emplace(std::move(poolIDs[pool]), std::move(lists[pool]));
                    }
                    pools->poolGroupingCache_ = std::move(grouping);
                    ++pools->poolGroupingRevision_;
                    model->notifyChange();
                    co_return;
                } else if (!sized) {
                    const LibrarySnapshot::Item& item = items[next++];
                    const auto [found, added] = poolIndex.try_emplace(
                        pools->poolID(item), static_cast<std::uint32_t>(poolIDs.size()));
                    if (added) {
                        poolIDs.push_back(found->first);
                        counts.push_back(0);
                    }
                    ++counts[found->second];
                    if (poolOfItem.empty()) {
                        poolOfItem.reserve(items.size());
                    }
                    poolOfItem.push_back(found->second);
                } else {
                    const std::size_t position = next++;
                    lists[poolOfItem[position]].push_back(items[position]);
                }
                if (Clock::now() - sliceStart >= kGroupingSlice) {
                    break;
                }
            }
        }
        try {
            co_await sleepFor(*queue, kGroupingPause);
        } catch (const CancellationError&) {
            co_return;
        }
    }
}

void LibraryPools::cancelGrouping() {
    poolGroupingTask_.cancel();
    poolGroupingTask_ = Job<void>();
}

// ---- Audio affinity -------------------------------------------------------------------------------------

std::string LibraryPools::poolAffinityText(const std::string& poolID) {
    if (auto description =
            values::poolEditEntry(model_.stateStore().value(kPoolEditsKey), poolID, "description");
        description && !description->empty()) {
        return std::move(*description);
    }
    std::string text = poolName(poolID);
    const auto& pools = inferencePools();
    const auto found =
        std::find_if(pools.begin(), pools.end(), [&](const auto& pool) { return pool.first == poolID; });
    if (found != pools.end() && !found->second.empty()) {
        text += ": ";
        const std::size_t count = std::min<std::size_t>(found->second.size(), 6);
        for (std::size_t index = 0; index < count; ++index) {
            if (index > 0) {
                text += ", ";
            }
            text += found->second[index];
        }
    }
    return text;
}

void LibraryPools::startPoolAffinity() {
    if (model_.isShuttingDown()) {
        return;
    }
    std::vector<std::string> ids;
    for (const auto& entry : poolList()) {
        if (entry[0].is_string() && entry[0] != kMiscPool) {
            ids.push_back(entry[0].get<std::string>());
        }
    }
    std::vector<std::string> descriptions;
    descriptions.reserve(ids.size());
    std::string stamp;
    for (const auto& id : ids) {
        descriptions.push_back(poolAffinityText(id));
        if (descriptions.size() > 1) {
            stamp += '|';
        }
        stamp += descriptions.back();
    }
    // The analysed set itself, not only its size: another set of as many sounds is scored again.
    const std::uint64_t digest = model_.content().audioValidIDs.digest();
    stamp += ':';
    stamp += std::to_string(model_.content().audioValidIDs.size());
    stamp += ':';
    stamp += std::to_string(digest);
    if (stamp == poolAffinityStamp_) {
        return;
    }
    poolAffinityStamp_ = std::move(stamp);
    poolAffinityTask_.cancel();
    poolPlacementRunning_ = true;
    poolAffinityTask_ = spawn(model_.mainQueue(), runAffinity(model_.weakContext(), this, scorer_,
                                                              std::move(descriptions), std::move(ids)));
}

Task<void> LibraryPools::runAffinity(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools,
                                     PromptScorer scorer, std::vector<std::string> descriptions,
                                     std::vector<std::string> poolIDs) {
    PromptScores scores;
    const std::stop_token stop = co_await currentStopToken();
    bool ready = false;
    if (const auto model = weakModel.lock()) {
        ready = !model->isShuttingDown() && !stop.stop_requested();
    }
    if (ready) {
        try {
            scores = co_await scorer(std::move(descriptions));
        } catch (const std::exception&) {
            scores.clear(); // a failed scoring keeps the previous scores
        }
    }
    const auto model = weakModel.lock();
    if (!model || stop.stop_requested()) {
        co_return;
    }
    if (scores.empty()) {
        // Nothing was scored (the index not ready, a failure): the next request scores again even when
        // it asks the same, so that when the pools are settled does not decide where sounds go.
        pools->poolAffinityStamp_.clear();
    } else if (!model->isShuttingDown()) {
        pools->poolAffinity_ = std::move(scores);
        pools->poolAffinityOrder_ = std::move(poolIDs);
        model->content().inferredPools.clear();
        model->raiseListRevision();
        model->raiseSearchMetadataRevision();
        model->notifyChange();
    }
    pools->poolPlacementRunning_ = false;
}

} // namespace zav
