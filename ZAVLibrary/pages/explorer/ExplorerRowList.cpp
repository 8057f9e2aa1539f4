/*
 * Reads two kinds of list through one row index: search results with group rows worked out by
 * arithmetic, and lists of item pointers in which the group rows are real entries. Keeping a list
 * in a library turns the first kind into the second: each id is looked up in chunks, ids not found
 * leave null slots, and those are squeezed out before the group rows are located again. The
 * prepared rows do that work ahead on a pool thread and hand the result over under a mutex. Copies
 * share their pointers, owner, id token and last selection answer, so the rows must stay unchanged
 * once built.
 */
#include "pages/explorer/ExplorerRowList.h"

#include "pages/explorer/ExplorerRows.h"
#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace zav {

namespace {

// Below this many rows a list is walked on the calling thread alone.
constexpr std::size_t kParallelRows = 16'384;
// Half of the parallel threshold, so a list that goes to the pool has at least two chunks. It is
// also the divisor that turns a chunk's first row into its slot in findSoundRows.
constexpr std::size_t kChunkRows = 8'192;

// Pointer lists store the address of this one static item, which lives until the program ends and
// so needs no owner. Its first use may come from several pool threads at once, which a
// function-local static allows.
const LibrarySnapshot::Item& alsoItem() {
    static const LibrarySnapshot::Item item = explorerGroupRow(kExplorerAlsoID);
    return item;
}

const LibrarySnapshot::Item& namedItem() {
    static const LibrarySnapshot::Item item = explorerGroupRow(kExplorerNamedID);
    return item;
}

// Runs body(begin, end) over [0, count) in chunks, side by side on the shared pool for long lists.
void forEachChunk(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body) {
    // A short list gets one call for the whole range, even if it is empty or longer than a chunk:
    // 10,000 rows arrive as body(0, 10000). A body must therefore not assume that its range fits
    // in kChunkRows.
    if (count < kParallelRows) {
        body(0, count);
        return;
    }
    // Rounds up so that the tail gets a chunk of its own: 20,000 rows make 3 chunks, the last
    // running from 16,384 to 20,000.
    const std::size_t chunks = (count + kChunkRows - 1) / kChunkRows;
    ThreadPool::shared().parallelFor(chunks, [&](std::size_t chunk) {
        body(chunk * kChunkRows, std::min(count, (chunk + 1) * kChunkRows));
    });
}

} // namespace

// With 10 rows, 3 matches and 4 similar, the also row goes before search row 3 and the named row
// before search row 7. Without a similar count everything after the matches counts as similar, so
// there is no named row.
ExplorerGroupPlacement explorerGroupPlacement(std::size_t rows, std::optional<int> matchCount,
                                              std::optional<int> similarCount) {
    const auto count = static_cast<std::int64_t>(rows);
    // Zero matches is a valid count as long as there are rows; the first group row then stands at
    // the very top. An empty list ends here whatever its counts.
    if (!matchCount || *matchCount < 0 || *matchCount >= count) {
        return {};
    }
    const std::int64_t matches = *matchCount;
    // The check above leaves count - matches at 1 or more, so the clamp's upper bound cannot fall
    // below its lower one.
    const std::int64_t similar =
        std::clamp<std::int64_t>(similarCount ? *similarCount : count - matches, 0, count - matches);
    ExplorerGroupPlacement placement;
    if (similar > 0) {
        placement.alsoBefore = static_cast<std::size_t>(matches);
    }
    if (matches + similar < count) {
        placement.namedBefore = static_cast<std::size_t>(matches + similar);
    }
    return placement;
}

ExplorerRowList::ExplorerRowList(const NativeSearchRows& rows)
    : search_(rows)
    , size_(rows.rows.size())
    , idsToken_(std::make_shared<const int>(0)) {
    const ExplorerGroupPlacement placement =
        explorerGroupPlacement(size_, rows.matchCount, rows.similarCount);
    if (placement.alsoBefore) {
        alsoRow_ = static_cast<int>(*placement.alsoBefore);
        ++groupCount_;
    }
    if (placement.namedBefore) {
        // The placement counts search rows, while namedRow_ counts displayed rows, so an also row
        // above pushes it down by one. With 3 matches and 4 similar among 10 rows, the group rows
        // land on 3 and 8 and size_ becomes 12.
        namedRow_ = static_cast<int>(*placement.namedBefore) + (alsoRow_ ? 1 : 0);
        ++groupCount_;
    }
    size_ += groupCount_;
}

ExplorerRowList::ExplorerRowList(std::vector<LibrarySnapshot::Item> items)
    : size_(items.size())
    , idsToken_(std::make_shared<const int>(0)) {
    // The items move into their shared home before any address is taken, because moving them to
    // other storage later would leave the pointers dangling. library_ stays null, so selections in
    // such a list are matched by id.
    auto owned = std::make_shared<const std::vector<LibrarySnapshot::Item>>(std::move(items));
    auto pointers = std::make_shared<Pointers>();
    pointers->reserve(owned->size());
    for (const LibrarySnapshot::Item& item : *owned) {
        pointers->push_back(&item);
    }
    pointers_ = std::move(pointers);
    owner_ = std::move(owned);
    findGroupRows();
}

// Needs pointers_ and size_ to be set already. Each repeated group id adds to groupCount_, but
// only the first row of each is remembered.
void ExplorerRowList::findGroupRows() {
    for (std::size_t row = 0; row < size_; ++row) {
        const std::string& id = (*pointers_)[row]->id;
        if (isExplorerGroupID(id)) {
            ++groupCount_;
        }
        if (id == kExplorerAlsoID && !alsoRow_) {
            alsoRow_ = static_cast<int>(row);
        } else if (id == kExplorerNamedID && !namedRow_) {
            namedRow_ = static_cast<int>(row);
        }
    }
}

// Turns a displayed row into a search row by subtracting the group rows above it. With group rows
// at 3 and 8, row 5 reads search row 4 and row 9 reads search row 7. The row must not be a group
// row itself.
std::size_t ExplorerRowList::soundIndex(std::size_t row) const {
    std::size_t before = 0;
    if (alsoRow_ && static_cast<std::size_t>(*alsoRow_) < row) {
        ++before;
    }
    if (namedRow_ && static_cast<std::size_t>(*namedRow_) < row) {
        ++before;
    }
    return row - before;
}

// The inverse of soundIndex. The group rows must come in ascending order, since each one passed
// moves the row before it is compared with the next: with groups at 3 and 8, sound 7 becomes 8 and
// then 9.
std::size_t ExplorerRowList::rowOfSound(std::size_t sound) const {
    std::size_t row = sound;
    const std::vector<int> groups = groupRows();
    for (const int group : groups) {
        if (static_cast<std::size_t>(group) <= row) {
            ++row;
        }
    }
    return row;
}

// The row must be below size_. Pointer lists answer first because their group rows are entries
// like the others and need no index shift.
const LibrarySnapshot::Item& ExplorerRowList::operator[](std::size_t row) const {
    if (pointers_) {
        return *(*pointers_)[row];
    }
    if (alsoRow_ && row == static_cast<std::size_t>(*alsoRow_)) {
        return alsoItem();
    }
    if (namedRow_ && row == static_cast<std::size_t>(*namedRow_)) {
        return namedItem();
    }
    return search_.rows[soundIndex(row)];
}

bool ExplorerRowList::isGroupRow(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= size_) {
        return false;
    }
    // An empty optional compares unequal to every int, so a missing group row needs no check of
    // its own.
    if (row == alsoRow_ || row == namedRow_) {
        return true;
    }
    // A list of its own may hold a group id more than once; only the first is remembered.
    return pointers_ && isExplorerGroupID((*pointers_)[static_cast<std::size_t>(row)]->id);
}

bool ExplorerRowList::isSoundRow(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < size_ && !isGroupRow(row);
}

int ExplorerRowList::soundRowCount() const {
    return static_cast<int>(size_ - groupCount_);
}

std::vector<int> ExplorerRowList::groupRows() const {
    std::vector<int> rows;
    for (const std::optional<int>& row : {alsoRow_, namedRow_}) {
        if (row) {
            rows.push_back(*row);
        }
    }
    // A list of the page's own may hold the named row above the also row, so the fixed order of
    // the loop is not enough.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::optional<int> ExplorerRowList::rowOf(std::string_view id) const {
    if (id == kExplorerAlsoID) {
        return alsoRow_;
    }
    if (id == kExplorerNamedID) {
        return namedRow_;
    }
    if (!pointers_ && !search_.positionsByID.empty()) {
        // The search's own lookup, made once for all copies of its rows.
        if (const auto found = search_.positionsByID.find(id); found != search_.positionsByID.end()) {
            // The lookup holds positions among the search rows, so the group rows above have to be
            // added back.
            return static_cast<int>(rowOfSound(static_cast<std::size_t>(found->second)));
        }
        return std::nullopt;
    }
    for (std::size_t row = 0; row < size_; ++row) {
        if ((*this)[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return std::nullopt;
}

std::vector<int> ExplorerRowList::soundRowsOf(const std::set<std::string>& ids) const {
    if (ids.empty() || size_ == 0) {
        return {};
    }
    // The rows do not change, so an answer stays valid until a different set of ids is asked for.
    // The slot is shared between copies and replaced without a lock, hence the main thread rule.
    if (!*selection_ || (*selection_)->ids != ids) {
        *selection_ = SelectionAnswer{ids, findSoundRows(ids)};
    }
    return (*selection_)->rows;
}

std::vector<int> ExplorerRowList::findSoundRows(const std::set<std::string>& ids) const {
    // Rows that point into the library list are matched by item address, the rest by id.
    std::vector<const LibrarySnapshot::Item*> wantedItems;
    // Comparing addresses avoids reading each row's id. It works because keptFrom fills such a
    // list with the library's own items; an id the library lacks adds nothing here.
    if (pointers_ && library_) {
        for (const std::string& id : ids) {
            if (const LibrarySnapshot::Item* item = library_->byID().find(id)) {
                wantedItems.push_back(item);
            }
        }
        std::sort(wantedItems.begin(), wantedItems.end());
    }
    const std::vector<std::string_view> few(ids.begin(), ids.end());
    std::unordered_set<std::string_view> many;
    // Up to 8 ids are scanned in order, more go through a hash set. The views point into the
    // caller's set, which outlives this call.
    if (few.size() > 8) {
        many.insert(few.begin(), few.end());
    }
    const auto wanted = [&](const LibrarySnapshot::Item& item) {
        if (pointers_ && library_) {
            return std::binary_search(wantedItems.begin(), wantedItems.end(), &item);
        }
        if (few.size() > 8) {
            return many.contains(item.id);
        }
        return std::find(few.begin(), few.end(), std::string_view(item.id)) != few.end();
    };
    // Every row showing a wanted sound, chunk by chunk, then the first row of each.
    const std::size_t chunks = (size_ + kChunkRows - 1) / kChunkRows;
    // Each chunk writes to its own vector, so no lock is needed. A list below the parallel
    // threshold arrives as one range and lands entirely in slot 0. The caller has already turned
    // away an empty list, which would have no slot.
    std::vector<std::vector<int>> found(chunks);
    forEachChunk(size_, [&](std::size_t begin, std::size_t end) {
        std::vector<int>& rows = found[begin / kChunkRows];
        for (std::size_t row = begin; row < end; ++row) {
            const LibrarySnapshot::Item& item = (*this)[row];
            if (wanted(item) && !isExplorerGroupID(item.id)) {
                rows.push_back(static_cast<int>(row));
            }
        }
    });
    // Walking the chunks in order keeps the rows ascending, and the first insertion of an id wins,
    // so a sound shown on rows 4 and 9 is reported as row 4.
    std::vector<int> rows;
    std::set<std::string_view> seen;
    for (const std::vector<int>& chunk : found) {
        for (const int row : chunk) {
            if (seen.insert((*this)[static_cast<std::size_t>(row)].id).second) {
                rows.push_back(row);
            }
        }
    }
    return rows;
}

bool ExplorerRowList::sameIDs(const ExplorerRowList& other) const {
    if (size_ != other.size_ || alsoRow_ != other.alsoRow_ || namedRow_ != other.namedRow_) {
        return false;
    }
    // A default-made list has no token, and two missing tokens prove nothing, hence the null test
    // before the comparison.
    if (size_ == 0 || (idsToken_ && idsToken_ == other.idsToken_)) {
        return true;
    }
    // The same item read through both lists (the same search's entries at the same place) is the same
    // id without reading it. Lists that differ mostly differ early: the first rows are compared on this
    // thread, the rest side by side.
    const auto differsIn = [&](std::size_t begin, std::size_t end, const std::atomic<bool>* stop) {
        for (std::size_t row = begin; row < end; ++row) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return true;
            }
            const LibrarySnapshot::Item& mine = (*this)[row];
            const LibrarySnapshot::Item& theirs = other[row];
            if (&mine != &theirs && mine.id != theirs.id) {
                return true;
            }
        }
        return false;
    };
    const std::size_t head = std::min(size_, kChunkRows);
    if (differsIn(0, head, nullptr)) {
        return false;
    }
    // Goes from false to true at most, and tells the other chunks to stop at their next row. It
    // carries no other data with it, so relaxed access is enough.
    std::atomic<bool> differs = false;
    forEachChunk(size_ - head, [&](std::size_t begin, std::size_t end) {
        if (differsIn(head + begin, head + end, &differs)) {
            differs.store(true, std::memory_order_relaxed);
        }
    });
    return !differs;
}

bool ExplorerRowList::sharesRowsWith(const ExplorerRowList& other) const {
    // False does not mean the rows differ: a pointer list gets false even when compared with
    // itself. Callers that need certainty about the ids use sameIDs.
    if (pointers_ || other.pointers_ || size_ != other.size_ || alsoRow_ != other.alsoRow_ ||
        namedRow_ != other.namedRow_ || search_.rows.store() != other.search_.rows.store()) {
        return false;
    }
    for (std::size_t sound = 0; sound < search_.rows.size(); ++sound) {
        if (search_.rows.position(sound) != other.search_.rows.position(sound)) {
            return false;
        }
    }
    return true;
}

// Writes just the slots of its own range, so chunks can fill one vector side by side, provided it
// already has size_ entries. Without a library the sound slots keep their initial null.
void ExplorerRowList::findIn(const LibraryItems* library, Pointers& found, std::size_t begin,
                             std::size_t end) const {
    for (std::size_t row = begin; row < end; ++row) {
        const LibrarySnapshot::Item& item = (*this)[row];
        if (item.id == kExplorerAlsoID) {
            found[row] = &alsoItem();
        } else if (item.id == kExplorerNamedID) {
            found[row] = &namedItem();
        } else if (library != nullptr) {
            found[row] = library->byID().find(item.id);
        }
    }
}

// Dropping null slots moves later rows up, so the group rows are searched for afresh. A group row
// stays even if all the sounds below it are gone.
ExplorerRowList ExplorerRowList::keptFrom(Pointers found, const SharedLibraryItems& library) const {
    const bool dropped = std::find(found.begin(), found.end(), nullptr) != found.end();
    if (dropped) {
        found.erase(std::remove(found.begin(), found.end(), nullptr), found.end());
    }
    ExplorerRowList kept;
    kept.size_ = found.size();
    kept.pointers_ = std::make_shared<const Pointers>(std::move(found));
    kept.owner_ = library;
    kept.library_ = library;
    // The token passes on only if no row was dropped, as the ids and their order are then
    // unchanged. After a drop a new token forces sameIDs to compare.
    kept.idsToken_ = dropped ? std::make_shared<const int>(0) : idsToken_;
    kept.findGroupRows();
    return kept;
}

bool ExplorerRowList::showsItemsOf(const SharedLibraryItems& library) const {
    if (!library) {
        return false;
    }
    if (pointers_) {
        return library_ == library;
    }
    const std::shared_ptr<const NativeSearchRowStore>& store = search_.rows.store();
    if (!store || !store->entries()) {
        return false;
    }
    // Matching sizes rule out entries that cover a part of the library and ids that occur twice:
    // 100 items with 99 distinct ids fail. An expired source locks to null and cannot equal the
    // library, which was checked above.
    const std::size_t count = library->items().size();
    const std::shared_ptr<const void> source = search_.itemSource.lock();
    return source.get() == static_cast<const void*>(library.get()) && store->entries()->size() == count &&
           library->byID().size() == count;
}

ExplorerRowList ExplorerRowList::keptIn(const SharedLibraryItems& library) const {
    if (showsItemsOf(library)) {
        return *this; // already each as this library list has it
    }
    Pointers found(size_, nullptr);
    forEachChunk(size_,
                 [&](std::size_t begin, std::size_t end) { findIn(library.get(), found, begin, end); });
    return keptFrom(std::move(found), library);
}

std::optional<ExplorerRowList> ExplorerRowList::keptInAlone(const SharedLibraryItems& library,
                                                            const std::function<bool()>& stopped) const {
    if (showsItemsOf(library)) {
        return *this;
    }
    Pointers found(size_, nullptr);
    // The stop question is asked before each chunk, so up to 8,192 more rows may be looked up
    // after the answer turns true.
    for (std::size_t begin = 0; begin < size_; begin += kChunkRows) {
        if (stopped()) {
            return std::nullopt;
        }
        findIn(library.get(), found, begin, std::min(size_, begin + kChunkRows));
    }
    return keptFrom(std::move(found), library);
}

std::vector<LibrarySnapshot::Item> ExplorerRowList::items() const {
    return {begin(), end()};
}

// The pool task holds a weak pointer, so letting go of the returned object is what cancels the
// work. A result that finishes after that is discarded.
std::shared_ptr<const ExplorerPreparedRows> ExplorerPreparedRows::start(ExplorerRowList rows,
                                                                        SharedLibraryItems library) {
    auto prepared = std::make_shared<ExplorerPreparedRows>();
    // Rows and library are shared and never change, so the work may outlive the page that asked; work
    // nobody waits for any more (newer rows came) stops at its next chunk.
    ThreadPool::shared().post(TaskPriority::utility, [weak = std::weak_ptr<ExplorerPreparedRows>(prepared),
                                                      rows = std::move(rows), library = std::move(library)] {
        std::optional<ExplorerRowList> kept = rows.keptInAlone(library, [&weak] { return weak.expired(); });
        if (const auto prepared = weak.lock(); prepared && kept) {
            // Library and rows are set under one lock, so take cannot see one without the other.
            const std::lock_guard lock(prepared->mutex_);
            prepared->library_ = library;
            prepared->kept_ = std::move(kept);
        }
    });
    return prepared;
}

// Does not wait for unfinished work. The library must be the same object, not merely an equal one,
// and the rows stay in place for further calls.
std::optional<ExplorerRowList> ExplorerPreparedRows::take(const SharedLibraryItems& library) const {
    const std::lock_guard lock(mutex_);
    if (!kept_ || library_ != library) {
        return std::nullopt;
    }
    return kept_;
}

} // namespace zav
