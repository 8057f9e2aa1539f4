/*
 * Checks that the model's library content keeps its derived state, its change counters and its set
 * of analysed ids in step. The model tests open a library, record the counters, make one change
 * and compare the difference, so the starting values do not matter. The id set tests work on
 * SoundIDSet alone: they take a list from shared(), change the set, then compare the new list and
 * the earlier one with plain std::set values. Large sets also bring in the shared thread pool, so
 * there it matters whether shared() is asked for before or after a change.
 */
#include "ModelFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace zav {
namespace {

using testing::ModelFixture;

// Copies the list into an ordered set, so that a comparison looks at the ids alone. An id listed
// twice would vanish here, which is why some tests check the size as well.
std::set<std::string> listed(const SoundIDList& list) {
    return std::set<std::string>(list.begin(), list.end());
}

// The id is worked out from the relative path, so the same path has the same id in each scan made
// here.
LibrarySnapshot::Item item(const std::string& rel) {
    LibrarySnapshot::Item result;
    const auto link = NativeLibraryModel::Link::fromRelativePath(rel);
    result.id = link.id;
    result.rel = rel;
    result.name = rel;
    return result;
}

// Paths depend only on the index: a scan of 4 begins with the same two sounds as a scan of 2, and
// scans of two folders with the same count differ only in their root. That lets a test vary the
// folder and the size independently.
LibraryScanResult scanOf(const std::filesystem::path& root, int count) {
    LibraryScanResult result;
    result.library.root = root.string();
    for (int index = 0; index < count; ++index) {
        result.library.items.push_back(item("Pack/sound" + std::to_string(index) + ".wav"));
        result.peaks[result.library.items.back().id] =
            PeakSnapshot{1.5, 48000, 1, {1, 50, 100}, std::nullopt};
    }
    result.library.total = count;
    return result;
}

// The tests write expected differences by position, so the field order is part of their meaning:
// {0, 1, 1, 1, 0} says that list, peaks and metadata moved by one while library and generation
// stayed. A field put in the middle would shift all those literals.
struct Counters {
    std::int64_t library, list, peaks, metadata, generation;
    static Counters of(NativeLibraryModel& model) {
        return {model.libraryRevision(), model.listRevision(), model.peaksRevision(),
                model.searchMetadataRevision(), model.content().audioIndexGeneration()};
    }
    Counters minus(const Counters& before) const {
        return {library - before.library, list - before.list, peaks - before.peaks,
                metadata - before.metadata, generation - before.generation};
    }
    friend bool operator==(const Counters&, const Counters&) = default;
};

// A task that has not started yet: it runs once the test runs the queue.
Task<void> pendingTask() {
    co_await currentStopToken();
}

class LibraryContentTest : public ModelFixture {
protected:
    // Fills every piece of derived state, with two running tasks.
    void fillDerivedState() {
        // Gives the members values that differ from their empty state, so a reset that forgets one
        // of them shows up. The content is written directly, without the model's own methods, and
        // the model must already be open.
        LibraryContent& content = model->content();
        content.audioRestoreStamp = "stamp";
        content.audioValidIDs = {"a"};
        // The tests that use this state do not run the queue before their checks, so the job is
        // still unfinished when a reset has to cancel it.
        content.audioIndexTask = spawn(queue, pendingTask());
        content.audioIndexing = true;
        content.similarTask = spawn(queue, pendingTask());
        content.similarLoading = true;
        content.inferredPools = {{"a", "misc"}};
        content.automaticTags = {{"a", {"misc", 1.0, {"boom"}}}};
        content.normalizedFields = {{"a", {NativeSearchFields{}, NativeSearchFields{}}}};
    }
};

TEST_F(LibraryContentTest, resettingDerivedStateMovesEveryCounterAndDropsEverythingEvenWithoutChange) {
    open();
    fillDerivedState();
    // Handles copied before the reset, because the reset empties the content's own members. The
    // copies still refer to the same jobs and so can tell that these were cancelled, not merely
    // dropped.
    const Job<void> indexing = model->content().audioIndexTask;
    const Job<void> similar = model->content().similarTask;
    const Counters before = Counters::of(*model);
    const int changesBefore = changes;
    model->resetDerivedState();
    EXPECT_EQ(Counters::of(*model).minus(before), (Counters{1, 1, 0, 1, 1}));
    const LibraryContent& content = model->content();
    EXPECT_FALSE(content.audioRestoreStamp);
    EXPECT_TRUE(content.audioValidIDs.empty());
    EXPECT_FALSE(content.audioIndexTask.isValid());
    EXPECT_TRUE(indexing.isCancelled());
    EXPECT_TRUE(similar.isCancelled());
    EXPECT_FALSE(content.audioIndexing);
    EXPECT_FALSE(content.similarLoading);
    EXPECT_TRUE(content.inferredPools.empty());
    EXPECT_TRUE(content.automaticTags.empty());
    EXPECT_TRUE(content.normalizedFields.empty());
    EXPECT_EQ(changes, changesBefore); // no callback
    // Nothing is left to drop by now, yet the same four counters move once more, which makes the
    // difference from the start 2 instead of 1. The peaks counter stays where it was both times.
    model->resetDerivedState();
    EXPECT_EQ(Counters::of(*model).minus(before), (Counters{2, 2, 0, 2, 2}));
}

TEST_F(LibraryContentTest, settingTheSamePeaksStillRaisesTheirThreeCounters) {
    open();
    const auto peaks = scanOf(folder, 3).peaks;
    model->setPeaks(peaks);
    const Counters before = Counters::of(*model);
    // The value is equal to the one already held, so the movement comes from the call itself.
    // Whoever compares these revisions sees a change even though the peaks are the same.
    model->setPeaks(peaks);
    EXPECT_EQ(Counters::of(*model).minus(before), (Counters{0, 1, 1, 1, 0}));
    EXPECT_EQ(model->peaks(), peaks);
}

TEST_F(LibraryContentTest, resettingAutomaticPoolsKeepsTheAudioIndexView) {
    open();
    fillDerivedState();
    const Counters before = Counters::of(*model);
    model->resetAutomaticPools();
    // Only the list and metadata counters move. The generation stays, in keeping with the analysed
    // ids and normalized fields, which are checked below to be still there.
    EXPECT_EQ(Counters::of(*model).minus(before), (Counters{0, 1, 0, 1, 0}));
    EXPECT_TRUE(model->content().inferredPools.empty());
    EXPECT_TRUE(model->content().automaticTags.empty());
    EXPECT_EQ(model->content().audioValidIDs, (std::set<std::string>{"a"}));
    EXPECT_EQ(model->content().normalizedFields.size(), 1u);
}

TEST_F(LibraryContentTest, aPartialScanOnlyEverGrowsTheListOfTheCurrentFolder) {
    open();
    const auto other = testing::makeTemporaryFolder("other");
    struct Case {
        const char* what;
        bool hasFolder;
        LibraryScanResult result;
    };
    // The two scans of five sounds are larger than the list of two, so only the folder can be the
    // reason to ignore them. The other two name the right folder and fail on size alone: 1 is less
    // than 2, and 2 is not more than 2.
    const std::vector<Case> ignored = {
        {"no folder", false, scanOf(folder, 5)},
        {"another folder", true, scanOf(other, 5)},
        {"fewer items", true, scanOf(folder, 1)},
        {"as many items", true, scanOf(folder, 2)},
    };
    // The starting point for the cases below: the list is empty, so a scan of two sounds for the
    // current folder grows it and is taken.
    model->library().rootURLOverride = folder;
    model->applyPartialScan(scanOf(folder, 2));
    ASSERT_EQ(model->items().size(), 2u);
    for (const auto& test : ignored) {
        SCOPED_TRACE(test.what);
        if (test.hasFolder) {
            model->library().rootURLOverride = folder;
        } else {
            model->library().rootURLOverride.reset();
        }
        const Counters before = Counters::of(*model);
        const int changesBefore = changes;
        model->applyPartialScan(test.result);
        EXPECT_EQ(model->items().size(), 2u);
        // An ignored scan must leave no trace: a moved counter or a callback would make others
        // redo work for a list that is the same.
        EXPECT_EQ(Counters::of(*model), before);
        EXPECT_EQ(changes, changesBefore);
    }

    model->library().rootURLOverride = folder;
    const auto grown = scanOf(folder, 4);
    const Counters before = Counters::of(*model);
    const int changesBefore = changes;
    model->applyPartialScan(grown);
    EXPECT_EQ(model->items(), grown.library.items);
    EXPECT_EQ(model->peaks(), grown.peaks);
    EXPECT_EQ(model->byID().size(), 4u);
    // Both lookups have to follow the grown list. Index 3 is one of the new sounds and index 0 one
    // that was there before.
    EXPECT_EQ(model->byRel().at("Pack/sound3.wav").id, grown.library.items[3].id);
    EXPECT_EQ(model->byID().at(grown.library.items[0].id).rel, "Pack/sound0.wav");
    // List and metadata move twice. The numbers add up to the {1, 1, 0, 1, 1} seen for a reset of
    // the derived state plus the {0, 1, 1, 1, 0} seen for setting peaks, yet the change is
    // announced only once.
    EXPECT_EQ(Counters::of(*model).minus(before), (Counters{1, 2, 1, 2, 1}));
    EXPECT_EQ(changes, changesBefore + 1);
}

TEST_F(LibraryContentTest, aPartialScanAfterShutDownChangesNothing) {
    open();
    model->library().rootURLOverride = folder;
    model->shutDown();
    // The folder matches and three sounds are more than none, so the shutdown is the only thing
    // that can keep this scan out.
    model->applyPartialScan(scanOf(folder, 3));
    EXPECT_TRUE(model->items().empty());
}

// The analysed ids shared with the searches always hold the ids as they are now: after each way the
// model changes them; a search that holds an earlier set keeps it unchanged; without a change every
// search is given the same set.
TEST(SoundIDSetTest, TheSharedSetFollowsEveryChangeAndEarlierHoldersKeepTheirs) {
    const auto same = [](const SoundIDSet& ids) { return listed(*ids.shared()) == ids.ids(); };
    SoundIDSet ids;
    EXPECT_TRUE(ids.shared()->empty());
    struct Step {
        const char* what;
        std::function<void(SoundIDSet&)> change;
        std::set<std::string> expected;
    };
    // The steps run one after another on the same set, so each expected value builds on the step
    // before. The second insertion of "d" changes nothing, and the last step checks that a cleared
    // set can be filled again.
    const std::vector<Step> steps{
        {"assigned",
         [](SoundIDSet& s) {
             s = {"a", "b", "c"};
         },
         {"a", "b", "c"}},
        {"inserted", [](SoundIDSet& s) { s.insert("d"); }, {"a", "b", "c", "d"}},
        {"inserted again", [](SoundIDSet& s) { s.insert("d"); }, {"a", "b", "c", "d"}},
        {"erased", [](SoundIDSet& s) { s.erase("b"); }, {"a", "c", "d"}},
        {"replaced by a set",
         [](SoundIDSet& s) {
             s = std::set<std::string>{"x", "y"};
         },
         {"x", "y"}},
        {"cleared", [](SoundIDSet& s) { s.clear(); }, {}},
        {"filled again", [](SoundIDSet& s) { s = {"z"}; }, {"z"}},
    };
    for (const Step& step : steps) {
        const auto held = ids.shared();
        // A copy of the contents, since the handle alone could not show whether the list behind it
        // was changed in place.
        const std::set<std::string> heldCopy = listed(*held);
        step.change(ids);
        EXPECT_EQ(ids, step.expected) << step.what;
        EXPECT_TRUE(same(ids)) << step.what;
        EXPECT_EQ(listed(*held), heldCopy) << step.what << ": an earlier holder's set changed";
        // Compares the two returned handles, not the ids: asking twice without a change in between
        // has to give the same list.
        EXPECT_EQ(ids.shared(), ids.shared()) << step.what << ": made again without a change";
    }

    const SoundIDSet copy = ids;
    EXPECT_EQ(copy, ids);
    EXPECT_TRUE(same(copy));
}

// A large analysed set's list is made in segments by first byte. Whatever the owner does (an id added or
// removed, a set assigned, copied, moved), the shared list holds the ids as they are now, in order, finds
// each of them and no other; only the segments of changed ids are made anew; earlier holders keep theirs.
TEST(SoundIDSetTest, TheSharedListIsTheIdsAsTheyAreNowAndRemakesOnlyChangedSegments) {
    // Ids of many first bytes, as digests have, and the empty id.
    const auto many = [](const std::string& prefix, std::size_t from, std::size_t to) {
        std::set<std::string> ids{""};
        for (std::size_t i = from; i < to; ++i) {
            // Multiplying by 7919 modulo 100,003 scatters the numbers, so their first digits vary:
            // 0, 7919, 15838, 23757 and so on. Only the remainder 0 is written with a leading 0,
            // so the digit 0 has a segment with a single id.
            ids.insert(std::to_string(i * 7919 % 100'003) + prefix + std::string(56, 'f'));
        }
        return ids;
    };
    const std::size_t count = SoundIDSet::kInRanges * 3;
    const std::set<std::string> base = many("a", 0, count);
    std::set<std::string> withNew = base;
    withNew.insert("5new");
    std::set<std::string> withoutFirst = base;
    withoutFirst.erase(*base.begin());
    std::set<std::string> withSeventy = base;
    for (int i = 0; i < 70; ++i) {
        withSeventy.insert("5new" + std::to_string(i));
    }
    // The loop adds "5new0" to "5new69", and this takes one out again, so 69 new ids remain, all
    // beginning with the byte '5'.
    withSeventy.erase("5new3");
    struct Case {
        const char* what;
        std::function<void(SoundIDSet&)> change;
        std::set<std::string> expected;
        // Out of the 11 segments the list starts with: the one for the empty id and ten for the
        // digits. A change to ids of one first byte leaves 10 shared, a newly assigned set shares
        // none, and a move or copy keeps all 11.
        std::size_t sharedSegments; // segments the new list shares with the one before
    };
    // Adding and removing "5new" touches the segment of '5', and the element at position 7 lies in
    // another one, that of '1', so 11 - 2 = 9 stay shared although the ids end up as they were.
    // The removal by *s.begin() passes a reference to the very element that goes away, so erase
    // must not read its argument after removing it.
    const std::vector<Case> cases{
        {"an id added", [](SoundIDSet& s) { s.insert("5new"); }, withNew, 10},
        {"an id removed, named by the set's own element", [](SoundIDSet& s) { s.erase(*s.begin()); },
         withoutFirst, 10},
        {"an id added and removed, one removed and added back",
         [&](SoundIDSet& s) {
             s.insert("5new");
             s.erase("5new");
             s.erase(*std::next(base.begin(), 7));
             s.insert(*std::next(base.begin(), 7));
         },
         base, 9},
        {"more ids of one first byte changed than a segment is edited by",
         [&](SoundIDSet& s) {
             for (int i = 0; i < 70; ++i) {
                 s.insert("5new" + std::to_string(i));
             }
             s.erase("5new3");
         },
         withSeventy, 10},
        {"assigned with ids gone and new", [&](SoundIDSet& s) { s = many("a", 10, count + 10); },
         many("a", 10, count + 10), 0},
        {"assigned a small set", [](SoundIDSet& s) { s = {"x"}; }, {"x"}, 0},
        {"cleared", [](SoundIDSet& s) { s.clear(); }, {}, 0},
        {"moved out and back",
         [](SoundIDSet& s) {
             SoundIDSet moved(std::move(s));
             s = std::move(moved);
         },
         base, 11},
        {"copied out and back",
         [](SoundIDSet& s) {
             const SoundIDSet copy = s;
             s = copy;
         },
         base, 11},
    };
    for (const Case& c : cases) {
        SoundIDSet ids = base;
        // The list has to exist before the change, or there would be no earlier segments to share
        // and no earlier holder to protect.
        const SharedSoundIDs held = ids.shared();
        ASSERT_EQ(held->segments().size(), 11u) << "the empty id's, and one of each digit";
        c.change(ids);
        const SharedSoundIDs now = ids.shared();
        EXPECT_EQ(ids, c.expected) << c.what;
        EXPECT_EQ(listed(*now), c.expected) << c.what;
        EXPECT_EQ(now->size(), c.expected.size()) << c.what;
        for (const std::string& id : c.expected) {
            ASSERT_TRUE(now->contains(id)) << c.what << ": " << id;
        }
        // Near misses for the lookup: "5nex" sorts just after "5new", "0" is a bare prefix of a
        // listed id, "~" begins with a byte that has no segment, the single zero byte must not be
        // taken for the empty id, and the last one lies just past the greatest id.
        for (const std::string& absent : {std::string("5nex"), std::string("0"), std::string("~"),
                                          std::string(1, '\0'), *base.rbegin() + "0"}) {
            EXPECT_EQ(now->contains(absent), c.expected.contains(absent)) << c.what << ": " << absent;
        }
        std::size_t shared = 0;
        for (const auto& segment : now->segments()) {
            // Segments are matched by identity, not by content. The ids put back in the third case
            // would otherwise count as shared and give 11 instead of 9.
            shared += std::count(held->segments().begin(), held->segments().end(), segment);
        }
        EXPECT_EQ(shared, c.sharedSegments) << c.what;
        EXPECT_EQ(ids.shared(), now) << c.what << ": made again without a change";
        EXPECT_EQ(listed(*held), base) << c.what << ": an earlier holder's list changed";
    }
}

// A large set assigned has its segments begun on the shared pool at once. Whatever the owner does right
// after (before the list is asked for, while the segments may still be under way), the list then holds
// the ids as they are, and a copy taken meanwhile shares the very segments the assignment began rather
// than making its own.
TEST(SoundIDSetTest, ALargeSetAssignedIsMadeAheadAndEveryChangeRightAfterItIsHeld) {
    std::set<std::string> base{""};
    // The assigned set must be large to be made ahead on the pool, hence a size derived from
    // kInRanges and not a fixed number.
    for (std::size_t i = 0; i < SoundIDSet::kInRanges * 3; ++i) {
        base.insert(std::to_string(i * 7919 % 100'003) + std::string(56, 'f'));
    }
    std::set<std::string> withNew = base;
    withNew.insert("5new");
    std::set<std::string> withoutFirst = base;
    withoutFirst.erase(*std::next(base.begin()));
    struct Case {
        const char* what;
        std::function<void(SoundIDSet&)> change;
        std::set<std::string> expected;
    };
    // The changes cover the ways in which the ids can move or vanish while segments of them are
    // still being made: edited, cleared, replaced, moved to another owner, or shared with a copy
    // or source that is destroyed first.
    const std::vector<Case> cases{
        {"nothing", [](SoundIDSet&) {}, base},
        {"an id added", [](SoundIDSet& s) { s.insert("5new"); }, withNew},
        {"an id removed", [&](SoundIDSet& s) { s.erase(*std::next(base.begin())); }, withoutFirst},
        {"cleared", [](SoundIDSet& s) { s.clear(); }, {}},
        {"assigned again", [&](SoundIDSet& s) { s = withNew; }, withNew},
        {"assigned a small set", [](SoundIDSet& s) { s = {"x"}; }, {"x"}},
        {"moved out and back",
         [](SoundIDSet& s) {
             SoundIDSet moved(std::move(s));
             s = std::move(moved);
         },
         base},
        {"copied, the copy changed and gone",
         [](SoundIDSet& s) {
             SoundIDSet copy = s;
             copy.insert("5new");
         },
         base},
        {"copied into, the source gone",
         [&](SoundIDSet& s) {
             auto source = std::make_unique<SoundIDSet>();
             *source = withNew;
             s = *source;
             source.reset();
         },
         withNew},
    };
    for (const Case& c : cases) {
        SoundIDSet ids;
        const SharedSoundIDs before = ids.shared();
        // Nothing may ask for the list between this assignment and the change. A call to shared()
        // here would finish the segments, and the case would no longer meet work under way.
        ids = base;
        c.change(ids);
        EXPECT_EQ(ids, c.expected) << c.what;
        EXPECT_EQ(listed(*ids.shared()), c.expected) << c.what;
        EXPECT_EQ(ids.shared()->size(), c.expected.size()) << c.what;
        EXPECT_TRUE(before->empty()) << c.what << ": an earlier holder's list changed";
    }

    // The copy is taken before either set is asked for its list, so both refer to the same
    // unfinished work. Equal segment handles afterwards show that it was done once for the two of
    // them.
    SoundIDSet ids;
    ids = base;
    const SoundIDSet copy = ids;
    EXPECT_EQ(listed(*copy.shared()), base);
    EXPECT_EQ(copy.shared()->segments(), ids.shared()->segments())
        << "the copy made segments of its own instead of sharing those under way";
}

// Segments begun at an assignment while every thread of the pool is busy are made by the owner when it
// asks for the list; the helpers that start later find nothing left and never read the ids, which by
// then have changed and are gone.
TEST(SoundIDSetTest, SegmentsNoHelperBeganAreMadeByTheOwnerAndLateHelpersReadNothing) {
    std::set<std::string> base;
    for (std::size_t i = 0; i < SoundIDSet::kInRanges * 2; ++i) {
        base.insert(std::to_string(i * 7919 % 100'003) + std::string(56, 'e'));
    }
    ThreadPool& pool = ThreadPool::shared();
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t waiting = 0;
    bool open = false;
    // One blocking task for each thread. A blocked thread cannot take a second one, so once the
    // count of waiting tasks reaches threadCount() the pool has no thread left for the segments.
    for (std::size_t thread = 0; thread < pool.threadCount(); ++thread) {
        pool.post(TaskPriority::userInitiated, [&] {
            std::unique_lock lock(mutex);
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
        });
    }
    {
        std::unique_lock lock(mutex);
        // Waiting for the full count is needed because post() returns before the task has started.
        // Without it a free thread could still begin a segment.
        changed.wait(lock, [&] { return waiting == pool.threadCount(); });
    }
    auto ids = std::make_unique<SoundIDSet>();
    *ids = base;
    // No pool thread can help at this point, so this returns only if the calling thread makes the
    // segments itself. Code that merely waited for the helpers would hang here.
    EXPECT_EQ(listed(*ids->shared()), base);
    ids->insert("9new");
    ids->erase(*base.begin());
    std::set<std::string> expected = base;
    expected.insert("9new");
    expected.erase(*base.begin());
    EXPECT_EQ(listed(*ids->shared()), expected);
    // Assigned once more, then gone with its segments under way for the helpers still queued.
    *ids = base;
    // Has to come before the pool is let go: the helpers must start only after the set and its ids
    // are gone, which is the situation under test.
    ids.reset();
    {
        const std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    // The posted tasks hold references to the mutex, the condition variable and the counters on
    // this stack, so the pool must be done with them before the function returns.
    pool.waitUntilIdle();
}

// Adding an id to a shared list (a sound analysed for a similar-sounds search) makes a list with it in
// its place, in a segment of its own byte, new or not.
TEST(SoundIDSetTest, AListWithOneIdAddedHoldsItInOrder) {
    // Given out of order and with "b1" twice: the list holds four ids, not five.
    const auto list = SoundIDList::of({"b2", "b1", "d1", "", "b1"});
    EXPECT_EQ(listed(*list), (std::set<std::string>{"", "b1", "b2", "d1"}));
    // Each round adds to the original list, not to the one grown before. The ids fall in front of
    // the others, between two of one first byte ("b15" between "b1" and "b2"), between two first
    // bytes, and at the end; "b2" and the empty id are there already.
    for (const std::string id : {"a", "b15", "c", "e", "b2", ""}) {
        std::set<std::string> expected = listed(*list);
        expected.insert(id);
        const auto grown = list->adding(id);
        EXPECT_EQ(listed(*grown), expected) << id;
        EXPECT_TRUE(grown->contains(id)) << id;
        // Counts what the iteration yields without going through a set. Adding "b2" has to give 4
        // and not 5, which the comparison above could not tell.
        EXPECT_EQ(std::vector<std::string_view>(grown->begin(), grown->end()).size(), expected.size()) << id;
    }
    EXPECT_TRUE(SoundIDList().empty());
    // The empty id is an id like the others, so an empty list must not claim to contain it.
    EXPECT_FALSE(SoundIDList().contains(""));
}

TEST(SoundIDSetTest, SetsAreEqualAndDigestedAlikeOnlyWithTheSameIds) {
    // A large set is compared and digested in ranges on the pool, a small one directly.
    for (const std::size_t count : {SoundIDSet::kInRanges * 3, std::size_t{100}}) {
        std::set<std::string> base{""};
        for (std::size_t i = 0; i < count; ++i) {
            base.insert(std::to_string(i * 7919 % 100'003) + std::string(56, 'f'));
        }
        // Replaces one id by another so that the size stays the same and a comparison cannot stop
        // at the count. If the new id is there already, the set gets smaller by one instead.
        const auto swapped = [&](const std::string& out, const std::string& in) {
            std::set<std::string> ids = base;
            EXPECT_EQ(ids.erase(out), 1u);
            ids.insert(in);
            return ids;
        };
        const std::string middle = *std::next(base.begin(), static_cast<std::ptrdiff_t>(base.size() / 2));
        struct Case {
            const char* what;
            std::set<std::string> other;
            bool equal;
        };
        // Appending "0" keeps the changed id at its place in the order, so only that position
        // differs, and the cases put it at the beginning, middle and end, where a split into
        // ranges could miss it. The last case inserts the empty id, which is already present, and
        // so ends up one id short.
        const std::vector<Case> cases{
            {"the same ids", base, true},
            {"one id in the middle changed", swapped(middle, middle + "0"), false},
            {"the last id changed", swapped(*base.rbegin(), *base.rbegin() + "0"), false},
            {"the empty id changed", swapped("", "0"), false},
            {"the last id gone, one beyond the others' first bytes new", swapped(*base.rbegin(), "~"), false},
            {"one id fewer", swapped(middle, *base.begin()), false},
        };
        const SoundIDSet ids = base;
        for (const Case& c : cases) {
            const SoundIDSet other = c.other;
            EXPECT_EQ(ids == c.other, c.equal) << count << ": " << c.what;
            EXPECT_EQ(ids == other, c.equal) << count << ": " << c.what;
            // Holds the table itself against std::set, so a wrong entry in the equal column cannot
            // pass unnoticed.
            EXPECT_EQ(ids == c.other, base == c.other) << count << ": " << c.what;
            EXPECT_EQ(ids.digest() == other.digest(), c.equal) << count << ": " << c.what;
        }
    }
}

TEST_F(LibraryContentTest, theSharedAnalysedSetIsEmptiedWithTheDerivedState) {
    open();
    fillDerivedState();
    // Taken before the reset, as a search under way would hold it. The reset gives later callers
    // an empty list while this one keeps its id.
    const auto before = model->content().audioValidIDs.shared();
    EXPECT_EQ(listed(*before), (std::set<std::string>{"a"}));
    model->resetDerivedState();
    EXPECT_TRUE(model->content().audioValidIDs.shared()->empty());
    EXPECT_EQ(listed(*before), (std::set<std::string>{"a"}));
}

} // namespace
} // namespace zav
