/*
 * Drives a studio session through the life of its stored sounds: drafts, the older recent list
 * they grew from, and the recovery list for closed sounds. The session runs on an in-memory
 * library whose values are lists of encoded texts, and on a queue whose clock moves only when a
 * test advances it, so dates and timers come out exact. Tests either plant texts straight into the
 * library or go through the session, then compare what the session returns with what the library
 * holds. The later tests cover opening sounds, naming them, pruning per-layer state and work that
 * outlasts the session.
 */
#include "StudioSessionTestSupport.h"
#include "TestSounds.h"

#include "composition/model/StudioCoding.h"
#include "composition/store/StudioStoredTexts.h"

#include <gtest/gtest.h>

#include <random>

namespace zav {
namespace {

using namespace studio_session_test;
namespace ts = test_sounds;

// A sound of `layers` layers made from a catalogue kind (so a lone layer is not the untouched default).
StudioMix draftsMix(const std::string& name, std::size_t layers = 2) {
    StudioMix mix;
    mix.name = name;
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.kind = "recording";
        // Layer names count from 1 and include the sound's name, so a second layer of "Bell" is
        // "Bell layer 2". Passing 0 layers gives an empty sound that a test fills itself.
        layer.sound.name = name + " layer " + std::to_string(i + 1);
        mix.layers.push_back(layer);
    }
    return mix;
}

// The same encoding the session's store is expected to hold, which lets tests compare stored
// entries as exact text and not just by their decoded fields.
std::string draftsText(const StudioMix& mix) {
    return *encodeStudioMixText(mix);
}

// Reads the library directly, past the session and its cache. A missing key and an empty list both
// come back empty, so a test that must tell them apart asks the library whether it contains the
// key.
std::vector<std::string> draftsStored(const MemoryLibraryPort& library, std::string_view key) {
    const auto found = library.values.find(std::string(key));
    return found == library.values.end() ? std::vector<std::string>{} : storedTextList(&found->second);
}

std::vector<std::string> draftsNames(const std::vector<StudioMix>& mixes) {
    std::vector<std::string> names;
    for (const StudioMix& mix : mixes) {
        names.push_back(mix.name);
    }
    return names;
}

// The session harness with its real draft storage switched on before the test body runs. Each
// helper works below or beside the session's own storing path, so a test can set up a state
// without causing the writes it is about to count.
struct DraftsHarness : SessionHarness {
    DraftsHarness() { session.realDrafts = true; }
    // Makes `mix` the open sound as the editor has it, without storing anything.
    void openInEditor(const StudioMix& mix) {
        // Both calls are needed: the first sets the open sound, the second starts the history from
        // it, so that a later commit is an edit on top of this sound.
        session.replaceMix(mix);
        session.mutableHistory().start(mix);
    }
    void setDrafts(const std::vector<std::string>& texts) {
        // Replaces the whole stored value without telling the session, just as another writer of
        // the library would.
        library.values[std::string(kStudioDraftsKey)] = textListValue(texts);
    }
    // Taken from the queue's clock, not the machine's, so a date stamped by the session can be
    // compared for equality after any advance.
    double nowSeconds() const { return StudioDate::fromTimePoint(queue.date()).secondsSinceReferenceDate; }
};

// ---- The cache

TEST(StudioDrafts, anUnchangedListAnswersFromTheCacheAndAForeignWriteIsSeen) {
    DraftsHarness h;
    h.setDrafts({draftsText(draftsMix("Bell")), draftsText(draftsMix("Gong")), "not json"});
    const auto first = h.session.readDraftStore();
    EXPECT_EQ(draftsNames({*first.mixes[0], *first.mixes[1]}), (std::vector<std::string>{"Bell", "Gong"}));
    EXPECT_EQ(first.unreadable, std::vector<std::string>{"not json"});
    // The counter covers every text tried, not only those that decode: two sounds plus "not json"
    // make 3. The unreadable text must be remembered as such, or it would be tried again on each
    // read.
    EXPECT_EQ(h.session.drafts().decodedMixes, 3);

    for (int i = 0; i < 5; ++i) {
        h.session.loadDrafts();
        h.session.readDraftStore();
    }
    EXPECT_EQ(h.session.drafts().decodedMixes, 3) << "an unchanged list decodes nothing";

    // A package import writes the list behind the session's back.
    auto texts = draftsStored(h.library, kStudioDraftsKey);
    // The insert goes into the raw texts, so "not json" is still at the end of the list. The
    // session must notice that the stored value differs from the one it cached; the names then
    // show the new sound in front and leave the unreadable entry out.
    texts.insert(texts.begin(), draftsText(draftsMix("Imported")));
    h.setDrafts(texts);
    EXPECT_EQ(draftsNames(h.session.loadDrafts()), (std::vector<std::string>{"Imported", "Bell", "Gong"}));
}

TEST(StudioDrafts, aStoreAfterOneEditEncodesOnlyThatSoundAndReusesTheOtherTexts) {
    DraftsHarness h;
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) {
        texts.push_back(draftsText(draftsMix("Sound " + std::to_string(i))));
    }
    h.setDrafts(texts);
    // Taken from the session's own list and not built anew, so it carries the id of the fifth
    // stored entry. That is how the store below can replace that entry; a sound with another id
    // would have made the list eleven long.
    const StudioMix open = h.session.loadDrafts()[4];
    h.openInEditor(open);
    StudioMix edited = open;
    edited.layers[0].level = 0.5;
    h.session.commitMix(edited);
    h.session.storeDraft();

    // Only the edited sound is encoded. The ten texts made above went through the free function
    // and are not part of the session's count.
    EXPECT_EQ(h.session.drafts().encodedMixes, 1);
    const auto stored = draftsStored(h.library, kStudioDraftsKey);
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(decodeStudioMixText(stored[0])->layers[0].level, 0.5);
    // The untouched sounds keep their exact texts, in their order.
    std::vector<std::string> others = texts;
    // The edited sound moves from index 4 to the front, so the expected remainder is the original
    // list without that entry: 0 to 3, then 5 to 9. Comparing texts and not decoded sounds proves
    // that nothing was encoded again on the way.
    others.erase(others.begin() + 4);
    EXPECT_EQ(std::vector<std::string>(stored.begin() + 1, stored.end()), others);
}

// ---- Falling back to the older list

TEST(StudioDrafts, theRecentListStandsInUntilTheFirstWriteMovesItsSoundsIntoTheDrafts) {
    DraftsHarness h;
    h.library.values[std::string(kStudioRecentKey)] =
        textListValue({draftsText(draftsMix("Old one")), "{broken", draftsText(draftsMix("Old two"))});
    EXPECT_EQ(draftsNames(h.session.loadDrafts()), (std::vector<std::string>{"Old one", "Old two"}));
    // Reading through the older list must not create the drafts key. While that key is missing,
    // the older list goes on answering.
    EXPECT_FALSE(h.library.values.contains(std::string(kStudioDraftsKey)));

    h.openInEditor(draftsMix("New"));
    h.session.storeDraft();
    const auto stored = draftsStored(h.library, kStudioDraftsKey);
    // The new sound and the two readable old ones make 3. The broken text is not carried into the
    // drafts; it stays in the older list, which still has its three entries.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(draftsNames(h.session.loadDrafts()), (std::vector<std::string>{"New", "Old one", "Old two"}));
    EXPECT_EQ(draftsStored(h.library, kStudioRecentKey).size(), 3u) << "the older list is never written";
}

// ---- Limits

TEST(StudioDrafts, theWriterKeeps120SoundsAndTheUnreadableEntriesAfterThem) {
    DraftsHarness h;
    // Two ways of being unreadable: bytes that are not valid UTF-8, and valid JSON that is not a
    // sound. Both must survive a rewrite byte for byte, because the session can't tell what they
    // hold.
    h.setDrafts({"\xff\xfe not text", "[1,2]"});
    std::vector<StudioMix> mixes;
    for (int i = 0; i < 121; ++i) {
        mixes.push_back(draftsMix("Sound " + std::to_string(i)));
    }
    h.session.writeDrafts(mixes);
    const auto stored = draftsStored(h.library, kStudioDraftsKey);
    // The limit of 120 applies to the sounds alone: 121 are given, the last is cut, and the 2
    // unreadable entries already stored follow, making 122. Indexes 0 to 119 are therefore sounds,
    // and 120 and 121 the kept texts.
    ASSERT_EQ(stored.size(), 122u);
    EXPECT_EQ(decodeStudioMixText(stored[119])->name, "Sound 119");
    EXPECT_EQ(stored[120], "\xff\xfe not text");
    EXPECT_EQ(stored[121], "[1,2]");
    const auto names = draftsNames(h.session.loadDrafts());
    EXPECT_EQ(names.size(), 120u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Sound 120"), 0);
}

TEST(StudioDrafts, recoveryKeepsSixtyLatestFirstAndDropsExpiredEntriesForGood) {
    DraftsHarness h;
    const double now = h.nowSeconds();
    std::vector<std::string> texts;
    // Stored out of order; two have expired: one exactly 15 days ago, one long ago.
    const std::vector<std::pair<std::string, double>> ages = {
        {"Middle", 3600}, {"Just kept", 1296000 - 1}, {"Expired", 1296000}, {"Newest", 1}, {"Ancient", 1e8}};
    for (const auto& [name, age] : ages) {
        texts.push_back(*encodeRecoveredText({draftsMix(name), StudioDate{now - age}}));
    }
    texts.push_back("{\"mix\": 1}");
    h.library.values[std::string(kStudioRecoveryKey)] = textListValue(texts);

    const auto entries = h.session.loadRecovery();
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.mix.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Newest", "Middle", "Just kept"}));
    // Loading alone has rewritten the list, so expired entries are gone from storage and not
    // merely hidden. The caller gets the latest first, while the stored order stays Middle, Just
    // kept, Newest, followed by the text that could not be read.
    const auto rewritten = draftsStored(h.library, kStudioRecoveryKey);
    ASSERT_EQ(rewritten.size(), 4u) << "three kept in stored order, the unreadable one after them";
    EXPECT_EQ(decodeRecoveredText(rewritten[0])->mix.name, "Middle");
    EXPECT_EQ(rewritten[3], "{\"mix\": 1}");

    std::vector<StudioSession::Recovered> many;
    for (int i = 0; i < 61; ++i) {
        // R0 is the latest and each following entry is a second older, so the 61st, R60, is the
        // one to be cut. The unreadable text is again kept outside the limit, which brings the
        // stored count back to 61.
        many.push_back({draftsMix("R" + std::to_string(i)), StudioDate{now - i}});
    }
    h.session.writeRecovery(many);
    EXPECT_EQ(draftsStored(h.library, kStudioRecoveryKey).size(), 61u) << "60 entries and the unreadable one";
    EXPECT_EQ(h.session.loadRecovery().back().mix.name, "R59");
}

// A machine whose clock ran a day ahead closed 60 sounds, then its clock was put right. Every sound closed
// since is the first entry, the one closed before it the second, and nothing is cut for its date.
TEST(StudioDrafts, afterTheClockWentBackTheSoundJustClosedIsFirstAndTheOneBeforeItStays) {
    DraftsHarness h;
    const double now = h.nowSeconds();
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i) {
        // The dates run from a full day ahead down to 59 seconds less, latest first. Sorted by
        // these dates as they stand, a sound closed now would come after all sixty and be the
        // first one cut.
        texts.push_back(
            *encodeRecoveredText({draftsMix("Ahead " + std::to_string(i)), StudioDate{now + 86'400 - i}}));
    }
    h.library.values[std::string(kStudioRecoveryKey)] = textListValue(texts);
    const StudioMix a = draftsMix("A");
    const StudioMix b = draftsMix("B");
    const StudioMix c = draftsMix("C");
    h.session.writeDrafts({a, b, c});

    h.session.closeSoundToRecovery(a);
    h.queue.advance(60);
    h.session.closeSoundToRecovery(b);
    auto entries = h.session.loadRecovery();
    // Sixty entries were stored and two more closed, so with the limit at 60 only 58 of those
    // dated ahead are left. The two just closed must not be among those that make room.
    ASSERT_EQ(entries.size(), 60u);
    EXPECT_EQ(entries[0].mix.name, "B");
    EXPECT_EQ(entries[1].mix.name, "A") << "the sound closed before is not cut by the ones dated ahead";
    EXPECT_EQ(entries[2].mix.name, "Ahead 0") << "the ones dated ahead keep their order";
    for (const auto& entry : entries) {
        // Dates in the future are brought back to the clock when read, so no entry can be later
        // than now. Without this they would outrank every newly closed sound for a whole day.
        EXPECT_LE(entry.closed.secondsSinceReferenceDate, h.nowSeconds()) << entry.mix.name;
    }

    h.queue.advance(60);
    h.session.closeSoundToRecovery(c);
    entries = h.session.loadRecovery();
    ASSERT_EQ(entries.size(), 60u);
    EXPECT_EQ((std::vector<std::string>{entries[0].mix.name, entries[1].mix.name, entries[2].mix.name}),
              (std::vector<std::string>{"C", "B", "A"}));

    // They age from when they were first read as closed: 15 days later they go, not a day after that.
    h.queue.advance(kStudioRecoveryKeptSeconds - 180);
    EXPECT_EQ(h.session.loadRecovery().size(), 60u) << "nothing cut before its time";
    // Now it is one second past the limit counted from 0. A and the entries dated ahead, whose
    // dates were corrected at that first close, expire together; B and C, 60 and 120 seconds
    // younger, remain. Had the correction been made anew on each read, the others would never age.
    h.queue.advance(61);
    entries = h.session.loadRecovery();
    ASSERT_EQ(entries.size(), 2u) << "all but the two closed later than the clock's correction";
    EXPECT_EQ(entries[0].mix.name, "C");
    EXPECT_EQ(entries[1].mix.name, "B");
}

// ---- Storing the open sound

TEST(StudioDrafts, storeDraftWritesOnlyWhatIsWorthKeeping) {
    DraftsHarness h;
    StudioMix lone = StudioDocument::newSoundMix(); // one untouched default layer
    h.openInEditor(lone);
    h.session.storeDraft();
    EXPECT_FALSE(h.library.values.contains(std::string(kStudioDraftsKey)));

    StudioMix two = lone;
    two.layers.push_back(two.layers[0]);
    // The copied layer needs an id of its own, since per-layer state is kept by id and two layers
    // must not share one.
    two.layers[1].id = newUuidText();
    h.openInEditor(two);
    // Moves the clock on, so that the date given to the stored copy can be told from the one the
    // open sound carries.
    h.queue.advance(10);
    h.session.storeDraft();
    auto stored = draftsStored(h.library, kStudioDraftsKey);
    ASSERT_EQ(stored.size(), 1u);
    const StudioMix first = *decodeStudioMixText(stored[0]);
    EXPECT_EQ(first.modified.secondsSinceReferenceDate, h.nowSeconds()) << "the stored copy is newly dated";
    EXPECT_EQ(h.session.mix().modified, two.modified) << "the open sound keeps its date";

    // Completion and markers alone are not stored.
    StudioMix marked = two;
    marked.complete = true;
    marked.addMarker(1.5);
    h.openInEditor(marked);
    // Counting writes catches even a rewrite with identical content, which comparing the stored
    // list would miss.
    const int writes = h.library.writes;
    h.session.storeDraft();
    EXPECT_EQ(h.library.writes, writes);

    // A new saved path alone is stored, in front.
    h.session.writeDrafts({draftsMix("Other"), *decodeStudioMixText(stored[0])});
    StudioMix saved = two;
    saved.savedPath = "/library/Imports/Made in Studio/Two.wav";
    h.openInEditor(saved);
    h.session.storeDraft();
    stored = draftsStored(h.library, kStudioDraftsKey);
    // Still 2 entries: the stored copy with the same id is replaced and moved ahead of "Other",
    // not added a second time.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(decodeStudioMixText(stored[0])->savedPath, saved.savedPath);
    EXPECT_EQ(decodeStudioMixText(stored[1])->name, "Other");
}

TEST(StudioDrafts, aBurstOfEditsStoresOnceHalfASecondAfterTheLastAndAStoreCancelsIt) {
    DraftsHarness h;
    StudioMix mix = draftsMix("Burst");
    h.openInEditor(mix);
    mix.layers[0].level = 0.4;
    h.session.commitMix(mix);
    h.queue.advance(0.3);
    mix.layers[0].level = 0.3;
    h.session.commitMix(mix);
    // This is 0.79 seconds after the first edit but only 0.49 after the second, so nothing may be
    // stored yet: every commit starts the half second again. The next step of 0.02 passes it.
    h.queue.advance(0.49);
    EXPECT_FALSE(h.library.values.contains(std::string(kStudioDraftsKey)));
    h.queue.advance(0.02);
    auto stored = draftsStored(h.library, kStudioDraftsKey);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(decodeStudioMixText(stored[0])->layers[0].level, 0.3);
    const int writes = h.library.writes;
    h.queue.advance(5);
    EXPECT_EQ(h.library.writes, writes) << "stored once";

    mix.layers[0].level = 0.2;
    h.session.commitMix(mix);
    h.session.storeDraft();
    const int afterDirect = h.library.writes;
    mix.layers[0].level = 0.1; // changed behind the cancelled autosave's back: it must not store it
    // Replacing the sound does not schedule a store as committing does. If a write still came
    // within the next second, it could only be from the timer that the direct store should have
    // cancelled.
    h.session.replaceMix(mix);
    h.queue.advance(1);
    EXPECT_EQ(h.library.writes, afterDirect) << "a direct store cancels the pending autosave";
    EXPECT_EQ(h.queue.activeTimerCount(), 0u);
}

// ---- Moving between the lists

TEST(StudioDrafts, removingASoundTwiceLeavesOneRecoveryEntryInFrontNewlyDated) {
    DraftsHarness h;
    const StudioMix a = draftsMix("A");
    const StudioMix b = draftsMix("B");
    h.session.writeDrafts({a, b});
    h.session.closeSoundToRecovery(a);
    h.queue.advance(60);
    h.session.closeSoundToRecovery(b);
    h.queue.advance(60);
    // A is no longer in the drafts here, but its earlier recovery entry has the same id. That
    // entry must be replaced, or the list would hold A twice, once with its old date.
    h.session.closeSoundToRecovery(a);

    EXPECT_TRUE(h.session.loadDrafts().empty());
    const auto entries = h.session.loadRecovery();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mix.name, "A");
    EXPECT_EQ(entries[0].closed.secondsSinceReferenceDate, h.nowSeconds());
    EXPECT_EQ(entries[1].mix.name, "B");
    EXPECT_GT(h.count(StudioChange::Kind::home), 0u);

    // Restoring moves the entry and does not copy it: B is back in the drafts, and once A is
    // deleted as well the recovery list is empty.
    h.session.restoreFromRecovery(b.id, false);
    EXPECT_EQ(draftsNames(h.session.loadDrafts()), std::vector<std::string>{"B"});
    h.session.deleteFromRecovery(a.id);
    EXPECT_TRUE(h.session.loadRecovery().empty());
}

TEST(StudioDrafts, removingTheOpenSoundOpensABlankUntitledAndReturnsToTheStartPage) {
    DraftsHarness h;
    const StudioMix open = draftsMix("Open one");
    h.session.openMix(open, false);
    StudioMix edited = open;
    edited.name = "Edited";
    h.session.commitMix(edited);
    ASSERT_FALSE(h.session.drafts().startPageShown);
    // Opening the sound has already posted changes. Clearing them here makes the count of start
    // page changes below belong to the closing alone.
    h.changes.clear();

    h.session.closeSoundToRecovery(h.session.mix());
    EXPECT_EQ(h.session.mix().name, "Untitled");
    // The blank sound needs a new id. With the old one, a later store of it would count as the
    // sound that was just closed.
    EXPECT_NE(h.session.mix().id, open.id);
    EXPECT_TRUE(h.session.mix().layers.empty());
    EXPECT_FALSE(h.session.canUndo());
    EXPECT_FALSE(h.session.canRedo());
    EXPECT_FALSE(h.session.history().lastSaved);
    EXPECT_TRUE(h.session.drafts().startPageShown);
    EXPECT_EQ(h.count(StudioChange::Kind::startPage), 1u);
    // The entry holds the edited name although the edit was never stored by hand, so what is
    // recovered is the sound as it stood in the editor.
    EXPECT_EQ(h.session.loadRecovery().at(0).mix.name, "Edited");
    EXPECT_TRUE(h.session.loadDrafts().empty()) << "the blank sound is not stored on the way out";
}

// ---- Opening a stored sound

struct OpenDraftFixture : DraftsHarness {
    // The layer names its file whether or not the file is written, so `present` alone decides if
    // opening finds it. The written sine has 4800 samples at 48,000 a second, which matches the
    // 0.1 seconds the sound claims.
    StudioLayer recordedLayer(const std::string& name, bool present) {
        StudioLayer layer;
        layer.sound = StudioSound::recording(name, 0.1);
        const auto path = folder.path() / (name + ".wav");
        if (present) {
            EXPECT_TRUE(ts::writeSound(path, ts::sine(1, 4800, 48000, 440, 0.5f), 48000,
                                       SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        }
        layer.sourcePath = path.string();
        return layer;
    }
    void open(const StudioMix& mix) {
        // Opening is asynchronous. The job is held while the queues are drained, and the check
        // that it is done guards the tests against reading a half-opened sound.
        auto job = session.openDraft(mix);
        drain();
        ASSERT_TRUE(job.isDone());
    }
};

TEST(StudioDrafts, openingASoundWhoseRecordingsAreGoneLeavesThoseLayersOutWithANotice) {
    OpenDraftFixture h;
    StudioMix mix = draftsMix("Three takes", 0);
    mix.layers = {h.recordedLayer("Door", false), h.recordedLayer("Step", true), h.recordedLayer("Rain", false)};
    mix.savedPath = "/library/Three takes.wav";
    h.open(mix);

    ASSERT_TRUE(h.activity.notice());
    // The missing names are joined in layer order, with the present "Step" passed over. This is a
    // notice and not a failure, because one layer could still be opened.
    EXPECT_EQ(h.activity.notice()->message, "Opened without Door, Rain: the recording is no longer there.");
    EXPECT_EQ(h.activity.notice()->outcome, NativeActivityCenter::LogEntry::Outcome::notice);
    EXPECT_EQ(h.session.mix().id, mix.id);
    ASSERT_EQ(h.session.mix().layers.size(), 1u);
    EXPECT_EQ(h.session.mix().layers[0].sound.name, "Step");
    EXPECT_EQ(h.session.document().sources.size(), 1u);
    ASSERT_TRUE(h.session.history().lastSaved);
    // The saved state is taken after the missing layers were left out. Compared with the full
    // stored sound instead, the freshly opened one would already look edited.
    EXPECT_EQ(*h.session.history().lastSaved, h.session.mix());
}

TEST(StudioDrafts, aSoundWithEveryRecordingGonePostsTheFailureAndTheEditorKeepsItsSound) {
    OpenDraftFixture h;
    const StudioMix before = draftsMix("Kept");
    h.openInEditor(before);
    StudioMix mix = draftsMix("Lost", 0);
    mix.layers = {h.recordedLayer("One", false), h.recordedLayer("Two", false)};
    h.open(mix);
    ASSERT_TRUE(h.activity.notice());
    EXPECT_EQ(h.activity.notice()->message, "Lost couldn't be opened: its recording is no longer there.");
    EXPECT_EQ(h.activity.notice()->outcome, NativeActivityCenter::LogEntry::Outcome::failed);
    // Whether anything is left to open must be settled before the editor's sound is replaced, as
    // the whole sound is compared here and not only its id.
    EXPECT_EQ(h.session.mix(), before);
}

TEST(StudioDrafts, showingTheStartPageStoresTheSoundAndStopsPlaybackAndLooping) {
    DraftsHarness h;
    h.session.openMix(draftsMix("Loop"), false);
    h.session.toggleLoop();
    h.changes.clear();
    h.session.showStartPage();
    EXPECT_FALSE(h.session.transport().looping);
    EXPECT_EQ(draftsNames(h.session.loadDrafts()), std::vector<std::string>{"Loop"});
    for (const auto kind : {StudioChange::Kind::home, StudioChange::Kind::playheadStopped,
                            StudioChange::Kind::looping, StudioChange::Kind::variationsClosed,
                            StudioChange::Kind::startPage}) {
        // At least one of each is enough, since several of the steps may post the same kind. The
        // changes from opening and from switching the loop on were cleared before.
        EXPECT_GE(h.count(kind), 1u) << static_cast<int>(kind);
    }
}

// ---- Untitled names

TEST(StudioDrafts, theNextUntitledNameSkipsStoredAndOpenNumbers) {
    DraftsHarness h;
    h.session.writeDrafts({draftsMix("Untitled 2"), draftsMix("Untitled 5"), draftsMix("Bell")});
    h.openInEditor(draftsMix("Untitled 1"));
    // 1 is taken by the open sound, 2 and 5 by drafts. The lowest free number is used, so the gap
    // at 3 is filled and the count does not go on from 5.
    EXPECT_EQ(h.session.nextUntitledName(), "Untitled 3");

    // A fresh sound opened by the editor takes it.
    h.session.openMix(draftsMix("Whoosh"), true);
    // The flag marks the sound as fresh, so its own name gives way. "Untitled 1" is not handed out
    // again although that sound has just left the editor.
    EXPECT_EQ(h.session.mix().name, "Untitled 3");
}

TEST(StudioDrafts, theRenamingPassRunsOncePerStateFileOldestUnsavedFirst) {
    DraftsHarness h;
    StudioMix savedRecording = draftsMix("Recording");
    savedRecording.savedPath = "/library/Recording.wav";
    h.session.writeDrafts({draftsMix("Recording"), draftsMix("My bell"), draftsMix("Recording 2"),
                           draftsMix("Untitled sound"), savedRecording});
    h.session.refreshHome();
    // The list is newest first and numbering starts at its end: "Untitled sound" becomes 1,
    // "Recording 2" becomes 2 and the first "Recording" 3. "My bell" is a name of the user's own,
    // and the last "Recording" has a saved file, so both are passed over. The order of the list
    // doesn't change.
    EXPECT_EQ(draftsNames(h.session.loadDrafts()),
              (std::vector<std::string>{"Untitled 3", "My bell", "Untitled 2", "Untitled 1", "Recording"}));
    EXPECT_EQ(h.library.values.at(std::string(kStudioUntitledNamesKey)), true);

    auto list = h.session.loadDrafts();
    list.insert(list.begin(), draftsMix("Recording"));
    h.session.writeDrafts(list);
    h.session.refreshHome();
    EXPECT_EQ(h.session.loadDrafts()[0].name, "Recording") << "the pass never runs twice";
}

TEST(StudioDrafts, theRenamingPassStoresItsKeyEvenWhenNothingIsRenamed) {
    DraftsHarness h;
    h.session.renameTemplateNamedDrafts();
    EXPECT_EQ(h.library.values.at(std::string(kStudioUntitledNamesKey)), true);
    // Only the key is written. With no sounds to rename, the pass must not leave an empty drafts
    // list behind, because a present drafts key ends the fallback to the older list.
    EXPECT_FALSE(h.library.values.contains(std::string(kStudioDraftsKey)));
    // Any value counts as having run, whatever its type.
    DraftsHarness other;
    other.library.values[std::string(kStudioUntitledNamesKey)] = "no";
    other.session.writeDrafts({draftsMix("Recording")});
    other.session.refreshHome();
    EXPECT_EQ(other.session.loadDrafts()[0].name, "Recording");
}

// ---- Pruning and clean-ups

TEST(StudioDrafts, pruningOneLayerKeepsEveryOtherLayersState) {
    DraftsHarness h;
    const std::string kept = newUuidText();
    const std::string pruned = newUuidText();
    auto& work = h.session.mutableRenderWork();
    for (const std::string& id : {kept, pruned}) {
        // The tasks are never drained, so they are still waiting when the pruning comes and their
        // cancellation can be observed.
        work.renderTasks[id] = spawn(h.background, []() -> Task<void> { co_return; }());
        work.takes[id] = {};
        work.keptHits[id] = 1;
        work.dragHits[id] = 2;
        work.nextTakes[id] = {};
        // These entries are keyed by the layer's id followed by a macro's name, unlike the other
        // maps. Pruning has to match the start of the key, as looking up the bare id would find
        // nothing.
        work.macroPositions[id + "pitch"] = {0.5, {}};
    }
    work.mixHitTarget = StudioRenderWork::MixHitTarget{kept, 1, 0};
    // A copy of the handle, taken first because pruning erases the map's entry. It shows that the
    // task is cancelled and not just forgotten.
    const auto prunedTask = work.renderTasks.at(pruned);
    h.session.mutableTransport().pendingPlay = true;

    h.session.pruneLayerState(std::set<std::string>{pruned});
    EXPECT_TRUE(work.renderTasks.contains(kept));
    EXPECT_FALSE(work.renderTasks.contains(pruned));
    EXPECT_TRUE(prunedTask.isCancelled());
    EXPECT_TRUE(work.takes.contains(kept) && work.keptHits.contains(kept) && work.nextTakes.contains(kept));
    EXPECT_FALSE(work.takes.contains(pruned) || work.keptHits.contains(pruned) || work.dragHits.contains(pruned));
    EXPECT_TRUE(work.macroPositions.contains(kept + "pitch"));
    EXPECT_FALSE(work.macroPositions.contains(pruned + "pitch"));
    EXPECT_TRUE(work.mixHitTarget) << "a set of ids leaves the whole sound's targets";
    // The kept layer's render is still listed, so playback has something to wait for.
    EXPECT_TRUE(h.session.transport().pendingPlay);

    // An empty set removes nothing, but playback no longer waits once no render is left.
    work.renderTasks.clear();
    h.session.pruneLayerState(std::set<std::string>{});
    EXPECT_FALSE(h.session.transport().pendingPlay);
    EXPECT_TRUE(work.takes.contains(kept));

    // No set at all means every layer and the whole sound's target too, the opposite of the empty
    // set above, which names no layer.
    h.session.pruneLayerState(std::nullopt);
    EXPECT_TRUE(work.takes.empty() && work.macroPositions.empty() && work.keptHits.empty());
    EXPECT_FALSE(work.mixHitTarget);
}

TEST(StudioDrafts, stoppingTheTickerWithoutOneStillPausesTheVideoAndHidesThePlayhead) {
    DraftsHarness h;
    h.session.stopPlayheadTicker();
    // The change is posted even though no ticker was running, so listeners are brought to the
    // stopped state in any case.
    EXPECT_EQ(h.count(StudioChange::Kind::playheadStopped), 1u);
}

TEST(StudioDrafts, memoryIsGivenBackShortlyAfterStudioHidesEvenWhenTheSessionIsGone) {
    SessionServices services;
    int relieved = 0;
    auto withHook = services.services();
    withHook.relieveMemory = [&relieved] { ++relieved; };
    {
        // The inner scope ends the session 0.7 seconds after the relief was scheduled, while the
        // queue and the hook live on. The scheduled work must therefore hold what it needs itself
        // and not reach back into the session. It runs between 0.7 and 0.9 seconds.
        StudioSession session(withHook);
        session.scheduleMemoryRelief();
        services.queue.advance(0.7);
        EXPECT_EQ(relieved, 0);
    }
    services.queue.advance(0.2);
    EXPECT_EQ(relieved, 1);
}

} // namespace
} // namespace zav
