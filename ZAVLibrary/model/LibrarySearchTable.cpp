// The column table of the search entries: made off the main thread once per list of entries, after it.

#include "model/LibrarySearch.h"

#include "model/LibraryModelContext.h"
#include "search/NativeSearchTable.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zav {

// Calls at one metadata revision share a single job, running or finished. A new revision cancels
// the job of the old one before its own is started.
Job<LibrarySearch::SharedTable> LibrarySearch::searchTable() {
    const std::int64_t revision = model_.searchMetadataRevision();
    if (searchTableTask_ && searchTableStamp_ == revision) {
        return *searchTableTask_;
    }
    if (searchTableTask_) {
        searchTableTask_->cancel();
    }
    searchTableStamp_ = revision;
    // The entries are asked for here, in the same call that read the revision, so entries and
    // table belong to the same revision.
    searchTableTask_ =
        spawn(model_.mainQueue(), makeTable(model_.weakContext(), revision, searchEntries(), workers_));
    return *searchTableTask_;
}

Task<LibrarySearch::SharedTable> LibrarySearch::makeTable(std::weak_ptr<LibraryModelContext> weakModel,
                                                          std::int64_t revision, Job<SharedEntries> entriesJob,
                                                          Workers workers) {
    const SharedEntries entries = co_await awaitShared(std::move(entriesJob));
    co_await checkCancellation();
    // When the entries were made from the last table's entries by rebuilding a few of them, only the
    // slices holding those are made again.
    SharedTable previous;
    std::vector<std::uint32_t> changed;
    {
        const auto model = weakModel.lock();
        if (!model) {
            throw CancellationError();
        }
        const LibrarySearch& search = model->librarySearch();
        const EntriesChange& change = search.entriesChange();
        // An update needs the kept table to be exactly the one the entries were rebuilt from. With
        // a table kept for revision 7 and a change from 7 to 8 at positions 3 and 40, only those
        // two are passed on. If the kept table is of revision 6, the whole table is made.
        if (search.completedTable_ && change.revision == revision && !change.all &&
            change.previousRevision == search.completedTableRevision_) {
            previous = search.completedTable_;
            changed.reserve(change.positions.size());
            for (const std::size_t position : change.positions) {
                changed.push_back(static_cast<std::uint32_t>(position));
            }
        }
    }
    auto make = [entries, previous, changed = std::move(changed), pool = &workers.threadPool()] {
        return previous ? NativeSearchTable::update(previous, *entries, changed, pool)
                        : NativeSearchTable::make(*entries, pool);
    };
    SharedTable table = co_await runOn(workers.background(), std::move(make));
    // A table finished after the revision moved on still goes to whoever awaits it, but is not
    // kept. The kept table and its revision are set together, as the comparison above relies on
    // the pair.
    if (const auto model = weakModel.lock(); model && model->searchMetadataRevision() == revision) {
        LibrarySearch& search = model->librarySearch();
        search.completedTable_ = table;
        search.completedTableRevision_ = revision;
    }
    co_return table;
}

} // namespace zav
