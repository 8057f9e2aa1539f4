#pragma once

// The one engine behind measuring and tagging the library: list the sound files, reuse what the cache
// file still knows, analyse the rest with a bounded number of workers at once, report progress, and
// write the cache back, also when the run is cancelled half-way. It reads and writes the same files as
// the library store's analysis passes ("sound-measurements.plist", "sound-classes.plist").

#include "platform/Executor.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "storage/analysis/AnalysisCaches.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zav {

// Sound id → the encoded result of every listed file that has one, reused or new.
using CachedAnalysisResults = std::unordered_map<std::string, nlohmann::json>;

// Where and how a cached run works.
struct CachedAnalysisRun {
    // The library folder whose sound files are listed.
    std::filesystem::path folder;
    // The cache file; without one nothing is read or written.
    std::optional<std::filesystem::path> cacheFile;
    // Called on the run's executor with (files done, files to analyse): 0 first, only when there is work,
    // then once per step (the total ÷ 100, at least 1) and at the end.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // How many workers run at once; values below 1 count as 1.
    int width = 1;
    // Where the workers run; none: the shared pool at utility priority.
    Executor* workers = nullptr;
    // Where the run lists, merges and writes; none: the shared pool at utility priority.
    Executor* home = nullptr;
    // The model the run's results are expected from (empty: the program's own): an entry another model
    // made is not current, and each new entry keeps the model that made it.
    std::string model{};
};

// What the run knows before any worker starts: the reused results and entries, and the files to analyse
// in listing order.
struct CachedAnalysisPlan {
    CachedAnalysisResults results;
    AnalysisEntries entries;
    std::vector<ListedAudioFile> toAnalyse;
    std::size_t entriesRead = 0;
};

namespace cached_analysis {

// Lists the folder and sorts its files into reused (entries of `model` only) and to analyse. A folder
// that is not a readable folder is an error of the listing (`Failure`), so that a library that went away
// never empties its cache. Throws `CancellationError`.
CachedAnalysisPlan plan(const std::filesystem::path& folder,
                        const std::optional<std::filesystem::path>& cacheFile, const std::stop_token& stop,
                        const std::string& model = {});

// Writes the new entries when a cache file is given and something changed or entries were dropped.
// Whether it wrote.
bool writeIfNeeded(const CachedAnalysisRun& run, const CachedAnalysisPlan& plan, bool changed);

// Progress is reported every `step` files.
inline std::size_t progressStep(std::size_t total) {
    return total < 100 ? 1 : total / 100;
}

// The finished workers of one run, handed to the run one at a time in the order they finish.
template <class Result>
class Completions {
public:
    struct Finished {
        std::size_t position = 0;
        std::optional<Result> result;
    };

    // Called by a worker; resumes the run when it waits.
    void push(Finished finished) {
        std::coroutine_handle<> waiting;
        Executor* home = nullptr;
        {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(finished));
            waiting = std::exchange(waiting_, {});
            home = home_;
        }
        if (waiting) {
            home->execute([waiting] { waiting.resume(); });
        }
    }

    // `co_await completions.next()`: the next finished worker.
    struct Next {
        Completions* completions;
        bool await_ready() const noexcept { return false; }
        template <class Promise>
        bool await_suspend(std::coroutine_handle<Promise> handle) {
            std::lock_guard lock(completions->mutex_);
            if (!completions->finished_.empty()) {
                return false;
            }
            completions->waiting_ = handle;
            completions->home_ = handle.promise().executor;
            return true;
        }
        Finished await_resume() {
            std::lock_guard lock(completions->mutex_);
            Finished next = std::move(completions->finished_.front());
            completions->finished_.pop_front();
            return next;
        }
    };
    Next next() { return Next{this}; }

private:
    std::mutex mutex_;
    std::deque<Finished> finished_;
    std::coroutine_handle<> waiting_;
    Executor* home_ = nullptr;
};

} // namespace cached_analysis

// Runs `worker` (file → result, none when the file has no result; safe on several files at once) over
// every listed file without a current cache entry and answers every file's encoded result. An entry is
// current when its "t" equals the file's stamp, its "p" is a dictionary and it was made by `run.model`;
// a new entry is kept as made by `madeBy` of its result (none: `run.model`). Entries of files no longer
// listed are dropped. At most `run.width` workers run at once. Cancellation is checked before the
// listing, after every finished file and after the last: workers still running are awaited, the work
// done so far is written to the cache, and then `CancellationError` is thrown. A failure of the listing
// is thrown unchanged. The caller's task comes back on its own executor.
template <class Result>
Task<CachedAnalysisResults>
runCachedAnalysis(CachedAnalysisRun run,
                  std::function<std::optional<Result>(const std::filesystem::path&)> worker,
                  std::function<nlohmann::json(const Result&)> encoder,
                  std::function<std::string(const Result&)> madeBy = {}) {
    const std::stop_token stop = co_await currentStopToken();
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    Executor& pool = ThreadPool::shared().executor(TaskPriority::utility);
    Executor& home = run.home != nullptr ? *run.home : pool;
    Executor& workers = run.workers != nullptr ? *run.workers : pool;
    co_await resumeOn(home);

    CachedAnalysisPlan plan = cached_analysis::plan(run.folder, run.cacheFile, stop, run.model);
    const std::size_t total = plan.toAnalyse.size();
    const std::size_t step = cached_analysis::progressStep(total);
    const std::size_t width = static_cast<std::size_t>(std::max(1, run.width));
    if (total > 0 && run.progress) {
        run.progress(0, total);
    }

    using Completions = cached_analysis::Completions<Result>;
    auto completions = std::make_shared<Completions>();
    auto sharedWorker =
        std::make_shared<const std::function<std::optional<Result>(const std::filesystem::path&)>>(
            std::move(worker));
    std::size_t started = 0;
    auto startNext = [&] {
        const std::size_t position = started++;
        workers.execute([completions, sharedWorker, stop, position, file = plan.toAnalyse[position].file] {
            typename Completions::Finished finished{position, std::nullopt};
            if (!stop.stop_requested()) {
                try {
                    finished.result = (*sharedWorker)(file);
                } catch (const std::exception&) {
                    // A file the worker fails on has no result; the run goes on.
                }
            }
            completions->push(std::move(finished));
        });
    };
    while (started < std::min(width, total)) {
        startNext();
    }

    std::size_t finishedCount = 0;
    std::size_t done = 0;
    bool changed = false;
    bool cancelled = false;
    while (finishedCount < started) {
        typename Completions::Next next = completions->next(); // named: no temporary awaiter
        typename Completions::Finished finished = co_await next;
        ++finishedCount;
        if (cancelled) {
            continue; // waiting for the workers still running
        }
        if (stop.stop_requested()) {
            cancelled = true;
            continue;
        }
        ++done;
        if (run.progress && (done == total || done % step == 0)) {
            run.progress(done, total);
        }
        if (started < total) {
            startNext();
        }
        if (finished.result) {
            const ListedAudioFile& file = plan.toAnalyse[finished.position];
            nlohmann::json encoded = encoder(*finished.result);
            plan.entries[file.id] =
                AnalysisEntry{file.signature, encoded, madeBy ? madeBy(*finished.result) : run.model};
            plan.results[file.id] = std::move(encoded);
            changed = true;
        }
    }
    cancelled = cancelled || stop.stop_requested();
    cached_analysis::writeIfNeeded(run, plan, changed);
    if (cancelled) {
        throw CancellationError();
    }
    co_return std::move(plan.results);
}

} // namespace zav
