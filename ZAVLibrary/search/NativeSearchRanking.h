#pragma once

#include "search/NativeAudioSearch.h"
#include "search/NativeMatchScoring.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPlan.h"
#include "search/NativeSearchRowViews.h"
#include "search/NativeSearchScopes.h"
#include "search/SoundIDList.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The ranking of one search: the library's entries matched against the interpreted query (in parallel
// chunks), fused with the meaning and sound scores, put into tiers, scoped and ordered into the rows a
// page shows. Every call works on the values it is given and keeps nothing; the only failure is
// CancellationError, and a cancelled call returns nothing partial.
namespace zav {

class NativeSearchTable;
class SoundClassVocabulary;
class ThreadPool;

// The rows of one search. The rows, their reasons and their positions are views over the entries the
// search ran over (kept alive by the rows) or over items of their own; copies share them.
struct NativeSearchRows {
    NativeSearchRowList rows; // the sounds to show, in display order
    // Every sound that matched, by entry index (none for rows made from items alone).
    std::shared_ptr<const NativeSearchMatches> matches;
    // The reason labels of every matched sound, also outside the scope, by sound id (empty when browsing).
    NativeSearchReasonMap reasons;
    NativeSearchPositionMap positionsByID; // index of each row in `rows`
    int packCount = 0;                     // distinct packs among `rows`
    bool closeMatch = false;               // some row is a close match
    std::optional<int> matchCount;   // blended ranking only: leading rows that are close matches
    std::optional<int> similarCount; // blended ranking only: rows after those that are similar sounds
    // The item list the rows' shared entries copy, entry i being item i, when whoever made the entries
    // knows it (none: unknown): a reader holding that very list knows each row already shows its item.
    std::weak_ptr<const void> itemSource;

    // The items of the matched sounds of `pool`, in entry order, from the entries the search ran over.
    std::vector<LibrarySnapshot::Item> poolItems(std::string_view pool,
                                                 std::span<const NativeSearchEntry> entries) const;

    // Equal rows, counts and matches (compared by value, not by the shared table).
    bool operator==(const NativeSearchRows& other) const;
};

// The two row sets kept for one query: the configured mode's rows, and the same query searched by file
// name only.
struct NativeSearchResultSets {
    NativeSearchRows meaning;
    NativeSearchRows name;

    bool operator==(const NativeSearchResultSets&) const = default;
};

// Sound id -> score, as the meaning index and the sound index give them.
using NativeSearchScores = std::unordered_map<std::string, double>;

// Where and how widely ranking runs. The defaults use the shared thread pool, one chunk pair per
// processor, and the shared sound class vocabulary; results never depend on these choices.
struct NativeSearchRankingEnvironment {
    ThreadPool* pool = nullptr;                       // none: ThreadPool::shared()
    std::size_t processors = 0;                       // 0: the machine's active processors
    const SoundClassVocabulary* vocabulary = nullptr; // none: SoundClassVocabulary::shared()
    // The table made from exactly the entries ranked (NativeSearchTable::make); none, or one of another
    // size, reads every sound's texts and words from its entry instead.
    const NativeSearchTable* table = nullptr;
    // The shared list the entries ranked are (the same data and size): the rows then point into it
    // instead of copying the items of the sounds they hold. None: the items are copied.
    NativeSharedSearchEntries entries = {};
};

// Rows from items in display order: positions and pack count computed, close match true, no counts.
NativeSearchRows makeSearchRows(std::vector<LibrarySnapshot::Item> items,
                                std::shared_ptr<const NativeSearchMatches> matches,
                                NativeSearchReasonMap reasons);

// One match slot per entry, in entry order (no meaning score, text required), scored in
// max(1, min(n / 256, 2 x processors)) chunks that each write only their own slots.
std::vector<SearchMatchSlot> matchEntriesConcurrently(std::span<const NativeSearchEntry> entries,
                                                      const NativeSearchPlan& plan, std::stop_token stop = {},
                                                      const NativeSearchRankingEnvironment& environment = {});

// Reciprocal-rank fusion of the text matches (`slots`), the meaning scores and the standing sound
// scores: sound id -> (fused score, sorted reasons). `blended` chooses how many sound scores take part.
std::unordered_map<std::string, SearchMatchSlot>
blendMeaningAndSound(std::span<const NativeSearchEntry> entries, const NativeSearchPlan& plan,
                     const NativeSearchScores& meaningScores, const NativeSearchScores& standing,
                     bool blended, std::span<const SearchMatchSlot> slots, std::stop_token stop = {},
                     const NativeSearchRankingEnvironment& environment = {});

// The ordered rows of one query. `plan` is the interpreted query before it is prepared for these
// entries; `assessment` is the sound search's answer (null when none ran) and `audioScope` the sounds it
// covered; `separatesSoundRejections` moves sounds the audio contradicts after the similar sounds.
NativeSearchRows computeSearchRows(std::span<const NativeSearchEntry> entries, const NativeSearchPlan& plan,
                                   const NativeSearchScores& meaningScores,
                                   const NativeSearchSelection& selection,
                                   const NativeAudioSearch::Assessment* assessment,
                                   const SoundIDList& audioScope,
                                   bool separatesSoundRejections, std::stop_token stop = {},
                                   const NativeSearchRankingEnvironment& environment = {});

// The rows of an empty query: every entry in scope, in library order unless the scope or a table sort
// orders them. With `shared` (the list `entries` is) the rows point into it instead of copying items.
NativeSearchRows browseSearchRows(std::span<const NativeSearchEntry> entries,
                                  const NativeSearchSelection& selection, std::stop_token stop = {},
                                  const NativeSharedSearchEntries& shared = {});

} // namespace zav
