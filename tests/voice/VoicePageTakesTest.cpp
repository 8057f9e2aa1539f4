/*
 * Follows a take from the script through rendering to its end, which is an import into the library
 * or a preview that is played. Each test starts a take on the page model and then reads what
 * reached the fake host: messages, activities and overlays. Most use a real speech engine over a
 * fake backend; tests about cancelling use a held renderer, whose gates decide when a take ends. A
 * take runs in steps on the main queue, so nothing after startGeneration is settled until the
 * queue has run.
 */
#include "FakeSpeechBackend.h"
#include "FakeVoiceLibrary.h"
#include "FakeVoicePageHost.h"
#include "VoiceTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/SerialQueue.h"
#include "voice/MonoWAV.h"
#include "voice/SpeechEngine.h"
#include "voice/VoicePageModel.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using testing::driveVoiceJob;
using testing::FakeSpeechBackend;
using testing::FakeVoiceLibrary;
using testing::FakeVoicePageHost;
using testing::HeldRenderer;

// The page model alone, without the preset samples: voices and readiness, which the model's
// preparation would supply, are set by hand in makePage.
struct VoiceTakeFixture : ::testing::Test {
    ManualMainQueue main;
    FakeVoicePageHost host;
    FakeVoiceLibrary library{main};
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    // Shares the backend with the fixture, so the voices given to the page are the ones this
    // engine can speak with. It works on a serial queue of its own, which is why settle has to
    // wait and not just run the main queue once.
    SpeechEngine engine{backend,
                        std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-test"))};
    std::unique_ptr<VoicePageModel> page;

    void makePage(VoiceRenderer renderer) {
        // The page starts from an empty stored form, so each test sets the fields it depends on.
        host.state[std::string(kVoiceFormKey)] = nlohmann::json::object();
        page = std::make_unique<VoicePageModel>(host, main, library, std::move(renderer));
        page->setVoices(backend->offered);
        page->build();
        page->setReady(true);
    }
    // Waits for the take in up to 20 rounds of 0.05 s, about a second in all, and stops early once
    // no task is left. Then the manual clock moves on, by default past the overlay's 0.18 s delay.
    // Running out of rounds is not reported here, so callers check busy or the results themselves.
    void settle(double seconds = 1) {
        for (int i = 0; i < 20 && page->hasTask(); ++i) {
            main.runUntil([&] { return !page->hasTask(); }, MainQueue::Seconds(0.05));
        }
        main.advance(seconds);
        main.runPending();
    }
};

TEST_F(VoiceTakeFixture, aBlankScriptStartsNothing) {
    makePage(speakWith(engine));
    // Not empty, but nothing is left once the white space is trimmed.
    page->setScript(" \n\t ");
    EXPECT_FALSE(page->buttons().generateEnabled);
    // Called although the button is off, to show that the page refuses by itself and opens no
    // activity.
    page->startGeneration(true);
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(host.messages.back(), std::make_pair(std::string("Enter text to speak."), true));
    EXPECT_TRUE(host.activities.empty());
}

TEST_F(VoiceTakeFixture, aSavedTakeIsImportedWithItsDetailsAndItsFolderRemoved) {
    makePage(speakWith(engine));
    // The spaces at both ends must be gone from the file name checked below. No name is set, so
    // the script supplies it.
    page->setScript("  The doors are closing  ");
    page->chooseVoice(0);
    page->setSpeed(1.25);
    page->startGeneration(true);
    EXPECT_TRUE(page->busy());
    EXPECT_EQ(page->buttons().generateTitle, "Cancel");
    EXPECT_FALSE(page->buttons().previewEnabled);
    ASSERT_EQ(host.activities.size(), 1U);
    EXPECT_TRUE(host.activities[0].id.starts_with("voice-render:"));
    EXPECT_EQ(host.activities[0].title, "Generating voice…");
    EXPECT_EQ(host.overlays.back().state, VoiceHistoryState::loading);
    EXPECT_EQ(host.overlays.back().delay, 0.18);
    EXPECT_FALSE(host.overlays.back().quiet) << "shown over the empty history";
    settle();
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->message(), "Saved 1 voice to your library.");
    ASSERT_TRUE(host.activities[0].message.has_value());
    EXPECT_EQ(*host.activities[0].message, "Generated a voice");
    EXPECT_TRUE(host.activities[0].succeeded);
    EXPECT_TRUE(host.activities[0].announced);
    // There is no place line because the place was left dry, and the last line names the file as
    // it was stored in the library.
    EXPECT_EQ(host.activities[0].details,
              (std::vector<std::string>{"Voice: Nova (female)", "Speed: 1.25×", "Length: 0:00",
                                        "Saved as The doors are closing.wav"}));
    EXPECT_TRUE(
        std::filesystem::exists(library.root.path() / "Imports/Voice Designer/The doors are closing.wav"));
    // One import asks for exactly one library scan; a preview, tested below, asks for none.
    EXPECT_EQ(library.scans, 1);
    EXPECT_EQ(host.overlays.back().state, VoiceHistoryState::ready);
    EXPECT_FALSE(page->renderActivity().has_value());
}

TEST_F(VoiceTakeFixture, aPreviewPlaysAndItsFolderStaysForTheLibraryModelToRemove) {
    makePage(speakWith(engine));
    page->setScript("Preview me");
    // White space only: it differs from an empty name, and the file name has to fall back to a
    // usable word.
    page->setName(" \t ");
    page->choosePlace(9);
    page->startGeneration(false);
    EXPECT_EQ(host.activities[0].title, "Preparing voice preview…");
    EXPECT_TRUE(host.overlays.back().quiet);
    settle();
    ASSERT_EQ(library.played.size(), 1U);
    EXPECT_EQ(library.played[0].second, "Voice preview");
    EXPECT_EQ(library.played[0].first.filename(), "Voice.wav") << "a blank name is not empty: \"Voice\"";
    ASSERT_EQ(library.keptFolders.size(), 1U);
    EXPECT_TRUE(std::filesystem::exists(library.keptFolders[0]));
    EXPECT_EQ(library.keptFolders[0], library.played[0].first.parent_path());
    EXPECT_EQ(page->message(), "Preview ready");
    EXPECT_FALSE(host.activities[0].announced);
    EXPECT_EQ(library.scans, 0);
    // The page leaves the folder to the library, and this fake only records it, so the test
    // removes it.
    std::filesystem::remove_all(library.keptFolders[0]);
}

TEST_F(VoiceTakeFixture, theShippedEngineEndsEveryTakeAsACodeOneFailure) {
    // The page is marked ready by hand, so the take gets past the button's rules and fails in the
    // engine itself.
    makePage(speakWith(SpeechEngine::shared()));
    page->setScript("Hello");
    page->startGeneration(true);
    settle();
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(host.messages.back(), std::make_pair(std::string("AI voice is not part of this build."), true));
    ASSERT_TRUE(host.activities[0].message.has_value());
    EXPECT_EQ(*host.activities[0].message, "AI voice is not part of this build.");
    EXPECT_FALSE(host.activities[0].succeeded);
    EXPECT_EQ(host.overlays.back().state, VoiceHistoryState::error);
    EXPECT_EQ(host.overlays.back().text, "AI voice is not part of this build.");
}

TEST_F(VoiceTakeFixture, aCancelledTakesLateResultNeverTouchesTheNewerTake) {
    HeldRenderer held;
    makePage(held.renderer());
    page->setScript("first");
    page->startGeneration(true);
    // Brings the render to its gate. Without this pass there would be no first take in flight to
    // cancel.
    main.runPending();
    ASSERT_EQ(held.gates.size(), 1U);
    page->cancelGeneration();
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->message(), "Generation cancelled");
    EXPECT_EQ(host.overlays.back().state, VoiceHistoryState::cancelled);
    EXPECT_TRUE(host.activities[0].cancelled);

    page->setScript("second");
    page->startGeneration(true);
    main.runPending();
    ASSERT_EQ(held.gates.size(), 2U);
    // Taken after the second take has started, so that any growth could only come from the late
    // result of the first.
    const std::size_t messagesBefore = host.messages.size();
    // The cancelled render still succeeds, now while another take owns the page. Its result has to
    // be recognised as old: only its own folder may be touched, not the busy state or the
    // messages.
    held.gates[0].complete(true);
    main.runPending();
    EXPECT_TRUE(page->busy()) << "the first take's end does not clear the second's busy";
    EXPECT_EQ(host.messages.size(), messagesBefore) << "no message from the dropped take";
    EXPECT_FALSE(std::filesystem::exists(held.files[0].parent_path())) << "its folder is removed";

    held.gates[1].complete(true);
    settle();
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->message(), "Saved 1 voice to your library.");
}

TEST_F(VoiceTakeFixture, savingCannotBeCancelled) {
    makePage(speakWith(engine));
    // Holds the import open, so that the page stays in the saving state for as long as the checks
    // need.
    library.importGate.emplace();
    page->setScript("slow import");
    page->startGeneration(true);
    // Saving begins only after the engine has rendered on its own queue, so the test waits for the
    // state itself.
    ASSERT_TRUE(main.runUntil([&] { return page->saving(); }));
    EXPECT_EQ(page->buttons().generateTitle, "Saving…");
    EXPECT_EQ(page->buttons().generateAccessibilityLabel, "Saving generated voice");
    EXPECT_FALSE(page->buttons().generateEnabled);
    // Once the import is under way the page ignores a cancel, and the request for a new take after
    // it as well.
    page->cancelGeneration();
    EXPECT_TRUE(page->busy());
    page->startGeneration(false);
    EXPECT_EQ(host.activities.size(), 1U) << "one take at a time";
    library.importGate->complete(true);
    settle();
    EXPECT_FALSE(page->saving());
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->buttons().generateTitle, "Generate voice");
}

TEST_F(VoiceTakeFixture, theShutdownDropsATakeInProgress) {
    HeldRenderer held;
    makePage(held.renderer());
    page->setScript("interrupted");
    page->startGeneration(true);
    main.runPending();
    // Storing the form is the page's shutdown step, and it also drops the take. The render then
    // succeeds too late, and its folder must go without anything being imported.
    page->saveForm();
    held.gates[0].complete(true);
    settle();
    EXPECT_TRUE(host.activities[0].cancelled);
    EXPECT_FALSE(host.activities[0].message.has_value());
    EXPECT_FALSE(std::filesystem::exists(held.files[0].parent_path()));
    EXPECT_FALSE(std::filesystem::exists(library.root.path() / "Imports"));
}

TEST(VoiceTakeDetails, placeOnlyWhenNotDryAndLengthOnlyForAudio) {
    testing::TemporaryFolder folder("details");
    const auto wav = folder.path() / "take.wav";
    // 16000 × 65 samples at 16 kHz last 65 seconds, which has to show as 1:05.
    writeFileAtomically(wav, writeMonoWAV16(std::vector<float>(16000 * 65, 0.0F), 16000));
    EXPECT_EQ(VoicePageModel::takeDetails("Nova", 1.0, 0, wav),
              (std::vector<std::string>{"Voice: Nova", "Speed: 1.00×", "Length: 1:05"}));
    const auto text = folder.path() / "take.txt";
    writeFileAtomically(text, "not audio");
    // Place 10 is named although the file is no audio: the two optional lines are decided
    // separately, one by the place index and one by whether the file can be read.
    EXPECT_EQ(VoicePageModel::takeDetails("Nova", 0.5, 10, text),
              (std::vector<std::string>{"Voice: Nova", "Speed: 0.50×", "Place: Airport"}));
}

} // namespace
} // namespace zav
