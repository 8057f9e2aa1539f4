#pragma once

#include "model/NativeFolderPoolIndex.h"
#include "model/PoolSuggestions.h"
#include "platform/Task.h"
#include "search/NativeSearchCatalog.h"
#include "storage/analysis/SoundClasses.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zav {

class DesktopHost;
class LibraryItems;
class LibraryModelContext;
class LibraryModelTasks;

// The pools the library is organised in, and which pool each sound is in. Pools come from the catalogue,
// from the user ("native:custom-pools", made by hand or accepted from suggestions), the user's edits of
// names, colours and descriptions ("zavlib:pooledits") and the catalogue pools the user deleted
// ("native:deleted-pools"); "folder:" ids stand for the library's folders and "misc" takes every sound
// no other pool claims. A sound's pool is its manual placement ("zavlib:pool:" + id), else worked out from
// its words, its audio scores against each pool's description and the classifier's labels, and cached.
//
// Main thread only. Caches live until their sources change (`poolsDidChange`, new audio scores, new
// items); the grouping for the pool board runs in 2 ms slices for large libraries, and audio scoring runs
// on the audio search's own queue. Both tasks hold the model weakly, check cancellation and shut-down
// after every wait, and drop results whose stamp moved on.
class LibraryPools {
public:
    // How the pool board shows pools: worked-out pools, or the library's folders.
    enum class BrowsingMode { automatic, folders };
    static std::string_view toString(BrowsingMode mode) {
        return mode == BrowsingMode::folders ? "folders" : "automatic";
    }
    static std::optional<BrowsingMode> browsingModeFromString(std::string_view text);

    // Sound id -> one score per prompt, in prompt order.
    using PromptScores = std::unordered_map<std::string, std::vector<float>>;
    // Scores text prompts against the analysed sounds (the audio search's batch scoring). May throw.
    using PromptScorer = std::function<Task<PromptScores>(std::vector<std::string>)>;
    using Grouping = std::map<std::string, std::vector<LibrarySnapshot::Item>>;

    static constexpr const char* kMiscPool = "misc";
    static constexpr const char* kFolderPrefix = "folder:";
    static constexpr const char* kCustomPrefix = "custom-";
    static constexpr const char* kPlacementPrefix = "zavlib:pool:";
    static constexpr const char* kCustomPoolsKey = "native:custom-pools";
    static constexpr const char* kDeletedPoolsKey = "native:deleted-pools";
    static constexpr const char* kPoolEditsKey = "zavlib:pooledits";
    static constexpr const char* kBrowsingKey = "native:pool-browsing";
    static constexpr const char* kMoveSounds = "Move Sounds to Pool";
    static constexpr const char* kAutoOrganize = "Auto-organize";
    // Libraries of more sounds than this are grouped in the background.
    static constexpr std::size_t kImmediateGroupingLimit = 512;

    LibraryPools(LibraryModelContext& model, const nlohmann::json& catalog, DesktopHost& desktop,
                 std::shared_ptr<LibraryModelTasks> tasks, PromptScorer scorer);
    ~LibraryPools();
    LibraryPools(const LibraryPools&) = delete;
    LibraryPools& operator=(const LibraryPools&) = delete;

    // ---- The pool list ----

    // The catalogue's pool lists ([id, name, keywords, ...]); empty unless "pools" is a list of lists.
    const nlohmann::json& builtInPools();
    // Catalogue id -> catalogue name (the first entry of an id wins).
    const std::map<std::string, std::string>& originalPoolNames();
    std::vector<std::pair<std::string, std::string>> customPools() const;
    std::map<std::string, std::vector<std::string>> customPoolKeywords() const;
    std::set<std::string> deletedPools() const;

    // Catalogue pools that have a text id and were not deleted, with the custom pools ([id, name,
    // keywords]) inserted before "misc" (or at the end without one). Valid until the next call.
    const nlohmann::json& poolList();
    // The pools keyword inference chooses from: the catalogue's but its last entry, then the custom pools
    // with keywords. Deleted catalogue pools stay (placement sends them to "misc").
    const std::vector<NativeSearchCatalog::InferencePool>& inferencePools();
    // Pool id -> its keywords (the first entry of an id wins).
    const std::map<std::string, SearchWordSet>& poolKeywords();
    // The catalogue of searches: inference pools, keywords and names with the user's names.
    NativeSearchCatalog poolCatalog();

    std::string poolName(std::string_view poolID);
    // The edit's colour when it has one (even empty), else the catalogue's, else empty. Never checked.
    std::string storedPoolColor(const std::string& poolID) const;
    // The stored colour when not empty, else the automatic colour of the pool's position in the list
    // (of its name's hash for an id not in it).
    std::string poolColorHex(const std::string& poolID);
    // Sets (stored as given) or removes the pool's colour; tells the pages.
    void setPoolColor(const std::string& poolID, const std::optional<std::string>& color);

    BrowsingMode poolBrowsingMode() const;
    void setPoolBrowsingMode(BrowsingMode mode);

    // The folder tree of the library, named after the library folder ("Library" without one). Cached
    // until the items change; built here when it is not (or not yet) cached.
    const NativeFolderPoolIndex& folderPoolIndex();
    // The folder tree when it is cached, else none. A library of more than `kImmediateGroupingLimit`
    // sounds is then indexed on the thread pool (`folderPoolIndexTask`), which caches the tree and tells
    // the pages; a smaller one is indexed here and now.
    const NativeFolderPoolIndex* builtFolderPoolIndex();
    // The running background index; an invalid or finished job when none runs.
    const Job<void>& folderPoolIndexTask() const { return folderIndexTask_; }
    // Drops the tree and stops its background index.
    void clearFolderPoolCache();

    // Drops the placements and pool caches, raises the list and search metadata revisions, restarts the
    // audio scoring of pools and tells the pages.
    void poolsDidChange();

    // ---- Placement and grouping ----

    // The sound's pool: its manual placement ("misc" when that pool was deleted), else the cached or newly
    // worked-out pool.
    std::string poolID(const LibrarySnapshot::Item& item);
    // The pool the classifier's labels point to, when they point to one.
    std::optional<std::string> soundClassPool(const LibrarySnapshot::Item& item);
    // The library grouped by pool, in library order; null while a background grouping runs (a later call
    // after `poolGroupingRevision` rose gives it). Valid until the next call.
    const Grouping* soundIDsByPool();
    std::int64_t poolGroupingRevision() const { return poolGroupingRevision_; }
    // The running background grouping; an invalid or finished job when none runs.
    const Job<void>& poolGroupingTask() const { return poolGroupingTask_; }

    // Scores every pool's description against the analysed sounds when the descriptions or the number of
    // analysed sounds changed since the last scoring.
    void startPoolAffinity();
    // The description of a pool for the audio model.
    std::string poolAffinityText(const std::string& poolID);
    // How well a pool matches a typed query: 0 (name or id begins with it), 1 (name contains it), 2 (a
    // keyword and the query begin one another), 3 (empty query) or none.
    std::optional<int> poolMatchRank(const std::string& poolID, std::string_view query);

    const std::unordered_map<std::string, std::vector<float>>& poolAffinity() const { return poolAffinity_; }
    const std::vector<std::string>& poolAffinityOrder() const { return poolAffinityOrder_; }
    const Job<void>& poolAffinityTask() const { return poolAffinityTask_; }
    bool poolPlacementRunning() const { return poolPlacementRunning_; }

    // The classifier's labels per sound, filled as sounds are analysed.
    std::unordered_map<std::string, SoundClasses> soundClasses;
    // Set by the smart search's warm-up once the audio restore and the scoring of pools have finished.
    bool poolPlacementSettled = false;

    // ---- Editing ----

    // Places the sounds in the pool by hand (any id; "misc" pins them there). One undo step.
    void moveSoundsToPool(const std::set<std::string>& soundIDs, const std::string& poolID);
    // A new pool named `name` trimmed; none for a blank name. No undo step.
    std::optional<std::string> createCustomPool(const std::string& name);
    // The number of library sounds in the pool.
    std::size_t poolSoundCount(const std::string& poolID);
    // Deletes a pool of the list other than "misc"; its sounds are pinned to "misc". No undo step.
    void deletePool(const std::string& poolID);
    // Suggests new pools from the categories no pool has taken; none when there was nothing to go on.
    // Suspends once, while the prompts are scored; ends with none when the model went away meanwhile.
    Task<std::optional<std::vector<PoolProposal>>> proposeNewPools();
    // One custom pool per accepted proposal, with its keywords and description. One undo step.
    void createPoolsFromProposals(const std::vector<PoolProposal>& proposals);
    // Puts the selected sounds' file paths on the clipboard, one a line; nothing without a library folder.
    void copySelectedPaths();

    // Shut-down: the grouping stops for good.
    void cancelGrouping();

    // The catalogue placement and suggestions use: inference pools and keywords without names.
    const NativeSearchCatalog& placementCatalog();

private:
    const std::vector<SoundClassPool>& classifierPools();
    // "custom-" and 8 lower-case hex digits, drawn again while `customPools` or the catalogue holds it.
    std::string newCustomPoolID(const nlohmann::json& customPools);
    // (library revision, list revision without waveform arrivals): the grouping's stamp as numbers.
    std::pair<std::int64_t, std::int64_t> groupingKey() const;
    std::string folderRootName() const;
    static Task<void> runFolderIndex(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools,
                                     std::shared_ptr<LibraryModelTasks> tasks, std::uint64_t generation,
                                     std::string rootName, std::shared_ptr<const LibraryItems> items);
    static Task<void> runGrouping(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools,
                                  std::pair<std::int64_t, std::int64_t> key);
    static Task<void> runAffinity(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools,
                                  PromptScorer scorer, std::vector<std::string> descriptions,
                                  std::vector<std::string> poolIDs);
    static Task<std::optional<std::vector<PoolProposal>>>
    runProposal(std::weak_ptr<LibraryModelContext> weakModel, LibraryPools* pools);

    LibraryModelContext& model_;
    const nlohmann::json& catalog_;
    DesktopHost& desktop_;
    std::shared_ptr<LibraryModelTasks> tasks_; // shared with the background index
    PromptScorer scorer_;

    std::optional<nlohmann::json> builtInPools_;
    std::optional<std::map<std::string, std::string>> originalPoolNames_;
    std::optional<std::pair<std::string, nlohmann::json>> poolListCache_; // (key, list)
    std::optional<std::vector<NativeSearchCatalog::InferencePool>> inferencePoolsCache_;
    std::optional<std::map<std::string, SearchWordSet>> poolKeywordsCache_;
    std::optional<NativeSearchCatalog> poolCatalogCache_;
    std::optional<std::vector<SoundClassPool>> classifierPoolsCache_;
    std::optional<NativeFolderPoolIndex> folderPoolCache_;
    Job<void> folderIndexTask_;
    std::uint64_t folderIndexGeneration_ = 0; // raised whenever the cached tree is dropped

    std::unordered_map<std::string, std::vector<float>> poolAffinity_;
    std::vector<std::string> poolAffinityOrder_;
    std::string poolAffinityStamp_;
    Job<void> poolAffinityTask_;
    bool poolPlacementRunning_ = false;

    std::string placementKey_; // "zavlib:pool:" + id, reused by `poolID`

    std::string poolGroupingStamp_;
    std::optional<Grouping> poolGroupingCache_;
    Job<void> poolGroupingTask_;
    std::int64_t poolGroupingRevision_ = 0;
};

} // namespace zav
