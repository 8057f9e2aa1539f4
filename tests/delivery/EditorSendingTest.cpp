/*
 * Checks what sendToEditor and sendToEditorWithProgress do for each kind of destination: a compact
 * window for the drag editors, script placement for After Effects, and copied files with a
 * prepared window for CapCut. The fixture builds the services from fakes that note what was asked
 * of them, and run drives the task on a manual main queue until it is done. Fakes must be set up
 * before a send and are read after it. They keep their entries for the whole test, so later checks
 * count on top of earlier sends or clear the lists first.
 */
#include "delivery/EditorSending.h"

#include "../TestSounds.h"
#include "DeliveryTestSupport.h"
#include "platform/AudioFileReader.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/Workspace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace zav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::application;
using testing::TemporaryFolder;

// The handoff windows as a list of what was asked of them; a compact window can be made to refuse.
class FakeHandoff final : public EditorHandoffPresenter {
public:
    // Holds copies of the arguments, so an entry can still be read once the send that made it is
    // over.
    struct Compact {
        std::vector<NativeEditorAudio> sounds;
        NativeEditorDestination destination;
        std::optional<fs::path> sourceFolder;
    };
    std::vector<Compact> compact;
    std::vector<std::pair<NativeEditorDestination, std::vector<NativeEditorAsset>>> prepared;
    bool refuses = false;

    void presentCompact(const std::vector<NativeEditorAudio>& sounds, NativeEditorDestination destination,
                        const std::optional<fs::path>& sourceFolder) override {
        // The refusal comes before the entry is stored, so a refused window leaves no trace in the
        // list.
        if (refuses) {
            throw Failure("A selected sound is unavailable. Check its source folder.");
        }
        compact.push_back({sounds, destination, sourceFolder});
    }
    void presentPrepared(NativeEditorDestination destination,
                         const std::vector<NativeEditorAsset>& assets) override {
        prepared.emplace_back(destination, assets);
    }
};

// A script runner that answers from a list, one answer per placement, and remembers what it placed, under
// which application name and on which thread.
class FakeScripts {
public:
    // Answers are taken by position. Once the list is used up, or if it is empty, a placement
    // succeeds with "Placed".
    std::vector<SpotResult> answers;
    // Guards the two lists below, because placements run on threads other than the main one. The
    // tests read them without the lock, after the send has finished.
    std::mutex mutex;
    std::vector<std::pair<fs::path, std::string>> placed;
    std::vector<std::thread::id> threads;

    // The returned function points back to this object, which must outlive each send. The lambda
    // is not a coroutine itself and hands a plain pointer to the static one. A coroutine lambda
    // would keep its captures in the closure, which may be gone before the task runs.
    ScriptPlacement placement() {
        return [this](const SpotTarget&, fs::path file, std::string appName) -> Task<SpotResult> {
            return answer(this, std::move(file), std::move(appName));
        };
    }

private:
    // The file and the name are taken by value so that they live in the coroutine's own frame.
    static Task<SpotResult> answer(FakeScripts* self, fs::path file, std::string appName) {
        std::lock_guard lock(self->mutex);
        // Read before the entry is added, so the first placement gets answer 0. Clearing the list
        // of placements therefore also starts the answers again from the beginning.
        const std::size_t index = self->placed.size();
        self->placed.emplace_back(std::move(file), std::move(appName));
        self->threads.push_back(std::this_thread::get_id());
        co_return index < self->answers.size() ? self->answers[index] : SpotResult{true, "Placed", false};
    }
};

class EditorSendingTest : public ::testing::Test {
protected:
    // The result points to members of the fixture, so it is good only during the test. Repeated
    // calls give new objects that share the same fakes.
    EditorSendServices services() {
        EditorSendServices result;
        result.handoff = &handoff_;
        result.workspace = &workspace_;
        result.applicationFolder = root_ / "ZAV Library";
        result.place = scripts_.placement();
        return result;
    }

    // Files are numbered from 0 and titles from 1, so hit-0.wav is called "Hit 1". A later call in
    // the same test uses the files that already exist and writes only the missing ones. Each holds
    // 800 frames.
    std::vector<NativeEditorAudio> sounds(std::size_t count) {
        std::vector<NativeEditorAudio> list;
        for (std::size_t index = 0; index < count; ++index) {
            const fs::path file = root_ / "library" / ("hit-" + std::to_string(index) + ".wav");
            if (!fs::exists(file)) {
                EXPECT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, 800, 48000, 440, 0.5f), 48000,
                                                    SF_FORMAT_WAV | SF_FORMAT_PCM_16));
            }
            list.push_back({"Hit " + std::to_string(index + 1), file});
        }
        return list;
    }

    // The task needs the main queue to be pumped, which runUntil does for at most 60 seconds. A
    // failure inside the task comes out of result as an exception, and thrownBy relies on that.
    SpotResult run(Task<SpotResult> task) {
        Job<SpotResult> job = spawn(main_, std::move(task));
        EXPECT_TRUE(main_.runUntil([&] { return job.isDone(); }, 60s));
        return job.result();
    }

    // Gives the message of a Failure, or an empty text if the task ended normally. Exceptions of
    // unrelated types pass on to the test.
    std::string thrownBy(Task<SpotResult> task) {
        try {
            run(std::move(task));
        } catch (const Failure& failure) {
            return failure.message();
        }
        return {};
    }

    // An unrelated application is listed first, so taking the first entry would pick the wrong
    // one. Entries are added to those already there, not put in their place.
    void runAfterEffects(std::string name = "Adobe After Effects 2025") {
        workspace_.applications.push_back(application("Finder-like", "org.example.files", 10));
        workspace_.applications.push_back(application(std::move(name), "com.adobe.AfterEffects", 42));
    }

    // Gives an empty list if nothing was ever transferred. Directory order is not defined, so a
    // position in this list means something only when it holds a single folder.
    std::vector<fs::path> transfers() {
        std::vector<fs::path> folders;
        const fs::path root = root_ / "ZAV Library" / "Editor Transfers";
        if (fs::exists(root)) {
            for (const auto& entry : fs::directory_iterator(root)) {
                folders.push_back(entry.path());
            }
        }
        return folders;
    }

    // Members are destroyed in reverse order, so the folder declared first goes last, after the
    // fakes that hold paths into it.
    TemporaryFolder root_{"sending"};
    ManualMainQueue main_;
    FakeHandoff handoff_;
    FakeWorkspace workspace_;
    FakeScripts scripts_;
};

TEST_F(EditorSendingTest, DragEditorsGetTheHandoffWindowWhateverTheNumberOfSounds) {
    for (const auto destination : {NativeEditorDestination::finalCut, NativeEditorDestination::resolve}) {
        // Sixty sounds would be refused for the other destinations, so success here shows that
        // their limit does not apply to dragging.
        const SpotResult result =
            run(sendToEditor(sounds(60), destination, true, root_ / "library", services()));
        EXPECT_EQ(result,
                  (SpotResult{true, "Ready to drag into " + std::string(displayName(destination)), false}));
    }
    ASSERT_EQ(handoff_.compact.size(), 2u);
    EXPECT_EQ(handoff_.compact[0].sounds.size(), 60u);
    EXPECT_EQ(handoff_.compact[0].destination, NativeEditorDestination::finalCut);
    EXPECT_EQ(handoff_.compact[1].destination, NativeEditorDestination::resolve);
    EXPECT_EQ(handoff_.compact[1].sourceFolder, root_ / "library");

    // The window's refusal passes through as it came.
    handoff_.refuses = true;
    // The refusal reaches the caller as an exception and is not turned into a failed SpotResult.
    EXPECT_EQ(
        thrownBy(sendToEditor(sounds(1), NativeEditorDestination::resolve, false, std::nullopt, services())),
        "A selected sound is unavailable. Check its source folder.");
    // The drag editors use neither scripts nor transfer folders, even though the sends above asked
    // for copies.
    EXPECT_TRUE(scripts_.placed.empty());
    EXPECT_TRUE(transfers().empty());
}

TEST_F(EditorSendingTest, MoreThanFiftySoundsAreRefusedForScriptsAndCapCut) {
    // After Effects is running, so it is the number of sounds that gets refused and not a missing
    // editor.
    runAfterEffects();
    for (const auto destination : {NativeEditorDestination::afterEffects, NativeEditorDestination::premiere,
                                   NativeEditorDestination::capCut}) {
        EXPECT_EQ(run(sendToEditor(sounds(51), destination, true, std::nullopt, services())),
                  SpotResult::failure("Choose 50 sounds or fewer, or drag the full selection."));
    }
    EXPECT_TRUE(scripts_.placed.empty());
    EXPECT_TRUE(transfers().empty());
    EXPECT_TRUE(handoff_.prepared.empty());

    // Fifty are accepted.
    EXPECT_TRUE(
        run(sendToEditor(sounds(50), NativeEditorDestination::afterEffects, true, std::nullopt, services()))
            .ok);
    // The refused sends placed nothing, so all 50 belong to the accepted one. The limit itself is
    // still allowed.
    EXPECT_EQ(scripts_.placed.size(), 50u);
}

TEST_F(EditorSendingTest, ScriptEditorsAnswerWithTheirOwnTexts) {
    struct Case {
        std::string name;
        NativeEditorDestination destination;
        std::size_t sounds;
        std::vector<RunningApplication> running;
        std::string message;
    };
    const std::string afterEffectsNotRunning =
        "Open After Effects and a project, then send again. You can also drag sounds into After Effects.";
    const std::string premiereUnavailable =
        "Premiere Pro doesn't take sounds sent from another app yet. Drag the "
        "sound into your Premiere timeline instead";
    // The first two rows have no editor running either, so the empty selection must be noticed
    // first. Premiere gives the same answer whether it runs or not. For After Effects, no entry at
    // all asks the user to open it, while an entry that is prohibited or has ended counts as not
    // available.
    const std::vector<Case> cases = {
        {"no sounds", NativeEditorDestination::afterEffects, 0, {}, "Select a sound first"},
        {"no sounds for Premiere", NativeEditorDestination::premiere, 0, {}, "Select a sound first"},
        {"not running", NativeEditorDestination::afterEffects, 1, {}, afterEffectsNotRunning},
        {"Premiere not running", NativeEditorDestination::premiere, 1, {}, premiereUnavailable},
        {"Premiere running",
         NativeEditorDestination::premiere,
         1,
         {application("Adobe Premiere Pro 2025", "com.adobe.PremierePro.25", 7)},
         premiereUnavailable},
        {"prohibited",
         NativeEditorDestination::afterEffects,
         1,
         {application("Adobe After Effects", "com.adobe.AfterEffects", 9, ActivationPolicy::prohibited)},
         "After Effects is not available"},
        {"terminated",
         NativeEditorDestination::afterEffects,
         1,
         {application("Adobe After Effects", "com.adobe.AfterEffects", 9, ActivationPolicy::regular, true)},
         "After Effects is not available"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The list is replaced in each round, so no application is left over from the case before.
        workspace_.applications = item.running;
        EXPECT_EQ(run(sendToEditor(sounds(item.sounds), item.destination, true, std::nullopt, services())),
                  SpotResult::failure(item.message));
    }
    EXPECT_TRUE(scripts_.placed.empty());
}

TEST_F(EditorSendingTest, AfterEffectsPlacesSoundsOneByOneAndStopsAtTheFirstFailure) {
    runAfterEffects();
    // The third answer must never be asked for. The second one is a failure with its last flag
    // set, and it has to come back with that flag intact.
    scripts_.answers = {{true, "Placed Hit 1", false},
                        {false, "After Effects refused the file", true},
                        {true, "Placed Hit 3", false}};
    const auto three = sounds(3);
    EXPECT_EQ(run(sendToEditor(three, NativeEditorDestination::afterEffects, true, std::nullopt, services())),
              (SpotResult{false, "After Effects refused the file", true}));
    ASSERT_EQ(scripts_.placed.size(), 2u);
    // The script is addressed to the name that the running application reports, here the 2025 one,
    // and not to the fallback name.
    EXPECT_EQ(scripts_.placed[0], std::make_pair(three[0].url, std::string("Adobe After Effects 2025")));
    EXPECT_EQ(scripts_.placed[1].first, three[1].url);
    // Each placement ran away from the main thread.
    for (const std::thread::id thread : scripts_.threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }

    // All placed: the last sound's answer. A nameless application is addressed by the fallback name.
    scripts_.placed.clear();
    scripts_.answers = {
        {true, "Placed Hit 1", false}, {true, "Placed Hit 2", false}, {true, "Placed Hit 3", true}};
    // The identifier is in lower case here, so matching a running editor must not depend on case.
    workspace_.applications = {application("", "com.adobe.aftereffects", 42)};
    EXPECT_EQ(
        run(sendToEditor(three, NativeEditorDestination::afterEffects, false, std::nullopt, services())),
        (SpotResult{true, "Placed Hit 3", true}));
    ASSERT_EQ(scripts_.placed.size(), 3u);
    EXPECT_EQ(scripts_.placed[2].second, "Adobe After Effects 2026");
}

TEST_F(EditorSendingTest, AnEditorThatQuitsMidwayStopsTheSend) {
    runAfterEffects();
    // The first placement's answer arrives after the editor went away.
    EditorSendServices quitting = services();
    // The application list is emptied inside the first placement, which still goes on to succeed.
    // The second sound then finds no editor, so whether it runs has to be looked up again before
    // each sound and not once per send.
    quitting.place = [this](const SpotTarget& target, fs::path file,
                            std::string appName) -> Task<SpotResult> {
        workspace_.applications.clear();
        // The function from placement() is a temporary that is gone before its task has finished.
        // That works because the task holds the pointer to the scripts and owns its other
        // arguments.
        return scripts_.placement()(target, std::move(file), std::move(appName));
    };
    EXPECT_EQ(
        run(sendToEditor(sounds(3), NativeEditorDestination::afterEffects, true, std::nullopt, quitting)),
        SpotResult::failure("Open After Effects and a project, then send again. You can also drag sounds "
                            "into After Effects."));
    // One placement was made before the editor was missed, and its success does not hide the later
    // failure.
    EXPECT_EQ(scripts_.placed.size(), 1u);
}

TEST_F(EditorSendingTest, CapCutGetsNumberedCopiesInANewTransferFolderAndTheirWindow) {
    const SpotResult one =
        run(sendToEditor(sounds(1), NativeEditorDestination::capCut, true, std::nullopt, services()));
    EXPECT_EQ(one, (SpotResult{true, "1 sound ready for CapCut", false}));
    ASSERT_EQ(transfers().size(), 1u);
    ASSERT_EQ(handoff_.prepared.size(), 1u);
    EXPECT_EQ(handoff_.prepared[0].first, NativeEditorDestination::capCut);
    ASSERT_EQ(handoff_.prepared[0].second.size(), 1u);
    // The copy's name is a two-digit number and the sound's title with the space turned into a
    // hyphen. The source file is hit-0.wav, so the name does not come from there.
    EXPECT_EQ(handoff_.prepared[0].second[0].url, transfers()[0] / "01-Hit-1.wav");
    // Matches the 800 frames that sounds() writes, so the length was read from the audio.
    EXPECT_EQ(handoff_.prepared[0].second[0].frames, 800);

    // A second send makes a second transfer folder and a new window.
    EXPECT_EQ(run(sendToEditor(sounds(12), NativeEditorDestination::capCut, true, std::nullopt, services()))
                  .message,
              "12 sounds ready for CapCut");
    // The earlier folder stays and is not reused, so files from the first send remain where its
    // window shows them.
    EXPECT_EQ(transfers().size(), 2u);
    EXPECT_EQ(handoff_.prepared.size(), 2u);

    // Without copies the own files are shown and no folder is made.
    const auto own = sounds(2);
    // The third argument decides about copies. With false the window gets the paths of the library
    // files themselves.
    EXPECT_TRUE(run(sendToEditor(own, NativeEditorDestination::capCut, false, std::nullopt, services())).ok);
    EXPECT_EQ(transfers().size(), 2u);
    EXPECT_EQ(handoff_.prepared.back().second[1].url, own[1].url);
}

TEST_F(EditorSendingTest, ACapCutSendThatFailsLeavesNoTransferFolder) {
    EXPECT_EQ(thrownBy(sendToEditor({}, NativeEditorDestination::capCut, true, std::nullopt, services())),
              "Select a sound first");
    // Two good sounds come before the bad one, so the failure can fall after copies were already
    // made. Those must then be removed together with their folder.
    auto broken = sounds(2);
    testing::writeText(root_ / "library" / "notes.wav", "not audio");
    broken.push_back({"Notes", root_ / "library" / "notes.wav"});
    // The name ends in .wav but the content is plain text, so the error comes from reading the
    // file. It reaches the caller as an exception of its own type.
    EXPECT_THROW(run(sendToEditor(broken, NativeEditorDestination::capCut, true, std::nullopt, services())),
                 AudioFileError);
    ASSERT_TRUE(transfers().empty());
    EXPECT_TRUE(handoff_.prepared.empty());
}

TEST_F(EditorSendingTest, WithProgressRecordsOnlyTheCopiesItMade) {
    // Only the ids are filled in, because the recorder below looks at nothing but the length of
    // the list.
    std::vector<LibrarySnapshot::Item> items(3);
    for (std::size_t index = 0; index < items.size(); ++index) {
        items[index].id = "id-" + std::to_string(index);
    }
    struct Recorded {
        std::size_t index;
        fs::path copy;
        std::size_t items;
        NativeEditorDestination recordAs;
    };
    std::vector<Recorded> recorded;
    const SentSoundRecorder record = [&](std::size_t index, const fs::path& copy,
                                         const std::vector<LibrarySnapshot::Item>& list,
                                         NativeEditorDestination recordAs) {
        // The copy must already be on disk when it is recorded, so recording cannot come before
        // copying.
        EXPECT_TRUE(fs::is_regular_file(copy));
        recorded.push_back({index, copy, list.size(), recordAs});
    };

    const auto three = sounds(3);
    EXPECT_EQ(run(sendToEditorWithProgress(three, NativeEditorDestination::capCut, true, std::nullopt, items,
                                           record, NativeEditorDestination::capCut, services()))
                  .message,
              "3 sounds ready for CapCut");
    ASSERT_EQ(recorded.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        // Records arrive in the order of the sounds, and each index points to the same sound in
        // the prepared window. The recorder gets the whole list of items each time, not only the
        // matching one.
        EXPECT_EQ(recorded[index].index, index);
        EXPECT_EQ(recorded[index].copy, handoff_.prepared[0].second[index].url);
        EXPECT_EQ(recorded[index].items, 3u);
        EXPECT_EQ(recorded[index].recordAs, NativeEditorDestination::capCut);
    }

    // Own files, the drag editors and scripts record nothing.
    recorded.clear();
    // Without a running editor the After Effects send would fail, and an empty record would then
    // prove nothing.
    runAfterEffects();
    for (const auto destination : {NativeEditorDestination::capCut, NativeEditorDestination::resolve,
                                   NativeEditorDestination::afterEffects}) {
        // Copies are switched off only for CapCut. Resolve and After Effects are sent with copies
        // asked for and must still record nothing.
        run(sendToEditorWithProgress(three, destination, destination != NativeEditorDestination::capCut,
                                     std::nullopt, items, record, destination, services()));
    }
    EXPECT_TRUE(recorded.empty());

    // More sounds than items: the sounds without an item are not recorded.
    items.resize(1);
    // All three sounds are sent, but only index 0 has an item. Recording must stop at the shorter
    // list and not read past its end.
    run(sendToEditorWithProgress(three, NativeEditorDestination::capCut, true, std::nullopt, items, record,
                                 NativeEditorDestination::capCut, services()));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].index, 0u);
}

} // namespace
} // namespace zav
