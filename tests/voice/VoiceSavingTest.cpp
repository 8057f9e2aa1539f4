/*
 * Exercises the path from a voice recipe to a sound in the library: rendering and processing, the
 * temporary folder around a take, the import, and the wait for the library's listing. Most tests
 * spawn a job on a manually driven main queue, run that queue until the job ends, and then read
 * the outcome from `result()`, which returns the value or rethrows the failure. Fake backends and
 * a fake library stand in for the engine and the real listing, so delays pass on a virtual clock.
 * The last test also starts other processes, since it checks takes held by more than one running
 * copy.
 */
#include "voice/VoiceSaving.h"
#include "FakeSpeechBackend.h"
#include "FakeVoiceLibrary.h"
#include "KilledCopy.h"
#include "VoiceTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/SerialQueue.h"
#include "platform/StateFiles.h"
#include "storage/app/ApplicationFolders.h"
#include "voice/MonoWAV.h"
#include "voice/SpeechEngine.h"
#include "voice/VoiceGeneratorError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using testing::driveVoiceJob;
using testing::FakeSpeechBackend;
using testing::FakeVoiceLibrary;
using testing::TemporaryFolder;

// Gives bare file names, not paths, and does not descend into subfolders. The order is whatever
// the file system yields, so compare whole lists only when at most one entry is expected; with
// more entries the tests check just the count.
std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries.push_back(entry.path().filename());
    }
    return entries;
}

// Member order matters: `engine` is built from `backend`, so `backend` must be declared first. The
// test keeps its own pointer to the backend to set failures and count renders while the engine
// uses it.
struct SpeakFixture : ::testing::Test {
    ManualMainQueue main;
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    SpeechEngine engine{backend,
                        std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-test"))};
    TemporaryFolder folder{"speak"};

    // Speaks `recipe` into "take.wav"; the error's code, or 0.
    int speakInto(NativeVoiceRecipe recipe, std::string* message = nullptr) {
        // Each call writes to the same "take.wav", so a later take replaces an earlier one and a
        // test can speak several recipes in a row.
        Job<> job = spawn(main, speak(std::move(recipe), folder.path() / "take.wav", engine));
        driveVoiceJob(main, job);
        try {
            // Rethrows what the job failed with. Only a VoiceGeneratorError becomes a code;
            // another exception type escapes and fails the test.
            job.result();
            return 0;
        } catch (const VoiceGeneratorError& error) {
            if (message != nullptr) {
                *message = error.message();
            }
            return error.code();
        }
    }
    std::string take() const { return readFile(folder.path() / "take.wav"); }
};

TEST_F(SpeakFixture, withoutPitchOrRoomTheEnginesBytesArePassedOnUntouched) {
    // A pitch as small as 0.0005 or -0.001 counts as no pitch, and an empty or unknown place
    // counts as "dry". All nine combinations must give the engine's exact bytes, which a decode
    // and re-encode might not.
    for (const double pitch : {0.0, 0.0005, -0.001}) {
        for (const char* place : {"dry", "", "unknown"}) {
            ASSERT_EQ(speakInto({"two words", 3, 1.0F, pitch, place}), 0);
            EXPECT_EQ(take(),
                      writeMonoWAV16(FakeSpeechBackend::sineTake("two words"), FakeSpeechBackend::kRate))
                << pitch << " " << place;
        }
    }
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::filesystem::path>{"take.wav"})
        << "the engine's own file is gone";
}

TEST_F(SpeakFixture, pitchAndPlaceMakeANewMonoTake) {
    // Pitch 12 doubles the playback rate, so the take comes out with half the samples. Place "dry"
    // keeps a room tail from adding to that length.
    ASSERT_EQ(speakInto({"two words", 3, 1.0F, 12, "dry"}), 0);
    const auto up = readMonoWAV16(take());
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->samples.size(), FakeSpeechBackend::sineTake("two words").size() / 2);

    // Pitch is 0 here, so the extra length can come only from the room.
    ASSERT_EQ(speakInto({"two words", 3, 1.0F, 0, "hall"}), 0);
    const auto hall = readMonoWAV16(take());
    ASSERT_TRUE(hall.has_value());
    EXPECT_EQ(hall->sampleRate, FakeSpeechBackend::kRate);
    EXPECT_GT(hall->samples.size(), FakeSpeechBackend::sineTake("two words").size()) << "the room's tail";
    EXPECT_EQ(folderEntries(folder.path()).size(), 1U);
}

TEST_F(SpeakFixture, failuresCarryTheirCodesAndLeaveNoEngineFile) {
    std::string message;
    // The backend's own sentence must reach the caller unchanged under code 1. The folder must end
    // up empty: neither the engine's file nor a "take.wav" remains.
    backend->failWith = "The voice model is missing.";
    EXPECT_EQ(speakInto({"hello", 3, 1.0F, 0, "hall"}, &message), 1);
    EXPECT_EQ(message, "The voice model is missing.");
    EXPECT_TRUE(folderEntries(folder.path()).empty());

    // Clears the failure first; otherwise the code 1 expected below could come from the backend
    // instead of from the check of the numbers.
    backend->failWith.reset();
    const int rendersBefore = backend->renders.load();
    // Each pair has one value that is not finite, in speed or in pitch, and the other valid, so
    // each field's check is tested by itself. An unchanged render count shows that the backend was
    // not asked.
    for (const auto& [speed, pitch] :
         std::vector<std::pair<float, double>>{{std::numeric_limits<float>::quiet_NaN(), 0},
                                               {std::numeric_limits<float>::infinity(), 0},
                                               {1.0F, std::numeric_limits<double>::quiet_NaN()},
                                               {1.0F, -std::numeric_limits<double>::infinity()}}) {
        EXPECT_EQ(speakInto({"hello", 3, speed, pitch, "hall"}), 1);
    }
    EXPECT_EQ(backend->renders.load(), rendersBefore) << "refused before any work";
}

// An engine whose takes are not 16-bit mono WAV files.
class StereoSpeechBackend final : public SpeechBackend {
public:
    SpeechResult<std::vector<SpeechVoice>> voices() override { return std::vector<SpeechVoice>{}; }
    SpeechResult<SpeechRender> render(const std::string&, std::int32_t, float,
                                      const std::filesystem::path& file) override {
        std::string bytes = writeMonoWAV16(std::vector<float>(100, 0.1F), 16000);
        // Byte 22 of a plain WAV header is the low byte of the little-endian channel count, so 1
        // becomes 2 and the file declares itself stereo while the rest stays as written.
        bytes[22] = 2;
        writeFileAtomically(file, bytes);
        return SpeechRender{file, 0.1, 16000};
    }
};

TEST_F(SpeakFixture, aTakeThatCannotBeProcessedIsCodeTwoButPassesWhenNothingIsApplied) {
    SpeechEngine stereo(std::make_shared<StereoSpeechBackend>(),
                        std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-test")));
    // Like `speakInto`, but on the stereo engine, and it also checks the message of each failure.
    auto speakStereo = [&](NativeVoiceRecipe recipe) {
        Job<> job = spawn(main, speak(std::move(recipe), folder.path() / "take.wav", stereo));
        driveVoiceJob(main, job);
        try {
            job.result();
            return 0;
        } catch (const VoiceGeneratorError& error) {
            EXPECT_EQ(error.message(), "The generated voice could not be processed.");
            return error.code();
        }
    };
    // Pitch 3 needs the samples, so the take has to be decoded, and a stereo file is refused. With
    // pitch 0 and "dry" below, nothing needs decoding and the same file passes.
    EXPECT_EQ(speakStereo({"x", 1, 1.0F, 3, "dry"}), 2);
    EXPECT_TRUE(folderEntries(folder.path()).empty());
    EXPECT_EQ(speakStereo({"x", 1, 1.0F, 0, "dry"}), 0) << "copied unchanged";
}

TEST(SaveVoice, theShippedEngineEndsEveryTakeWithTheBuildsSentence) {
    ManualMainQueue main;
    FakeVoiceLibrary library(main);
    std::filesystem::path tookFolder;
    VoiceRenderer renderer = [&tookFolder](NativeVoiceRecipe recipe, std::filesystem::path file) {
        // The folder is chosen inside the save, so the renderer is where the test can learn it. It
        // must be read before `file` is moved into `speak`.
        tookFolder = file.parent_path();
        return speak(std::move(recipe), std::move(file), SpeechEngine::shared());
    };
    Job<LibrarySnapshot::Item> job = spawn(
        main, saveVoiceToLibrary({"Hello there", 0, 1.0F, 0, "hall"}, std::nullopt, library, main, renderer));
    driveVoiceJob(main, job);
    try {
        job.result();
        ADD_FAILURE() << "no engine, no take";
    } catch (const VoiceGeneratorError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.message(), "AI voice is not part of this build.");
    }
    // An empty path does not exist either, so without this the next check would pass even if the
    // renderer had never run.
    ASSERT_FALSE(tookFolder.empty());
    EXPECT_FALSE(std::filesystem::exists(tookFolder)) << "the take's folder is removed";
    EXPECT_EQ(library.scans, 0);
}

struct SaveFixture : ::testing::Test {
    ManualMainQueue main;
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    SpeechEngine engine{backend,
                        std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-test"))};
    FakeVoiceLibrary library{main};

    // Only starts the save; the caller must drive the job before reading its result. The job works
    // on the fixture's library, queue and engine, so it must not outlive them.
    Job<LibrarySnapshot::Item> save(NativeVoiceRecipe recipe, std::optional<std::string> name) {
        return spawn(
            main, saveVoiceToLibrary(std::move(recipe), std::move(name), library, main, speakWith(engine)));
    }
};

TEST_F(SaveFixture, aSavedTakeIsNamedFromItsTextUnderAFreeNameAndItsFolderIsGone) {
    // No name and an empty name both fall back to the text. "Door: slams/shut" loses the
    // characters unfit for a file name and becomes "Door slams shut"; the second save finds that
    // taken and gets " 2".
    for (const std::optional<std::string>& name :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        Job<LibrarySnapshot::Item> job = save({"Door: slams/shut", 3, 1.0F, 0, "dry"}, name);
        driveVoiceJob(main, job);
        (void)job.result();
    }
    // A name of blanks only does not fall back to the text "ignored"; it ends as the plain
    // "Voice". With the two takes above that makes three files.
    Job<LibrarySnapshot::Item> named = save({"ignored", 3, 1.0F, 0, "dry"}, " \n ");
    driveVoiceJob(main, named);
    EXPECT_EQ(named.result().rel, "Imports/Voice Designer/Voice.wav") << "a blank name is not empty";
    EXPECT_EQ(folderEntries(library.root.path() / "Imports" / "Voice Designer").size(), 3U);
    EXPECT_TRUE(std::filesystem::exists(library.root.path() / "Imports/Voice Designer/Door slams shut.wav"));
    EXPECT_TRUE(
        std::filesystem::exists(library.root.path() / "Imports/Voice Designer/Door slams shut 2.wav"));
    EXPECT_EQ(library.scans, 3) << "each import starts a quick check";
}

TEST_F(SaveFixture, nothingImportedIsCodeThreeAndASlowListingIsCodeFour) {
    library.importNothing = true;
    Job<LibrarySnapshot::Item> nothing = save({"hello", 3, 1.0F, 0, "dry"}, std::nullopt);
    driveVoiceJob(main, nothing);
    try {
        nothing.result();
        ADD_FAILURE();
    } catch (const VoiceGeneratorError& error) {
        EXPECT_EQ(error.code(), 3);
        EXPECT_EQ(error.message(), "The voice could not be saved.");
    }

    library.importNothing = false;
    // Half a second more than the 15 seconds the save waits, so the wait must run out before the
    // sound is listed. The 60 virtual seconds given to the drive leave ample room for that.
    library.listingDelay = 15.5;
    Job<LibrarySnapshot::Item> slow = save({"hello", 3, 1.0F, 0, "dry"}, std::nullopt);
    driveVoiceJob(main, slow, 60, 0.1);
    // The clock also moves while the rendering runs on a loaded machine; the wait is what follows the import.
    ASSERT_TRUE(library.importedAt);
    const double waited = std::chrono::duration<double>(main.now() - *library.importedAt).count();
    // The clock moves in steps of 0.1, so the measured wait can miss 15 by a step or so; 0.3
    // allows for that.
    EXPECT_NEAR(waited, 15.0, 0.3);
    try {
        slow.result();
        ADD_FAILURE();
    } catch (const VoiceGeneratorError& error) {
        EXPECT_EQ(error.code(), 4);
        EXPECT_EQ(error.message(),
                  "The voice was saved to Voice Designer, but the library has not shown it yet.");
    }
    EXPECT_TRUE(std::filesystem::exists(library.root.path() / "Imports/Voice Designer/hello.wav"))
        << "a sound not yet listed stays in the library";
}

TEST(WaitForLibraryItem, pollsEveryTenthOfASecondAndAZeroWaitDoesNotLook) {
    ManualMainQueue main;
    FakeVoiceLibrary library(main);
    // NaN is included because it fails every ordered comparison: a guard written as `seconds <= 0`
    // would let it through. Each job must end in a single `runPending`, with the clock not moved.
    for (const double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        Job<std::optional<LibrarySnapshot::Item>> job =
            spawn(main, waitForLibraryItem("a.wav", library, main, seconds));
        main.runPending();
        ASSERT_TRUE(job.isDone());
        EXPECT_FALSE(job.result().has_value());
    }
    EXPECT_EQ(library.lookups, 0);

    Job<std::optional<LibrarySnapshot::Item>> job =
        spawn(main, waitForLibraryItem("a.wav", library, main, 1.0));
    driveVoiceJob(main, job, 5, 0.1);
    EXPECT_FALSE(job.result().has_value());
    // One second at a tenth per poll is about ten lookups; one either way allows for the first and
    // last poll and for rounding.
    EXPECT_GE(library.lookups, 9);
    EXPECT_LE(library.lookups, 11);

    Job<std::optional<LibrarySnapshot::Item>> cancelled =
        spawn(main, waitForLibraryItem("a.wav", library, main, 100.0));
    // Lets the job reach its wait before it is cancelled. The clock is never advanced afterwards,
    // so only the cancellation can end the 100 seconds, and it ends them with no item, not an
    // exception.
    main.runPending();
    cancelled.cancel();
    main.runPending();
    ASSERT_TRUE(cancelled.isDone()) << "a cancelled wait ends without waiting out its time";
    EXPECT_FALSE(cancelled.result().has_value());
}

TEST(RenderToTemporaryFile, aFailedRenderRemovesItsFolder) {
    ManualMainQueue main;
    std::filesystem::path seen;
    VoiceRenderer failing = [&seen](NativeVoiceRecipe, std::filesystem::path file) -> Task<> {
        seen = file;
        // Leaves a file behind, so the cleanup has to remove a folder that is not empty.
        writeFileAtomically(file, "partial");
        throw Failure("The renderer failed.");
        // Never reached, but it makes the lambda a coroutine, so the exception is thrown within
        // the task and not by the call that creates it.
        co_return;
    };
    Job<std::filesystem::path> job =
        spawn(main, renderToTemporaryFile({"x", 0, 1.0F, 0, "dry"}, "Name", failing));
    main.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_THROW(job.result(), Failure);
    EXPECT_EQ(seen.filename(), "Name.wav");
    EXPECT_TRUE(seen.parent_path().filename().string().starts_with("zav-native-voice-"));
    EXPECT_FALSE(std::filesystem::exists(seen.parent_path()));
}

// A take's folder is held locked while the take is in use: the start's sweep leaves this run's take and
// another running copy's, takes the folder a killed render left with the half take in it, and nothing
// that only looks like a take's folder; a take let go removes its folder.
TEST(VoiceTakeFolders, aKilledTakesFolderGoesAtTheNextStartAndHeldOnesStay) {
    namespace fs = std::filesystem;
    // Sets up the folders before any take exists. The second call, further down, plays the next
    // start, whose sweep is under test.
    ASSERT_TRUE(prepareApplicationFolders());
    const auto renderInChild = [](const test::ProcessAtWork::Answer& answer) {
        ManualMainQueue main;
        const VoiceRenderer halfATake = [&answer](NativeVoiceRecipe, fs::path file) -> Task<> {
            // The temporary stream closes at the end of this statement, so the half take is on
            // disk before `answer` reports its path.
            std::ofstream(file) << "RIFF, half a take";
            answer({file.string()});
            co_return;
        };
        Job<fs::path> job = spawn(main, renderToTemporaryFile({"x", 0, 1.0F, 0, "dry"}, "Take", halfATake));
        main.runPending();
        if (job.isDone()) {
            removeTemporaryFolder(job.result()); // the held one, once the test lets it go
        }
    };
    const test::ProcessAtWork killed(renderInChild, test::ProcessAtWork::Ending::killed);
    // Must stay in scope until the checks after the sweep: dropping it lets the child go on and
    // remove its own folder.
    const test::ProcessAtWork running(renderInChild, test::ProcessAtWork::Ending::heldUntilDropped);
    const fs::path killedFolder = killed.path(0).parent_path();
    ASSERT_TRUE(fs::exists(killed.path(0)));
    EXPECT_EQ(killedFolder.parent_path(), voiceTakeParent());
    // What follows the prefix is an upper-case UUID, the form that tells a take's folder from the
    // look-alikes below.
    EXPECT_TRUE(isUpperCaseUuidText(killedFolder.filename().string().substr(kVoiceTakeFolderPrefix.size())));

    ManualMainQueue main;
    const VoiceRenderer whole = [](NativeVoiceRecipe, fs::path file) -> Task<> {
        std::ofstream(file) << "RIFF, a whole take";
        co_return;
    };
    // The job ends here, but the take stays held until `removeTemporaryFolder` is called on it, so
    // the sweep must pass over it.
    Job<fs::path> own = spawn(main, renderToTemporaryFile({"x", 0, 1.0F, 0, "dry"}, "Own", whole));
    main.runPending();
    ASSERT_TRUE(own.isDone());
    const fs::path take = own.result();
    // Both carry the prefix, but one continues with a word and the other with a UUID in lower
    // case. Nobody holds them, so only their names can spare them.
    const std::vector<fs::path> lookAlikes = {voiceTakeParent() / "zav-native-voice-notes",
                                              voiceTakeParent() /
                                                  "zav-native-voice-2b0d2f0a-1c9e-4b7e-9a51-0c3d5e7f9a1b"};
    for (const fs::path& folder : lookAlikes) {
        fs::create_directories(folder);
    }

    ASSERT_TRUE(prepareApplicationFolders());
    EXPECT_FALSE(fs::exists(killedFolder));
    EXPECT_TRUE(fs::exists(running.path(0))) << "another running copy's take";
    EXPECT_TRUE(fs::exists(take)) << "this run's take";
    for (const fs::path& folder : lookAlikes) {
        EXPECT_TRUE(fs::exists(folder)) << folder;
        // The sweep leaves these, so the test removes them itself from the shared parent folder.
        fs::remove_all(folder);
    }

    // Takes the path of the file, yet the whole folder around it must go.
    removeTemporaryFolder(take);
    EXPECT_FALSE(fs::exists(take.parent_path()));
}

} // namespace
} // namespace zav
