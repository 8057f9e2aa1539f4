// Adding files to a project: known sounds as they are, other sound files copied into "Imports/Added"
// and scanned once, the count of the cues really added, and the refusals.
#include "ProjectStoreFixture.h"
#include "../TestSounds.h"
#include "platform/Failure.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectAddSounds.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Each test starts with two indexed sounds and a saved project "A" that has no cues. The setup
// settles first, so that its own pending work does not mix with what the test does.
class ProjectAddSounds : public LibraryProjectsFixture {
protected:
    void SetUp() override {
        openLibrary({"Foley/Door.wav", "Foley/Step.wav"});
        store().document()["projects"] = json::array({projectRecord("A", "Harbour")});
        store().save();
        settle();
    }

    // Adds `files` to the project and runs the task to its end; false when nothing started.
    bool add(const std::vector<fs::path>& files, const std::optional<std::string>& project = "A") {
        // Failures reach this callback as messages and are kept in order, so a test can compare
        // them with the activity log. An empty job means the request was turned down before any
        // work began.
        auto job = startAddingSounds(*model, queue, project, files, [this](const Failure& failure) {
            presented.push_back(failure.message());
        });
        if (!job) {
            return false;
        }
        EXPECT_TRUE(queue.runUntil([&] { return job->isDone(); }));
        // Runs what is still queued once the job reports that it is done, so the checks that
        // follow see its after-effects too.
        queue.runPending();
        return true;
    }

    // The project must exist, as its pointer is not checked. A cue without a path gives an empty
    // string, so the result still has one entry per cue.
    std::vector<std::string> cueRels() {
        std::vector<std::string> rels;
        for (const json& cue : (*store().project("A"))["cues"]) {
            rels.push_back(cue.value("rel", ""));
        }
        return rels;
    }

    // The log must not be empty, because back() has no defined result then.
    const NativeActivityCenter::LogEntry& lastLog() const { return model->activity().log().back(); }

    fs::path outside = makeTemporaryFolder("outside");
    std::vector<std::string> presented;
};

TEST_F(ProjectAddSounds, knownSoundsComeFirstThenTheCopiesOfOutsideSoundFiles) {
    writeTone(outside / "a" / "Boom.wav");
    writeTone(outside / "b" / "Boom.wav");
    writeTone(library / "New" / "Unindexed.wav"); // in the folder but not yet in the index: copied
    test_sounds::writeBytes(outside / "notes.txt", "not a sound");
    // Known and outside files are mixed on purpose. The known ones come out first as Step, Door,
    // and the copies follow as Boom, Boom 2, Unindexed, each group in the order given. The two
    // files named Boom.wav come from different folders and meet in one, which forces the second
    // name. Six paths give five cues, as the text file is dropped.
    ASSERT_TRUE(add({outside / "a" / "Boom.wav", library / "Foley" / "Step.wav", outside / "notes.txt",
                     outside / "b" / "Boom.wav", library / "New" / "Unindexed.wav", library / "Foley" / "Door.wav"}));
    EXPECT_EQ(cueRels(), (std::vector<std::string>{"Foley/Step.wav", "Foley/Door.wav", "Imports/Added/Boom.wav",
                                                   "Imports/Added/Boom 2.wav", "Imports/Added/Unindexed.wav"}));
    EXPECT_FALSE(fs::exists(library / "Imports" / "Added" / "notes.txt")); // not a sound: never copied
    EXPECT_EQ(lastLog().message, "Added 5 sounds to the project");
    EXPECT_EQ(lastLog().outcome, NativeActivityCenter::LogEntry::Outcome::done);
    EXPECT_EQ(lastLog().title, "Adding sounds to the project");
    EXPECT_TRUE(presented.empty());
}

TEST_F(ProjectAddSounds, theMessageCountsTheCuesTheStoreReallyAdded) {
    ASSERT_TRUE(add({library / "Foley" / "Door.wav"}));
    EXPECT_EQ(lastLog().message, "Added 1 sound to the project");
    ASSERT_TRUE(add({library / "Foley" / "Door.wav", library / "Foley" / "Step.wav"}));
    EXPECT_EQ(lastLog().message, "Added 1 sound to the project"); // Door was already a cue
    // An empty list still starts a job and logs a result, unlike a request without a project, for
    // which add() returns false.
    ASSERT_TRUE(add({}));
    EXPECT_EQ(lastLog().message, "Added 0 sounds to the project");
    EXPECT_EQ(cueRels().size(), 2u);
}

TEST_F(ProjectAddSounds, nothingStartsWithoutAProjectOrALibraryFolder) {
    // The log's size is noted first, because the setup may already have written entries. A refused
    // start must add none.
    const std::size_t logged = model->activity().log().size();
    EXPECT_FALSE(add({library / "Foley" / "Door.wav"}, std::nullopt));
    model->library().rootURLOverride.reset();
    // With the override cleared, a root may still be found in another way on the machine that runs
    // the test. The second refusal is therefore checked only when there is none.
    if (!model->library().sourceRootURL()) {
        EXPECT_FALSE(add({library / "Foley" / "Door.wav"}));
    }
    EXPECT_TRUE(model->activity().activities().empty());
    EXPECT_EQ(model->activity().log().size(), logged);
}

TEST_F(ProjectAddSounds, aRefusalDuringACentralizationFailsWithTheStoresSentence) {
    // The job does start, so add() returns true. The refusal comes while it runs, and the same
    // sentence must reach both the log and the callback.
    model->centralizingSounds = true;
    ASSERT_TRUE(add({library / "Foley" / "Door.wav"}));
    model->centralizingSounds = false;
    EXPECT_TRUE(cueRels().empty());
    EXPECT_EQ(lastLog().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    EXPECT_EQ(lastLog().message, ProjectStore::kCentralizingStatus);
    EXPECT_EQ(presented, (std::vector<std::string>{ProjectStore::kCentralizingStatus}));
}

TEST_F(ProjectAddSounds, aCopyThatFailsAddsNothingNotEvenTheKnownSounds) {
    writeTone(outside / "Boom.wav");
    // "Imports" cannot be made: a file stands in its place.
    test_sounds::writeBytes(library / "Imports", "in the way");
    // Door needs no copy and could be added at once, yet the project stays empty. The copies must
    // therefore succeed before any cue is added, so that a failure leaves no half-finished
    // addition.
    ASSERT_TRUE(add({library / "Foley" / "Door.wav", outside / "Boom.wav"}));
    EXPECT_TRUE(cueRels().empty());
    EXPECT_EQ(lastLog().outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    ASSERT_EQ(presented.size(), 1u);
    // The wording of a file error can differ between systems, so the log is compared with the
    // presented message and not with a fixed text.
    EXPECT_EQ(lastLog().message, presented[0]);
}

} // namespace
} // namespace zav::testing
