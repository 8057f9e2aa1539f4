/*
 * Exercises LibraryStore on real files in a scratch folder: choosing and resolving the source
 * folder, opening access to it, turning relative paths into files, and loading, scanning and
 * saving the index. The fixture gives the store an access object, a picker and a reveal handler
 * that the tests steer or inspect, so side effects are checked along with results. Background work
 * runs on a thread pool while the test pumps the main queue by hand. A gate holds a reader or
 * progress handler still, so that a folder change or a cancellation falls at a known moment.
 */
#include "storage/library/LibraryStore.h"

#include "KilledCopy.h"
#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/StateFiles.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/SourceFolderPicker.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sndfile.h>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using LoadFailure = LibraryIndex::LoadFailure;

// A 16-bit PCM WAV of a short sine.
void writeSine(const fs::path& file, int channels = 1, double seconds = 0.05) {
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    // The defaults give 0.05 * 8000 = 400 frames. A stereo file of the same length needs 800
    // samples, because the channels are interleaved in one buffer.
    const auto frames = static_cast<std::size_t>(seconds * info.samplerate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    }
    // This call counts frames, not samples. Passing samples.size() for a stereo file would read
    // past the end of the buffer.
    sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(sound);
}

// Gives access like the system does, or refuses all of it while `refuse` is set.
class TestAccess : public FolderAccess {
public:
    std::atomic<bool> refuse{false};
    std::atomic<bool> grantEverything{false};

protected:
    bool grants(const fs::path& folder) override {
        // Refusal is checked first and wins over grantEverything. With neither flag set, the base
        // class decides.
        return !refuse && (grantEverything || FolderAccess::grants(folder));
    }
};

// Stands in for the folder panel: an empty answer plays a cancelled panel, and each request is
// kept so that a test can check what the panel was asked to show.
class TestPicker : public SourceFolderPicker {
public:
    std::optional<fs::path> answer;
    std::vector<FolderPanelRequest> requests;
    std::optional<fs::path> runModal(const FolderPanelRequest& request) override {
        requests.push_back(request);
        return answer;
    }
};

// Lets a background reader or handler wait until the test lets it go on.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        // Opening is permanent. A handler that is called many times, such as a progress handler,
        // blocks only until the first open() and passes straight through afterwards.
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // Set before blocking, so that a test can poll reached() and know the background work has
        // arrived. Changing the folder or cancelling any earlier could take effect before the work
        // had begun.
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool reached_ = false;
};

// Gives each test its own folder tree, defaults and store. The library folder exists from the
// start but is not chosen yet, so a test calls chooseLibrary() or sets rootURLOverride when it
// needs a source folder.
class LibraryStoreTest : public ::testing::Test {
protected:
    LibraryStoreTest()
        : base(makeBase())
        , defaults(base / "user-defaults.json")
        , store(LibraryStore::Services{&defaults, &access, &pool, [this](const fs::path& file) {
                                           revealed.push_back(file);
                                           return true;
                                       }}) {
        library = base / "Library";
        fs::create_directories(library);
        // The Support folder is not created here, so saving an index has to create the missing
        // parent folder as well.
        indexFile = base / "Support" / "library-index.json";
        store.indexFileURLOverride = indexFile;
        store.setSourceFolderPicker(&picker);
    }

    void TearDown() override {
        // Playback access outlives the call that opened it, so it is released here before
        // counting. Any access still open after that was leaked by some other call.
        store.releaseAudioRoot();
        EXPECT_EQ(access.openCount(), 0) << "every granted access was ended";
    }

    static fs::path makeBase() {
        static std::atomic<int> counter{0};
        // The counter gives each test in this process a folder of its own, so no index or defaults
        // file carries over from one test to the next.
        const fs::path folder = testRunFolder() / ("store-" + std::to_string(counter++));
        fs::create_directories(folder);
        // Links are resolved up front, because many tests compare paths for plain equality. A
        // scratch folder reached through a link could otherwise differ in spelling from a resolved
        // answer.
        return fs::canonical(folder);
    }

    void chooseLibrary() {
        picker.answer = library;
        // The answer stays set after the call, so a later chooseSourceFolder() picks the library
        // again unless the test changes it.
        ASSERT_EQ(store.chooseSourceFolder(), library.string());
    }

    template <class T>
    T run(Task<T> task) {
        // The task needs the main queue to make progress, and nothing else pumps it. The loop
        // therefore runs the queue on the test's own thread until the job reports that it is done.
        Job<T> job = spawn(main, std::move(task));
        EXPECT_TRUE(main.runUntil([&job] { return job.isDone(); }));
        return job.result();
    }

    std::optional<LibraryScanResult> scan(bool forcePeaks = false) {
        // An empty optional means the scan was dropped or had no folder. A scan that ran but found
        // nothing still gives a result, with a total of 0.
        return run(store.scanLibrary(forcePeaks, [](std::int64_t, std::int64_t) {}));
    }

    // The diagnostic lines logged since `mark`.
    static std::vector<std::string> linesSince(std::size_t mark) {
        // Tests take the mark as the number of lines logged so far, which keeps lines from their
        // own setup or from earlier tests out of the comparison.
        auto lines = diagnosticLines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end()};
    }

    // Members are built in this order and destroyed in reverse. The store comes last because it
    // receives pointers to defaults, access and pool and its reveal handler fills revealed, so all
    // of these must outlive it. The base folder must also precede defaults, whose file lies inside
    // it.
    ManualMainQueue main;
    ThreadPool pool{4};
    fs::path base;
    fs::path library;
    fs::path indexFile;
    UserDefaults defaults;
    TestAccess access;
    TestPicker picker;
    std::vector<fs::path> revealed;
    LibraryStore store;
};

// ---- The source folder -----------------------------------------------------------------------------------

TEST_F(LibraryStoreTest, choosingAFolderStoresItsBookmarkAndResolvesItOnce) {
    picker.answer.reset();
    EXPECT_FALSE(store.chooseSourceFolder()) << "a cancelled panel changes nothing";
    EXPECT_FALSE(defaults.value(LibraryStore::kBookmarkKey));
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].title, "Choose ZAV Vorlek source folder");
    EXPECT_EQ(picker.requests[0].message, "Choose the folder containing your sound effects.");
    EXPECT_TRUE(picker.requests[0].canChooseDirectories);
    EXPECT_FALSE(picker.requests[0].canChooseFiles);
    EXPECT_FALSE(picker.requests[0].allowsMultipleSelection);

    chooseLibrary();
    EXPECT_EQ(store.sourceRootURL(), library);
    EXPECT_EQ(store.sourceRootURL(), library);
    EXPECT_EQ(store.bookmarkResolutionCount(), 1) << "the second call answers from the cache";

    fs::create_directories(base / "Other");
    // Storing the data directly goes round the picker. The cached folder depends on the bookmark
    // data, so the changed data forces a second resolution, while the repeated call above did not.
    store.storeSourceBookmark(*store.sourceBookmarkData(base / "Other"), base / "Other");
    EXPECT_EQ(store.sourceRootURL(), base / "Other");
    EXPECT_EQ(store.bookmarkResolutionCount(), 2) << "new bookmark data is resolved anew";
    EXPECT_EQ(access.grantedCount(), 0) << "resolving never opens the folder";
}

TEST_F(LibraryStoreTest, aBookmarkThatNoLongerResolvesLeavesNoFolder) {
    chooseLibrary();
    ASSERT_TRUE(store.sourceRootURL());
    // The panel is confirmed this time, but with a folder that does not exist. The failure has to
    // come before anything is stored, or the working bookmark would be lost.
    picker.answer = base / "missing";
    EXPECT_FALSE(store.chooseSourceFolder()) << "no bookmark can be made of a missing folder";
    EXPECT_EQ(store.sourceRootURL(), library) << "the previous folder stays";

    fs::rename(library, base / "Moved");
    // The cached answer is still given while the data is unchanged; a store that starts now finds none.
    LibraryStore fresh(LibraryStore::Services{&defaults, &access, &pool, {}});
    EXPECT_FALSE(fresh.sourceRootURL());
    // Caught by hand instead of with EXPECT_THROW, since the code, message and domain carried by
    // the error are checked too.
    try {
        fresh.accessSourceRoot();
        ADD_FAILURE() << "no folder, no access";
    } catch (const LibraryStoreError& error) {
        EXPECT_EQ(error.numericCode(), 1);
        EXPECT_EQ(error.message(), "Choose a Source folder first");
        EXPECT_STREQ(error.domain(), "com.zavlib.mac");
    }
    // Without a source folder there is no root that an index could match, so the status is a wrong
    // root and not a missing file.
    EXPECT_EQ(fresh.storedIndexStatus(), LoadFailure::wrongRoot());
}

TEST_F(LibraryStoreTest, accessToTheFolderIsOwnedByTheCallersScope) {
    chooseLibrary();
    {
        // The scope object owns the access: leaving the inner block destroys it, which brings the
        // open count back to 0 without an explicit call.
        FolderAccessScope scope = store.accessSourceRoot();
        EXPECT_EQ(scope.folder(), library);
        EXPECT_EQ(access.openCount(), 1);
    }
    EXPECT_EQ(access.openCount(), 0);
    access.refuse = true;
    EXPECT_THROW(store.accessSourceRoot(), LibraryStoreError);
}

TEST_F(LibraryStoreTest, anOverrideReplacesTheBookmarkAndHidesTheAnalysisFiles) {
    chooseLibrary();
    EXPECT_EQ(store.printsCacheURL(), indexFile.parent_path() / "sound-prints.plist");
    EXPECT_EQ(store.measurementsCacheURL(), indexFile.parent_path() / "sound-measurements.plist");
    EXPECT_EQ(store.classesCacheURL(), indexFile.parent_path() / "sound-classes.plist");

    // With a fixed root, the bookmark is out of play: no bookmark data is made, and storing one
    // ignores the data and moves the override to the given folder. The cache paths checked above
    // also become empty.
    store.rootURLOverride = base / "Fixed";
    EXPECT_EQ(store.sourceRootURL(), base / "Fixed");
    EXPECT_FALSE(store.printsCacheURL());
    EXPECT_FALSE(store.sourceBookmarkData(library));
    store.storeSourceBookmark("ignored", base / "Moved here");
    EXPECT_EQ(store.rootURLOverride, base / "Moved here");

    // This store has no index override, so it shows the default location. Only the path is asked
    // for and nothing is written there.
    LibraryStore plain(LibraryStore::Services{&defaults, &access, &pool, {}});
    EXPECT_EQ(plain.indexFileURL(), applicationFolder() / "library-index.json");
}

TEST(LibraryStoreWorkersTest, analysisWorkersFollowTheProcessorCount) {
    // The pairs fit half the processors, rounded down and held between 1 and 4: 3 gives 1, 7 gives
    // 3, and 12 would give 6 but is held at 4. A count of 0 still yields one worker.
    const std::pair<long, int> cases[] = {{0, 1}, {1, 1}, {2, 1},  {3, 1}, {6, 3},
                                          {7, 3}, {8, 4}, {12, 4}, {64, 4}};
    for (const auto& [processors, workers] : cases) {
        EXPECT_EQ(LibraryStore::analysisWorkerCount(processors), workers) << processors;
    }
    EXPECT_EQ(LibraryStore::analysisWorkers(),
              LibraryStore::analysisWorkerCount(::sysconf(_SC_NPROCESSORS_ONLN)));
}

// ---- Sounds by relative path -----------------------------------------------------------------------------

TEST_F(LibraryStoreTest, onlyPathsStrictlyInsideTheFolderAreAccepted) {
    writeSine(library / "Impacts" / "hit.wav");
    writeSine(base / "outside.wav");
    fs::create_directories(base / "Elsewhere");
    writeSine(base / "Elsewhere" / "far.wav");
    // Three kinds of link are needed: a file link leading out, a folder link leading out, and a
    // file link that stays inside. Only the target decides, so refusing all links would fail on
    // "alias.wav".
    fs::create_symlink(base / "outside.wav", library / "escape.wav");
    fs::create_directory_symlink(base / "Elsewhere", library / "Portal");
    fs::create_symlink(library / "Impacts" / "hit.wav", library / "alias.wav");

    const struct {
        const char* rel;
        bool inside;
    } cases[] = {
        {"Impacts/hit.wav", true},
        {"Impacts/./hit.wav", true},
        {"Impacts/../Impacts/hit.wav", true},
        {"alias.wav", true},         // a link to a file inside stays inside
        {"not there yet.wav", true}, // existence is the caller's question
        {"", false},                 // the folder itself
        {".", false},
        {"../outside.wav", false},
        {"Impacts/../../outside.wav", false},
        {"escape.wav", false},           // a link inside that points out of the folder
        {"Portal/far.wav", false},       // a linked folder that leads out of it
        {"Portal/../outside.wav", true}, // standardized as written: the library's own outside.wav
    };
    // Dots are removed from the text before links are followed. "Portal/../outside.wav" therefore
    // becomes "outside.wav" in the library, whereas following Portal first would lead to the real
    // outside.wav beside it.
    for (const auto& entry : cases) {
        const auto file = LibraryStore::fileInside(library, entry.rel);
        EXPECT_EQ(file.has_value(), entry.inside) << entry.rel;
        if (file) {
            // The slash after the folder matters: without it, a sibling such as "Library2/x.wav"
            // would also pass as a path starting with "Library".
            EXPECT_TRUE(file->string().starts_with(library.string() + "/")) << *file;
            EXPECT_EQ(file->lexically_normal(), *file) << "the answer is standardized";
        }
    }

    // A source folder reached through a link of its own is resolved the same way on both sides.
    fs::create_directory_symlink(library, base / "LibraryLink");
    // Resolving only the file would yield a path under "Library", which does not start with
    // "LibraryLink", and every sound would be refused.
    EXPECT_TRUE(LibraryStore::fileInside(base / "LibraryLink", "Impacts/hit.wav"));
    EXPECT_FALSE(LibraryStore::fileInside(base / "LibraryLink", "escape.wav"));
}

TEST_F(LibraryStoreTest, thePlaybackFolderStaysOpenUntilReleasedAndOnlyOnce) {
    writeSine(library / "hit.wav");
    writeSine(library / "boom.wav");
    chooseLibrary();
    // A path outside, an empty path and a missing file must each leave nothing behind: no file, no
    // playback root and no open access.
    for (const char* refused : {"../other.wav", "", "missing.wav"}) {
        EXPECT_FALSE(store.audioURL(refused)) << refused;
        EXPECT_FALSE(store.audioRoot()) << refused;
        EXPECT_EQ(access.openCount(), 0) << refused;
    }
    EXPECT_EQ(store.audioURL("hit.wav"), library / "hit.wav");
    EXPECT_EQ(store.audioRoot(), library);
    EXPECT_EQ(access.openCount(), 1) << "kept open for the player";
    // Opening a second sound swaps one access for another. Without ending the earlier one the
    // count would be 2 here, and would grow with each sound played.
    EXPECT_EQ(store.audioURL("boom.wav"), library / "boom.wav");
    EXPECT_EQ(access.openCount(), 1) << "the earlier playback access was ended first";
    store.releaseAudioRoot();
    EXPECT_EQ(access.openCount(), 0);
    store.releaseAudioRoot();
    EXPECT_EQ(access.stoppedCount(), access.grantedCount()) << "a second release does nothing";

    // The same refusal has two outcomes: with a bookmarked folder it means no file, while a fixed
    // root is used regardless. No access is held in the second case, so the release leaves the
    // count at 0.
    access.refuse = true;
    EXPECT_FALSE(store.audioURL("hit.wav")) << "refused access, no file";
    store.rootURLOverride = library;
    EXPECT_EQ(store.audioURL("hit.wav"), library / "hit.wav") << "an override goes on without access";
    store.releaseAudioRoot();
    EXPECT_EQ(access.openCount(), 0);
}

TEST_F(LibraryStoreTest, revealingShowsOnlyExistingFilesInsideAndEndsTheAccess) {
    writeSine(library / "Rain" / "light.wav");
    writeSine(base / "outside.wav");
    fs::create_symlink(base / "outside.wav", library / "escape.wav");
    EXPECT_FALSE(store.revealInFinder("Rain/light.wav")) << "no folder chosen";
    chooseLibrary();
    EXPECT_TRUE(store.revealInFinder("Rain/light.wav"));
    EXPECT_FALSE(store.revealInFinder("Rain/heavy.wav"));
    EXPECT_FALSE(store.revealInFinder("escape.wav"));
    EXPECT_EQ(revealed, std::vector<fs::path>{library / "Rain" / "light.wav"});
    EXPECT_EQ(access.openCount(), 0);
    // The three calls made after choosing the folder each open it, including the two that reveal
    // nothing. The first call had no folder and so opened none.
    EXPECT_EQ(access.grantedCount(), 3);
}

// ---- Loading and scanning ------------------------------------------------------------------------------

TEST_F(LibraryStoreTest, withoutAFolderNothingLoadsOrScans) {
    // Both calls answer with an empty optional, not an empty library, and neither creates an index
    // file nor asks for access.
    EXPECT_FALSE(run(store.loadStoredLibrary()));
    EXPECT_FALSE(scan());
    EXPECT_FALSE(fs::exists(indexFile));
    EXPECT_EQ(access.grantedCount(), 0);
}

TEST_F(LibraryStoreTest, aFirstScanLogsTheMissingIndexScansEverythingAndSaves) {
    writeSine(library / "Impacts" / "hit b.wav");
    writeSine(library / "Impacts" / "hit a10.wav", 2);
    writeSine(library / "hit a9.wav");
    chooseLibrary();
    EXPECT_EQ(store.storedIndexStatus(), LoadFailure::missing());
    EXPECT_FALSE(run(store.loadStoredLibrary())) << "nothing stored yet";

    // Taken after the first load, so that only lines logged by the scan itself are compared.
    const std::size_t mark = diagnosticLines().size();
    std::atomic<std::int64_t> lastDone{0};
    // Called directly instead of through scan(), because the test needs the progress values. The
    // last one must equal the number of files, 3.
    const auto result =
        run(store.scanLibrary(false, [&lastDone](std::int64_t done, std::int64_t) { lastDone = done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(linesSince(mark), std::vector<std::string>{"index: not used — no stored index"});
    EXPECT_EQ(lastDone, 3);
    EXPECT_EQ(result->library.root, library.string());
    EXPECT_EQ(result->library.total, 3);
    ASSERT_EQ(result->library.items.size(), 3u);
    // Digit runs compare by value, so "hit a9" comes before "hit a10" although the character "1"
    // sorts before "9".
    EXPECT_EQ(result->library.items[0].name, "hit a9");
    EXPECT_EQ(result->library.items[1].name, "hit a10");
    EXPECT_EQ(result->peaks.size(), 3u);
    ASSERT_TRUE(store.lastScanStats());
    EXPECT_EQ(store.lastScanStats()->newFiles, 3);
    EXPECT_EQ(store.lastScanStats()->computedPeaks, 3);

    EXPECT_EQ(store.storedIndexStatus(), LoadFailure::none());
    const auto loaded = run(store.loadStoredLibrary());
    ASSERT_TRUE(loaded) << "the saved library loads without scanning";
    EXPECT_EQ(loaded->library, result->library);
    EXPECT_EQ(loaded->peaks, result->peaks);
    // The one access was opened by the scan. The two loads and the status calls read only the
    // index file, so a stored library can be shown without touching the source folder.
    EXPECT_EQ(access.grantedCount(), 1) << "loading never opens the folder";
}

TEST_F(LibraryStoreTest, anUnchangedRescanReusesEveryWaveformAndWritesNothing) {
    writeSine(library / "a.wav");
    writeSine(library / "Pack" / "b.wav", 2);
    chooseLibrary();
    int saves = 0;
    // Counts the call and then saves for real, because the second scan needs the written index in
    // order to reuse its waveforms.
    store.indexSaveOverride = [&saves](const LibraryIndex& index, const fs::path& file) {
        ++saves;
        return LibraryIndex::save(index, file);
    };
    ASSERT_TRUE(scan());
    ASSERT_EQ(saves, 1);
    // Both time and content are kept: a rewrite with identical bytes would show only in the time.
    const auto writtenAt = fs::last_write_time(indexFile);
    const std::string written = readFile(indexFile);

    const std::size_t mark = diagnosticLines().size();
    const auto again = scan();
    ASSERT_TRUE(again);
    EXPECT_EQ(saves, 1) << "nothing changed, nothing saved";
    EXPECT_EQ(fs::last_write_time(indexFile), writtenAt);
    EXPECT_EQ(readFile(indexFile), written);
    EXPECT_TRUE(linesSince(mark).empty()) << "a usable index is used silently";
    EXPECT_EQ(store.lastScanStats()->reusedPeaks, 2);
    EXPECT_EQ(store.lastScanStats()->computedPeaks, 0);
    EXPECT_EQ(again->peaks.size(), 2u);

    // Touching one file (same size, new time) recomputes it and saves.
    fs::last_write_time(library / "a.wav", fs::last_write_time(library / "a.wav") + std::chrono::seconds(5));
    // Only "a.wav" differs from its stored entry, so one waveform is computed and the one in Pack
    // is carried over.
    ASSERT_TRUE(scan());
    EXPECT_EQ(store.lastScanStats()->changedFiles, 1);
    EXPECT_EQ(store.lastScanStats()->computedPeaks, 1);
    EXPECT_EQ(saves, 2);
}

TEST_F(LibraryStoreTest, aRefusedFolderGivesAnEmptyResultAndKeepsTheStoredIndex) {
    writeSine(library / "a.wav");
    chooseLibrary();
    ASSERT_TRUE(scan());
    const std::string stored = readFile(indexFile);

    access.refuse = true;
    const auto refused = scan();
    // Refused access still gives a result, but an empty one with no root. It must not be saved,
    // since an empty index would discard the stored waveforms that the last scan below reuses.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->library.root, "");
    EXPECT_EQ(refused->library.total, 0);
    EXPECT_TRUE(refused->peaks.empty());
    EXPECT_EQ(store.lastScanStats()->total, 0);
    EXPECT_EQ(store.lastScanStats()->computedPeaks, 0);
    EXPECT_EQ(readFile(indexFile), stored) << "the stored library survives a refused folder";
    EXPECT_EQ(store.storedIndexStatus(), LoadFailure::none());

    access.refuse = false;
    ASSERT_TRUE(scan());
    EXPECT_EQ(store.lastScanStats()->reusedPeaks, 1) << "the next scan still reuses the stored waveform";
}

TEST_F(LibraryStoreTest, aFolderThatCannotBeListedDoesNotEmptyTheStoredIndex) {
    writeSine(library / "a.wav");
    store.rootURLOverride = library;
    ASSERT_TRUE(scan());
    const std::string stored = readFile(indexFile);
    // Access is granted, but what stands at the folder's path cannot be listed: the scan finds nothing,
    // which says nothing about the sounds of the library.
    fs::rename(library, base / "Away");
    // A plain file now stands where the folder was, so listing it fails even though access is
    // granted. The test needs that difference: a failed listing must not be taken for an empty
    // library.
    writeFileAtomically(library, "not a folder");
    access.grantEverything = true;
    int saves = 0;
    // Always reports success, so the count alone shows whether a save was tried.
    store.indexSaveOverride = [&saves](const LibraryIndex&, const fs::path&) { return ++saves > 0; };
    const auto result = scan();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->library.total, 0);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(readFile(indexFile), stored);
}

TEST_F(LibraryStoreTest, aCorruptIndexIsLoggedAndRebuiltByAFullScan) {
    writeSine(library / "a.wav");
    writeSine(library / "b.wav");
    chooseLibrary();
    ASSERT_TRUE(scan());
    std::string text = readFile(indexFile);
    // Inserts 256 just after the opening bracket; the 5 is the length of the searched text. The
    // file is still valid JSON, but the value does not fit in a byte, and that one value makes the
    // whole index count as corrupt.
    text.replace(text.find("\"p\":[") + 5, 0, "256,");
    writeFileAtomically(indexFile, text);
    EXPECT_EQ(store.storedIndexStatus(), LoadFailure::corrupt());
    EXPECT_FALSE(run(store.loadStoredLibrary()));

    const std::size_t mark = diagnosticLines().size();
    ASSERT_TRUE(scan());
    EXPECT_EQ(linesSince(mark),
              std::vector<std::string>{"index: not used — the stored index is not readable JSON"});
    EXPECT_EQ(store.lastScanStats()->newFiles, 2) << "nothing of a refused index is used";
    EXPECT_EQ(store.lastScanStats()->computedPeaks, 2);
    EXPECT_EQ(store.storedIndexStatus(), LoadFailure::none()) << "rebuilt";
}

TEST_F(LibraryStoreTest, anIndexOfAnotherFolderIsNotUsed) {
    writeSine(library / "a.wav");
    chooseLibrary();
    LibraryIndex other;
    other.root = "/another/folder";
    // The item has the same relative path as the real file, so only the differing root can be the
    // reason for turning the index down.
    other.items = {LibraryIndex::IndexedItem{"x", "a", "a.wav", "(root)", "(root)", "a.wav", 0, 0, 0, 0}};
    ASSERT_TRUE(LibraryIndex::save(other, indexFile));
    EXPECT_EQ(store.storedIndexStatus(), LoadFailure::wrongRoot());
    const std::size_t mark = diagnosticLines().size();
    ASSERT_TRUE(scan());
    EXPECT_EQ(linesSince(mark), std::vector<std::string>{
                                    "index: not used — the stored index was built for a different folder"});
}

TEST_F(LibraryStoreTest, aSaverThatFailsIsLoggedOnceAndTheResultStillDelivered) {
    writeSine(library / "a.wav");
    chooseLibrary();
    // A failed save costs only the stored copy. The scan still delivers its library and peaks, and
    // the failure shows up as one extra log line.
    store.indexSaveOverride = [](const LibraryIndex&, const fs::path&) { return false; };
    const std::size_t mark = diagnosticLines().size();
    const auto result = scan();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->library.total, 1);
    EXPECT_EQ(result->peaks.size(), 1u) << "the peaks come back after the save";
    EXPECT_EQ(linesSince(mark),
              (std::vector<std::string>{"index: not used — no stored index",
                                        "index: could not be saved — the next launch will scan again"}));
}

TEST_F(LibraryStoreTest, onlyTheLatestOfTwoLoadsDelivers) {
    writeSine(library / "a.wav");
    chooseLibrary();
    ASSERT_TRUE(scan());
    Gate firstReader;
    std::atomic<int> calls{0};
    store.cacheReadOverride = [&firstReader, &calls](const std::string& root, const fs::path& file) {
        // Only the first read blocks. The pool has four threads, so the second read can run and
        // finish while the first still occupies one.
        if (calls++ == 0) {
            firstReader.wait();
        }
        return LibraryIndex::load(file, root);
    };
    Job<std::optional<LibraryScanResult>> first = spawn(main, store.loadStoredLibrary());
    // Waiting for the first read to arrive fixes the order of the two loads. Spawning both at once
    // would leave open which of them gets the blocked reader.
    ASSERT_TRUE(main.runUntil([&firstReader] { return firstReader.reached(); }));
    Job<std::optional<LibraryScanResult>> second = spawn(main, store.loadStoredLibrary());
    ASSERT_TRUE(main.runUntil([&second] { return second.isDone(); }));
    firstReader.open();
    ASSERT_TRUE(main.runUntil([&first] { return first.isDone(); }));
    EXPECT_TRUE(second.result()) << "the later load delivers";
    EXPECT_FALSE(first.result()) << "the earlier one finished last and is dropped";
    // The two loads account for the revision of 2; the scan before them does not add to it.
    EXPECT_EQ(store.cacheLoadRevision(), 2);
}

TEST_F(LibraryStoreTest, aLoadOrScanWhoseFolderChangesMeanwhileDeliversNothing) {
    writeSine(library / "a.wav");
    writeSine(base / "Other" / "b.wav");
    chooseLibrary();
    ASSERT_TRUE(scan());

    Gate reader;
    store.cacheReadOverride = [&reader](const std::string& root, const fs::path& file) {
        reader.wait();
        return LibraryIndex::load(file, root);
    };
    Job<std::optional<LibraryScanResult>> load = spawn(main, store.loadStoredLibrary());
    ASSERT_TRUE(main.runUntil([&reader] { return reader.reached(); }));
    // The folder changes while the read is held, so the index loaded afterwards belongs to the
    // former root. Delivering it would show the sounds of a folder that is no longer chosen.
    store.storeSourceBookmark(*store.sourceBookmarkData(base / "Other"), base / "Other");
    reader.open();
    ASSERT_TRUE(main.runUntil([&load] { return load.isDone(); }));
    EXPECT_FALSE(load.result());

    // A scan that notices the change before its save saves nothing.
    store.cacheReadOverride = nullptr;
    int saves = 0;
    store.indexSaveOverride = [&saves](const LibraryIndex& index, const fs::path& file) {
        ++saves;
        return LibraryIndex::save(index, file);
    };
    Gate progress;
    // The progress handler must run away from the test's thread: it blocks until the gate opens,
    // and only this thread, which is pumping the main queue, can open it.
    Job<std::optional<LibraryScanResult>> scanning =
        spawn(main, store.scanLibrary(false, [&progress](std::int64_t, std::int64_t) { progress.wait(); }));
    ASSERT_TRUE(main.runUntil([&progress] { return progress.reached(); }));
    // The source folder is "Other" by now, so choosing the library again is a real change of
    // folder in the middle of the scan.
    chooseLibrary();
    progress.open();
    ASSERT_TRUE(main.runUntil([&scanning] { return scanning.isDone(); }));
    EXPECT_FALSE(scanning.result());
    EXPECT_EQ(saves, 0);
}

TEST_F(LibraryStoreTest, aCancelledScanAnswersNothingAndSavesNothing) {
    for (int i = 0; i < 6; ++i) {
        writeSine(library / ("s" + std::to_string(i) + ".wav"));
    }
    chooseLibrary();
    Gate progress;
    Job<std::optional<LibraryScanResult>> scanning =
        spawn(main, store.scanLibrary(false, [&progress](std::int64_t, std::int64_t) { progress.wait(); }));
    ASSERT_TRUE(main.runUntil([&progress] { return progress.reached(); }));
    // Cancelled while the handler is held, so the scan is certainly under way and not yet
    // finished. Opening the gate then lets it run on and notice the cancellation.
    scanning.cancel();
    progress.open();
    ASSERT_TRUE(main.runUntil([&scanning] { return scanning.isDone(); }));
    EXPECT_FALSE(scanning.result());
    EXPECT_FALSE(fs::exists(indexFile));
    EXPECT_FALSE(store.lastScanStats()) << "a dropped scan leaves the last counters alone";
}

TEST_F(LibraryStoreTest, saveInTheBackgroundAnswersNothingForACancelledCaller) {
    // Shared ownership keeps the index alive for as long as a background save may still be reading
    // it.
    const auto index = std::make_shared<const LibraryIndex>();
    Job<std::optional<bool>> saved =
        spawn(main, LibraryStore::saveIndexInBackground(
                        [](const LibraryIndex&, const fs::path&) { return true; }, index, indexFile, pool));
    ASSERT_TRUE(main.runUntil([&saved] { return saved.isDone(); }));
    EXPECT_EQ(saved.result(), std::optional<bool>(true));

    std::atomic<int> calls{0};
    Job<std::optional<bool>> cancelled =
        spawn(main, LibraryStore::saveIndexInBackground(
                        [&calls](const LibraryIndex&, const fs::path&) { return ++calls > 0; }, index,
                        indexFile, pool));
    // Cancelled before the main queue is pumped again. The empty answer means that no save ran,
    // which differs from false, the answer of a saver that ran and failed.
    cancelled.cancel();
    ASSERT_TRUE(main.runUntil([&cancelled] { return cancelled.isDone(); }));
    EXPECT_EQ(cancelled.result(), std::nullopt);
    EXPECT_EQ(calls, 0) << "a caller cancelled before the save starts nothing";
}

// The library's Downloads folder is the person's too: loading removes only what it can tell is a killed
// write of ours (a partial-copy name whose lock is free, as a killed sidecar or download write leaves),
// never a file that merely looks like a temporary, and nothing a running writer holds.
TEST_F(LibraryStoreTest, loadingTheLibraryClearsOnlyItsOwnKilledWritesFromItsDownloads) {
    chooseLibrary();
    const fs::path downloads = library / LibraryStore::kDownloadsFolderName;
    fs::create_directories(downloads);
    const fs::path killedSidecar = test::killedPartialCopy(downloads, R"({"licence": "CC0"})");
    // An empty path would mean the leftover could not be made, and the later check that it is gone
    // would then pass without proving anything.
    ASSERT_FALSE(killedSidecar.empty());
    // Holds its lock until the end of the test. Apart from that lock it is the same kind of
    // leftover as the killed one, so the lock alone must save it.
    const LockedPartialFile writing(downloads);
    // Near misses: names with a temporary-looking suffix, a hidden file, and one that begins like
    // a partial copy without being a complete partial name.
    const std::vector<fs::path> persons{downloads / ".notes.tmp-abc123", downloads / ".x.tmp-abc123",
                                        downloads / ".Rain.provenance.json.tmp-Q1w2E3",
                                        downloads / ".hidden notes", downloads / ".zav-partial-short"};
    for (const fs::path& file : persons) {
        writeFileAtomically(file, "the person's");
    }
    // All the files are made old, the two partial copies included. Fresh files might be spared for
    // their age, which would hide a sweep that takes the wrong names.
    for (const fs::path& file : persons) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    test::ageLeftover(killedSidecar);
    test::ageLeftover(writing.path());

    (void)run(store.loadStoredLibrary());
    EXPECT_FALSE(fs::exists(killedSidecar)) << "a partial write of ours whose writer is gone";
    EXPECT_TRUE(fs::exists(writing.path())) << "its writer still holds it";
    for (const fs::path& file : persons) {
        EXPECT_TRUE(fs::exists(file)) << "not provably ours: " << file.filename();
    }

    // A sidecar is written under a partial name of ours, the shape the sweep takes, and leaves none behind.
    writeFileAtomically(downloads / "Rain.provenance.json", "{}");
    // The copy that is still locked has a partial name and remains in the folder, so it is
    // excluded. Any other partial name would have been left by the atomic write just above.
    for (const auto& entry : fs::directory_iterator(downloads)) {
        EXPECT_FALSE(isPartialCopyName(entry.path().filename().string()) && entry.path() != writing.path())
            << "a finished atomic write leaves no partial: " << entry.path();
    }
}

} // namespace
} // namespace zav
