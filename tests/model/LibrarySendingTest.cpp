/*
 * Drives the ways sounds leave the library: sends to an editor, drags out of the list, and exports
 * that hand over either the library file or a copy in Sent Audio. Each test runs a real model on
 * fakes and a temporary library, calls it, lets the queue work, then reads the status text,
 * activity log, fake tasks and sent-audio records. Those records are shared between the paths, so
 * a copy made by one step is found again by a later one. The order of steps inside a test
 * therefore matters, as does resetting fakes that accumulate between cases.
 */
#include "ModelFixture.h"
#include "platform/Diagnostics.h"
#include "platform/FolderBookmark.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/app/NativeActivityCenter.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zav {
namespace {

using testing::ModelFixture;
using Outcome = NativeActivityCenter::LogEntry::Outcome;
using Front = DesktopHost::FrontmostApplication;

using testing::linkedItemAt;

// The paths name no real files, as the fixture never creates a Many folder. That is enough here:
// the sends that use these items end at the fake direct drop task, the limit, an alert or the
// override.
std::vector<LibrarySnapshot::Item> manyItems(std::size_t count) {
    std::vector<LibrarySnapshot::Item> items;
    for (std::size_t index = 0; index < count; ++index) {
        items.push_back(linkedItemAt("Many/sound " + std::to_string(index) + ".wav"));
    }
    return items;
}

// Folder access that can be refused, counting starts and stops like the system's.
class SwitchableAccess final : public FolderAccess {
public:
    bool refuse = false;

protected:
    // The short circuit means a refused request never reaches the base class, so nothing the base
    // does on a grant takes place. Flipping refuse in mid-test affects the requests made from then
    // on.
    bool grants(const std::filesystem::path& folder) override {
        return !refuse && FolderAccess::grants(folder);
    }
};

// One changed field is enough for a sound to need a rendered copy. Each call returns equal
// settings, so two calls describe the same edit, and tests rely on that to find an earlier copy
// again.
NativeFXSettings louder() {
    NativeFXSettings settings;
    settings.gainDb = 3;
    return settings;
}

// The model holds a bare pointer to access, which is a member of this derived class and is
// destroyed before the members of the base. The model must therefore be released in TearDown,
// before any destructor runs.
class LibrarySendingTest : public ModelFixture {
protected:
    void SetUp() override {
        auto serviceSet = services();
        // Has to be set before make, because the service set is moved into the model on the next
        // line.
        serviceSet.store.folderAccess = &access;
        model = NativeLibraryModel::make(queue, std::move(serviceSet), folder);
        // Counts how often the model reports a change, so tests can check both that a send reports
        // once and that an empty one reports nothing.
        model->onChange = [this] { ++changes; };
        std::filesystem::create_directories(library / "Doors");
        writeFileAtomically(library / "Doors/door.wav", "door bytes");
        writeFileAtomically(library / "bell.wav", "bell bytes");
        writeFileAtomically(folder / "outside.wav", "not in the library");
        // The link's own path lies in the library while its target lies outside. A check on the
        // written path alone would let it through; only resolving the link shows where it leads.
        std::filesystem::create_symlink(folder / "outside.wav", library / "link.wav");
        // Gives the library folder directly instead of through a bookmark. The distinction matters
        // when access is refused: a direct folder still works for an export, and without this
        // override the same export fails.
        model->library().rootURLOverride = library;
        model->content().setItems({door, bell, link, gone});
    }

    // Checked once the model is gone: an analysis pass that a reload started holds the folder until then.
    void TearDown() override {
        ModelFixture::TearDown();
        EXPECT_EQ(access.openCount(), 0) << "folder access left open";
    }

    // Reads the first recorded task object, so it is valid only after SetUp has built a model.
    // What the model hands to background work is collected there and does not run by itself.
    fakes::FakeLibraryModelTasks& tasks() { return *fakes.tasks.front(); }
    fakes::FakeSentAudio& store() {
        // The store is opened on first demand, so it is asked for before the fake is read. This
        // helper therefore opens the store as a side effect, and a test that checks whether it was
        // opened must do so before calling it.
        model->sentAudio();
        return *fakes.delivery->opened;
    }
    std::filesystem::path real(const std::string& rel) const {
        // Only the library folder is resolved; the relative part is appended as written. Drags
        // return resolved paths, which matters where the temporary folder itself is reached
        // through a link, while exports are compared with the plain library path.
        return std::filesystem::canonical(library) / rel;
    }
    void select(const std::vector<LibrarySnapshot::Item>& items) {
        // Both forms are needed: the set says what is selected, but it sorts its ids and loses the
        // sequence. The vector keeps it, and its first entry becomes the current sound, the one a
        // region belongs to.
        std::vector<std::string> order;
        std::set<std::string> ids;
        for (const auto& item : items) {
            order.push_back(item.id);
            ids.insert(item.id);
        }
        model->setSelection(order, ids);
    }

    // Runs an export to its end on the main queue; rethrows its failure.
    std::filesystem::path exportNow(const LibrarySnapshot::Item& item, bool save,
                                    std::optional<SoundRegion> region = std::nullopt,
                                    std::optional<NativeFXSettings> settings = std::nullopt,
                                    std::optional<std::string> application = std::nullopt) {
        // The export finishes inside this function, so a temporary item passed by a caller lives
        // for as long as the job uses it. A failure inside the job surfaces at result(), not when
        // the job is spawned.
        auto job =
            spawn(queue, model->exportAudio(item, save, region, std::move(settings), std::move(application)));
        EXPECT_TRUE(queue.runUntil([&] { return job.isDone(); }));
        return job.result();
    }

    std::string exportFailure(const LibrarySnapshot::Item& item, bool save) {
        try {
            exportNow(item, save);
        } catch (const std::exception& error) {
            return error.what();
        }
        // Returned when the export went through, so a comparison with the expected sentence fails
        // with a readable text instead of passing unnoticed.
        return "no failure";
    }

    SwitchableAccess access;
    const std::filesystem::path library = testing::makeTemporaryFolder("library");
    const LibrarySnapshot::Item door = linkedItemAt("Doors/door.wav");
    const LibrarySnapshot::Item bell = linkedItemAt("bell.wav");
    const LibrarySnapshot::Item link = linkedItemAt("link.wav");
    // Listed in the model but never written to disk: a sound whose file has disappeared.
    const LibrarySnapshot::Item gone = linkedItemAt("gone.wav");
};

// ---- The send entry ---------------------------------------------------------------------------------

TEST_F(LibrarySendingTest, theLimitHoldsOnlyForDirectDropEditorsAndIsCheckedBeforeTheOverride) {
    // Fifty is the largest number a direct drop accepts, so the whole list must arrive in one
    // drop.
    model->sendToEditor(NativeEditorDestination::premiere, manyItems(50));
    queue.runPending();
    ASSERT_EQ(tasks().directDrops.size(), 1u);
    const auto& drop = tasks().directDrops.front();
    EXPECT_EQ(drop.sounds.size(), 50u);
    EXPECT_EQ(drop.destination, NativeEditorDestination::premiere);
    EXPECT_EQ(drop.sourceFolder, library);
    EXPECT_TRUE(drop.activityID.starts_with("task:"));
    EXPECT_EQ(model->status(), "Preparing audio for Premiere Pro…");
    const auto running = model->activity().activities();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running.front().title, "Direct Drop to Premiere Pro…");
    EXPECT_EQ(running.front().total, 50);
    // The status and the activity both changed, yet the model reported it once.
    EXPECT_EQ(changes, 1);

    // The revision counts status updates, so it shows that a sentence was set even where the text
    // alone could not tell.
    const auto statusBefore = model->statusRevision();
    // One sound over the limit. Nothing is cut down to fifty: no second drop starts, the sentence
    // goes to the status and to the log as a failure, and one more change is reported.
    model->sendToEditor(NativeEditorDestination::premiere, manyItems(51));
    queue.runPending();
    EXPECT_EQ(tasks().directDrops.size(), 1u);
    EXPECT_EQ(model->status(), LibrarySending::kLimitSentence);
    EXPECT_EQ(model->statusRevision(), statusBefore + 1);
    ASSERT_FALSE(model->activity().log().empty());
    EXPECT_EQ(model->activity().log().back().title, "Direct Drop");
    EXPECT_EQ(model->activity().log().back().message, LibrarySending::kLimitSentence);
    EXPECT_EQ(model->activity().log().back().outcome, Outcome::failed);
    EXPECT_EQ(changes, 2);

    // The same 51 sounds get the drag instruction here and not the limit sentence, because this
    // editor takes no direct drop.
    model->sendToEditor(NativeEditorDestination::finalCut, manyItems(51));
    ASSERT_EQ(fakes.desktop->alerts.size(), 1u);
    EXPECT_EQ(fakes.desktop->alerts.front().first, "Drag sounds into Final Cut Pro");

    std::vector<std::pair<NativeEditorDestination, std::size_t>> overridden;
    model->setEditorSendOverride([&](NativeEditorDestination destination, const auto& sounds) {
        overridden.emplace_back(destination, sounds.size());
    });
    // With an override in place, 51 sounds still stop at the limit and the override is not called.
    // Checking the override first would let an oversized send slip past the limit.
    model->sendToEditor(NativeEditorDestination::afterEffects, manyItems(51));
    EXPECT_TRUE(overridden.empty());
    EXPECT_EQ(model->status(), LibrarySending::kLimitSentence);
    // Three sounds pass the limit, and now the override takes all three destinations, drag-only
    // ones included. That is why the alert and drop counts below stay at one, left from the
    // earlier sends.
    for (const auto destination : {NativeEditorDestination::afterEffects, NativeEditorDestination::finalCut,
                                   NativeEditorDestination::resolve}) {
        model->sendToEditor(destination, manyItems(3));
    }
    queue.runPending();
    const std::vector<std::pair<NativeEditorDestination, std::size_t>> expected = {
        {NativeEditorDestination::afterEffects, 3},
        {NativeEditorDestination::finalCut, 3},
        {NativeEditorDestination::resolve, 3}};
    EXPECT_EQ(overridden, expected);
    EXPECT_EQ(fakes.desktop->alerts.size(), 1u);
    EXPECT_EQ(tasks().directDrops.size(), 1u);
}

TEST_F(LibrarySendingTest, anEmptySendChangesNothingAndTheSelectionIsSentInSelectionOrder) {
    const auto statusBefore = model->statusRevision();
    // Without a list the send takes the selection, which is empty here; the next call passes an
    // empty list outright. Both routes must end before any status, alert or activity.
    model->sendToEditor(NativeEditorDestination::capCut);
    model->sendToEditor(NativeEditorDestination::resolve, std::vector<LibrarySnapshot::Item>{});
    queue.runPending();
    EXPECT_EQ(model->statusRevision(), statusBefore);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(fakes.desktop->alerts.empty());
    EXPECT_TRUE(model->activity().activities().empty());
    EXPECT_TRUE(tasks().directDrops.empty());

    // The opposite of the order in which SetUp lists the two, so a send that followed the list
    // would put door first and fail below.
    select({bell, door});
    // An absent list means the selection, unlike the empty list above, which means no sounds. The
    // process number is passed through to the drop unchanged.
    model->sendToEditor(NativeEditorDestination::capCut, std::nullopt, 4242);
    queue.runPending();
    ASSERT_EQ(tasks().directDrops.size(), 1u);
    const auto& drop = tasks().directDrops.front();
    ASSERT_EQ(drop.sounds.size(), 2u);
    EXPECT_EQ(drop.sounds[0].id, bell.id);
    EXPECT_EQ(drop.sounds[1].id, door.id);
    EXPECT_EQ(drop.processIdentifier, 4242);
    EXPECT_EQ(model->status(), "Preparing audio for CapCut…");
}

TEST_F(LibrarySendingTest, dragOnlyEditorsAreAnsweredWithTheDragInstructionInFrontOrBehind) {
    struct Case {
        NativeEditorDestination destination;
        bool active;
        std::string title;
        std::string message;
    };
    const std::vector<Case> cases = {
        {NativeEditorDestination::finalCut, true, "Drag sounds into Final Cut Pro",
         "Final Cut Pro takes sounds by drag. Drag them from the list onto your Final Cut Pro timeline."},
        {NativeEditorDestination::resolve, false, "Drag sounds into DaVinci Resolve",
         "DaVinci Resolve takes sounds by drag. Drag them from the list onto the timeline on Resolve's Edit "
         "page."},
    };
    const auto statusBefore = model->statusRevision();
    for (const auto& example : cases) {
        // Decides the route of the answer: an alert while the application is in front, otherwise
        // an in-app notice together with a system notification.
        fakes.desktop->active = example.active;
        // The fakes add to their lists, so what the previous case left is cleared before counting.
        fakes.desktop->alerts.clear();
        fakes.desktop->notifications.clear();
        model->sendToEditor(example.destination, std::vector{door});
        // The dialog is remembered on both routes, and it is there straight after the call,
        // without running the queue.
        ASSERT_TRUE(model->lastDirectDropDialog());
        EXPECT_EQ(model->lastDirectDropDialog()->title, example.title);
        EXPECT_EQ(model->lastDirectDropDialog()->message, example.message);
        if (example.active) {
            ASSERT_EQ(fakes.desktop->alerts.size(), 1u);
            EXPECT_EQ(fakes.desktop->alerts.front(), std::make_pair(example.title, example.message));
            EXPECT_TRUE(fakes.desktop->notifications.empty());
        } else {
            EXPECT_TRUE(fakes.desktop->alerts.empty());
            ASSERT_TRUE(model->activity().notice());
            // The notice has a single text field, so title and message are joined with a full
            // stop, while the notification keeps them apart.
            EXPECT_EQ(model->activity().notice()->message, example.title + ". " + example.message);
            EXPECT_EQ(model->activity().notice()->outcome, Outcome::failed);
            ASSERT_EQ(fakes.desktop->notifications.size(), 1u);
            EXPECT_EQ(fakes.desktop->notifications.front().kind, DesktopHost::NotificationKind::directDrop);
            EXPECT_EQ(fakes.desktop->notifications.front().title, example.title);
            EXPECT_EQ(fakes.desktop->notifications.front().body, example.message);
        }
    }
    // Being told to drag is not a send: the status stays as it was, no change is reported and no
    // activity starts.
    EXPECT_EQ(model->statusRevision(), statusBefore);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(model->activity().activities().empty());
}

TEST_F(LibrarySendingTest, theDirectDropValidityCheckFollowsTheLibrarySourceTheCallerAndTheModel) {
    bool wanted = true;
    model->sendToEditor(NativeEditorDestination::afterEffects, std::vector{door}, std::nullopt,
                        [&] { return wanted; });
    model->sendToEditor(NativeEditorDestination::afterEffects, std::vector{bell});
    queue.runPending();
    ASSERT_EQ(tasks().directDrops.size(), 2u);
    // Copies of the checks, because the list they come from grows with later sends and is cleared
    // further down.
    const auto withCaller = tasks().directDrops[0].isValid;
    const auto plain = tasks().directDrops[1].isValid;
    EXPECT_TRUE(withCaller());
    EXPECT_TRUE(plain());
    // The caller's condition is asked again at each check, so turning it off ends that drop and
    // leaves the other one valid.
    wanted = false;
    EXPECT_FALSE(withCaller());
    EXPECT_TRUE(plain());

    model->reloadSource();
    // The check fails as soon as the reload is requested, before its background work has ended, so
    // a drop under way cannot go on with sounds from the old source.
    EXPECT_FALSE(plain());
    ASSERT_TRUE(queue.runUntil([this] { return backgroundWorkEnded(); }));

    // A send made after the reload is tied to the new state of the source and starts out valid;
    // only drops from before it have expired.
    model->sendToEditor(NativeEditorDestination::afterEffects, std::vector{bell});
    queue.runPending();
    const auto later = tasks().directDrops.back().isValid;
    EXPECT_TRUE(later());
    tasks().directDrops.clear();
    model->shutDown();
    model.reset();
    // The check outlives the model and must answer false then. It can do so only by noticing that
    // the model is gone, not by reaching through a plain pointer to it.
    EXPECT_FALSE(later());
}

// ---- Dragging out -----------------------------------------------------------------------------------

TEST_F(LibrarySendingTest, plainSoundsAreDraggedAsTheirLibraryFilesAndAmountsAloneChangeNothing) {
    NativeFXSettings roomMixOnly;
    roomMixOnly.roomMix = 80;
    // fadeMs is set while fade stays off, so the sound still counts as unedited and the library
    // file itself is handed over.
    roomMixOnly.fadeMs = 40;
    model->setSavedEffects(door.id, roomMixOnly);

    const auto files = model->dragFileURLs({door, bell});
    ASSERT_TRUE(files);
    const LibrarySending::Paths expected = {{door.id, real("Doors/door.wav")}, {bell.id, real("bell.wav")}};
    EXPECT_EQ(*files, expected);
    EXPECT_FALSE(model->dragPreparation().isValid());
    EXPECT_TRUE(tasks().preparations.empty());
    EXPECT_TRUE(store().noted.empty()); // library files have no records to note
    EXPECT_TRUE(store().records().empty());
    // The store was asked for several times in this test, but its folder was opened once.
    EXPECT_EQ(fakes.delivery->openedFolders.size(), 1u);
}

TEST_F(LibrarySendingTest, aSoundThatIsGoneOrLeadsOutOfTheLibraryStopsTheDrag) {
    // An existing file reached through "..": outside the library however it is written.
    LibrarySnapshot::Item escaping =
        linkedItemAt("Doors/../../" + folder.filename().string() + "/outside.wav");
    // Shows that the path leads to an existing file. Without this, the refusal below could come
    // from a missing file and would say nothing about leaving the library.
    ASSERT_TRUE(std::filesystem::exists(library / escaping.rel));
    for (const auto& item : {gone, link, escaping}) {
        const auto before = model->statusRevision();
        // bell is a good sound, yet the whole drag is refused: one bad item stops all of them, and
        // no partial list is returned.
        EXPECT_FALSE(model->dragFileURLs({bell, item})) << item.rel;
        EXPECT_EQ(model->status(), LibrarySending::kUnavailableForDrag);
        // The sentence is the same for all three items, so only the revision proves that each
        // refusal set it anew.
        EXPECT_EQ(model->statusRevision(), before + 1);
    }
    EXPECT_TRUE(tasks().preparations.empty());

    access.refuse = true;
    const auto before = model->statusRevision();
    EXPECT_FALSE(model->dragFileURLs({bell}));
    // Refused folder access stops the drag as well, but here the status is left alone.
    EXPECT_EQ(model->statusRevision(), before);
}

TEST_F(LibrarySendingTest, anEditedSoundIsPreparedInTheBackgroundOnceAndTheNextDragHandsOverTheCopy) {
    model->setSavedEffects(door.id, louder());

    // The edit has no file yet, so this drag returns nothing and starts the preparation. The
    // status tells the user to expect the copy.
    EXPECT_FALSE(model->dragFileURLs({bell, door}));
    EXPECT_EQ(model->status(), LibrarySending::kPreparingVariations);
    const auto statusAfterFirst = model->statusRevision();
    ASSERT_TRUE(model->dragPreparation().isValid());

    EXPECT_FALSE(model->dragFileURLs({bell, door})); // a second drag while it runs
    // The running preparation is recognised: the second drag neither starts another one nor sets
    // the status again.
    EXPECT_EQ(model->statusRevision(), statusAfterFirst);
    ASSERT_TRUE(queue.runUntil([this] { return !model->dragPreparation().isValid(); }));
    EXPECT_EQ(tasks().preparations.size(), 1u);
    EXPECT_EQ(model->status(), LibrarySending::kVariationsReady);
    EXPECT_EQ(fakes.player->renders().size(), 1u);

    ASSERT_TRUE(model->preparedExports().contains(door.id));
    const auto copy = model->preparedExports().at(door.id).url;
    EXPECT_EQ(copy.parent_path().filename(), "Sent Audio");
    ASSERT_EQ(store().records().size(), 1u);
    // The preparation already notes the use, before a drag has handed the copy over.
    EXPECT_EQ(store().records().front().uses, std::vector<std::string>{"Dragged"});

    // Moves the clock so that the lastUsed check below can tell the time of this drag from the
    // time the copy was made.
    queue.advance(60);
    const auto files = model->dragFileURLs({bell, door});
    ASSERT_TRUE(files);
    EXPECT_EQ(files->at(door.id), copy);
    EXPECT_EQ(files->at(bell.id), real("bell.wav"));
    EXPECT_EQ(store().records().front().lastUsed, queue.date());
    // One note for two dragged sounds: bell goes out as its library file and has no record to
    // update.
    ASSERT_EQ(store().noted.size(), 1u);
    EXPECT_EQ(std::get<0>(store().noted.front()), copy);
    EXPECT_EQ(std::get<1>(store().noted.front()), "Dragged");
    EXPECT_EQ(fakes.player->renders().size(), 1u);

    // One field off: that copy is no longer the edit.
    NativeFXSettings changed = louder();
    changed.fade = true;
    model->setSavedEffects(door.id, changed);
    EXPECT_FALSE(model->dragFileURLs({door}));
    EXPECT_EQ(model->status(), LibrarySending::kPreparingVariations);
}

TEST_F(LibrarySendingTest, aFailedPreparationShowsItsSentenceAndKeepsNothingHalfDone) {
    model->setSavedEffects(door.id, louder());
    fakes.player->renderFailure = "This selection is empty or too large to edit. Select a shorter region.";
    EXPECT_FALSE(model->dragFileURLs({door}));
    ASSERT_TRUE(queue.runUntil([this] { return !model->dragPreparation().isValid(); }));
    // The renderer's own sentence reaches the status unchanged, not a general one.
    EXPECT_EQ(model->status(), *fakes.player->renderFailure);
    EXPECT_TRUE(model->preparedExports().empty());
    EXPECT_TRUE(store().records().empty());
}

TEST_F(LibrarySendingTest, aRegionCountsOnlyForTheCurrentSound) {
    select({bell, door});
    // The region belongs to the current sound, which is the first in the selection: bell, not
    // door.
    model->transport().setRegion(SoundRegion{0.5, 1.25});
    EXPECT_EQ(model->soundEdit(bell).second, (SoundRegion{0.5, 1.25}));
    EXPECT_EQ(model->soundEdit(door).second, std::nullopt);
    EXPECT_EQ(model->soundEdit(door).first, NativeFXSettings{});

    const auto files = model->dragFileURLs({door});
    ASSERT_TRUE(files);
    // door is selected too, but the region is not its own, so it needs no copy.
    EXPECT_EQ(files->at(door.id), real("Doors/door.wav"));
    EXPECT_FALSE(model->dragFileURLs({bell})); // bell is current: its region needs a copy
}

TEST_F(LibrarySendingTest, aPreviewRenderOfTheSameEditIsCopiedInsteadOfRenderedAgain) {
    auto job = model->startUp();
    ASSERT_TRUE(job);
    ASSERT_TRUE(queue.runUntil([&] { return job->isDone() && backgroundWorkEnded(); }));
    queue.runPending();
    model->setSavedEffects(door.id, louder());
    model->playSound(door, false, false, std::nullopt, false);
    queue.runPending();
    // The stem of the render's file name serves as its token, as the record checked below shows.
    const std::filesystem::path render = folder / "a1b2c3d4e5f6.wav";
    writeFileAtomically(render, "preview render");
    tasks().ready(PreparedPreview{render, 10, std::nullopt, true});
    queue.runPending();
    ASSERT_TRUE(model->transport().previewRenders().contains(door.id));

    const auto files = model->dragFileURLs({door});
    ASSERT_TRUE(files);
    const auto copy = files->at(door.id);
    EXPECT_EQ(readFile(copy), "preview render");
    // The copy's name ends in the first six characters of the token plus the extension:
    // "a1b2c3.wav" is ten characters, so the match has to start ten before the end.
    EXPECT_EQ(copy.filename().string().find("a1b2c3"), copy.filename().string().size() - 10);
    EXPECT_TRUE(fakes.player->renders().empty());
    ASSERT_EQ(store().records().size(), 1u);
    EXPECT_EQ(store().records().front().token, "a1b2c3d4e5f6");
    EXPECT_EQ(store().records().front().uses, std::vector<std::string>{"Dragged"});

    // A copy that fails is left to the background preparation.
    model->setSavedEffects(bell.id, louder());
    model->playSound(bell, false, false, std::nullopt, false);
    queue.runPending();
    tasks().ready(PreparedPreview{render, 10, std::nullopt, true});
    queue.runPending();
    // Makes the direct copy fail although a matching preview exists. The drag must then behave as
    // if there were none and start a preparation, without passing the failure on.
    tasks().preparedEditFailure = "The edit is no longer prepared";
    EXPECT_FALSE(model->dragFileURLs({bell}));
    EXPECT_EQ(model->status(), LibrarySending::kPreparingVariations);
}

TEST_F(LibrarySendingTest, aPreparedEditIsCopiedOnceAndAGoneRenderWithoutACopyFails) {
    const std::filesystem::path render = folder / "f00dfeed0123.wav";
    try {
        model->tasks().exportPreparedEdit(door, render, louder(), std::nullopt);
        // Reached only if nothing was thrown; without it the test would pass when a missing render
        // is accepted.
        ADD_FAILURE() << "a render that is gone was copied";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), LibrarySending::kEditNoLongerPrepared);
    }
    EXPECT_TRUE(store().records().empty());

    writeFileAtomically(render, "prepared");
    const auto copy = model->tasks().exportPreparedEdit(door, render, louder(), std::nullopt);
    EXPECT_EQ(copy.parent_path(), folder / "Sent Audio");
    std::filesystem::remove(render); // found again by its token: nothing is copied the second time
    EXPECT_EQ(model->tasks().exportPreparedEdit(door, render, louder(), std::nullopt), copy);
    ASSERT_EQ(store().records().size(), 1u);
    EXPECT_EQ(store().records().front().token, "f00dfeed0123");
    // No application was named, so the copy is recorded without a use.
    EXPECT_TRUE(store().records().front().uses.empty());
    EXPECT_EQ(store().records().front().edit, fakes.delivery->describeEdit(louder(), std::nullopt));
}

TEST_F(LibrarySendingTest,
       aFinishedDragIsRecordedForTheProjectAndCountedUnlessItStayedOrWentToTheFileManager) {
    struct Case {
        std::string name;
        NativeDragOperation operation;
        bool inside;
        std::optional<Front> frontmost;
        // The name under which the project collects the sounds, or nothing if the drag must not be
        // recorded.
        std::optional<std::string> collectedAs;
        // How far the second usage count should rise. Two sounds are dragged in each case, so a
        // drag that counts adds 2.
        std::int64_t counted;
    };
    // Two conditions apart: a cancelled drag or one that ends over our window is ignored, while
    // one to the file manager is collected under its name but not counted. Our own application, a
    // nameless one or none at all is collected as "another app".
    const std::vector<Case> cases = {
        {"cancelled", NativeDragOperation::none, false, Front{"Editor", false, false}, std::nullopt, 0},
        {"over our window", NativeDragOperation::copy, true, Front{"Editor", false, false}, std::nullopt, 0},
        {"to the file manager", NativeDragOperation::copy, false, Front{"Files", true, false}, "Files", 0},
        {"to no application", NativeDragOperation::copy, false, std::nullopt, "another app", 2},
        {"to ourselves", NativeDragOperation::move, false, Front{"ZAV Library", false, true}, "another app",
         2},
        {"to a nameless one", NativeDragOperation::copy, false, Front{"", false, false}, "another app", 2},
        {"to an editor", NativeDragOperation::link, false, Front{"Kdenlive", false, false}, "Kdenlive", 2},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        auto& projects = static_cast<fakes::FakeProjectStore&>(model->projects());
        // One model serves all cases, so the collected list is cleared here, and the counts are
        // compared with their value before the drag.
        projects.collected.clear();
        const auto before = model->soundsUsedCounts();
        fakes.desktop->frontmost = example.frontmost;
        // Answers yes only for the point given to the call below, so passing on a different point
        // would show up in the case over our window. The flag is captured by value because the
        // function stays in the fake after this round.
        fakes.desktop->windowContains = [inside = example.inside](DesktopHost::ScreenPoint point) {
            return inside && point.x == -90000;
        };
        model->recordDraggedSounds({door.id, bell.id}, example.operation, {-90000, 12});
        if (example.collectedAs) {
            ASSERT_EQ(projects.collected.size(), 1u);
            EXPECT_EQ(projects.collected.front().first, (std::vector<std::string>{door.id, bell.id}));
            EXPECT_EQ(projects.collected.front().second, *example.collectedAs);
        } else {
            EXPECT_TRUE(projects.collected.empty());
        }
        EXPECT_EQ(model->soundsUsedCounts().second - before.second, example.counted);
        EXPECT_EQ(model->soundsUsedCounts().first, before.first);
    }
}

TEST_F(LibrarySendingTest, thePreferencesReadBooleansOnlyAndTheStoreOpensOnceInTheProjectFolder) {
    // With nothing stored the three answers are true, false and true; the values below are judged
    // against these defaults.
    EXPECT_TRUE(model->sendHitOnPlayhead());
    EXPECT_FALSE(model->sendKeepWithProject());
    EXPECT_TRUE(model->sendInARow());
    model->setStateValue("native:send-hit-on-playhead", false);
    // Text and numbers are not read as booleans, so this "true" leaves the default false in place,
    // and the 0 on the next line leaves the default true.
    model->setStateValue("native:send-keep-with-project", "true");
    model->setStateValue("native:send-in-a-row", 0);
    EXPECT_FALSE(model->sendHitOnPlayhead());
    EXPECT_FALSE(model->sendKeepWithProject());
    EXPECT_TRUE(model->sendInARow());

    model->setStateValue("native:default-editor", "avid");
    // A stored name that matches no editor falls back to After Effects.
    EXPECT_EQ(model->defaultEditor(), NativeEditorDestination::afterEffects);

    // Must come before the first sentAudio call, as that call opens the store.
    EXPECT_FALSE(model->sending().sentAudioWasOpened());
    NativeSentAudio& first = model->sentAudio();
    EXPECT_EQ(&model->sentAudio(), &first);
    EXPECT_EQ(fakes.delivery->openedFolders, std::vector{model->projectStateDirectory()});
}

TEST_F(LibrarySendingTest, expiredCapCutCopiesAreRemovedWithOneLineInTheRightNumber) {
    const auto now = queue.date();
    // Eight days, one more than the week that applies when no cleanup setting is stored.
    const auto old = now - std::chrono::hours(24 * 8);
    auto record = [&](const std::string& path, std::vector<std::string> uses,
                      NativeSentRecord::Date lastUsed) {
        NativeSentRecord result;
        result.path = path;
        result.title = path;
        result.uses = std::move(uses);
        result.created = lastUsed;
        result.lastUsed = lastUsed;
        return result;
    };
    // Only the first two expire: they are old and were used by CapCut alone. The third is just as
    // old but was also dragged, and the fourth was used now. The list must be filled before the
    // store is first opened.
    fakes.delivery->initialRecords = {
        record("Editor Transfers/a/one.wav", {"CapCut"}, old),
        record("Editor Transfers/a/two.wav", {"CapCut"}, old),
        record("Editor Transfers/b/three.wav", {"CapCut", "Dragged"}, old),
        record("Editor Transfers/c/four.wav", {"CapCut"}, now),
    };
    const auto linesBefore = diagnosticLines().size();
    model->removeExpiredCapCutCopies();
    auto lines = diagnosticLines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back(), "Removed 2 expired CapCut copies");
    EXPECT_EQ(store().records().size(), 2u);
    EXPECT_EQ(store().expiries.back().first, NativeCopyCleanup::week);

    model->removeExpiredCapCutCopies();
    EXPECT_EQ(diagnosticLines().size(), linesBefore + 1); // none expired: no line

    // Zero days means never: even after the 40 days added next, nothing is removed and no line is
    // written.
    model->setStateValue("native:copy-cleanup-days", 0);
    queue.advance(86400 * 40);
    model->removeExpiredCapCutCopies();
    EXPECT_EQ(store().expiries.back().first, NativeCopyCleanup::never);
    EXPECT_EQ(diagnosticLines().size(), linesBefore + 1);

    // four.wav is now 40 days old and passes the 30-day limit, so one copy goes and the line uses
    // the singular. three.wav is older still but stays because of its drag.
    model->setStateValue("native:copy-cleanup-days", 30);
    model->removeExpiredCapCutCopies();
    lines = diagnosticLines();
    ASSERT_EQ(lines.size(), linesBefore + 2);
    EXPECT_EQ(lines.back(), "Removed 1 expired CapCut copy");
}

// ---- Export for sending -----------------------------------------------------------------------------

TEST_F(LibrarySendingTest, aPlainSoundIsItsOwnFileAndSavingItMakesARecordedCopy) {
    EXPECT_EQ(exportNow(door, false), library / "Doors/door.wav");
    EXPECT_TRUE(fakes.player->renders().empty());
    // Handing over the library file leaves no record, so the store is not even opened.
    EXPECT_FALSE(model->sending().sentAudioWasOpened());

    model->setStateValue("zavlib:name:" + door.id, "Front: door/slam\nhard");
    const auto copy = exportNow(door, true, std::nullopt, std::nullopt, std::string("Saved"));
    // The title holds a slash and a line break. The record keeps it as typed, but the file name
    // cannot contain the slash, or the copy would land in a subfolder.
    EXPECT_EQ(copy.parent_path(), folder / "Sent Audio");
    EXPECT_TRUE(std::filesystem::exists(copy));
    // Saving renders even a sound without an edit, using default settings, so the result is a
    // separate file and not the library's own.
    ASSERT_EQ(fakes.player->renders().size(), 1u);
    EXPECT_EQ(fakes.player->renders().front().settings, NativeFXSettings{});
    ASSERT_EQ(store().records().size(), 1u);
    const NativeSentRecord& record = store().records().front();
    EXPECT_EQ(record.path, "Sent Audio/" + copy.filename().string());
    EXPECT_EQ(record.soundID, door.id);
    EXPECT_EQ(record.title, "Front: door/slam\nhard");
    EXPECT_EQ(record.edit, "");
    EXPECT_EQ(record.uses, std::vector<std::string>{"Saved"});
    EXPECT_EQ(record.created, queue.date());
    EXPECT_EQ(record.lastUsed, queue.date());
    EXPECT_FALSE(record.voice);
    ASSERT_TRUE(record.token);
    // The token is derived from source file, settings and region, which is what lets a later
    // export of the same edit find this copy.
    EXPECT_EQ(*record.token,
              fakes.player->fxRenderToken(library / "Doors/door.wav", NativeFXSettings{}, std::nullopt));
    EXPECT_EQ(store().saves, 1);
}

TEST_F(LibrarySendingTest, theSameEditSentTwiceIsRenderedOnceAndItsUsesGrowWithoutRepeats) {
    const auto first = exportNow(door, false, std::nullopt, louder(), std::string("Premiere Pro"));
    const auto created = queue.date();
    queue.advance(30);
    const auto second = exportNow(door, false, std::nullopt, louder(), std::string("CapCut"));
    queue.advance(30);
    const auto third = exportNow(door, false, std::nullopt, louder(), std::string("Premiere Pro"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    EXPECT_EQ(fakes.player->renders().size(), 1u);
    ASSERT_EQ(store().records().size(), 1u);
    const NativeSentRecord& record = store().records().front();
    // Premiere Pro was used twice but is listed once, in the place of its first use. created keeps
    // the first time, while lastUsed moves on with each export, here by 60 seconds in all.
    EXPECT_EQ(record.uses, (std::vector<std::string>{"Premiere Pro", "CapCut"}));
    EXPECT_EQ(record.created, created);
    EXPECT_EQ(record.lastUsed, queue.date());
    EXPECT_EQ(record.edit, fakes.delivery->describeEdit(louder(), std::nullopt));

    // Another edit of the same file is another copy.
    NativeFXSettings reversed;
    reversed.reverse = true;
    EXPECT_NE(exportNow(door, false, std::nullopt, reversed), first);
    EXPECT_EQ(store().records().size(), 2u);
    EXPECT_TRUE(store().records().back().uses.empty());
}

TEST_F(LibrarySendingTest, aRenderTheSoundFXPreviewAlreadyMadeIsCopiedNotRenderedAgain) {
    const auto token = fakes.player->fxRenderToken(library / "Doors/door.wav", louder(), std::nullopt);
    const auto cache = cachesFolder() / "com.zavlib.mac" / "NativeFX";
    std::filesystem::create_directories(cache);
    // The cached file is named by the token of exactly this source, edit and region, so the export
    // finds it by name and copies it without rendering.
    writeFileAtomically(cache / (token + ".wav"), "cached render");
    const auto copy = exportNow(door, false, std::nullopt, louder(), std::string("After Effects"));
    EXPECT_EQ(readFile(copy), "cached render");
    EXPECT_TRUE(fakes.player->renders().empty());
    EXPECT_EQ(store().records().size(), 1u);
    // The cache lies outside the test's temporary folders, so it is cleaned by hand; a leftover
    // would let a later run copy it where a render is expected.
    std::filesystem::remove(cache / (token + ".wav"));
}

TEST_F(LibrarySendingTest, theModelsRegionIsTakenOnlyForTheCurrentSoundWithItsStoredEdit) {
    const SoundRegion selected{1, 2};
    struct Case {
        std::string name;
        std::optional<NativeFXSettings> stored;
        std::optional<NativeFXSettings> given;
        bool current;
        // True when the sound is current and the settings given are the stored ones, or there are
        // neither. In the other cases the model's region must not be added on its own.
        bool takesRegion;
    };
    NativeFXSettings other = louder();
    other.gainDb = 6;
    // With 3 dB stored, giving 3 dB takes the region and giving 6 dB does not: different settings
    // are another edit than the one the region was chosen for. Giving nothing while an edit is
    // stored counts as different too.
    const std::vector<Case> cases = {
        {"nothing stored or given", std::nullopt, std::nullopt, true, true},
        {"given equals stored", louder(), louder(), true, true},
        {"given differs from stored", louder(), other, true, false},
        {"given without stored", std::nullopt, louder(), true, false},
        {"stored without given", louder(), std::nullopt, true, false},
        {"not the current sound", std::nullopt, std::nullopt, false, false},
    };
    // One sound per case, so that no case finds another's copy.
    std::vector<LibrarySnapshot::Item> items = {door, bell, link, gone};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        items.push_back(linkedItemAt("Cases/" + std::to_string(index) + ".wav"));
        std::filesystem::create_directories(library / "Cases");
        writeFileAtomically(library / items.back().rel, "case " + std::to_string(index));
    }
    model->content().setItems(items);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& example = cases[index];
        // The first four items are the fixture's own, so case 0 uses items[4], case 1 items[5] and
        // so on.
        const LibrarySnapshot::Item& sound = items[4 + index];
        SCOPED_TRACE(example.name);
        if (example.stored) {
            model->setSavedEffects(sound.id, *example.stored);
        }
        select(example.current ? std::vector{sound, door} : std::vector{door, sound});
        model->transport().setRegion(selected);
        const auto rendersBefore = fakes.player->renders().size();
        // Saving forces a render in every case, even without an edit, so there is always a
        // recorded region to look at.
        exportNow(sound, true, std::nullopt, example.given);
        ASSERT_EQ(fakes.player->renders().size(), rendersBefore + 1);
        const auto render = fakes.player->renders().back();
        EXPECT_EQ(render.source, library / sound.rel);
        EXPECT_EQ(render.region, example.takesRegion ? std::optional(selected) : std::nullopt);
        // The settings given win, then the stored ones, then the defaults. The region follows a
        // separate rule, so a case can use stored settings without the region.
        EXPECT_EQ(render.settings,
                  example.given ? *example.given : example.stored.value_or(NativeFXSettings{}));
    }
}

TEST_F(LibrarySendingTest, failuresKeepTheirSentencesLeaveNoRecordAndEndTheFolderAccess) {
    EXPECT_EQ(exportFailure(gone, false), LibrarySending::kSoundUnavailable);
    EXPECT_EQ(exportFailure(link, true), LibrarySending::kSoundUnavailable);
    // The path steps out of the library by name, where link did so through its target; both give
    // the same sentence as a missing file.
    EXPECT_EQ(exportFailure(linkedItemAt("../outside.wav"), true), LibrarySending::kSoundUnavailable);

    fakes.player->renderFailure = "The effects stopped responding";
    EXPECT_EQ(exportFailure(door, true), "The effects stopped responding");
    EXPECT_TRUE(store().records().empty());
    // The folder may exist after a failed render but must hold nothing. The existence test comes
    // first because is_empty throws for a missing path.
    EXPECT_FALSE(std::filesystem::exists(folder / "Sent Audio") &&
                 !std::filesystem::is_empty(folder / "Sent Audio"));
    fakes.player->renderFailure.reset();

    // A folder given directly goes on without access; a refused bookmark folder would not.
    access.refuse = true;
    EXPECT_EQ(exportNow(door, false), library / "Doors/door.wav");
    // Without the direct folder the model depends on access that is still refused, so even a plain
    // sound that exported a moment ago now fails.
    model->library().rootURLOverride.reset();
    EXPECT_EQ(exportFailure(door, false), LibrarySending::kNoSourceFolder);
    // Checked after failures at several stages: each one must close the access it had opened, as a
    // successful export does.
    EXPECT_EQ(access.openCount(), 0);
}

} // namespace
} // namespace zav
