#include "pages/explorer/ExplorerRowList.h"

#include "pages/explorer/ExplorerRows.h"
#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

namespace zav {

namespace {

// Below this many rows a list is walked on the calling thread alone.
constexpr std::size_t kParallelRows = 16'384;
constexpr std::size_t kChunkRows = 8'192;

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
    if (count < kParallelRows) {
        body(0, count);
        return;
    }
    const std::size_t chunks = (count + kChunkRows - 1) / kChunkRows;
    ThreadPool::shared().parallelFor(chunks, [&](std::size_t chunk) {
        body(chunk * kChunkRows, std::min(count, (chunk + 1) * kChunkRows));
    });
}

} // namespace

ExplorerGroupPlacement explorerGroupPlacement(std::size_t rows, std::optional<int> matchCount,
                                              std::optional<int> similarCount) {
    const auto count = static_cast<std::int64_t>(rows);
    if (!matchCount || *matchCount < 0 || *matchCount >= count) {
        return {};
    }
    const std::int64_t matches = *matchCount;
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
    const ExplorerGroupPlacement placement = explorerGroupPlacement(size_, rows.matchCount, rows.similarCount);
    if (placement.alsoBefore) {
        alsoRow_ = static_cast<int>(*placement.alsoBefore);
        ++groupCount_;
    }
    if (placement.namedBefore) {
        namedRow_ = static_cast<int>(*placement.namedBefore) + (alsoRow_ ? 1 : 0);
        ++groupCount_;
    }
    size_ += groupCount_;
}

ExplorerRowList::ExplorerRowList(std::vector<LibrarySnapshot::Item> items)
    : size_(items.size())
    , idsToken_(std::make_shared<const int>(0)) {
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
    std::vector<int> rows;
    if (ids.empty() || size_ == 0) {
        return rows;
    }
    if (pointers_ && library_) {
        // Rows point into the library list, so the rows of a sound are the rows of its item there.
        std::vector<const LibrarySnapshot::Item*> wanted;
        for (const std::string& id : ids) {
            if (const LibrarySnapshot::Item* item = library_->byID().find(id)) {
                wanted.push_back(item);
            }
        }
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        std::vector<bool> seen(wanted.size());
        for (std::size_t row = 0; row < size_ && !wanted.empty(); ++row) {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), (*pointers_)[row]);
            if (at != wanted.end() && *at == (*pointers_)[row]) {
                const auto slot = static_cast<std::size_t>(at - wanted.begin());
                if (!seen[slot]) {
                    seen[slot] = true;
                    rows.push_back(static_cast<int>(row));
                }
            }
        }
    } else if (pointers_) {
        std::set<std::string_view> seen;
        for (std::size_t row = 0; row < size_; ++row) {
            const std::string& id = (*pointers_)[row]->id;
            if (ids.contains(id) && seen.insert(id).second && isSoundRow(static_cast<int>(row))) {
                rows.push_back(static_cast<int>(row));
            }
        }
    } else {
        for (const std::string& id : ids) {
            if (const std::optional<int> row = rowOf(id); row && isSoundRow(*row)) {
                rows.push_back(*row);
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool ExplorerRowList::sameIDs(const ExplorerRowList& other) const {
    if (size_ != other.size_ || alsoRow_ != other.alsoRow_ || namedRow_ != other.namedRow_) {
        return false;
    }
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
    std::atomic<bool> differs = false;
    forEachChunk(size_ - head, [&](std::size_t begin, std::size_t end) {
        if (differsIn(head + begin, head + end, &differs)) {
            differs.store(true, std::memory_order_relaxed);
        }
    });
    return !differs;
}

bool ExplorerRowList::sharesRowsWith(const ExplorerRowList& other) const {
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
    kept.idsToken_ = dropped ? std::make_shared<const int>(0) : idsToken_;
    kept.findGroupRows();
    return kept;
}

ExplorerRowList ExplorerRowList::keptIn(const SharedLibraryItems& library) const {
    if (library_ && library_ == library) {
        return *this; // already each as this library list has it
    }
    Pointers found(size_, nullptr);
    forEachChunk(size_, [&](std::size_t begin, std::size_t end) { findIn(library.get(), found, begin, end); });
    return keptFrom(std::move(found), library);
}

std::optional<ExplorerRowList> ExplorerRowList::keptInAlone(const SharedLibraryItems& library,
                                                            const std::function<bool()>& stopped) const {
    if (library_ && library_ == library) {
        return *this;
    }
    Pointers found(size_, nullptr);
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

std::shared_ptr<const ExplorerPreparedRows> ExplorerPreparedRows::start(ExplorerRowList rows,
                                                                        SharedLibraryItems library) {
    auto prepared = std::make_shared<ExplorerPreparedRows>();
    // Rows and library are shared and never change, so the work may outlive the page that asked; work
    // nobody waits for any more (newer rows came) stops at its next chunk.
    ThreadPool::shared().post(TaskPriority::utility, [weak = std::weak_ptr<ExplorerPreparedRows>(prepared),
                                                      rows = std::move(rows), library = std::move(library)] {
        std::optional<ExplorerRowList> kept = rows.keptInAlone(library, [&weak] { return weak.expired(); });
        if (const auto prepared = weak.lock(); prepared && kept) {
            const std::lock_guard lock(prepared->mutex_);
            prepared->library_ = library;
            prepared->kept_ = std::move(kept);
        }
    });
    return prepared;
}

std::optional<ExplorerRowList> ExplorerPreparedRows::take(const SharedLibraryItems& library) const {
    const std::lock_guard lock(mutex_);
    if (!kept_ || library_ != library) {
        return std::nullopt;
    }
    return kept_;
}

} // namespace zav
