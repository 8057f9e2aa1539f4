/*
 * Checks the search for duplicate sounds from the candidates built out of stored facts to the
 * groups and the summary in the activity log. The fixture opens a model on fake services: digests
 * come from the tasks fake, prints from a callback that can fail or be held up. The quick check is
 * called directly, while the full check is a task that needs the queue to run until it is done.
 * The mutex, the condition variable and the print members are shared between the test and that
 * callback.
 */
#include "model/LibraryDuplicates.h"
#include "ModelFixture.h"
#include "platform/Diagnostics.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::itemAt;
using testing::makeTemporaryFolder;
using testing::ModelFixture;
using Groups = LibraryDuplicates::Groups;

// Keeps the order of the groups and of the sounds in them, so the comparisons below check the
// order as well as the membership.
std::vector<std::vector<std::string>> namesOf(const Groups& groups) {
    std::vector<std::vector<std::string>> names;
    for (const auto& group : groups) {
        names.emplace_back();
        for (const auto& item : group) {
            names.back().push_back(item.name);
        }
    }
    return names;
}

// Eight equal bytes, so two prints match exactly when they are made from the same value.
AudioPrint printOf(std::uint8_t value) {
    return AudioPrint{std::vector<std::uint8_t>(8, value)};
}

// A model over a library of sounds given by name and size; sounds named with "nopeaks" get no waveform.
// The finder groups by digest (the tasks fake sets digests by id) and by equal prints.
class LibraryDuplicatesTest : public ModelFixture {
protected:
    // The expected texts hold numbers in this locale's form, such as "1,234" and "3.1 MB", so the
    // locale is fixed for the test and set back after it.
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override {
        ModelFixture::TearDown();
        setFormattingLocale("");
    }

    void openLibrary(const std::vector<std::pair<std::string, std::int64_t>>& sounds,
                     bool withFolder = true) {
        // Works on the services before the model is made, because they are moved into it. The
        // callback captures the fixture and uses its members whenever a check asks for prints.
        auto withPrints = services();
        withPrints.computeAudioPrints = [this](const std::unordered_set<std::string>& wanted,
                                               const fs::path& folder, const std::optional<fs::path>& file,
                                               std::function<void(std::int64_t, std::int64_t)> progress,
                                               std::stop_token) {
            std::unique_lock lock(mutex);
            // Recorded before the wait, so a test can see that the check has got as far as the
            // prints while it is still held up. The wait gives up the mutex, which lets the test
            // look and later release it.
            printRequests.push_back(wanted);
            released.wait(lock, [this] { return !holdPrints; });
            printFolders.push_back(folder);
            printFiles.push_back(file);
            // Looked at after the wait, and each time anew, so a test can make one check fail and
            // let the next one succeed on the same model.
            if (printFailure) {
                throw std::runtime_error(*printFailure);
            }
            progress(1, 2);
            std::unordered_map<std::string, AudioPrint> result;
            for (const auto& [id, print] : prints) {
                // Only prints that were asked for are returned. A test can therefore give a print
                // to a sound that must not be compared and see that it stays out.
                if (wanted.contains(id)) {
                    result.emplace(id, print);
                }
            }
            return result;
        };
        model = NativeLibraryModel::make(queue, std::move(withPrints), folder);
        model->onChange = [this] { ++changes; };
        model->activity().setCompletionSound([](bool) {});
        LibraryScanResult result;
        result.library.root = library.string();
        for (const auto& [name, sizeKb] : sounds) {
            auto item = itemAt(name, sizeKb);
            if (name.find("nopeaks") == std::string::npos) {
                // Has to be stored before the item is moved into the list below, since it is keyed
                // by the item's id.
                result.peaks[item.id] = PeakSnapshot{2.5, 48000, 2, {1, 50, 100}, std::nullopt};
            }
            result.library.items.push_back(std::move(item));
        }
        if (withFolder) {
            model->library().rootURLOverride = library;
            model->applyLibrarySnapshot(std::move(result));
        } else {
            // Without a folder the sounds and peaks are put in directly. The model then knows the
            // sounds but has no place to read their files from.
            model->content().setItems(std::move(result.library.items));
            model->setPeaks(std::move(result.peaks));
        }
    }

    std::string idOf(const std::string& rel) const {
        return NativeLibraryModel::Link::fromRelativePath(rel).id;
    }
    // Takes the newest fake, so it is to be called after openLibrary has made the model. Digests
    // set earlier would not reach that model.
    fakes::FakeLibraryModelTasks& tasks() { return *fakes.tasks.back(); }

    // Runs the queue until the job ends and then whatever is still pending, so the callers look at
    // the log only after the work queued by the check has run as well.
    Groups runAudioCheck() {
        auto job = spawn(queue, model->findAudioDuplicates());
        EXPECT_TRUE(queue.runUntil([&] { return job.isDone(); }));
        queue.runPending();
        return job.result();
    }

    const NativeActivityCenter::LogEntry& lastLog() const {
        // back() on an empty log would be undefined; throwing makes the test fail with a reason.
        if (model->activity().log().empty()) {
            throw std::logic_error("nothing was logged");
        }
        return model->activity().log().back();
    }

    fs::path library = makeTemporaryFolder("library");
    // Guards holdPrints and the recorded requests while a check is under way. Changing holdPrints
    // then needs the lock and a notification, or the waiting callback may miss it.
    std::mutex mutex;
    std::vector<std::unordered_set<std::string>> printRequests;
    std::vector<fs::path> printFolders;
    std::vector<std::optional<fs::path>> printFiles;
    std::map<std::string, AudioPrint> prints;
    std::optional<std::string> printFailure;
    bool holdPrints = false;
    std::condition_variable released;
};

TEST_F(LibraryDuplicatesTest, aCandidateIsBuiltFromTheStoredFactsOnlyForSoundsWithAWaveform) {
    openLibrary({{"Boom.WAV", 12}, {"nopeaks.wav", 3}, {"Archive.tar.gz", 4}, {"NoExtension", 5}});
    const auto& items = model->items();
    NativeSearchMeasurement measured;
    measured.centroid = 1234.5;
    measured.flatness = 0.25;
    // Only the first sound gets a measurement and classes. The others show that missing facts
    // leave these fields empty without keeping the sound from being a candidate.
    model->content().measurements[items[0].id] = measured;
    model->content().soundClasses[items[0].id] = SoundClasses{{7u << 16 | 900}};

    const auto boom = model->duplicateCandidate(items[0]);
    ASSERT_TRUE(boom);
    EXPECT_EQ(boom->id, items[0].id);
    // Format and base name are in lower case although the file is called "Boom.WAV", so names that
    // differ only in case give the same values.
    EXPECT_EQ(boom->format, "wav");
    EXPECT_EQ(boom->sizeKb, 12);
    EXPECT_EQ(boom->duration, 2.5);
    EXPECT_EQ(boom->sampleRate, 48000);
    EXPECT_EQ(boom->channels, 2);
    EXPECT_EQ(boom->peaks, (std::vector<std::int64_t>{1, 50, 100}));
    EXPECT_EQ(boom->centroid, 1234.5);
    EXPECT_EQ(boom->flatness, 0.25);
    EXPECT_EQ(boom->fingerprint, SoundClasses{{7u << 16 | 900}});
    // Digest and print are not among the stored facts; they are left empty when the candidate is
    // built.
    EXPECT_FALSE(boom->contentHash);
    EXPECT_FALSE(boom->audioPrint);
    EXPECT_EQ(boom->baseName, "boom");

    EXPECT_FALSE(model->duplicateCandidate(items[1])); // no waveform, no candidate
    const auto archive = model->duplicateCandidate(items[2]);
    ASSERT_TRUE(archive);
    // Only the last extension counts: "Archive.tar.gz" splits into "archive.tar" and "gz". The
    // sound without a dot below keeps its whole name and has an empty format.
    EXPECT_EQ(archive->format, "gz");
    EXPECT_EQ(archive->baseName, "archive.tar");
    EXPECT_FALSE(archive->centroid);
    EXPECT_FALSE(archive->fingerprint);
    const auto bare = model->duplicateCandidate(items[3]);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->format, "");
    EXPECT_EQ(bare->baseName, "noextension");

    const auto all = model->duplicateCandidates();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, items[0].id); // library order
    EXPECT_EQ(all[1].id, items[2].id);
    // Unlike the candidates, this map also has the sound without a waveform: four paths against
    // three candidates.
    EXPECT_EQ(model->relativePathsByID().at(items[1].id), "nopeaks.wav");
    EXPECT_EQ(model->relativePathsByID().size(), 4u);
}

TEST_F(LibraryDuplicatesTest, theQuickCheckGroupsByDigestAndKeepsOnlySoundsStillInTheLibrary) {
    openLibrary(
        {{"Boom.wav", 2}, {"Boom copy.wav", 2}, {"Hit.wav", 1}, {"Hit 2.wav", 1}, {"nopeaks.wav", 1}});
    // The sound without a waveform has the same digest as the Boom pair but is no candidate, so
    // the group stays at two. The digests of the Hit pair differ, so the equal sizes alone do not
    // group them.
    tasks().digests = {{idOf("Boom.wav"), "aa"},
                       {idOf("Boom copy.wav"), "aa"},
                       {idOf("Hit.wav"), "bb"},
                       {idOf("Hit 2.wav"), "cc"},
                       {idOf("nopeaks.wav"), "aa"}};
    EXPECT_EQ(namesOf(model->findExactDuplicates()),
              (std::vector<std::vector<std::string>>{{"Boom", "Boom copy"}}));

    // Groups are mapped back through the current library: a vanished sound drops out, and so does a group
    // left with one sound; the finder's order stays.
    const auto candidates = model->duplicateCandidates();
    DuplicateCandidate gone;
    gone.id = idOf("Gone.wav");
    // Candidates 0 to 3 are Boom, Boom copy, Hit and Hit 2. The first group loses the vanished
    // sound and keeps two, the second is left with Boom alone and goes, and the third stays in its
    // reversed order.
    const LibraryDuplicates::CandidateGroups found = {
        {candidates[3], gone, candidates[2]}, {gone, candidates[0]}, {candidates[1], candidates[0]}};
    EXPECT_EQ(namesOf(model->duplicateItemGroups(found)),
              (std::vector<std::vector<std::string>>{{"Hit 2", "Hit"}, {"Boom copy", "Boom"}}));
}

TEST_F(LibraryDuplicatesTest, withoutALibraryFolderThereAreNoDigestsAndNoPrints) {
    openLibrary({{"Boom.wav", 2}, {"Boom copy.wav", 2}}, false);
    // Digests and prints that would match are supplied, so the empty results come from the missing
    // folder and not from a lack of matches.
    tasks().digests = {{idOf("Boom.wav"), "aa"}, {idOf("Boom copy.wav"), "aa"}};
    prints = {{idOf("Boom.wav"), printOf(9)}, {idOf("Boom copy.wav"), printOf(9)}};
    EXPECT_TRUE(model->findExactDuplicates().empty());
    EXPECT_TRUE(runAudioCheck().empty());
    EXPECT_TRUE(printRequests.empty());
    EXPECT_EQ(lastLog().message, "No duplicates found");
    // The sounds still count as checked, since candidates need only the stored facts and no
    // folder.
    EXPECT_EQ(lastLog().details, std::vector<std::string>{"Checked 2 sounds"});
}

TEST_F(LibraryDuplicatesTest, theFullCheckAddsPrintsForTheFindersCandidatesAndReportsOneGroupInTheSingular) {
    openLibrary({{"Boom.wav", 2}, {"Boom take.wav", 2}, {"Hit.wav", 1}});
    // The finder asks for two of the three sounds. Hit has an equal print too, so its absence from
    // the group shows that prints are made only for the sounds asked for.
    fakes.maintenance->finder->wantPrints = std::vector<std::string>{idOf("Boom.wav"), idOf("Boom take.wav")};
    prints = {
        {idOf("Boom.wav"), printOf(9)}, {idOf("Boom take.wav"), printOf(9)}, {idOf("Hit.wav"), printOf(9)}};
    std::vector<std::int64_t> progress;
    model->activity().addObserver([&] {
        for (const auto& running : model->activity().activities()) {
            if (running.id == "duplicates") {
                progress.push_back(running.done);
            }
        }
    });

    const Groups groups = runAudioCheck();
    EXPECT_EQ(namesOf(groups), (std::vector<std::vector<std::string>>{{"Boom", "Boom take"}}));
    ASSERT_EQ(printRequests.size(), 1u);
    EXPECT_EQ(printRequests[0], (std::unordered_set<std::string>{idOf("Boom.wav"), idOf("Boom take.wav")}));
    EXPECT_EQ(printFolders[0], library);
    EXPECT_EQ(printFiles[0], model->library().printsCacheURL());
    // The callback reports 1 of 2 while it runs. Finding that 1 among the values seen by the
    // observer shows that its progress reaches the activity.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 1), progress.end());

    const auto& entry = lastLog();
    EXPECT_EQ(entry.title, "Finding duplicates"); // the log keeps titles without their ellipsis
    EXPECT_EQ(entry.message, "1 duplicate group found");
    EXPECT_EQ(entry.outcome, NativeActivityCenter::LogEntry::Outcome::done);
    EXPECT_EQ(entry.details,
              (std::vector<std::string>{"Checked 3 sounds", "1 extra copy · 2 KB", "Boom: 2 copies"}));
}

TEST_F(LibraryDuplicatesTest, theSummaryCountsExtrasAndSizesAndNamesAtMostFiveGroups) {
    struct Case {
        std::vector<std::size_t> groupSizes;
        std::int64_t checked;
        std::string message;
        std::vector<std::string> details;
    };
    // One sound in a group is the original and the rest are extras: sizes 3 and 2 give 2 + 1 = 3,
    // and six pairs with a group of four give 6 + 3 = 9. In the last case seven groups are counted
    // but only S0 to S4 are named.
    const Case cases[] = {
        {{}, 0, "No duplicates found", {"Checked 0 sounds"}},
        {{}, 1, "No duplicates found", {"Checked 1 sound"}},
        {{2},
         1234,
         "1 duplicate group found",
         {"Checked 1,234 sounds", "1 extra copy · 1 KB", "S0: 2 copies"}},
        {{3, 2},
         5,
         "2 duplicate groups found",
         {"Checked 5 sounds", "3 extra copies · 3 KB", "S0: 3 copies", "S1: 2 copies"}},
        {{2, 2, 2, 2, 2, 2, 4},
         16,
         "7 duplicate groups found",
         {"Checked 16 sounds", "9 extra copies · 9 KB", "S0: 2 copies", "S1: 2 copies", "S2: 2 copies",
          "S3: 2 copies", "S4: 2 copies"}},
    };
    for (const Case& c : cases) {
        Groups groups;
        for (std::size_t index = 0; index < c.groupSizes.size(); ++index) {
            groups.emplace_back();
            for (std::size_t copy = 0; copy < c.groupSizes[index]; ++copy) {
                // The first sound of a group has 1000 KB and its copies 1 KB, so counting the
                // first by mistake would show at once in the expected sizes.
                auto item = itemAt("S" + std::to_string(index) +
                                       (copy == 0 ? "" : " " + std::to_string(copy)) + ".wav",
                                   copy == 0 ? 1000 : 1);
                groups.back().push_back(item);
            }
        }
        const auto summary = LibraryDuplicates::summary(groups, c.checked);
        EXPECT_EQ(summary.message, c.message) << c.checked;
        EXPECT_EQ(summary.details, c.details) << c.checked;
    }
    // Sizes of the extras only, in decimal units of 1,024-byte kilobytes.
    Groups large = {{itemAt("Big.wav", 1), itemAt("Big 2.wav", 1500), itemAt("Big 3.wav", 1500)}};
    // The two extras have 3000 KB together: 3000 × 1024 = 3,072,000 bytes, or 3.072 million, shown
    // as 3.1 MB. The first sound's 1 KB is not part of it.
    EXPECT_EQ(LibraryDuplicates::summary(large, 3).details[1], "2 extra copies · 3.1 MB");
}

TEST_F(LibraryDuplicatesTest, whenPrintsCannotBeComputedTheDigestGroupsAreReportedAndTheFailureLogged) {
    openLibrary({{"Boom.wav", 2}, {"Boom copy.wav", 2}, {"Hit.wav", 1}, {"Hit take.wav", 1}});
    // The Boom pair can be found by digest alone and the Hit pair by print alone, so the result
    // tells which of the two ways worked.
    tasks().digests = {{idOf("Boom.wav"), "aa"}, {idOf("Boom copy.wav"), "aa"}};
    prints = {{idOf("Hit.wav"), printOf(5)}, {idOf("Hit take.wav"), printOf(5)}};
    printFailure = "the prints file is damaged";
    // The number of lines is compared with this one, because earlier code may have logged lines of
    // its own.
    const auto linesBefore = diagnosticLines().size();

    const Groups groups = runAudioCheck();
    EXPECT_EQ(namesOf(groups), (std::vector<std::vector<std::string>>{{"Boom", "Boom copy"}}));
    EXPECT_EQ(lastLog().message, "1 duplicate group found");
    const auto lines = diagnosticLines();
    // Exactly one line more, so the failure is reported once and is not repeated for each sound.
    // The check itself still ends with a normal result.
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_NE(lines.back().find("the prints file is damaged"), std::string::npos);

    // With prints again, the second pair is found as well.
    printFailure.reset();
    EXPECT_EQ(namesOf(runAudioCheck()),
              (std::vector<std::vector<std::string>>{{"Boom", "Boom copy"}, {"Hit", "Hit take"}}));
    EXPECT_EQ(lastLog().message, "2 duplicate groups found");
}

TEST_F(LibraryDuplicatesTest, aSoundTrashedDuringTheFullCheckIsLeftOutOfItsGroups) {
    openLibrary(
        {{"Boom.wav", 2}, {"Boom copy.wav", 2}, {"Boom take.wav", 2}, {"Hit.wav", 1}, {"Hit 2.wav", 1}});
    tasks().digests = {{idOf("Boom.wav"), "aa"},
                       {idOf("Boom copy.wav"), "aa"},
                       {idOf("Boom take.wav"), "aa"},
                       {idOf("Hit.wav"), "bb"},
                       {idOf("Hit 2.wav"), "bb"}};
    // Replaces the file operation by one that does nothing, so the Trash action succeeds without
    // files on disk.
    model->library().fileActionOperationOverride = [](const LibraryStore::FileTarget&, LibraryFileAction) {};
    // Set before the check is started, so that the callback cannot slip through before the sound
    // is trashed.
    holdPrints = true;
    auto job = spawn(queue, model->findAudioDuplicates());
    // Reaching the print request means that the candidates have been taken. The callback waits off
    // this thread, so the queue stays free to run the Trash action.
    ASSERT_TRUE(queue.runUntil([&] {
        std::lock_guard lock(mutex);
        return !printRequests.empty();
    }));
    // The candidates were taken; the Trash empties the lists before the check ends.
    auto trash =
        model->duplicateOrTrashSounds(LibraryFileAction::trash, {model->items()[1], model->items()[4]});
    ASSERT_TRUE(trash);
    {
        std::lock_guard lock(mutex);
        holdPrints = false;
        released.notify_all();
    }
    // Both jobs need the queue and may end in either order, so the wait is for the two together.
    ASSERT_TRUE(queue.runUntil([&] { return job.isDone() && trash->isDone(); }));
    queue.runPending();
    // Boom copy and Hit 2 were trashed. The first group goes from three sounds to two and stays,
    // while the second is left with Hit alone and is dropped.
    EXPECT_EQ(namesOf(job.result()), (std::vector<std::vector<std::string>>{{"Boom", "Boom take"}}));
    const auto& log = model->activity().log();
    // Looks through the whole log, since the check's entry need not be the last with two jobs
    // running. It still says 5 sounds, the number of candidates taken at the start, not the 3 that
    // are left.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& entry) {
        return entry.message == "1 duplicate group found" && entry.details.front() == "Checked 5 sounds";
    }));
}

} // namespace
} // namespace zav
