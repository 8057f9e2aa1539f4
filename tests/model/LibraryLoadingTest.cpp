/*
 * Drives library loading through a NativeLibraryModel: scans, the stored library at start-up,
 * rescans around file actions, folder changes, partial results, shutting down, and the reports
 * logged on the way. The test calls the model on its own thread and results arrive through a queue
 * that the test runs, while scans and file operations work on other threads. Two Gates stop those
 * threads at a known point, and HeldExecutor stops the work between a scan's end and its display.
 * The usual order is to hold the gate, start a scan, wait until it has entered, look at the model,
 * then release and settle.
 */
#include "../TestSounds.h"
#include "ModelFixture.h"
#include "model/AnalysisSignature.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/files/FolderWatcher.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::itemAt;
using testing::makeTemporaryFolder;
using testing::ModelFixture;

// Holds every scan of the store (in its index read, on the scan's thread) while holding, and counts them.
// `release` lets every scan waiting so far go on, even when the gate holds again at once.
struct Gate {
    // Guards the fields below, which the test and the scan threads share.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    // Doubles as the ticket of the latest arrival. It starts at 1 for the first and is never
    // reset, so tests compare it with the total since the gate was made.
    int entered = 0;
    // Tickets up to this number may pass whatever `holding` says. Without it, a release followed
    // at once by a hold could set `holding` again before the woken thread had looked, and that
    // thread would go back to sleep.
    int releasedUpTo = 0;

    // Stops arrivals from now on; a thread that has already passed is not called back.
    void hold() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void release() {
        std::lock_guard lock(mutex);
        holding = false;
        // With two arrivals so far this becomes 2: tickets 1 and 2 go on, while ticket 3 waits if
        // the gate holds again.
        releasedUpTo = entered;
        changed.notify_all();
    }
    int count() {
        std::lock_guard lock(mutex);
        return entered;
    }
    // Counts the arrival before it waits, so count() tells the test that a thread has reached the
    // gate even while it is blocked there. When the gate is not holding, the condition is true at
    // once and the thread goes straight on.
    void pass() {
        std::unique_lock lock(mutex);
        const int ticket = ++entered;
        changed.wait(lock, [this, ticket] { return !holding || ticket <= releasedUpTo; });
    }
};

// A result of `count` sounds named from `first` on, spread over `packs` packs.
LibraryScanResult resultOf(const fs::path& root, int first, int count, int packs = 1) {
    LibraryScanResult result;
    result.library.root = root.string();
    std::set<std::string> packNames;
    for (int index = first; index < first + count; ++index) {
        // Sounds are dealt to the packs in turn: with `first` 2 and three packs they go to Pack 2,
        // Pack 0, Pack 1 and so on. `packs` must not be 0. The pack is part of the path, so two
        // results share sounds only when they were made with the same number of packs.
        const std::string pack = "Pack " + std::to_string(index % packs);
        packNames.insert(pack);
        result.library.items.push_back(itemAt(pack + "/Sound " + std::to_string(index) + ".wav"));
        // The waveform is the same for every sound, so two results differ only in their items
        // unless a test changes a peak itself.
        result.peaks[result.library.items.back().id] =
            PeakSnapshot{0.05, 44100, 1, {10, 50, 90}, std::nullopt};
    }
    // Filled from the names in use, so a result without sounds has no packs either.
    result.library.packs.assign(packNames.begin(), packNames.end());
    result.library.total = count;
    return result;
}

// The items' paths in sorted order.
std::vector<std::string> sortedRelsOf(const std::vector<LibrarySnapshot::Item>& items) {
    std::vector<std::string> rels;
    for (const auto& item : items) {
        rels.push_back(item.rel);
    }
    std::sort(rels.begin(), rels.end());
    return rels;
}

// An executor that keeps its work until the test runs it, on the test's own thread: the stand-in for a
// background thread that is slow to get round to it.
class HeldExecutor final : public Executor {
public:
    // Takes the lock because work may be handed over from another thread than the one that runs
    // it.
    void execute(Work work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    std::size_t pending() {
        std::lock_guard lock(mutex_);
        return work_.size();
    }
    void runAll() {
        // The work is swapped out under the lock and run without it, so a piece that calls execute
        // again does not deadlock. What it adds waits for the next runAll.
        std::vector<Work> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(work_);
        }
        for (Work& piece : work) {
            piece();
        }
    }

private:
    std::mutex mutex_;
    std::vector<Work> work_;
};

// A job that runs until cancelled: a stand-in for a running analysis pass.
Task<void> untilCancelled() {
    co_await currentStopToken();
}

// The scans here are real: they read the WAV files in `library`, and only the index read and the
// file operation are wrapped. A test can therefore add or remove files on disk and expect the next
// scan to find the difference.
class LibraryLoadingTest : public ModelFixture {
protected:
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override {
        // Both gates open before anything else. A test that failed while holding one would
        // otherwise leave a thread blocked in pass(), and waiting for that thread would not end.
        gate->release();
        actionGate->release();
        ModelFixture::TearDown();
        setFormattingLocale("");
    }

    // A model over `library`, with its scans passing the gate and its sounds counted.
    void openLibrary() {
        // A pool of the test's own, whose threads end with the test (and with them their per-thread state).
        auto withPool = services();
        withPool.store.pool = &pool;
        model = NativeLibraryModel::make(queue, std::move(withPool), folder);
        model->library().rootURLOverride = library;
        // Loads the index itself once the gate lets it through, so apart from the delay the read
        // does its normal work. Reading the stored library at start-up comes through here too and
        // counts as an arrival. The captured shared_ptr keeps the gate alive as long as the
        // override.
        model->library().cacheReadOverride = [gate = gate](const std::string& root, const fs::path& file) {
            gate->pass();
            return LibraryIndex::load(file, root);
        };
        model->library().fileActionOperationOverride =
            [gate = actionGate, this](const LibraryStore::FileTarget& target, LibraryFileAction) {
                gate->pass();
                // Read on the thread of the file operation, so a test sets `failingName` before it
                // starts the action. Throwing is what makes one file of a batch count as failed.
                if (target.name == failingName) {
                    throw Failure("The file is locked.");
                }
            };
        // Records true for an activity that ended well and false for one that failed.
        model->activity().setCompletionSound([this](bool succeeded) { sounds.push_back(succeeded); });
        model->onChange = [this] {
            ++changes;
            // onChange also fires for changes that leave the status alone, so repeats are dropped:
            // `statuses` holds the sequence of different texts, not one entry per notification.
            if (statuses.empty() || statuses.back() != model->status()) {
                statuses.push_back(model->status());
            }
        };
    }

    // Changes only the disk; the model learns of the file from a scan.
    void addSound(const std::string& rel) const {
        ASSERT_TRUE(test_sounds::writeSound(library / rel, test_sounds::sine(1, 2205, 44100, 441, 0.5f),
                                            44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }

    // Runs the queue until no scan runs and the scan task has ended.
    void settle() {
        // Call this with the gates released: a scan held at its gate keeps the model busy and the
        // wait would fail.
        ASSERT_TRUE(queue.runUntil([this] { return !model->busy() && backgroundWorkEnded(); }));
        queue.runPending();
    }

    void waitForScans(int count) {
        // `count` is the total since the fixture was made, not since the last hold, so the second
        // scan of a test is awaited with 2.
        ASSERT_TRUE(queue.runUntil([this, count] { return gate->count() >= count; })) << gate->count();
    }

    // Gives back a copy, which stays usable when the model's list of activities changes.
    std::optional<NativeActivityCenter::Activity> activity(const std::string& id) {
        for (const auto& running : model->activity().activities()) {
            if (running.id == id) {
                return running;
            }
        }
        return std::nullopt;
    }

    // A scan held at its gate blocks the thread it runs on, so other store work needs further
    // threads to go on meanwhile.
    ThreadPool pool{3};
    const fs::path library = makeTemporaryFolder("Sounds");
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<Gate> actionGate = std::make_shared<Gate>();
    std::string failingName;
    std::vector<bool> sounds;
    std::vector<std::string> statuses;
};

TEST(LibraryLoadingReportTest, summariesAndFinishLinesCountInTheLocalesStyle) {
    // This test has no fixture, so it sets the locale and puts it back itself. The comma in
    // "1,240" depends on it.
    setFormattingLocale("en_US");
    EXPECT_EQ(LibraryLoading::librarySummary(1, 1), "1 sound · 1 pack");
    EXPECT_EQ(LibraryLoading::librarySummary(0, 0), "0 sounds · 0 packs");
    EXPECT_EQ(LibraryLoading::librarySummary(1240, 12), "1,240 sounds · 12 packs");

    const fs::path folder = "/media/sfx/Sounds";
    // `current` is the list shown before the scan; the report compares the result with it.
    struct Case {
        const char* what;
        LibraryScanResult result;
        std::vector<LibrarySnapshot::Item> current;
        std::optional<fs::path> folder;
        std::string message;
        std::vector<std::string> details;
    };
    // The "grown" case must use three packs on both sides. With another number the shared sounds
    // would lie in other folders and be reported as added and removed.
    const LibraryScanResult grown =
        resultOf(folder, 2, 1240, 3); // sounds 0 and 1 are gone, 1,234 … 1,241 new
    // The first scan has an empty current list and gets no line about changes, not even "1 added".
    // An emptied library does get one, and a missing folder leaves out the folder line.
    const Case cases[] = {
        {"first scan",
         resultOf(folder, 0, 1),
         {},
         folder,
         "Library ready · 1 sound",
         {"1 sound in 1 pack", "Folder: Sounds"}},
        {"grown",
         grown,
         resultOf(folder, 0, 1234, 3).library.items,
         folder,
         "Library ready · 1,240 sounds",
         {"1,240 sounds in 3 packs", "8 added · 2 removed", "Folder: Sounds"}},
        {"unchanged",
         grown,
         grown.library.items,
         folder / "",
         "Library ready · 1,240 sounds",
         {"1,240 sounds in 3 packs", "No changes since last time", "Folder: Sounds"}},
        {"emptied, no folder",
         resultOf(folder, 0, 0),
         resultOf(folder, 0, 5).library.items,
         std::nullopt,
         "Library ready · 0 sounds",
         {"0 sounds in 0 packs", "0 added · 5 removed"}},
    };
    for (const Case& c : cases) {
        const auto report = LibraryLoading::scanReport(c.result, c.current, c.folder);
        EXPECT_EQ(report.message, c.message) << c.what;
        EXPECT_EQ(report.details, c.details) << c.what;
    }

    // Files that could not be read: counted in the message, each named on a line of its own, and the
    // ones beyond the names the scan kept counted.
    ScanStats stats;
    // The count may exceed the names that were kept. Here two of 1,003 are named, so the last line
    // stands for the remaining 1,001.
    stats.noWaveform = 1003;
    stats.unreadable = {"Bad/empty.wav", "Bad/huge.wav"};
    const auto report = LibraryLoading::scanReport(resultOf(folder, 0, 1100), {}, folder, &stats);
    EXPECT_EQ(report.message, "Library ready · 1,100 sounds · 1,003 files could not be read");
    EXPECT_EQ(report.details,
              (std::vector<std::string>{"1,100 sounds in 1 pack", "Folder: Sounds",
                                        "1,003 files could not be read as sound (fix or remove them):",
                                        "Bad/empty.wav", "Bad/huge.wav", "… and 1,001 more"}));
    EXPECT_EQ(report.unreadable, stats.unreadable);
    // Stats that report nothing must read just like no stats: no extra part in the message and no
    // extra lines in the details.
    stats = ScanStats{};
    EXPECT_EQ(LibraryLoading::scanReport(resultOf(folder, 0, 1), {}, folder, &stats).details,
              (std::vector<std::string>{"1 sound in 1 pack", "Folder: Sounds"}));
    setFormattingLocale("");
}

TEST_F(LibraryLoadingTest, filesThatCannotBeReadAreNamedInTheScansReportAndToldOnce) {
    addSound("Good/fine.wav");
    // The byte FF cannot occur in UTF-8, so this name has to be converted before it can be shown.
    // The sound inside is good and must not be counted as unreadable.
    addSound("Odd \xFF.wav");
    // A valid file whose bytes serve as raw material for the damaged ones below.
    const std::string wav = test_sounds::readBytes(library / "Good/fine.wav");
    fs::create_directories(library / "Bad");
    test_sounds::writeBytes(library / "Bad/empty.wav", "");
    // Thirty bytes end inside the 44-byte WAV header.
    test_sounds::writeBytes(library / "Bad/truncated.wav", wav.substr(0, 30));
    test_sounds::writeBytes(library / "Bad/wrong magic.flac", "fLaX and no more");
    // Only the header, with no sound data after it. Bytes 40 to 43 hold the length of the data
    // chunk, lowest byte first, so setting three of them to FF claims at least 16,777,215 bytes.
    std::string huge = wav.substr(0, 44);
    huge[40] = huge[41] = huge[42] = '\xFF'; // a data chunk far larger than the file
    test_sounds::writeBytes(library / "Bad/huge.wav", huge);
    test_sounds::writeBytes(library / "Bad/odd \xE9.wav", "");
    openLibrary();
    model->scanLibrary(false);
    settle(); // quick: a scan without unreadable files would leave no trace

    // The list holds the converted name, so the comparisons below use the same conversion.
    const std::string odd = fileNameText("Odd \xFF.wav");
    EXPECT_EQ(sortedRelsOf(model->items()),
              (std::vector<std::string>{"Bad/empty.wav", "Bad/huge.wav", fileNameText("Bad/odd \xE9.wav"),
                                        "Bad/truncated.wav", "Bad/wrong magic.flac", "Good/fine.wav", odd}));
    ASSERT_FALSE(model->activity().log().empty());
    const auto& entry = model->activity().log().back();
    // Files that cannot be read stay in the library and in its count: two good ones and five bad
    // ones make 7.
    EXPECT_EQ(entry.message, "Library ready · 7 sounds · 5 files could not be read");
    const std::vector<std::string> details(entry.details.begin(), entry.details.end());
    // The count line, the folder line, the header and five names make 8. As this is a first scan
    // there is no line about changes, which puts the header at index 2.
    ASSERT_EQ(details.size(), 8u);
    EXPECT_EQ(details[2], "5 files could not be read as sound (fix or remove them):");
    // Compared as a set, so the test does not depend on the order in which the files were named.
    EXPECT_EQ(std::set<std::string>(details.begin() + 3, details.end()),
              (std::set<std::string>{"Bad/empty.wav", "Bad/huge.wav", fileNameText("Bad/odd \xE9.wav"),
                                     "Bad/truncated.wav", "Bad/wrong magic.flac"}));
    ASSERT_TRUE(model->activity().notice());
    EXPECT_EQ(model->activity().notice()->message, entry.message);
    // The file whose name is not UTF-8 was read (it has its waveform) and opens by its stored path.
    const auto found = std::find_if(model->items().begin(), model->items().end(),
                                    [&](const LibrarySnapshot::Item& item) { return item.rel == odd; });
    ASSERT_NE(found, model->items().end());
    EXPECT_TRUE(model->peaks().contains(found->id));
    // The stored path is the converted text, yet it has to lead back to the raw bytes of the name
    // on disk.
    EXPECT_EQ(model->library().audioURL(odd), library / "Odd \xFF.wav");
    model->library().releaseAudioRoot();

    // The same files again: no second notice; one more joins them: told again.
    const std::string firstNotice = model->activity().notice()->id;
    model->scanLibrary(false);
    settle();
    EXPECT_EQ(model->activity().notice()->id, firstNotice);
    test_sounds::writeBytes(library / "Bad/another.wav", "RIFF");
    model->scanLibrary(false);
    settle();
    ASSERT_TRUE(model->activity().notice());
    EXPECT_NE(model->activity().notice()->id, firstNotice);
    EXPECT_EQ(model->activity().notice()->message, "Library ready · 8 sounds · 6 files could not be read");
    const auto& told = model->activity().log().back().details;
    // Searched by its text because this scan added a file, so a line about changes can come before
    // the header and move it.
    const auto header = std::find(told.begin(), told.end(), "6 files could not be read as sound (fix or remove them):");
    ASSERT_NE(header, told.end());
    // The header and the six names after it run to the end of the details.
    ASSERT_EQ(told.end() - header, 7);
    EXPECT_EQ(*(header + 1), "Bad/another.wav");
}

TEST_F(LibraryLoadingTest, aScanShowsTheLibraryAndItsEndIsLoggedOnlyWhenItTookLong) {
    addSound("Doors/Slam.wav");
    addSound("Doors/Creak.wav");
    addSound("Rain.wav");
    openLibrary();
    // Held before the scan starts, so the state in the middle of a scan can be examined without
    // racing its end.
    gate->hold();
    const auto revision = model->statusRevision();
    model->scanLibrary(false);
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->status(), LibraryLoading::kCheckingStatus);
    EXPECT_EQ(model->statusRevision(), revision + 1);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(activity("library"));
    EXPECT_EQ(activity("library")->title, "Reading library…");
    waitForScans(1);
    // Moves the queue's clock while the scan is held, so the scan counts as long without the test
    // having to wait.
    queue.advance(0.7); // the scan runs long enough to be told
    gate->release();
    settle();

    EXPECT_EQ(sortedRelsOf(model->items()),
              (std::vector<std::string>{"Doors/Creak.wav", "Doors/Slam.wav", "Rain.wav"}));
    EXPECT_EQ(model->peaks().size(), 3u);
    // Doors is one pack and the sound lying directly in the library folder makes the second.
    EXPECT_EQ(model->status(), "3 sounds · 2 packs");
    EXPECT_EQ(model->libraryStatus(), "3 sounds · 2 packs");
    EXPECT_FALSE(activity("library"));
    ASSERT_FALSE(model->activity().log().empty());
    const auto& entry = model->activity().log().back();
    EXPECT_EQ(entry.message, "Library ready · 3 sounds");
    EXPECT_EQ(entry.details,
              (std::vector<std::string>{"3 sounds in 2 packs", "Folder: " + library.filename().string()}));
    EXPECT_EQ(sounds, std::vector<bool>{true});
    EXPECT_FALSE(model->activity().notice());

    // A quick rescan that finds nothing new disappears without a trace; a long one says so.
    const auto logged = model->activity().log().size();
    model->scanLibrary(false);
    settle();
    // No time was advanced during this scan, so it counts as quick and adds neither a log entry
    // nor a completion sound.
    EXPECT_EQ(model->activity().log().size(), logged);
    EXPECT_EQ(sounds.size(), 1u);
    gate->hold();
    std::filesystem::remove(library / "Rain.wav");
    addSound("Doors/Knock.wav");
    addSound("Wind.wav");
    model->scanLibrary(false);
    // The first scan and the quick rescan were arrivals 1 and 2, so this one is 3.
    waitForScans(3);
    queue.advance(0.7);
    gate->release();
    settle();
    // Knock and Wind came and Rain went, which leaves Creak, Slam, Knock and Wind: four sounds, 2
    // added and 1 removed.
    EXPECT_EQ(model->activity().log().back().details,
              (std::vector<std::string>{"4 sounds in 2 packs", "2 added · 1 removed",
                                        "Folder: " + library.filename().string()}));
    gate->hold();
    model->scanLibrary(false);
    waitForScans(4);
    queue.advance(0.7);
    gate->release();
    settle();
    // The line about changes stands between the counts and the folder.
    EXPECT_EQ(model->activity().log().back().details[1], "No changes since last time");
    EXPECT_EQ(model->status(), "4 sounds · 2 packs");
}

TEST_F(LibraryLoadingTest, withoutAFolderTheStatusAsksForOneAndNothingIsLogged) {
    open();
    // Unlike the handler of openLibrary this one keeps repeats, so the two expected entries also
    // mean exactly two notifications.
    model->onChange = [this] { statuses.push_back(model->status()); };
    auto job = model->startUp();
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
    settle();
    EXPECT_EQ(statuses, (std::vector<std::string>{"Checking library…", "Choose a source folder to begin."}));
    EXPECT_TRUE(model->activity().activities().empty());
    EXPECT_TRUE(model->activity().log().empty());
    EXPECT_TRUE(model->items().empty());
}

TEST_F(LibraryLoadingTest, startUpShowsTheStoredLibraryAtOnceThenTheScanBringsItUpToDate) {
    addSound("Doors/Slam.wav");
    openLibrary();
    model->scanLibrary(false);
    settle();
    // The first model is ended and destroyed, so the second can know the library only from what
    // was stored on disk.
    model->shutDown();
    settle();
    model.reset();

    // Added while no model exists, so the stored library cannot contain it and only the scan can
    // bring it in.
    addSound("Doors/Creak.wav");
    openLibrary();
    statuses.clear();
    // The gates belong to the fixture and not to the model, so the count goes on from the first
    // model's scan.
    const int passed = gate->count();
    gate->hold();
    auto job = model->startUp();
    waitForScans(passed + 1); // the stored library
    // Not held again, so the scan that follows the stored library passes without stopping.
    gate->release();
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone(); }));
    // Looked at as soon as the start-up job is done, when the stored list is shown but the scan's
    // result has not been taken yet.
    EXPECT_EQ(sortedRelsOf(model->items()), std::vector<std::string>{"Doors/Slam.wav"});
    settle();
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"1 sound · 1 pack", "Checking library…", "2 sounds · 1 pack"}));
    EXPECT_EQ(sortedRelsOf(model->items()), (std::vector<std::string>{"Doors/Creak.wav", "Doors/Slam.wav"}));
    ASSERT_NE(model->watcher(), nullptr);
    EXPECT_TRUE(model->watcher()->isWatching());

    // A change in the folder rescans by itself.
    addSound("Doors/Knock.wav");
    ASSERT_TRUE(queue.runUntil([&] { return model->items().size() == 3; }));
    settle();
}

TEST_F(LibraryLoadingTest, requestsWhileBusyCollapseIntoOneScanThatKeepsTheWaveformRequest) {
    addSound("Rain.wav");
    openLibrary();
    gate->hold();
    model->scanLibrary(false);
    waitForScans(1);
    // The waveform request comes first and two plain ones follow, so a later false must not wipe
    // out the earlier true.
    model->scanLibrary(true);
    model->scanLibrary(false);
    model->scanLibrary(false);
    EXPECT_TRUE(model->loading().scanPending());
    EXPECT_TRUE(model->loading().forcePeaksPending());
    // The running scan keeps its own title; the request applies to the one after it.
    EXPECT_EQ(activity("library")->title, "Reading library…");
    // Released and held again back to back: the first scan has ticket 1 and goes on, while the
    // follow-up gets ticket 2 and stops, so its title and flags can be checked as it runs.
    gate->release();
    gate->hold();
    waitForScans(2);
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->loading().scanPending());
    EXPECT_EQ(activity("library")->title, "Rebuilding waveforms…");
    gate->release();
    settle();
    // Three requests during the first scan led to a single further one.
    EXPECT_EQ(gate->count(), 2);
    EXPECT_FALSE(model->loading().forcePeaksPending());
}

TEST_F(LibraryLoadingTest, aScanEndingDuringAFileActionIsDroppedAndRepeatedAfterIt) {
    addSound("Rain.wav");
    openLibrary();
    model->scanLibrary(false);
    settle();
    const auto before = model->items();

    // A new file makes the held scan's result differ from the list shown, so it would be noticed
    // if that result were taken.
    addSound("Wind.wav");
    gate->hold();
    actionGate->hold();
    model->scanLibrary(false);
    waitForScans(2);
    // startFileAction is called directly here, so the test begins the "files" activity itself,
    // which duplicateOrTrashSounds otherwise does.
    model->activity().begin("files", "Duplicating sounds…", 0);
    std::vector<LibraryFileActionResult> completions;
    auto action = model->loading().startFileAction(
        LibraryFileAction::duplicate, {"Rain.wav"}, library,
        [&](const LibraryFileActionResult& result) { completions.push_back(result); });
    EXPECT_TRUE(model->mutatingSounds());
    // The action has now reached its file and waits there, so the scan released next ends while
    // the action is running.
    ASSERT_TRUE(queue.runUntil([&] { return actionGate->count() == 1; }));
    gate->release();
    ASSERT_TRUE(queue.runUntil([&] { return !model->busy(); }));
    queue.runPending();
    EXPECT_EQ(model->items(), before); // dropped
    // The repeat is remembered but not started, because the action still holds its file.
    EXPECT_TRUE(model->loading().scanPending());
    model->scanLibrary(true); // a waveform request meanwhile survives the action's plain rescan

    // Held before the action is let go, so the rescan that follows it stops at the gate and its
    // status and title can be seen.
    gate->hold();
    actionGate->release();
    ASSERT_TRUE(queue.runUntil([&] { return action.isDone(); }));
    EXPECT_FALSE(model->mutatingSounds());
    EXPECT_FALSE(model->fileActionTask().isValid());
    EXPECT_EQ(model->status(), "Checking library…");
    // The result of the action was the status only for a moment before the rescan replaced it, so
    // it is looked for in the recorded sequence.
    EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), "Duplicated 1 of 1 sounds.") != statuses.end());
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].completed, std::vector<std::string>{"Rain.wav"});
    ASSERT_TRUE(activity("library"));
    EXPECT_EQ(activity("library")->title, "Rebuilding waveforms…");
    const auto& finished = model->activity().log().back();
    EXPECT_EQ(finished.message, "Duplicated 1 of 1 sounds.");
    EXPECT_EQ(finished.outcome, NativeActivityCenter::LogEntry::Outcome::done);
    ASSERT_TRUE(model->activity().notice());
    gate->release();
    settle();
    EXPECT_EQ(sortedRelsOf(model->items()), (std::vector<std::string>{"Rain.wav", "Wind.wav"}));
    // The first scan, the dropped one, and a single repeat that serves both the dropped result and
    // the waveform request.
    EXPECT_EQ(gate->count(), 3);
}

TEST_F(LibraryLoadingTest, aFileActionThatPartlyFailedIsReportedAsFailedAndStillRescans) {
    addSound("A.wav");
    addSound("B.wav");
    openLibrary();
    failingName = "B.wav";
    model->activity().begin("files", "Moving sounds to Trash…", 0);
    bool completed = false;
    auto action = model->loading().startFileAction(LibraryFileAction::trash, {"A.wav", "B.wav"}, library,
                                                   [&](const LibraryFileActionResult&) { completed = true; });
    ASSERT_TRUE(queue.runUntil([&] { return action.isDone(); }));
    const auto& entry = model->activity().log().back();
    EXPECT_EQ(entry.message, "Moved to Trash 1 of 2 sounds.");
    // One failed file is enough to make the outcome of the whole batch failed, although A.wav was
    // moved.
    EXPECT_EQ(entry.outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    ASSERT_TRUE(model->activity().notice());
    EXPECT_EQ(model->activity().notice()->message, "Moved to Trash 1 of 2 sounds.");
    EXPECT_EQ(sounds, std::vector<bool>{false});
    // The completion is called after a partial failure too; its result says which files were done.
    EXPECT_TRUE(completed);
    EXPECT_TRUE(model->busy()); // the rescan
    settle();
}

TEST_F(LibraryLoadingTest, aFileActionForAnotherFolderOrCancelledTouchesNothingAndCompletesNothing) {
    addSound("A.wav");
    openLibrary();
    int completions = 0;
    const auto complete = [&](const LibraryFileActionResult&) { ++completions; };

    // The folder changed before the action ran: the activity is cancelled, no file is touched, and the scan
    // asked for meanwhile runs.
    gate->hold();
    model->scanLibrary(false);
    waitForScans(1);
    model->activity().begin("files", "Duplicating sounds…", 0);
    // The folder given is the one the action was meant for. It differs from the library's current
    // root, so the action must stop before it reaches a file.
    auto stale = model->loading().startFileAction(LibraryFileAction::duplicate, {"A.wav"},
                                                  makeTemporaryFolder("other"), complete);
    model->scanLibrary(false);
    gate->release();
    settle(); // the scan asked for meanwhile follows
    ASSERT_TRUE(queue.runUntil([&] { return stale.isDone(); }));
    // The gate counts every file the store reaches, so 0 means that none was touched.
    EXPECT_EQ(actionGate->count(), 0);
    EXPECT_FALSE(activity("files"));
    EXPECT_FALSE(model->mutatingSounds());
    EXPECT_FALSE(model->fileActionTask().isValid());
    settle();
    // The held scan and the one asked for during it.
    EXPECT_EQ(gate->count(), 2);

    // Cancelled by a folder change while the store works: reported, rescanned, but no completion.
    actionGate->hold();
    model->activity().begin("files", "Duplicating sounds…", 0);
    auto cancelled =
        model->loading().startFileAction(LibraryFileAction::duplicate, {"A.wav"}, library, complete);
    ASSERT_TRUE(queue.runUntil([&] { return actionGate->count() == 1; }));
    // The root is the same as before, yet reloading the source still calls off the running action.
    model->reloadSource();
    // The file operation is blocked inside the gate, so the cancelled action can end only once it
    // is let go.
    actionGate->release();
    ASSERT_TRUE(queue.runUntil([&] { return cancelled.isDone(); }));
    // Covers both actions of this test: neither the stale nor the cancelled one called its
    // completion.
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(model->mutatingSounds());
    settle();
    EXPECT_EQ(model->items().size(), 1u);
}

TEST_F(LibraryLoadingTest, choosingAnotherFolderDropsTheOldOneEvenWithItsScanRunning) {
    addSound("Old/A.wav");
    addSound("Old/B.wav");
    openLibrary();
    model->scanLibrary(false);
    settle();
    // Something must be selected, or the checks for an emptied selection below would prove
    // nothing.
    model->setSelection({model->items()[0].id}, {model->items()[0].id});

    const fs::path other = makeTemporaryFolder("Other");
    ASSERT_TRUE(test_sounds::writeSound(other / "New/C.wav", test_sounds::sine(1, 2205, 44100, 441, 0.5f),
                                        44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // A scan of the old folder is stopped halfway, so its result arrives after the change of
    // folder.
    gate->hold();
    model->scanLibrary(false);
    waitForScans(2);
    const auto libraryRevision = model->libraryRevision();
    const auto metadataRevision = model->searchMetadataRevision();
    const auto sourceRevision = model->sourceRevision();
    const int changesBefore = changes;
    // The new root is in place before reloadSource, which drops the old library and points the
    // watcher at the current root.
    model->library().rootURLOverride = other;
    model->reloadSource();
    EXPECT_EQ(model->sourceRevision(), sourceRevision + 1);
    EXPECT_TRUE(model->items().empty());
    EXPECT_TRUE(model->byID().empty());
    EXPECT_TRUE(model->byRel().empty());
    EXPECT_TRUE(model->peaks().empty());
    EXPECT_TRUE(model->selectedIDs().empty());
    EXPECT_TRUE(model->selectedOrder().empty());
    // These two checks fix the exact number of steps, so they have to follow any change in how
    // reloadSource clears its state.
    EXPECT_EQ(model->libraryRevision(), libraryRevision + 2);
    EXPECT_EQ(model->searchMetadataRevision(), metadataRevision + 3);
    EXPECT_TRUE(model->pendingAnalysis());
    // The old scan still occupies the loader, so the scan of the new folder has to wait for its
    // end.
    EXPECT_TRUE(model->loading().scanPending());
    EXPECT_GT(changes, changesBefore);
    ASSERT_NE(model->watcher(), nullptr);
    EXPECT_EQ(model->watcher()->root(), other);

    bool sawOldSound = false;
    // Looks at the list on each notification, so an old sound shown only for a moment is caught
    // too.
    model->onChange = [&] {
        for (const auto& item : model->items()) {
            sawOldSound = sawOldSound || item.rel.starts_with("Old/");
        }
    };
    gate->release();
    settle();
    EXPECT_FALSE(sawOldSound);
    EXPECT_EQ(sortedRelsOf(model->items()), std::vector<std::string>{"New/C.wav"});
    EXPECT_EQ(model->status(), "1 sound · 1 pack");
}

TEST_F(LibraryLoadingTest, takingALibraryKeepsToTheCurrentFolderAndAnalysesOnlyChangedContent) {
    openLibrary();
    const auto revision = model->statusRevision();
    // A result for a root other than the current one is ignored entirely: no items, no status
    // change and no analysis.
    model->applyLibrarySnapshot(resultOf(makeTemporaryFolder("elsewhere"), 0, 3));
    EXPECT_TRUE(model->items().empty());
    EXPECT_EQ(model->statusRevision(), revision);
    EXPECT_FALSE(model->loading().analyzedSignature());

    auto result = resultOf(library, 0, 3);
    // Selected before the library arrives, and one id belongs to no sound. Taking the library
    // removes that id from selectedIDs but leaves selectedOrder as it was.
    model->setSelection({"gone", result.library.items[1].id}, {"gone", result.library.items[1].id});
    const int changesBefore = changes;
    model->applyLibrarySnapshot(result);
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_EQ(model->items(), result.library.items);
    EXPECT_EQ(model->byRel().at(result.library.items[2].rel), result.library.items[2]);
    EXPECT_EQ(model->peaks(), result.peaks);
    EXPECT_EQ(model->selectedIDs(), std::set<std::string>{result.library.items[1].id});
    EXPECT_EQ(model->selectedOrder().size(), 2u); // readers skip ids that are not selected
    EXPECT_EQ(model->status(), "3 sounds · 1 pack");
    EXPECT_EQ(model->statusRevision(), revision + 1);
    ASSERT_TRUE(model->loading().analyzedSignature());
    const auto signature = *model->loading().analyzedSignature();
    // The pass asked for just now runs, so the smart search warms up after it.
    EXPECT_TRUE(model->analysisTask().isValid());
    EXPECT_TRUE(model->warmupAfterAnalysis());

    // The same content asks for no analysis; a changed waveform, size or order does.
    model->applyLibrarySnapshot(result);
    EXPECT_EQ(model->loading().analyzedSignature(), signature);
    auto changedPeak = result;
    // One value of one waveform goes from 50 to 51, the smallest kind of change the signature must
    // notice.
    changedPeak.peaks.begin()->second.p[1] = 51;
    auto changedSize = result;
    changedSize.library.items[0].sizeKb = 2;
    auto reordered = result;
    // The same items in another order, which also has to give a different signature.
    std::swap(reordered.library.items[0], reordered.library.items[2]);
    auto withoutPeaks = result;
    withoutPeaks.peaks.clear();
    // These compare the signature function directly; only the changed waveform is then given to
    // the model as well.
    for (const auto* changed : {&changedPeak, &changedSize, &reordered, &withoutPeaks}) {
        EXPECT_NE(analysisSignature(changed->library.items, changed->peaks), signature);
    }
    model->applyLibrarySnapshot(changedPeak);
    EXPECT_NE(model->loading().analyzedSignature(), signature);

    // While an analysis pass runs, the smart search warms up after it. (The pass started above is
    // called off first, so that it ends rather than waiting for its answer once its job is replaced.)
    model->analysisTask().cancel();
    model->setAnalysisTask(spawn(queue, untilCancelled()));
    model->applyLibrarySnapshot(resultOf(library, 0, 1));
    EXPECT_TRUE(model->warmupAfterAnalysis());
    EXPECT_EQ(model->warmupRetries(), 0);
    EXPECT_EQ(model->status(), "1 sound · 1 pack");

    model->shutDown();
    // Three sounds are offered after shutting down, and the single one from before stays.
    model->applyLibrarySnapshot(result);
    EXPECT_EQ(model->items().size(), 1u);
}

TEST_F(LibraryLoadingTest, partialResultsOnlyGrowTheListOfTheRunningScanAndNothingArrivesAfterShutDown) {
    addSound("A.wav");
    openLibrary();
    LibraryLoading& loading = model->loading();
    // The folder and revision are right, so the result is refused only because no scan is running.
    loading.relayPartialSnapshot(resultOf(library, 0, 2), model->sourceRevision()); // no scan runs
    EXPECT_TRUE(model->items().empty());

    gate->hold();
    model->scanLibrary(false);
    waitForScans(1);
    const auto revision = model->sourceRevision();
    loading.relayPartialSnapshot(resultOf(library, 0, 2), revision);
    EXPECT_EQ(model->items().size(), 2u);
    struct Case {
        const char* what;
        LibraryScanResult partial;
        std::int64_t revision;
    };
    // A partial result is taken only if it has more items than are shown, comes from the current
    // folder and carries the current source revision. The second case has two items like the list,
    // but different ones, so taking it would show.
    const Case ignored[] = {
        {"fewer items", resultOf(library, 0, 1), revision},
        {"as many items", resultOf(library, 5, 2), revision},
        {"another folder", resultOf(makeTemporaryFolder("elsewhere"), 0, 5), revision},
        {"an older folder revision", resultOf(library, 0, 5), revision - 1},
    };
    for (const Case& c : ignored) {
        loading.relayPartialSnapshot(c.partial, c.revision);
        EXPECT_EQ(model->items(), resultOf(library, 0, 2).library.items) << c.what;
    }
    // Four items against the two shown, so the list grows again.
    loading.relayPartialSnapshot(resultOf(library, 0, 4), revision);
    EXPECT_EQ(model->items().size(), 4u);
    loading.relayScanProgress(3, 10);
    EXPECT_EQ(activity("library")->done, 3);
    EXPECT_EQ(activity("library")->total, 10);

    // Shut down while the scan runs: its progress, partial results and result change nothing.
    queue.advance(1);
    const auto logged = model->activity().log().size();
    const auto items = model->items();
    model->shutDown();
    loading.relayScanProgress(7, 10);
    EXPECT_EQ(activity("library")->done, 3);
    // Six items would be more than the four shown, so shutting down is the only reason to refuse
    // them.
    loading.relayPartialSnapshot(resultOf(library, 0, 6), revision);
    gate->release();
    settle();
    EXPECT_EQ(model->items(), items);
    EXPECT_FALSE(activity("library"));
    // The visible activity is logged as cancelled: no "Library ready", no notice, no sound.
    ASSERT_EQ(model->activity().log().size(), logged + 1);
    EXPECT_EQ(model->activity().log().back().outcome, NativeActivityCenter::LogEntry::Outcome::cancelled);
    EXPECT_FALSE(model->activity().notice());
    EXPECT_TRUE(sounds.empty());
    // Requests after shutting down start nothing and leave the last list in place.
    model->scanLibrary(false);
    model->reloadSource();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->items(), items);
}

TEST_F(LibraryLoadingTest, aFinishedScanIsMadeReadyOffTheMainQueueAndTakenInOneStep) {
    addSound("Doors/Slam.wav");
    addSound("Doors/Creak.wav");
    openLibrary();
    // Lives on this test's stack while the model belongs to the fixture, so the model has to be
    // given another executor before the test returns.
    HeldExecutor background;
    model->loading().setBackgroundExecutor(&background);
    model->scanLibrary(false);
    queue.advance(0.7); // long enough for its end to be logged
    // Work waiting here means that the scan itself has ended and its result is ready to be
    // prepared.
    ASSERT_TRUE(queue.runUntil([&] { return background.pending() > 0; }));

    // The scan has ended but its library waits for the background: the main queue is free meanwhile and
    // the list shown is still the old one (here none).
    queue.runPending();
    EXPECT_TRUE(model->items().empty());
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(activity("library"));
    bool ran = false;
    // A posted piece of work runs at once, which shows that the model does not block the queue
    // while it waits for the background.
    queue.post([&] { ran = true; });
    queue.runPending();
    EXPECT_TRUE(ran);

    // Once ready, one piece of main-queue work takes it: list, lookups, status and the finish line.
    background.runAll();
    ASSERT_TRUE(queue.runUntil([&] { return !model->busy(); }));
    EXPECT_EQ(sortedRelsOf(model->items()), (std::vector<std::string>{"Doors/Creak.wav", "Doors/Slam.wav"}));
    for (const auto& item : model->items()) {
        // Compares addresses: the lookups must point at the elements of the list itself, not at
        // copies, so list and lookups have to be replaced together.
        EXPECT_EQ(model->byID().find(item.id), &item);
        EXPECT_EQ(model->byRel().find(item.rel), &item);
    }
    EXPECT_EQ(model->status(), "2 sounds · 1 pack");
    EXPECT_FALSE(activity("library"));
    EXPECT_EQ(model->activity().log().back().message, "Library ready · 2 sounds");
    settle();

    // The next scan's report compares with the list shown when that scan ended.
    addSound("Doors/Knock.wav");
    model->scanLibrary(false);
    queue.advance(0.7);
    ASSERT_TRUE(queue.runUntil([&] { return background.pending() > 0; }));
    background.runAll();
    ASSERT_TRUE(queue.runUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->items().size(), 3u);
    // Two sounds were shown when this scan ended, so only Knock counts as added.
    EXPECT_EQ(model->activity().log().back().details,
              (std::vector<std::string>{"3 sounds in 1 pack", "1 added · 0 removed",
                                        "Folder: " + library.filename().string()}));
    // Takes the pointer away before `background` is destroyed.
    model->loading().setBackgroundExecutor(nullptr);
}

TEST_F(LibraryLoadingTest, aLargeLibraryIsTakenWholeWithItsLookupsAndSignatureOrDroppedWhenTheFolderChanged) {
    openLibrary();
    HeldExecutor background;
    model->loading().setBackgroundExecutor(&background);
    const LibraryScanResult large = resultOf(library, 0, 20'000, 40);
    // Worked out here on its own, to be compared with the signature the model stores after its
    // background work.
    const std::uint64_t signature = analysisSignature(large.library.items, large.peaks);

    auto job = model->takeLibrary(large);
    queue.runPending();
    // The whole preparation is one piece of background work, and until it has run the list stays
    // empty.
    ASSERT_EQ(background.pending(), 1u);
    EXPECT_TRUE(model->items().empty());
    background.runAll();
    ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
    ASSERT_EQ(model->items(), large.library.items);
    EXPECT_EQ(model->byID().size(), 20'000u);
    EXPECT_EQ(model->byRel().size(), 20'000u);
    // The first, the last and one in between; the size checks above cover the number of entries.
    for (const std::size_t index : {std::size_t{0}, std::size_t{12'345}, std::size_t{19'999}}) {
        const auto& item = model->items()[index];
        EXPECT_EQ(model->byID().find(item.id), &item);
        EXPECT_EQ(model->byRel().find(item.rel), &item);
    }
    EXPECT_EQ(model->peaks().size(), 20'000u);
    EXPECT_EQ(model->loading().analyzedSignature(), signature);
    EXPECT_EQ(model->status(), "20,000 sounds · 40 packs");

    // A folder change while a library is made ready: it is not shown.
    job = model->takeLibrary(resultOf(library, 0, 5));
    queue.runPending();
    ASSERT_EQ(background.pending(), 1u);
    const fs::path other = makeTemporaryFolder("Other");
    model->library().rootURLOverride = other;
    // The folder changes while the five sounds still wait for their preparation, so they belong to
    // the old one by the time they are ready.
    model->reloadSource();
    // Reset before runAll, so the scan of the new folder does not hand its work to an executor
    // that nobody runs again. The piece already held is still run by the next line.
    model->loading().setBackgroundExecutor(nullptr);
    background.runAll();
    ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
    EXPECT_TRUE(model->items().empty());
    // Lets the scan of the new folder end before the test returns.
    settle();
}

} // namespace
} // namespace zav
