/*
 * Drives a page session on faked services and compares its state, its notices and the stored
 * values after each step. Renders run as tasks that drain finishes, so a check before it sees work
 * under way and one after it sees the mixdown. The library tests write real sound files beneath a
 * temporary folder and count how often that folder is open. The package tests use no session: they
 * add entries to an in-memory library and read back the drafts list, the same stored key through
 * which the session finds a sound it saved earlier.
 */
#include "StudioSessionTestSupport.h"
#include "TestSounds.h"

#include "composition/model/StudioCoding.h"
#include "studio/session/StudioPackageSounds.h"
#include "studio/session/StudioPageSession.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>

// The session's side of the Studio page: the start page's section rule, hiding, showing and leaving,
// whether closing asks, library sounds and the sounds of a project package.
namespace zav::studio_session_test {
namespace {

using StartSection = StudioChoices::StartSection;

// A page session on the faked services, with its drafts counted.
class CountingPageSession : public StudioPageSession {
public:
    using StudioPageSession::mutableHistory;
    using StudioPageSession::mutableRenderWork;
    using StudioPageSession::StudioPageSession;
    // Counts the call in place of the base class's work, so a test can tell that a draft was due
    // without looking into storage.
    void storeDraft() override { ++drafts; }
    int drafts = 0;
};

struct PageSessionHarness : SessionServices {
    // The body runs before the members are destroyed, so tasks still waiting finish while the
    // session they report to exists.
    ~PageSessionHarness() { drain(); }
    // The services live in the base, which is built before this member and destroyed after it; the
    // session can therefore use them for its whole life.
    CountingPageSession session{services()};
};

StudioMix mixWithLayers(const std::string& name, std::size_t layers) {
    StudioMix mix;
    mix.name = name;
    for (std::size_t i = 0; i < layers; ++i) {
        // The second argument grows by 0.1 with each layer, so no two layers are built from the
        // same values.
        mix.layers.push_back(layerOf(0.5, 0.1 * static_cast<double>(i)));
    }
    return mix;
}

TEST(StudioPageSession, recoveryWithNothingKeptShowsHomeAndACompReadingWaitsOnlyForTemplates) {
    struct Case {
        StartSection requested;
        bool recoveryEmpty;
        StartSection shown;
        const char* stored;
        bool keepsComp;
    };
    // Only the request for recovery depends on whether anything is kept. With nothing there, home
    // is both shown and stored, so the stored value follows what is shown and not what was asked
    // for.
    for (const Case c : {Case{StartSection::templates, true, StartSection::templates, "templates", true},
                         Case{StartSection::recovery, true, StartSection::home, "home", false},
                         Case{StartSection::recovery, false, StartSection::recovery, "recovery", false},
                         Case{StartSection::sounds, true, StartSection::sounds, "sounds", false},
                         Case{StartSection::home, false, StartSection::home, "home", false}}) {
        // Each case gets a new harness, or the section stored and the reading dropped by one case
        // would reach the next.
        PageSessionHarness harness;
        // The second field is left empty for a reading that no sound has claimed yet. The one
        // further down holds "A" there, and that alone makes it outlast a change to the home
        // section.
        harness.session.mutableRenderWork().compForNext =
            StudioRenderWork::CompWaiting{compNamed("Intro"), {}};
        EXPECT_EQ(harness.session.showStartSection(c.requested, c.recoveryEmpty), c.shown);
        EXPECT_EQ(harness.library.values.at("native:studio-start-section"), c.stored);
        EXPECT_EQ(harness.session.renderWork().compForNext.has_value(), c.keepsComp) << c.stored;
    }
    // A reading that already belongs to a sound stays whatever shows.
    PageSessionHarness bound;
    bound.session.mutableRenderWork().compForNext = StudioRenderWork::CompWaiting{compNamed("Intro"), "A"};
    bound.session.showStartSection(StartSection::home, true);
    EXPECT_TRUE(bound.session.renderWork().compForNext.has_value());
}

TEST(StudioPageSession, hidingStopsSoundKeepsTheDraftAndReleasesEveryRender) {
    PageSessionHarness harness;
    harness.session.openMix(mixWithLayers("Boom", 2), false);
    // The renders and the mixdown must be there before hiding, or the checks that they are
    // released would prove nothing.
    harness.drain();
    ASSERT_EQ(harness.session.renderWork().renders.size(), 2u);
    ASSERT_TRUE(harness.session.renderWork().mixed);
    harness.session.setLooping(true);
    const auto session = harness.session.renderWork().session;
    const int drafts = harness.session.drafts;
    std::vector<StudioChange> changes;
    auto owner = std::make_shared<int>(0);
    // Observing starts after the opening, the drain and the switch to looping, so the changes
    // counted below come from hiding alone.
    harness.session.observe(owner, [&](const StudioChange& change) { changes.push_back(change); });

    harness.session.studioDidHide();
    // Raising the number by one sets work begun before hiding apart from what is started later.
    EXPECT_EQ(harness.session.renderWork().session, session + 1);
    EXPECT_EQ(harness.session.drafts, drafts + 1);
    EXPECT_FALSE(harness.session.transport().looping);
    EXPECT_FALSE(harness.session.transport().isPlaying());
    EXPECT_TRUE(harness.session.renderWork().renders.empty());
    EXPECT_FALSE(harness.session.renderWork().mixed);
    EXPECT_TRUE(harness.session.renderWork().lanePeaks.empty());
    EXPECT_FALSE(harness.session.renderWork().canvasSamples);
    // Counts the changes of one kind, so that a repeated or missing message fails as well. Lane
    // peaks are told twice for the two layers, the other three kinds once each.
    const auto told = [&](StudioChange::Kind kind) {
        return std::count_if(changes.begin(), changes.end(),
                             [kind](const auto& c) { return c.kind == kind; });
    };
    EXPECT_EQ(told(StudioChange::Kind::playback), 1);
    EXPECT_EQ(told(StudioChange::Kind::looping), 1);
    EXPECT_EQ(told(StudioChange::Kind::canvasSamples), 1);
    EXPECT_EQ(told(StudioChange::Kind::lanePeaks), 2);

    // Shown again with the start page in front: nothing renders until a sound is opened.
    EXPECT_FALSE(harness.session.studioDidShow(false));
    EXPECT_TRUE(harness.session.renderWork().renderTasks.empty());
    // With the editor in front every layer renders and mixes again, and nothing plays afterwards.
    EXPECT_TRUE(harness.session.studioDidShow(true));
    // Counted before the drain, while the tasks are still listed: one for each layer.
    EXPECT_EQ(harness.session.renderWork().renderTasks.size(), 2u);
    harness.drain();
    // The return value of studioDidShow tells whether rendering was started. With this mixdown in
    // place the next call has nothing to do and returns false.
    EXPECT_TRUE(harness.session.renderWork().mixed);
    EXPECT_FALSE(harness.session.transport().isPlaying());
    // A mixdown in place: showing again renders nothing.
    EXPECT_FALSE(harness.session.studioDidShow(true));
}

TEST(StudioPageSession, leavingDropsLateResultsAndKeepsTheDraft) {
    PageSessionHarness harness;
    harness.session.openMix(mixWithLayers("Boom", 1), false);
    // There is no drain after opening, on purpose for this check: a render must still be under way
    // for leaving to have something to cancel.
    ASSERT_FALSE(harness.session.renderWork().renderTasks.empty());
    const auto session = harness.session.renderWork().session;
    const int drafts = harness.session.drafts;
    harness.session.leaveStudio();
    EXPECT_EQ(harness.session.renderWork().session, session + 1);
    EXPECT_EQ(harness.session.drafts, drafts + 1);
    // Leaving may keep the tasks listed, but each one still there must be cancelled.
    for (const auto& [id, task] : harness.session.renderWork().renderTasks) {
        EXPECT_TRUE(task.isCancelled()) << id;
    }
}

TEST(StudioPageSession, closingAsksOnlyForAChangedSoundThatIsNotSavedAsItStands) {
    PageSessionHarness harness;
    harness.session.openMix(mixWithLayers("Boom", 1), false);
    EXPECT_FALSE(harness.session.hasUnsavedChanges()) << "opened and unchanged";
    // Starts from a copy of the session's own mix, so the level is the only difference from the
    // sound as it was opened.
    StudioMix changed = harness.session.mix();
    changed.layers[0].level = 0.4;
    harness.session.replaceMix(changed);
    EXPECT_TRUE(harness.session.hasUnsavedChanges()) << "changed, never saved";
    changed.savedPath = "/library/Made in Studio/Boom.wav";
    harness.session.replaceMix(changed);
    // Put straight into the history, as no file is written here. It equals the current mix
    // including its saved path, and that match is what stops the question.
    harness.session.mutableHistory().lastSaved = changed;
    EXPECT_FALSE(harness.session.hasUnsavedChanges()) << "saved as it stands";
    changed.layers[0].level = 0.3;
    harness.session.replaceMix(changed);
    EXPECT_TRUE(harness.session.hasUnsavedChanges()) << "changed after saving";
    // This mix differs from both the opened and the saved one, yet with no layers there is nothing
    // to lose, so closing does not ask.
    harness.session.replaceMix(StudioMix{});
    EXPECT_FALSE(harness.session.hasUnsavedChanges()) << "no layers";
}

// ---- Library sounds

class LibrarySoundTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(root); }
    // Opens the folder and hands the open access to the caller as a scope. The folder stays open
    // as long as the caller holds that scope, so a file must be read before it is let go.
    StudioPageSession::SourceAccess access() {
        return [this] {
            folders.startAccessing(root);
            return FolderAccessScope(folders, root);
        };
    }

    PageSessionHarness harness;
    // Built from the harness's folder, so the harness has to be declared before it: members are
    // initialised in the order of their declaration.
    std::filesystem::path root = harness.folder.path() / "library";
    FolderAccess folders;
};

TEST_F(LibrarySoundTest, aSoundFileBecomesOneRecordingLayerOfAtMostThirtySecondsReadWhileTheFolderIsOpen) {
    // 45 * 8000 frames at 8000 Hz last 45 seconds. That is past the limit, so the layer length of
    // 30 further down shows the cut.
    ASSERT_TRUE(test_sounds::writeSound(root / "Rain.wav", test_sounds::sine(2, 45 * 8000, 8000, 220, 0.5f),
                                        8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    int activeWhileReading = -1;
    const auto watched = [this, &activeWhileReading] {
        folders.startAccessing(root);
        FolderAccessScope scope(folders, root);
        // Taken once the scope exists and before it passes to the session. The 1 expected here and
        // the 0 expected after opening show together that the access is closed again.
        activeWhileReading = static_cast<int>(folders.openCount());
        return scope;
    };
    ASSERT_TRUE(harness.session.openLibrarySound({"Rain.wav", "Rain"}, watched));
    EXPECT_EQ(activeWhileReading, 1);
    EXPECT_EQ(folders.openCount(), 0) << "the access ends once the file is read";
    const StudioMix& mix = harness.session.mix();
    EXPECT_EQ(mix.name, "Rain");
    ASSERT_EQ(mix.layers.size(), 1u);
    const StudioLayer& layer = mix.layers[0];
    EXPECT_EQ(layer.sound.kind, "recording");
    EXPECT_DOUBLE_EQ(layer.sound.length, 30.0);
    EXPECT_EQ(layer.sourcePath, (root / "Rain.wav").string());
    EXPECT_DOUBLE_EQ(layer.level, 0.85);
    EXPECT_DOUBLE_EQ(layer.duckAmount, 0.6);
    // Coming from a library file does not make the sound a saved one; it has no saved path until
    // Studio writes it.
    EXPECT_FALSE(mix.savedPath.has_value());
    EXPECT_DOUBLE_EQ(mix.compositionDuration, 30.0);
    // The samples are kept beside the mix, under the id of the layer that plays them.
    ASSERT_TRUE(harness.session.document().sources.contains(layer.id));
    EXPECT_NEAR(harness.session.document().sources.at(layer.id).duration(), 30.0, 1e-9);

    // The same sound again is another sound.
    // (Copied first: the mix they are read from is replaced.)
    const std::string first = mix.id;
    const std::string firstLayer = layer.id;
    ASSERT_TRUE(harness.session.openLibrarySound({"Rain.wav", "Rain"}, access()));
    EXPECT_NE(harness.session.mix().id, first);
    EXPECT_NE(harness.session.mix().layers[0].id, firstLayer);
}

TEST_F(LibrarySoundTest, aFileStudioSavedReopensItsStoredSoundWithAllItsLayers) {
    ASSERT_TRUE(test_sounds::writeSound(root / "Made.wav", test_sounds::sine(1, 8000, 8000, 220, 0.5f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    StudioMix other = mixWithLayers("Other", 1);
    // A readable draft with another path, placed ahead of the right one: taking the first draft
    // that can be read would open the wrong sound.
    other.savedPath = (root / "Elsewhere.wav").string();
    StudioMix saved = mixWithLayers("Whoosh", 3);
    saved.savedPath = (root / "Made.wav").string();
    // The stored list also holds a text that is no sound and a bare number. Neither may end the
    // search, which goes on to the draft whose saved path is the full path of the file.
    harness.library.values["native:studio-drafts"] = {
        "not a sound", studioJsonText(other.toJson(), StudioJsonStyle::compact, false), 7,
        studioJsonText(saved.toJson(), StudioJsonStyle::compact, false)};
    ASSERT_TRUE(harness.session.openLibrarySound({"Made.wav", "Made"}, access()));
    EXPECT_EQ(harness.session.mix().id, saved.id);
    // Opening the file as a plain recording would give a single layer.
    EXPECT_EQ(harness.session.mix().layers.size(), 3u);
}

TEST_F(LibrarySoundTest, whatCannotBeOpenedPostsOneNoticeAndLeavesTheSoundAsItWas) {
    test_sounds::writeBytes(root / "Notes.wav", "this is text, not a sound");
    std::filesystem::create_directories(harness.folder.path() / "outside");
    // This is a readable sound next to the library folder, so what refuses it is the relative path
    // leading out of the root, not its content.
    ASSERT_TRUE(test_sounds::writeSound(harness.folder.path() / "outside" / "Secret.wav",
                                        test_sounds::sine(1, 8000, 8000, 220, 0.5f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Gives the session a sound to lose, so that each failure can be checked to leave it
    // untouched.
    harness.session.openMix(mixWithLayers("Kept", 2), false);
    const StudioMix before = harness.session.mix();
    // A scope built without a folder stands for access that was not granted.
    const auto noAccess = [] { return FolderAccessScope{}; };
    struct Case {
        const char* rel;
        StudioPageSession::SourceAccess access;
    };
    for (const Case& c : {Case{"Missing.wav", access()}, Case{"Notes.wav", access()},
                          Case{"../outside/Secret.wav", access()}, Case{"Rain.wav", noAccess}}) {
        // The message is the same for every case, so only a changed id proves that this failure
        // posted its own notice. Before the first case there is none, and the id counts as empty.
        const auto previous = harness.activity.notice() ? harness.activity.notice()->id : std::string();
        EXPECT_FALSE(harness.session.openLibrarySound({c.rel, "X"}, c.access)) << c.rel;
        ASSERT_TRUE(harness.activity.notice().has_value());
        EXPECT_EQ(harness.activity.notice()->message, StudioPageSession::kOpenFailure);
        EXPECT_EQ(harness.activity.notice()->outcome, NativeActivityCenter::LogEntry::Outcome::failed);
        EXPECT_NE(harness.activity.notice()->id, previous) << c.rel;
        EXPECT_EQ(harness.session.mix(), before) << c.rel;
    }
    // The failed attempts must let go of the folder too, not just the successful ones.
    EXPECT_EQ(folders.openCount(), 0);
}

// ---- Sounds of a project package

StudioProjectEntry entryOf(const std::string& name, std::size_t layers) {
    return {mixWithLayers(name, layers), {}};
}

// Each draft is stored as JSON text inside a JSON array, so it is parsed once more here. A text
// that cannot be read gives "?", which keeps the positions and the count right. A missing key
// throws, so the list must have been stored before.
std::vector<std::string> storedNames(const MemoryLibraryPort& library) {
    std::vector<std::string> names;
    for (const auto& text : library.values.at("native:studio-drafts")) {
        auto read = readStudioJson<StudioMix>(text.get<std::string>());
        names.push_back(read ? read.value->name : "?");
    }
    return names;
}

TEST(StudioPackageSounds, packageSoundsComeFirstInEntryOrderWithNewIdsEachTime) {
    MemoryLibraryPort library;
    testing::TemporaryFolder folder{"package-sounds"};
    nlohmann::json existing = nlohmann::json::array();
    for (const char* name : {"Old 1", "Old 2", "Old 3"}) {
        existing.push_back(studioJsonText(mixWithLayers(name, 1).toJson(), StudioJsonStyle::compact, false));
    }
    library.values["native:studio-drafts"] = existing;
    std::vector<StudioProjectEntry> entries = {entryOf("Rise", 2), entryOf("Hit", 1)};
    entries[0].mix.video = StudioVideo{};
    // A path from another computer, set so that the check below can see the video removed from the
    // stored copy.
    entries[0].mix.video->path = "/Users/someone/Movies/cut.mov";

    EXPECT_EQ(addPackageSoundsToDrafts(entries, folder.path() / "studio", library, folder.path() / "rec"), 2);
    EXPECT_EQ(storedNames(library), (std::vector<std::string>{"Rise", "Hit", "Old 1", "Old 2", "Old 3"}));
    auto first = readStudioJson<StudioMix>(library.values.at("native:studio-drafts")[0].get<std::string>());
    ASSERT_TRUE(first);
    // The stored sound gets an id of its own, so it cannot be taken for the one in the package.
    EXPECT_NE(first.value->id, entries[0].mix.id);
    EXPECT_FALSE(first.value->video.has_value()) << "no path into the machine that made the package";

    EXPECT_EQ(addPackageSoundsToDrafts(entries, folder.path() / "studio", library, folder.path() / "rec"), 2);
    // Adding the same entries again replaces nothing: 3 old sounds and twice 2 new ones make 7.
    EXPECT_EQ(storedNames(library).size(), 7u);
    auto again = readStudioJson<StudioMix>(library.values.at("native:studio-drafts")[0].get<std::string>());
    EXPECT_NE(again.value->id, first.value->id);
}

TEST(StudioPackageSounds, nothingToAddWritesNothingAndASoundPastTheCapIsLeftOut) {
    MemoryLibraryPort library;
    testing::TemporaryFolder folder{"package-sounds"};
    EXPECT_EQ(addPackageSoundsToDrafts({}, std::nullopt, library, folder.path()), 0);
    EXPECT_EQ(library.writes, 0);
    // A sound of 300 layers is over the cap while one of 256, further down, fits. Since nothing is
    // left to add, the stored list is not written at all.
    EXPECT_EQ(addPackageSoundsToDrafts({entryOf("Huge", 300)}, std::nullopt, library, folder.path()), 0);
    EXPECT_EQ(library.writes, 0);

    // A stored list of another kind counts as empty.
    library.values["native:studio-drafts"] = "not a list";
    // The sound left out comes first and does not hold back the one after it; the result counts
    // only what was added.
    EXPECT_EQ(addPackageSoundsToDrafts({entryOf("Huge", 300), entryOf("Fits", 256)}, std::nullopt, library,
                                       folder.path()),
              1);
    EXPECT_EQ(storedNames(library), (std::vector<std::string>{"Fits"}));
}

} // namespace
} // namespace zav::studio_session_test
