/*
 * Runs `runCachedAnalysis` over a temporary sound folder and compares its results, its progress
 * reports, the number of worker calls and the cache file left behind. The fixture owns the queue,
 * the thread pool and the two paths; most tests pass options from `runOptions` to `run`, which
 * spawns the job and drives the queue until it is done. Many tests run twice or plant a cache with
 * `writeCache`, so `calls` and `reports` have to be reset between runs where a test counts the
 * second one alone. Planted payloads mostly use numbers the worker would not give for that file,
 * which tells a reused entry from a fresh one.
 */
#include "model/tasks/CachedAnalysis.h"
#include "../ModelTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"
#include "storage/analysis/PropertyList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::makeTemporaryFolder;

// The number in a file name such as "sound_0042.wav".
int numberOf(const fs::path& file) {
    const std::string stem = file.stem().string();
    // The number is read in base ten despite its leading zeros: "sound_0042" gives "0042" and then
    // 42. Without an underscore `find` returns `npos`, `npos + 1` wraps to 0 and the whole stem is
    // parsed; `stoi` throws when no digits lead.
    return std::stoi(stem.substr(stem.find('_') + 1));
}

// Tells whether the cache was replaced: an unchanged inode means the same file is still there. A
// file that cannot be examined gives 0, so a test comparing two inodes must know that the first
// one is not 0.
ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Shared setup for the tests below. GoogleTest builds a new fixture object for each test, so the
// folders, counters and job start fresh there, but not between two runs inside one test.
class CachedAnalysisTest : public ::testing::Test {
protected:
    // `count` sound files "sound_0000.wav" … in the library folder (their content is never read here).
    void addSounds(int count, int from = 0) {
        for (int i = from; i < from + count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "sound_%04d.wav", i);
            writeFileAtomically(library / name, "x");
        }
    }

    // A worker that answers the file's number, counts its calls and, when asked, refuses some files.
    std::function<std::optional<int>(const fs::path&)> worker() {
        // The lambda captures the fixture and runs on pool threads. That is why `calls` is atomic,
        // while `refused` is a plain set that may be changed only when no run is active.
        return [this](const fs::path& file) -> std::optional<int> {
            // Counted before the refusal check, so a refused file adds to `calls` as well.
            ++calls;
            const int number = numberOf(file);
            if (refused.contains(number)) {
                return std::nullopt;
            }
            return number;
        };
    }
    // The payload has the form {"n": number}. Tests that plant cache entries write the same form,
    // so reused and fresh payloads can be compared directly.
    static json encode(const int& value) { return json{{"n", value}}; }

    // The options hold plain pointers to the fixture's queue and pool executor, and the progress
    // callback captures the fixture, so a run must end before the fixture goes. `reports` has no
    // lock and relies on progress calls coming one at a time.
    CachedAnalysisRun runOptions(int width = 4) {
        CachedAnalysisRun run;
        run.folder = library;
        run.cacheFile = cache;
        run.width = width;
        run.home = &queue;
        run.workers = &pool.executor(TaskPriority::utility);
        run.progress = [this](std::size_t done, std::size_t total) { reports.emplace_back(done, total); };
        return run;
    }

    // Runs to the end; rethrows what the run threw.
    CachedAnalysisResults run(CachedAnalysisRun options) {
        // Kept in the member rather than a local so that a progress callback can cancel the job
        // while it runs.
        job = spawn(queue, runCachedAnalysis<int>(std::move(options), worker(), &CachedAnalysisTest::encode));
        // The job advances while this thread drives the queue. The check is an EXPECT because the
        // ASSERT macros need a function returning void; after a timeout the code therefore goes on
        // to `result()`.
        EXPECT_TRUE(queue.runUntil([this] { return job.isDone(); }, std::chrono::seconds(60)));
        return job.result();
    }

    // Returns void so that ASSERT_TRUE can be used. A failed assertion leaves this helper but does
    // not stop the test that called it.
    void writeCache(const json& document) {
        const auto bytes = binaryPropertyList(document);
        ASSERT_TRUE(bytes);
        writeFileAtomically(cache,
                            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    // A document whose version and root suit this library, so its entries are judged one by one.
    // Tests for foreign caches change one of these two fields afterwards.
    json cacheDocument(json entries) const {
        return json{{"version", 1},
                    {"root", AnalysisCaches::standardizedPath(library)},
                    {"entries", std::move(entries)}};
    }
    AnalysisEntries storedEntries() const { return AnalysisCaches::readAnalysisCache(cache, library); }

    // Keeps the first number of each report, for a test that checks the totals separately.
    std::vector<std::size_t> reportedCounts() const {
        std::vector<std::size_t> done;
        for (const auto& [count, total] : reports) {
            done.push_back(count);
        }
        return done;
    }

    ManualMainQueue queue;
    // Six threads are more than the largest width used here, 4, so a limit seen in the width test
    // comes from the run and not from the pool.
    ThreadPool pool{6};
    fs::path library = makeTemporaryFolder("cached-library");
    // The cache has a temporary folder of its own: it is not listed among the sounds, and removing
    // the library leaves it in place.
    fs::path cache = makeTemporaryFolder("cached-support") / "sound-measurements.plist";
    std::atomic<int> calls{0};
    std::set<int> refused;
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    // Declared last and so destroyed first, while the queue and the pool it was given still exist.
    Job<CachedAnalysisResults> job;
};

TEST_F(CachedAnalysisTest, progressComesAtZeroThenOncePerHundredthAndAtTheEnd) {
    struct Case {
        int files;
        std::size_t step;
    };
    // The step is a hundredth of the total rounded down, but at least 1: 250 / 100 gives 2, while
    // 99 / 100 would give 0 and becomes 1.
    for (const Case& c : {Case{250, 2}, Case{99, 1}, Case{100, 1}, Case{1, 1}}) {
        SCOPED_TRACE(c.files);
        // Files and cache from the case before must go. Entries still current would be reused, and
        // the total would then be smaller than the file count.
        fs::remove_all(library);
        fs::create_directories(library);
        fs::remove(cache);
        reports.clear();
        addSounds(c.files);
        const auto results = run(runOptions());
        EXPECT_EQ(results.size(), static_cast<std::size_t>(c.files));
        std::vector<std::size_t> expected{0};
        // For 250 files this gives 0, 2, 4 … 250, which is 126 reports; for a single file it gives
        // 0 and 1.
        for (std::size_t done = c.step; done <= static_cast<std::size_t>(c.files); done += c.step) {
            expected.push_back(done);
        }
        // The end is reported even when the step does not divide the total: 251 files with step 2
        // would finish with 250, 251. The comparison also keeps an end already reached from being
        // listed twice.
        if (expected.back() != static_cast<std::size_t>(c.files)) {
            expected.push_back(static_cast<std::size_t>(c.files));
        }
        EXPECT_EQ(reportedCounts(), expected);
        for (const auto& [done, total] : reports) {
            EXPECT_EQ(total, static_cast<std::size_t>(c.files));
        }
    }
}

TEST_F(CachedAnalysisTest, aCompleteCacheIsReusedWithoutWorkProgressOrWrite) {
    addSounds(30);
    const auto first = run(runOptions());
    ASSERT_EQ(first.size(), 30u);
    const ino_t written = inodeOf(cache);
    // Rules out the 0 that `inodeOf` gives for a missing file; otherwise two missing caches would
    // pass as one that was not rewritten.
    ASSERT_NE(written, 0u);
    calls = 0;
    reports.clear();
    const auto second = run(runOptions());
    EXPECT_EQ(second, first);
    EXPECT_EQ(calls, 0);
    // With nothing to analyse, even the opening report at zero is left out.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(inodeOf(cache), written); // not rewritten
    // The listing is in name order, so index 7 is "sound_0007.wav". Its payload came from the
    // cache, as no worker was called.
    EXPECT_EQ(second.at(AnalysisCaches::listAudioFiles(library)[7].id), json({{"n", 7}}));
}

TEST_F(CachedAnalysisTest, changedFilesAreAnalysedAgainAndGoneFilesLoseTheirEntries) {
    addSounds(10);
    run(runOptions());
    // Taken before the changes, because the id of the removed file can no longer be listed
    // afterwards.
    const auto listed = AnalysisCaches::listAudioFiles(library);
    // A changed size changes the stamp; a removed file loses its entry.
    writeFileAtomically(library / "sound_0003.wav", "longer");
    fs::remove(library / "sound_0005.wav");
    calls = 0;
    reports.clear();
    const auto results = run(runOptions());
    EXPECT_EQ(calls, 1);
    // The total counts the files to analyse and not those in the folder: one changed file gives
    // {0, 1} and {1, 1}, although nine files remain.
    EXPECT_EQ(reports, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(results.size(), 9u);
    const AnalysisEntries entries = storedEntries();
    EXPECT_EQ(entries.size(), 9u);
    EXPECT_FALSE(entries.contains(listed[5].id));
    const auto changed = AnalysisCaches::listAudioFiles(library);
    // Index 3 names the same file in both listings, since the removed file stood after it at 5.
    // The old id finds the new entry, so a change of content alters the signature but not the id.
    EXPECT_EQ(entries.at(listed[3].id).signature, changed[3].signature);
}

TEST_F(CachedAnalysisTest, filesWithoutAResultHaveNoEntryAndAreTriedAgain) {
    addSounds(6);
    // Two of six files give no result, which leaves four results and four entries. Nothing in the
    // cache marks the refusal, so the next run calls the worker for exactly these two.
    refused = {2, 4};
    const auto results = run(runOptions());
    EXPECT_EQ(results.size(), 4u);
    EXPECT_EQ(storedEntries().size(), 4u);
    refused.clear();
    calls = 0;
    EXPECT_EQ(run(runOptions()).size(), 6u);
    EXPECT_EQ(calls, 2);
}

TEST_F(CachedAnalysisTest, aWorkerThatThrowsLeavesItsFileWithoutAResult) {
    addSounds(5);
    CachedAnalysisRun options = runOptions();
    // Spawned here directly because `run` passes the fixture's own worker.
    job = spawn(queue, runCachedAnalysis<int>(
                           std::move(options),
                           [](const fs::path& file) -> std::optional<int> {
                               if (numberOf(file) == 1) {
                                   throw std::runtime_error("unreadable");
                               }
                               return numberOf(file);
                           },
                           &CachedAnalysisTest::encode));
    ASSERT_TRUE(queue.runUntil([this] { return job.isDone(); }));
    // An exception in one worker does not fail the job: `result()` returns normally with the four
    // other files, just as if the worker had answered `nullopt`.
    EXPECT_EQ(job.result().size(), 4u);
}

// Entries that do not count: the run analyses those files and counts them in its total.
TEST_F(CachedAnalysisTest, entriesThatAreNotCurrentAreAnalysedAgain) {
    addSounds(4);
    const auto listed = AnalysisCaches::listAudioFiles(library);
    json entries = json::object();
    // The worker would answer 0 for this file, so finding 100 in the results proves that the entry
    // was reused.
    entries[listed[0].id] = {{"t", listed[0].signature}, {"p", {{"n", 100}}}};     // current
    entries[listed[1].id] = {{"t", listed[1].signature}, {"p", json::array({1})}}; // "p" an array
    entries[listed[2].id] = {{"t", 12345}, {"p", {{"n", 102}}}};                   // "t" a number
    entries[listed[3].id] = {{"t", "1-1.0"}, {"p", {{"n", 103}}}};                 // another stamp
    entries[std::string(64, 'f')] = {{"t", "1-1.0"}, {"p", {{"n", 9}}}};           // a gone file
    writeCache(cacheDocument(entries));
    const auto results = run(runOptions());
    EXPECT_EQ(calls, 3);
    // Three of the four files need work, so the first report is {0, 3}. The entry for the gone
    // file does not count towards the total.
    EXPECT_EQ(reports.front(), (std::pair<std::size_t, std::size_t>{0, 3}));
    EXPECT_EQ(results.at(listed[0].id), json({{"n", 100}}));
    EXPECT_EQ(results.at(listed[1].id), json({{"n", 1}}));
    EXPECT_EQ(results.at(listed[2].id), json({{"n", 2}}));
    const AnalysisEntries stored = storedEntries();
    // One reused and three fresh entries; the entry for the gone file was dropped when the cache
    // was written.
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.at(listed[3].id).signature, listed[3].signature);
}

// An entry is current only for the model that made it: an entry without "m" (every entry written before
// models were named) belongs to the program's own analysis, and each new entry keeps its result's model.
TEST_F(CachedAnalysisTest, entriesOfAnotherModelAreMadeAgainAndEachKeepsItsOwnModel) {
    addSounds(4);
    const auto listed = AnalysisCaches::listAudioFiles(library);
    json entries = json::object();
    // Payloads from 100 upwards mark planted entries, as the worker answers 0 to 3 for these
    // files.
    entries[listed[0].id] = {{"t", listed[0].signature}, {"p", {{"n", 100}}}};                 // the own
    entries[listed[1].id] = {{"t", listed[1].signature}, {"p", {{"n", 101}}}, {"m", "pair"}};  // the pair's
    entries[listed[2].id] = {{"t", listed[2].signature}, {"p", {{"n", 102}}}, {"m", "other"}}; // another's
    entries[listed[3].id] = {{"t", listed[3].signature}, {"p", {{"n", 103}}}, {"m", 7}};       // "m" no text
    writeCache(cacheDocument(entries));

    struct Case {
        std::string model;
        std::set<int> reused;
    };
    // An "m" that is not text counts as no model, so the run with an empty model reuses 100 and
    // 103. The run for "pair" reuses 101 alone.
    for (const Case& expected : {Case{"", {100, 103}}, Case{"pair", {101}}}) {
        SCOPED_TRACE(expected.model);
        // Planted again for each case, because the run before has replaced the entries with its
        // own.
        writeCache(cacheDocument(entries));
        CachedAnalysisRun options = runOptions();
        options.model = expected.model;
        // Odd files are made by a model of their own (as a pair that failed to load leaves them to the
        // program's own classifier).
        job = spawn(queue, runCachedAnalysis<int>(
                               std::move(options), worker(), &CachedAnalysisTest::encode,
                               [model = expected.model](const int& number) {
                                   return number % 2 == 1 ? std::string("odd") : model;
                               }));
        ASSERT_TRUE(queue.runUntil([this] { return job.isDone(); }));
        std::set<int> reused;
        for (const auto& [id, payload] : job.result()) {
            if (payload.at("n").get<int>() >= 100) {
                reused.insert(payload.at("n").get<int>());
            }
        }
        EXPECT_EQ(reused, expected.reused);
        // The own analysis's entries are written in the form they always had: no "m".
        const std::string bytes = readFile(cache);
        const auto document =
            parsePropertyList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(document);
        const AnalysisEntries stored = storedEntries();
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const int number = stored.at(listed[i].id).payload.at("n").get<int>();
            // Only results made in this run can be labelled "odd"; reused ones keep the model they
            // were accepted for. With the empty model, file 1 stores 1 and gets "odd", while file
            // 3 keeps 103 and so has no model although 103 is odd.
            const std::string model = number < 100 && number % 2 == 1 ? "odd" : expected.model;
            EXPECT_EQ(stored.at(listed[i].id).model, model) << i;
            // Looks at the parsed file itself, since the entries read back give a model text and
            // not whether "m" was written. Two keys are "t" and "p"; the third is "m".
            const json& entry = (*document)["entries"][listed[i].id];
            EXPECT_EQ(entry.contains("m"), !model.empty()) << i;
            EXPECT_EQ(entry.size(), model.empty() ? 2u : 3u) << i;
        }
    }
}

// Caches that count as empty: every file is analysed and the cache rewritten for this folder.
TEST_F(CachedAnalysisTest, foreignOrDamagedCachesCountAsEmpty) {
    addSounds(3);
    const auto listed = AnalysisCaches::listAudioFiles(library);
    json entries = json::object();
    for (const auto& file : listed) {
        // The signatures are current and the payload is 7 for each file, so if such a cache were
        // accepted the first file would show 7 instead of 0.
        entries[file.id] = {{"t", file.signature}, {"p", {{"n", 7}}}};
    }
    json otherRoot = cacheDocument(entries);
    otherRoot["root"] = "/somewhere/else";
    json otherVersion = cacheDocument(entries);
    otherVersion["version"] = 2;
    for (const json& document : {otherRoot, otherVersion}) {
        writeCache(document);
        calls = 0;
        const auto results = run(runOptions());
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(results.at(listed[0].id), json({{"n", 0}}));
        EXPECT_EQ(storedEntries().size(), 3u);
    }
    // A truncated file.
    writeCache(cacheDocument(entries));
    const std::string bytes = readFile(cache);
    // Half of the bytes leave a property list that cannot be read. The run treats this as an empty
    // cache and does not fail.
    writeFileAtomically(cache, bytes.substr(0, bytes.size() / 2));
    calls = 0;
    run(runOptions());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(storedEntries().size(), 3u);
}

TEST_F(CachedAnalysisTest, aHundredThousandEntriesOfGoneFilesAreDropped) {
    addSounds(2);
    json entries = json::object();
    for (int i = 0; i < 100'000; ++i) {
        // Short decimal keys that match no listed file, so the rewritten cache must shrink from
        // 100,000 entries to the two real ones.
        entries[std::to_string(i)] = {{"t", "1-1.0"}, {"p", {{"n", i}}}};
    }
    writeCache(cacheDocument(entries));
    const auto results = run(runOptions());
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(storedEntries().size(), 2u);
}

TEST_F(CachedAnalysisTest, anEmptyFolderRewritesTheCacheOnlyWhenItHeldEntries) {
    const auto results = run(runOptions());
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(reports.empty());
    // No files and no earlier entries: there is nothing to store, so no cache file is created.
    EXPECT_FALSE(fs::exists(cache));

    writeCache(cacheDocument({{std::string(64, 'a'), {{"t", "1-1.0"}, {"p", {{"n", 1}}}}}}));
    const ino_t before = inodeOf(cache);
    EXPECT_TRUE(run(runOptions()).empty());
    // Dropping the one old entry is a change worth writing, even though the folder has no files.
    // The new inode shows that the file was replaced.
    EXPECT_NE(inodeOf(cache), before);
    EXPECT_TRUE(storedEntries().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(CachedAnalysisTest, withoutACacheFileNothingIsReadOrWritten) {
    addSounds(3);
    CachedAnalysisRun options = runOptions();
    options.cacheFile.reset();
    EXPECT_EQ(run(options).size(), 3u);
    EXPECT_EQ(run(options).size(), 3u);
    // Nothing is remembered between the two runs, so each analyses its three files: 3 + 3 = 6.
    EXPECT_EQ(calls, 6);
    EXPECT_FALSE(fs::exists(cache));
}

TEST_F(CachedAnalysisTest, aFolderThatCannotBeListedFailsAndKeepsTheCache) {
    addSounds(3);
    run(runOptions());
    const ino_t before = inodeOf(cache);
    fs::remove_all(library);
    // A missing folder is an error and not an empty folder. Taken as empty, it would drop the
    // three entries, as the test for an empty folder shows.
    EXPECT_THROW(run(runOptions()), Failure);
    EXPECT_EQ(inodeOf(cache), before);
    EXPECT_EQ(storedEntries().size(), 3u);
    EXPECT_TRUE(reports.size() > 0 && reports.back().first == 3); // only the first run's reports
}

TEST_F(CachedAnalysisTest, widthBoundsTheWorkersRunningAtOnce) {
    addSounds(40);
    struct Case {
        int width;
        int most;
    };
    // A width of 0 still runs, one worker at a time like a width of 1.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{4, 4}}) {
        SCOPED_TRACE(c.width);
        // Without this the second width would find its 40 files in the cache and call no worker.
        fs::remove(cache);
        std::atomic<int> active{0};
        std::atomic<int> most{0};
        std::mutex orderLock;
        std::vector<int> order;
        CachedAnalysisRun options = runOptions(c.width);
        job = spawn(queue, runCachedAnalysis<int>(
                               std::move(options),
                               [&](const fs::path& file) -> std::optional<int> {
                                   const int now = ++active;
                                   int seen = most.load();
                                   // Raises the maximum without a lock. When another thread
                                   // changed `most` first, the exchange reloads `seen`, and the
                                   // loop ends once the value is stored or a larger or equal one
                                   // is already there.
                                   while (now > seen && !most.compare_exchange_weak(seen, now)) {
                                   }
                                   // Keeps each worker busy long enough for others to overlap it;
                                   // without the pause a width of 4 might look like 1.
                                   std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                   {
                                       std::lock_guard lock(orderLock);
                                       order.push_back(numberOf(file));
                                   }
                                   --active;
                                   return numberOf(file);
                               },
                               &CachedAnalysisTest::encode));
        ASSERT_TRUE(queue.runUntil([this] { return job.isDone(); }));
        EXPECT_EQ(job.result().size(), 40u);
        EXPECT_LE(most.load(), c.most);
        if (c.most == 1) {
            // One after another, in listing order.
            std::vector<int> expected(40);
            for (int i = 0; i < 40; ++i) {
                expected[static_cast<std::size_t>(i)] = i;
            }
            EXPECT_EQ(order, expected);
        } else {
            // The upper bound alone would also pass if the files ran one after another.
            EXPECT_GT(most.load(), 1); // the width is used
        }
    }
}

TEST_F(CachedAnalysisTest, aCancelledRunKeepsItsWorkInTheCacheForTheNextRun) {
    addSounds(100);
    CachedAnalysisRun options = runOptions();
    options.progress = [this](std::size_t done, std::size_t) {
        // For 100 files the step is 1, so a count of exactly 40 is reported. `run` has stored the
        // job in the member by then, which makes the cancel reach it.
        if (done == 40) {
            job.cancel();
        }
    };
    EXPECT_THROW(run(options), CancellationError);
    // Exactly the 40 files reported before the cancel are stored; the other 60 are left for the
    // next run.
    EXPECT_EQ(storedEntries().size(), 40u);
    calls = 0;
    EXPECT_EQ(run(runOptions()).size(), 100u);
    EXPECT_EQ(calls, 60);
    // The first run used its own callback and left `reports` empty, so the front entry belongs to
    // the second run.
    EXPECT_EQ(reports.front(), (std::pair<std::size_t, std::size_t>{0, 60}));
}

TEST_F(CachedAnalysisTest, aRunCancelledBeforeItStartsListsNothing) {
    addSounds(3);
    job = spawn(queue, runCachedAnalysis<int>(runOptions(), worker(), &CachedAnalysisTest::encode));
    // Cancelled before the queue is driven for the first time, so the job ends without a worker
    // call and without a cache file.
    job.cancel();
    ASSERT_TRUE(queue.runUntil([this] { return job.isDone(); }));
    EXPECT_THROW(job.result(), CancellationError);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(fs::exists(cache));
}

} // namespace
} // namespace zav
