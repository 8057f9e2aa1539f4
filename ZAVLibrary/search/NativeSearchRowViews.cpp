/*
 * Turns one search's result into light views: a row list is a shared store plus an optional list
 * of positions into it, and the reason and position maps answer "which labels" and "which row" for
 * a sound id from the same store. When the store has an id index with unique ids, an id becomes an
 * entry position and binary search finishes the job. Otherwise a hash table is built on first use
 * under a once flag, and the first holder of a repeated id wins. Queries test for emptiness before
 * they touch the store or the lookup, since an empty map may have neither.
 */
#include "search/NativeSearchRowViews.h"

#include "search/NativeSearchIDIndex.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>

namespace zav {
namespace {

// The index of a label here is its bit in a reason set, so this order fixes both the meaning of
// stored bits and the order in which labels are listed. It is alphabetical, which lets a sorted
// label list be read in one forward pass.
constexpr std::array<std::string_view, NativeSearchReasonSet::kLabelCount> kLabels = {
    "Audio", "Exact phrase", "Meaning", "Name", "Partial word", "Pool", "Sounds like", "Tag", "Typo match",
};

// Every label list a set can give, made once.
const std::vector<std::vector<std::string>>& labelLists() {
    // Built on first use, once even when several threads arrive together, and not changed
    // afterwards, so references into it can be handed out freely. Nine labels give 512 lists;
    // index 10 (bits 1 and 3) holds "Exact phrase", "Name".
    static const std::vector<std::vector<std::string>> lists = [] {
        std::vector<std::vector<std::string>> made(std::size_t{1} << kLabels.size());
        for (std::size_t bits = 0; bits < made.size(); ++bits) {
            for (std::size_t label = 0; label < kLabels.size(); ++label) {
                if ((bits & (std::size_t{1} << label)) != 0) {
                    made[bits].emplace_back(kLabels[label]);
                }
            }
        }
        return made;
    }();
    return lists;
}

// Whether every element of `one` stands in `other` by the same key with the same value (the sizes are
// already known equal).
template <typename Map>
bool holdsTheSameAs(const Map& one, const Map& other) {
    // One direction is enough: with equal sizes and distinct keys, finding each element of `one`
    // in `other` leaves no room for an extra key there.
    for (const auto element : one) {
        const auto found = other.find(element.first);
        if (found == other.end() || found->second != element.second) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- Reason sets ----------------------------------------------------------------------------------------

std::optional<NativeSearchReasonSet> NativeSearchReasonSet::of(const std::vector<std::string>& labels) {
    // Each search starts just after the label taken last, so an unknown, repeated or out of order
    // label ends in nullopt. {"Name", "Tag"} takes bits 3 and 7 and gives 136; {"Tag", "Name"}
    // fails because the search for "Name" starts at index 8. An empty list gives the empty set.
    std::uint16_t bits = 0;
    std::size_t next = 0; // labels before it are taken: the list must ascend
    for (const std::string& label : labels) {
        const auto found =
            std::find(kLabels.begin() + static_cast<std::ptrdiff_t>(next), kLabels.end(), label);
        if (found == kLabels.end()) {
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(found - kLabels.begin());
        bits = static_cast<std::uint16_t>(bits | (1u << at));
        next = at + 1;
    }
    return NativeSearchReasonSet(bits);
}

const std::vector<std::string>& NativeSearchReasonSet::labels() const {
    return labelLists()[bits_];
}

// ---- Matches --------------------------------------------------------------------------------------------

const std::vector<std::string>& NativeSearchMatches::reasonsAt(std::size_t match) const {
    // Lists kept in `otherReasons`, keyed by match number, take precedence over the bit set of the
    // same match. The emptiness test spares the hash lookup when there are none.
    if (!otherReasons.empty()) {
        if (const auto found = otherReasons.find(match); found != otherReasons.end()) {
            return found->second;
        }
    }
    return reasons[match].labels();
}

const std::vector<std::string>* NativeSearchMatches::reasonsOf(std::uint32_t entryIndex) const {
    // Needs `entries` in ascending order. The match number found there also indexes `reasons`, so
    // the two lists run in parallel whenever `reasons` is filled; with no reasons at all the
    // answer is null even for a matched entry.
    const auto found = std::lower_bound(entries.begin(), entries.end(), entryIndex);
    if (found == entries.end() || *found != entryIndex || reasons.empty()) {
        return nullptr;
    }
    return &reasonsAt(static_cast<std::size_t>(found - entries.begin()));
}

// ---- Store ----------------------------------------------------------------------------------------------

NativeSearchRowStore::NativeSearchRowStore(NativeSharedSearchEntries entries,
                                           std::shared_ptr<const NativeSearchIDIndex> ids)
    : entries_(std::move(entries))
    , ids_(std::move(ids)) {
    // An index of another size cannot describe these entries and is dropped, which sends id
    // queries to the hash lookups instead. Keeping it only alongside entries is also what lets
    // `indexedPosition` dereference `entries_` without a test of its own.
    if (ids_ && (!entries_ || ids_->size() != entries_->size())) {
        ids_.reset();
    }
}

NativeSearchRowStore::NativeSearchRowStore(std::vector<LibrarySnapshot::Item> items,
                                           std::vector<std::string> matchIDs)
    : items_(std::move(items))
    , matchIDs_(std::move(matchIDs)) {}

bool NativeSearchRowStore::indexed() const {
    // An index with repeated ids does not count: the fast paths built on this take one id to mean
    // one position.
    return ids_ && ids_->unique();
}

std::optional<std::uint32_t> NativeSearchRowStore::indexedPosition(std::string_view id) const {
    if (!indexed()) {
        return std::nullopt;
    }
    return ids_->find(id, *entries_);
}

// ---- Rows -----------------------------------------------------------------------------------------------

NativeSearchRowList::NativeSearchRowList(std::vector<LibrarySnapshot::Item> items)
    : count_(items.size()) {
    store_ = std::make_shared<const NativeSearchRowStore>(std::move(items));
}

NativeSearchRowList::NativeSearchRowList(std::initializer_list<LibrarySnapshot::Item> items)
    : NativeSearchRowList(std::vector<LibrarySnapshot::Item>(items)) {}

NativeSearchRowList::NativeSearchRowList(std::shared_ptr<const NativeSearchRowStore> store,
                                         std::shared_ptr<const std::vector<std::uint32_t>> positions)
    : store_(std::move(store))
    , positions_(std::move(positions))
    , count_(positions_ ? positions_->size() : (store_ ? store_->size() : 0)) {}

NativeSearchRowList NativeSearchRowList::first(std::size_t count) const {
    NativeSearchRowList list = *this;
    // The cut list shares store and positions and can only get shorter: asking for 10 of 4 rows
    // gives 4. `uncut` gets the full length back from the positions or the store, not from
    // `count_`.
    list.count_ = std::min(count, count_);
    return list;
}

NativeSearchRowList NativeSearchRowList::uncut() const {
    NativeSearchRowList list = *this;
    list.count_ = positions_ ? positions_->size() : (store_ ? store_->size() : 0);
    return list;
}

std::vector<LibrarySnapshot::Item> NativeSearchRowList::items() const {
    return {begin(), end()};
}

bool NativeSearchRowList::operator==(const NativeSearchRowList& other) const {
    if (count_ != other.count_) {
        return false;
    }
    // Same length over the same store and positions means the same rows, so the item by item
    // comparison is needed only for lists built separately.
    if (store_ == other.store_ && positions_ == other.positions_) {
        return true;
    }
    return std::equal(begin(), end(), other.begin());
}

// ---- Reasons --------------------------------------------------------------------------------------------

// Id -> the first match with that id, for stores without an id index.
struct NativeSearchReasonMap::Lookup {
    std::once_flag made;
    // The keys are views of ids held by the row store, so the store has to outlive this table; the
    // map that owns the lookup holds both.
    std::unordered_map<std::string_view, std::size_t> firstMatch;
    bool repeated = false; // some id matched twice
};

NativeSearchReasonMap::NativeSearchReasonMap(Map reasons)
    : map_(std::make_shared<const Map>(std::move(reasons))) {}

NativeSearchReasonMap::NativeSearchReasonMap(std::shared_ptr<const NativeSearchRowStore> store,
                                             std::shared_ptr<const NativeSearchMatches> matches, bool byMatch)
    : store_(std::move(store))
    , matches_(std::move(matches))
    , byMatch_(byMatch)
    , lookup_(std::make_shared<Lookup>()) {}

const std::string& NativeSearchReasonMap::idOfMatch(std::size_t match) const {
    // The two kinds of store number their ids differently: by match directly, or by entry, where
    // the match first has to be translated through `entries`.
    return byMatch_ ? store_->matchID(match) : store_->item(matches_->entries[match]).id;
}

std::size_t NativeSearchReasonMap::matchCount() const {
    // Counts reasons rather than matched entries, so a search that matched sounds but recorded no
    // labels acts as an empty map.
    return matches_ ? matches_->reasons.size() : 0;
}

const NativeSearchReasonMap::Lookup& NativeSearchReasonMap::lookup() const {
    // Lets const readers on several threads share one table, the later ones waiting until it is
    // filled. With match ids a, b, a the table holds a at 0 and b at 1, and `repeated` becomes
    // true.
    std::call_once(lookup_->made, [this] {
        const std::size_t count = matchCount();
        lookup_->firstMatch.reserve(count);
        for (std::size_t match = 0; match < count; ++match) {
            if (!lookup_->firstMatch.try_emplace(idOfMatch(match), match).second) {
                lookup_->repeated = true;
            }
        }
    });
    return *lookup_;
}

bool NativeSearchReasonMap::answers(std::size_t match) const {
    // Unique ids leave nothing to hide, so walking an indexed store never builds the hash table.
    if (!byMatch_ && store_->indexed()) {
        return true;
    }
    const Lookup& found = lookup();
    // A match speaks for its id only if it is the first with it. For ids a, b, a, match 2 is
    // hidden, because `firstMatch` gives 0 for a; iteration then agrees with `find` and `size`.
    return !found.repeated || found.firstMatch.at(idOfMatch(match)) == match;
}

std::size_t NativeSearchReasonMap::size() const {
    if (map_) {
        return map_->size();
    }
    if (matchCount() == 0) {
        return 0;
    }
    if (!byMatch_ && store_->indexed()) {
        return matchCount();
    }
    return lookup().firstMatch.size();
}

NativeSearchReasonMap::const_iterator NativeSearchReasonMap::begin() const {
    const_iterator it;
    it.map_ = this;
    if (map_) {
        it.entry_ = map_->begin();
    } else {
        it.skipHidden();
    }
    return it;
}

NativeSearchReasonMap::const_iterator NativeSearchReasonMap::end() const {
    const_iterator it;
    it.map_ = this;
    if (map_) {
        it.entry_ = map_->end();
    } else {
        it.match_ = matchCount();
    }
    return it;
}

NativeSearchReasonMap::const_iterator NativeSearchReasonMap::find(std::string_view id) const {
    if (map_) {
        const_iterator it;
        it.map_ = this;
        it.entry_ = map_->find(std::string(id));
        return it;
    }
    const std::size_t count = matchCount();
    if (count == 0) {
        return end();
    }
    const_iterator it;
    it.map_ = this;
    // Starts at the end position, so a miss on either path below compares equal to `end()`.
    it.match_ = count;
    if (!byMatch_ && store_->indexed()) {
        if (const std::optional<std::uint32_t> position = store_->indexedPosition(id)) {
            const auto& entries = matches_->entries;
            // Turns the entry position into a match number. With entries {2, 5, 9}, position 5
            // gives match 1, while position 6 lands on 9, fails the equality test and leaves the
            // iterator at the end.
            const auto found = std::lower_bound(entries.begin(), entries.end(), *position);
            if (found != entries.end() && *found == *position) {
                it.match_ = static_cast<std::size_t>(found - entries.begin());
            }
        }
        return it;
    }
    const Lookup& found = lookup();
    if (const auto match = found.firstMatch.find(id); match != found.firstMatch.end()) {
        it.match_ = match->second;
    }
    return it;
}

const std::vector<std::string>& NativeSearchReasonMap::at(std::string_view id) const {
    const const_iterator found = find(id);
    if (found == end()) {
        throw std::out_of_range("no reasons for this sound");
    }
    return found->second;
}

NativeSearchReasonMap::Element NativeSearchReasonMap::const_iterator::operator*() const {
    if (map_->map_) {
        return {entry_->first, entry_->second};
    }
    return {map_->idOfMatch(match_), map_->matches_->reasonsAt(match_)};
}

NativeSearchReasonMap::const_iterator& NativeSearchReasonMap::const_iterator::operator++() {
    if (map_->map_) {
        ++entry_;
    } else {
        ++match_;
        skipHidden();
    }
    return *this;
}

void NativeSearchReasonMap::const_iterator::skipHidden() {
    const std::size_t count = map_->matchCount();
    while (match_ < count && !map_->answers(match_)) {
        ++match_;
    }
}

bool NativeSearchReasonMap::operator==(const NativeSearchReasonMap& other) const {
    if (map_ == other.map_ && matches_ == other.matches_ && store_ == other.store_ &&
        byMatch_ == other.byMatch_) {
        return true;
    }
    // The same search's matches over the same entries: equal lists of positions and labels.
    if (matches_ && other.matches_ && !byMatch_ && !other.byMatch_ && store_->entries() &&
        store_->entries() == other.store_->entries()) {
        // Without labels both maps are empty whatever entries matched, so `entries` must not be
        // compared in that case.
        if (matchCount() == 0 || other.matchCount() == 0) {
            return matchCount() == other.matchCount();
        }
        return matches_->entries == other.matches_->entries && matches_->reasons == other.matches_->reasons &&
               matches_->otherReasons == other.matches_->otherReasons;
    }
    if (size() != other.size()) {
        return false;
    }
    return holdsTheSameAs(*this, other);
}

// ---- Positions ------------------------------------------------------------------------------------------

// What finds a row by id: with an id index, the rows' positions in order (with their rows); without,
// id -> first row.
struct NativeSearchPositionMap::Lookup {
    std::once_flag made;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byPosition; // (position, row), ascending
    std::unordered_map<std::string_view, std::size_t> firstRow;
    bool repeated = false;
};

NativeSearchPositionMap::NativeSearchPositionMap(NativeSearchRowList rows)
    : rows_(std::move(rows))
    , lookup_(std::make_shared<Lookup>()) {}

// The lookup is shared on the strength of the same store alone, so `rows` has to be a cut of the
// list in `whole`: row numbers found for a differently ordered list would be wrong here.
NativeSearchPositionMap::NativeSearchPositionMap(NativeSearchRowList rows,
                                                 const NativeSearchPositionMap& whole)
    : rows_(std::move(rows))
    , lookup_(whole.lookup_ && whole.rows_.store() == rows_.store() ? whole.lookup_
                                                                    : std::make_shared<Lookup>()) {}

const NativeSearchPositionMap::Lookup& NativeSearchPositionMap::lookup() const {
    // Made for all rows of the positions (a list cut short shares the whole list's lookup; a row past
    // the cut is not found).
    std::call_once(lookup_->made, [this] {
        // Whichever sharer asks first fills the table for the others, and that may be the one with
        // the shortest cut.
        const NativeSearchRowList all = rows_.uncut();
        if (all.store()->indexed()) {
            lookup_->byPosition.reserve(all.size());
            for (std::size_t row = 0; row < all.size(); ++row) {
                lookup_->byPosition.emplace_back(all.position(row), static_cast<std::uint32_t>(row));
            }
            // Rows come in display order, but `rowOf` searches by position. Rows at positions 7,
            // 2, 5 become (2, 1), (5, 2), (7, 0).
            std::sort(lookup_->byPosition.begin(), lookup_->byPosition.end());
            return;
        }
        lookup_->firstRow.reserve(all.size());
        for (std::size_t row = 0; row < all.size(); ++row) {
            if (!lookup_->firstRow.try_emplace(all[row].id, row).second) {
                lookup_->repeated = true;
            }
        }
    });
    return *lookup_;
}

std::optional<std::size_t> NativeSearchPositionMap::rowOf(std::string_view id) const {
    if (rows_.empty()) {
        return std::nullopt;
    }
    const Lookup& found = lookup();
    std::optional<std::size_t> row;
    if (rows_.store()->indexed()) {
        // Positions are distinct in rows over indexed entries, so the position names one row.
        if (const std::optional<std::uint32_t> position = rows_.store()->indexedPosition(id)) {
            // Row 0 is the smallest second value, so the search lands on the first pair with this
            // position, whatever its row.
            const auto at = std::lower_bound(found.byPosition.begin(), found.byPosition.end(),
                                             std::pair<std::uint32_t, std::uint32_t>{*position, 0});
            if (at != found.byPosition.end() && at->first == *position) {
                row = at->second;
            }
        }
    } else if (const auto at = found.firstRow.find(id); at != found.firstRow.end()) {
        row = at->second;
    }
    // The lookup covers the uncut list, so a row past this list's end counts as absent: with 2
    // rows kept, an id first shown at row 2 is not found.
    if (row && *row >= rows_.size()) {
        return std::nullopt;
    }
    return row;
}

std::size_t NativeSearchPositionMap::size() const {
    if (rows_.empty()) {
        return 0;
    }
    const Lookup& found = lookup();
    // `repeated` describes the uncut list. When it is set, the visible rows have to be walked, as
    // a cut may or may not contain the repeats: ids a, b, a give 2 both whole and cut to two rows.
    if (!found.repeated) {
        return rows_.size();
    }
    std::size_t count = 0;
    for (auto it = begin(); it != end(); ++it) {
        ++count;
    }
    return count;
}

NativeSearchPositionMap::const_iterator NativeSearchPositionMap::begin() const {
    const_iterator it;
    it.map_ = this;
    it.skipRepeated();
    return it;
}

NativeSearchPositionMap::const_iterator NativeSearchPositionMap::find(std::string_view id) const {
    const std::optional<std::size_t> row = rowOf(id);
    return row ? const_iterator(this, *row) : end();
}

int NativeSearchPositionMap::at(std::string_view id) const {
    const std::optional<std::size_t> row = rowOf(id);
    if (!row) {
        throw std::out_of_range("no row shows this sound");
    }
    return static_cast<int>(*row);
}

NativeSearchPositionMap::const_iterator& NativeSearchPositionMap::const_iterator::operator++() {
    ++row_;
    skipRepeated();
    return *this;
}

void NativeSearchPositionMap::const_iterator::skipRepeated() {
    if (map_->rows_.empty() || !map_->lookup().repeated) {
        return;
    }
    // Stops at a row that is the first with its id, or at the end of the cut. The earlier test for
    // `repeated` keeps iteration free of id lookups in the usual case.
    while (row_ < map_->rows_.size() && map_->rowOf(map_->rows_[row_].id) != row_) {
        ++row_;
    }
}

bool NativeSearchPositionMap::operator==(const NativeSearchPositionMap& other) const {
    // Equal rows imply equal positions, but not the reverse: items that differ in other fields can
    // still put the same ids in the same rows, hence the comparison by id below.
    if (rows_ == other.rows_) {
        return true;
    }
    if (size() != other.size()) {
        return false;
    }
    return holdsTheSameAs(*this, other);
}

} // namespace zav
