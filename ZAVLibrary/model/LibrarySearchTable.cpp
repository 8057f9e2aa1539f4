// The column table of the search entries: made off the main thread once per list of entries, after it.

#include "model/LibrarySearch.h"

#include "model/LibraryModelContext.h"
#include "search/NativeSearchTable.h"

#include <utility>

namespace zav {

Job<LibrarySearch::SharedTable> LibrarySearch::searchTable() {
    const std::int64_t revision = model_.searchMetadataRevision();
    if (searchTableTask_ && searchTableStamp_ == revision) {
        return *searchTableTask_;
    }
    if (searchTableTask_) {
        searchTableTask_->cancel();
    }
    searchTableStamp_ = revision;
    searchTableTask_ = spawn(model_.mainQueue(), makeTable(searchEntries(), workers_));
    return *searchTableTask_;
}

Task<LibrarySearch::SharedTable> LibrarySearch::makeTable(Job<SharedEntries> entriesJob, Workers workers) {
    const SharedEntries entries = co_await awaitShared(std::move(entriesJob));
    co_await checkCancellation();
    auto make = [entries, pool = &workers.threadPool()] { return NativeSearchTable::make(*entries, pool); };
    co_return co_await runOn(workers.background(), std::move(make));
}

} // namespace zav
