/*
 * Drives a NativeActivityCenter on a ManualMainQueue, so ages, delays and pending deliveries
 * depend on queue.advance instead of real time. The fixture's observer counts broadcasts and its
 * sound hook records outcomes; a test begins, progresses, finishes or cancels activities and then
 * compares the list, log, notice and finished message with these records. Three rules get most of
 * the detail: how progress broadcasts are thinned out, from which age work counts as visible, and
 * what a finish or cancel leaves behind. Table tests either build a new center for each case or
 * compare with counts taken beforehand, because log and broadcasts add up on a shared center.
 */
#include "storage/app/NativeActivityCenter.h"

#include "platform/ManualMainQueue.h"
#include "storage/app/NativeFeedback.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

using Outcome = NativeActivityCenter::LogEntry::Outcome;
using Phase = NativeActivityCenter::Phase;

// Accepts the 8-4-4-4-12 form with upper-case hexadecimal digits; lower-case letters are refused,
// so the tests also pin the case of generated ids.
bool looksLikeUuid(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        // At the four dash positions the character must be a dash, elsewhere a digit or A to F, so
        // a dash in the wrong place fails too.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// A center on a virtual clock that counts its broadcasts and records its completion sounds.
class ActivityCenterTest : public ::testing::Test {
protected:
    // Both hooks are set before a test body runs, so the counter starts with the first broadcast a
    // test causes. Setting the sound hook also keeps these tests off the default feedback path,
    // which has its own test at the end.
    ActivityCenterTest() {
        center.addObserver([this] { ++broadcasts; });
        center.setCompletionSound([this](bool succeeded) { sounds.push_back(succeeded); });
    }

    // Goes through a double-based duration because the clock's own duration counts whole ticks; a
    // fraction such as 0.15 s needs the explicit cast.
    NativeActivityCenter::Date secondsAfterStart(double seconds) const {
        return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(seconds));
    }

    // Declaration order matters: the center is built on the queue and must be destroyed before it,
    // and `start` reads the queue's date before a test can advance it.
    ManualMainQueue queue;
    NativeActivityCenter center{queue};
    const NativeActivityCenter::Date start = queue.date();
    int broadcasts = 0;
    std::vector<bool> sounds;
};

TEST_F(ActivityCenterTest, aNewCenterIsEmpty) {
    EXPECT_TRUE(center.log().empty());
    EXPECT_EQ(center.logRevision(), 0u);
    EXPECT_FALSE(center.notice());
    EXPECT_TRUE(center.activities().empty());
    EXPECT_FALSE(center.finished());
    EXPECT_FALSE(center.finishedAt());
    EXPECT_FALSE(center.hasPendingProgressDelivery());
}

// The second begin comes 1 s later, yet `started` stays at the first begin, so the age that
// decides visibility is not reset. The phase stays running because the progress call had already
// moved it there. The three broadcasts are begin, progress and begin.
TEST_F(ActivityCenterTest, beginningTwiceRestartsTheCountsButKeepsTheStartAndPhase) {
    center.begin("library", "Scanning…", 0);
    center.progress("library", 40, 100);
    queue.advance(1.0);
    center.begin("library", "Rescanning…", 250);

    ASSERT_EQ(center.activities().size(), 1u);
    const auto& activity = center.activities()[0];
    EXPECT_EQ(activity.id, "library");
    EXPECT_EQ(activity.title, "Rescanning…");
    EXPECT_EQ(activity.total, 250);
    EXPECT_EQ(activity.done, 0);
    EXPECT_EQ(activity.started, start);
    EXPECT_EQ(activity.phase, Phase::running);
    EXPECT_EQ(broadcasts, 3);
}

TEST_F(ActivityCenterTest, beginClearsTheLastFinishedMessage) {
    center.recordTask("Exported 3 sounds.", std::nullopt, true);
    ASSERT_TRUE(center.finished());
    center.begin("import", "Importing sounds…", 0);
    EXPECT_FALSE(center.finished());
}

// The counts handed to progress, followed by the counts the activity must then hold.
struct CountCase {
    std::int64_t done;
    std::int64_t total;
    std::int64_t storedDone;
    std::int64_t storedTotal;
};

// Both counts are clamped at zero separately: -5 of 10 becomes 0 of 10, and 4 of -1 becomes 4 of
// 0. The second pair shows that `done` is not limited to the total.
TEST_F(ActivityCenterTest, progressStoresCountsNeverBelowZeroAndMarksTheActivityRunning) {
    const CountCase cases[] = {{3, 10, 3, 10}, {-5, 10, 0, 10}, {4, -1, 4, 0}, {-1, -1, 0, 0}, {0, 0, 0, 0}};
    for (const CountCase& c : cases) {
        center.begin("files", "Moving files…", 0);
        EXPECT_EQ(center.activities()[0].phase, Phase::preparing);
        center.progress("files", c.done, c.total);
        EXPECT_EQ(center.activities()[0].done, c.storedDone);
        EXPECT_EQ(center.activities()[0].total, c.storedTotal);
        EXPECT_EQ(center.activities()[0].phase, Phase::running);
        // Without this cancel the next begin would find the id still listed and keep its running
        // phase, and the check for preparing would fail from the second case on.
        center.cancel("files");
    }
}

// A caller may end an activity with the id it reads from the list itself: the entry goes away while its
// id is still in use, and the right entries must go.
TEST_F(ActivityCenterTest, endingAnActivityByItsOwnListedIdRemovesJustThatOne) {
    center.begin("first", "One…", 0);
    center.begin("second", "Two…", 0);
    center.begin("third", "Three…", 0);
    const auto ids = [this] {
        std::vector<std::string> listed;
        for (const auto& activity : center.activities())
            listed.push_back(activity.id);
        return listed;
    };
    // The expected ids are copied out first, since the calls below change the list they are read
    // from.
    std::vector<std::string> expected = ids();
    center.cancel(center.activities()[0].id);
    expected.erase(expected.begin());
    EXPECT_EQ(ids(), expected);
    center.finish(center.activities()[0].id, "Done", true);
    expected.erase(expected.begin());
    EXPECT_EQ(ids(), expected);
}

// An id that is not listed must not create an activity, broadcast or start a timer; late progress
// from work that has already ended is therefore harmless to the list.
TEST_F(ActivityCenterTest, progressOfWorkThatIsNotRunningChangesNothing) {
    center.begin("library", "Scanning…", 0);
    const auto before = center.activities();
    const int broadcastsBefore = broadcasts;
    center.progress("search", 5, 10);
    EXPECT_EQ(center.activities(), before);
    EXPECT_EQ(broadcasts, broadcastsBefore);
    EXPECT_FALSE(center.hasPendingProgressDelivery());
    EXPECT_EQ(queue.activeTimerCount(), 0u);
}

// Timeline in seconds: progress at 0 goes out, progress at 0.010 starts a delivery due at 0.060,
// and progress at 0.020 joins it without moving the due time.
TEST_F(ActivityCenterTest, progressBroadcastsAtOnceThenAtMostOnceMorePer50Milliseconds) {
    center.begin("library", "Scanning…", 0);
    const int afterBegin = broadcasts;

    // Begin broadcast at this same instant, and the first progress still goes out, so a begin does
    // not hold back the progress that follows it.
    center.progress("library", 1, 100);
    EXPECT_EQ(broadcasts, afterBegin + 1) << "the first progress goes out at once";

    queue.advance(0.010);
    center.progress("library", 2, 100);
    EXPECT_EQ(broadcasts, afterBegin + 1);
    EXPECT_TRUE(center.hasPendingProgressDelivery());

    queue.advance(0.010);
    center.progress("library", 3, 100);
    EXPECT_EQ(queue.activeTimerCount(), 1u) << "a third call adds no second delivery";

    int deliveredDone = -1;
    // Reads the counts at delivery time, which shows that the delivery carries the current state
    // and not the 2 that was current when it was scheduled. It indexes the first activity
    // unchecked, so the activity must stay listed for the rest of the test.
    center.addObserver([&] { deliveredDone = static_cast<int>(center.activities()[0].done); });
    queue.advance(0.039); // 0.059 s: just before the delivery due at 0.060 s
    EXPECT_EQ(broadcasts, afterBegin + 1);
    queue.advance(0.001);
    EXPECT_EQ(broadcasts, afterBegin + 2) << "the deferred delivery, 0.05 s after it was started";
    EXPECT_EQ(deliveredDone, 3) << "the last reported counts reach the observers";
    EXPECT_FALSE(center.hasPendingProgressDelivery());

    // The time is now 0.060, the instant of the deferred delivery, so this call has to wait again,
    // until 0.110.
    center.progress("library", 4, 100);
    EXPECT_EQ(broadcasts, afterBegin + 2) << "the delivery counts as the last broadcast";
    queue.advance(0.050);
    EXPECT_EQ(broadcasts, afterBegin + 3);

    // One second after the last delivery the 50 ms have long passed, so no timer is needed and
    // none may be left pending.
    queue.advance(1.0);
    center.progress("library", 5, 100);
    EXPECT_EQ(broadcasts, afterBegin + 4) << "after a pause progress goes out at once again";
    EXPECT_FALSE(center.hasPendingProgressDelivery());
}

// `gap` is the time in seconds between two progress calls, `atOnce` whether the second one
// broadcasts immediately.
struct GapCase {
    double gap;
    bool atOnce;
};

// The limit is inclusive: 0.049 s still defers, exactly 0.050 s goes out. The case with no gap at
// all covers two calls at the same instant.
TEST_F(ActivityCenterTest, progressGoesOutAtOnceWhenTheLastBroadcastIsAtLeast50MillisecondsOld) {
    const GapCase cases[] = {{0.049, false}, {0.050, true}, {0.051, true}, {0.0, false}};
    for (const GapCase& c : cases) {
        center.begin("library", "Scanning…", 0);
        // Moves well past the 50 ms of whatever the previous case sent, so the first progress goes
        // out at once and the gap is measured from it.
        queue.advance(1.0);
        center.progress("library", 1, 10);
        queue.advance(c.gap);
        const int before = broadcasts;
        center.progress("library", 2, 10);
        EXPECT_EQ(broadcasts, before + (c.atOnce ? 1 : 0)) << "gap " << c.gap;
        EXPECT_EQ(center.hasPendingProgressDelivery(), !c.atOnce) << "gap " << c.gap;
        // Leaves nothing running, which also drops a delivery that a deferring case left pending;
        // otherwise it could fire during the next case and disturb its count.
        center.cancel("library");
    }
}

// The second progress comes at the same instant as the first and is therefore deferred. The finish
// then empties the list and broadcasts itself, so the timer has nothing left to report and must be
// gone, not merely ignored when it fires.
TEST_F(ActivityCenterTest, aBroadcastWithNothingRunningCancelsThePendingDelivery) {
    center.begin("library", "Scanning…", 0);
    center.progress("library", 1, 10);
    center.progress("library", 2, 10);
    ASSERT_TRUE(center.hasPendingProgressDelivery());

    center.finish("library", "Done.", true);
    EXPECT_FALSE(center.hasPendingProgressDelivery());
    EXPECT_EQ(queue.activeTimerCount(), 0u);
    const int afterFinish = broadcasts;
    queue.advance(1.0);
    EXPECT_EQ(broadcasts, afterFinish);
}

// Counterpart to the test above: library is still running after search ends, and its count of 2
// waits for the delivery. Cancelling the timer on every broadcast would hold those counts back
// until some later call.
TEST_F(ActivityCenterTest, aBroadcastWhileOtherWorkRunsKeepsThePendingDelivery) {
    center.begin("library", "Scanning…", 0);
    center.begin("search", "Preparing search…", 0);
    center.progress("library", 1, 10);
    center.progress("library", 2, 10);
    center.finish("search", "Ready.", true);
    EXPECT_TRUE(center.hasPendingProgressDelivery());
    const int afterFinish = broadcasts;
    queue.advance(0.05);
    EXPECT_EQ(broadcasts, afterFinish + 1);
}

// Held by pointer so that the center can be destroyed while the queue, and the timer it started
// there, live on. The advance passes the due time, and the delivery must neither touch the
// destroyed center nor reach the observer.
TEST(ActivityCenter, aPendingDeliveryDoesNothingOnceTheCenterIsGone) {
    ManualMainQueue queue;
    int broadcasts = 0;
    auto center = std::make_unique<NativeActivityCenter>(queue);
    center->addObserver([&] { ++broadcasts; });
    center->begin("library", "Scanning…", 0);
    center->progress("library", 1, 10);
    center->progress("library", 2, 10);
    const int beforeRelease = broadcasts;
    center.reset();
    queue.advance(1.0);
    EXPECT_EQ(broadcasts, beforeRelease);
}

// The first five fields set up one finish, the last three say what it must leave. `age` is the
// virtual time in seconds from begin to finish, and `otherRunning` puts a second activity in the
// list throughout.
struct FinishCase {
    const char* id;
    double age;
    bool succeeded;
    bool announce;
    bool otherRunning;
    bool logged;
    bool noticed;
    bool sounded;
};

// The rows combine into three rules. Work is logged when it is visible, failed or announced. It is
// noticed when it failed, was announced or is a task. It sounds in those same cases, and also when
// it is visible and nothing else is running. So library at 0.7 s is logged either way, but sounds
// only without other work.
TEST_F(ActivityCenterTest, whatAFinishLeavesBehind) {
    const FinishCase cases[] = {
        // quick, successful, unannounced work leaves no trace
        {"library", 0.3, true, false, false, false, false, false},
        // visible work is logged, and sounds only when it was the last running
        {"library", 0.7, true, false, false, true, false, true},
        {"library", 0.7, true, false, true, true, false, false},
        {"library", 0.6, true, false, false, true, false, true}, // the threshold itself counts as visible
        // failures are always logged, noticed and sounded
        {"library", 0.0, false, false, false, true, true, true},
        {"library", 0.3, false, false, true, true, true, true},
        // announced work is noticed and sounded however quick
        {"library", 0.3, true, true, true, true, true, true},
        // Studio work is visible from 0.15 s
        {"studio-export", 0.1, true, false, false, false, false, false},
        {"studio-export", 0.15, true, false, false, true, false, true},
        {"studio-export", 0.2, true, false, false, true, false, true},
        // one-shot tasks are always visible and noticed
        {"task:2C1B6E4A-5D7F-4E3A-9B1C-0D2E3F4A5B6C", 0.0, true, false, true, true, true, true},
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " after " + std::to_string(c.age) + " s");
        // A new queue and center for each row let the checks use absolute values, such as one log
        // entry and a log revision of 1.
        ManualMainQueue caseQueue;
        NativeActivityCenter caseCenter(caseQueue);
        int caseBroadcasts = 0;
        std::vector<bool> caseSounds;
        caseCenter.addObserver([&] { ++caseBroadcasts; });
        caseCenter.setCompletionSound([&](bool succeeded) { caseSounds.push_back(succeeded); });
        if (c.otherRunning) {
            caseCenter.begin("other", "Other work…", 0);
        }
        // Taken before begin and before the clock moves, because the log entry must carry this
        // date as its start and the later date as its end.
        const auto begun = caseQueue.date();
        caseCenter.begin(c.id, "Working…", 0);
        // Ending the work by itself differs from asking it to stop: the finish has to drop the
        // stopper without running it.
        caseCenter.setStopper(c.id, [] { FAIL() << "a finish never calls the stopper"; });
        caseQueue.advance(c.age);
        // Counted after begin and setStopper, so the difference below belongs to the finish alone.
        const int before = caseBroadcasts;
        caseCenter.finish(c.id, "All done.", c.succeeded, {"line one"}, c.announce);

        EXPECT_EQ(caseBroadcasts, before + 1) << "a finish always broadcasts";
        EXPECT_FALSE(caseCenter.hasStopper(c.id));
        EXPECT_EQ(caseCenter.activities().size(), c.otherRunning ? 1u : 0u);
        const Outcome outcome = c.succeeded ? Outcome::done : Outcome::failed;
        if (c.logged) {
            ASSERT_EQ(caseCenter.log().size(), 1u);
            const auto& entry = caseCenter.log()[0];
            // The title was begun as "Working…" and is logged without its ellipsis; the message
            // goes in unchanged.
            EXPECT_EQ(entry, (NativeActivityCenter::LogEntry{
                                 "Working", "All done.", begun, caseQueue.date(), outcome, {"line one"}}));
            EXPECT_EQ(caseCenter.logRevision(), 1u);
            EXPECT_EQ(caseCenter.finished(), (NativeActivityCenter::Finished{"All done.", c.succeeded}));
            EXPECT_EQ(caseCenter.finishedAt(), caseQueue.date());
        } else {
            EXPECT_TRUE(caseCenter.log().empty());
            EXPECT_FALSE(caseCenter.finished());
        }
        if (c.noticed) {
            ASSERT_TRUE(caseCenter.notice());
            EXPECT_EQ(caseCenter.notice()->message, "All done.");
            EXPECT_EQ(caseCenter.notice()->outcome, outcome);
            EXPECT_TRUE(looksLikeUuid(caseCenter.notice()->id));
        } else {
            EXPECT_FALSE(caseCenter.notice());
        }
        // The recorded value is the outcome, so comparing whole vectors checks how many sounds
        // played and which kind.
        EXPECT_EQ(caseSounds, c.sounded ? std::vector<bool>{c.succeeded} : std::vector<bool>{});
    }
}

// The last argument of finish turns off the sound of a success. At 0.7 s with nothing else running
// this finish would otherwise sound, as the table above shows.
TEST_F(ActivityCenterTest, aQuietFinishIsLoggedWithoutSoundButAQuietFailureStillSounds) {
    center.begin("preview", "Preparing…", 0);
    queue.advance(0.7);
    center.finish("preview", "Ready", true, {}, false, false);
    ASSERT_EQ(center.log().size(), 1u);
    EXPECT_EQ(center.finished(), (NativeActivityCenter::Finished{"Ready", true}));
    EXPECT_TRUE(sounds.empty());

    center.begin("preview", "Preparing…", 0);
    // No time passes here, so the log entry, notice and sound come from the failure and not from
    // the age.
    center.finish("preview", "It failed.", false, {}, false, false);
    EXPECT_EQ(center.log().size(), 2u);
    EXPECT_TRUE(center.notice());
    EXPECT_EQ(sounds, std::vector<bool>{false});
}

// Even a failing finish, which otherwise always leaves a log entry, does nothing for an unlisted
// id. The stopper is not kept either: had it been stored, stop would have run it and broadcast,
// and the count would not be 0.
TEST_F(ActivityCenterTest, finishingWorkThatIsNotRunningDoesNothing) {
    center.finish("library", "Done.", false);
    center.cancel("library");
    center.setStopper("library", [] {});
    center.stop("library");
    EXPECT_EQ(broadcasts, 0);
    EXPECT_TRUE(center.log().empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_FALSE(center.hasStopper("library"));
}

TEST_F(ActivityCenterTest, aFinishRemovesOnlyTheFirstActivityOfItsId) {
    center.begin("library", "Scanning…", 0);
    center.begin("search", "Preparing search…", 0);
    center.finish("library", "Done.", true);
    ASSERT_EQ(center.activities().size(), 1u);
    EXPECT_EQ(center.activities()[0].id, "search");
}

// `logged` follows the visibility of the id at that age, with the same thresholds a finish uses.
struct CancelCase {
    const char* id;
    double age;
    bool logged;
};

// The cases share one center, so log size and broadcasts are compared with values taken at the
// start of each case. Cancelled work at 0.2 s is logged for a studio id but not for files.
TEST_F(ActivityCenterTest, aCancelIsLoggedOnlyWhenTheWorkWasVisible) {
    const CancelCase cases[] = {
        {"files", 0.2, false},         {"files", 0.6, true},
        {"files", 1.0, true},          {"studio-isolate", 0.1, false},
        {"studio-isolate", 0.2, true}, {"task:0F1E2D3C-4B5A-4968-8776-655443322110", 0.0, true},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " after " + std::to_string(c.age) + " s");
        const std::size_t logBefore = center.log().size();
        const int broadcastsBefore = broadcasts;
        const auto begun = queue.date();
        center.begin(c.id, "Moving files…", 0);
        center.setStopper(c.id, [] { FAIL() << "a cancel never calls the stopper"; });
        queue.advance(c.age);
        center.cancel(c.id);

        // The three are begin, setStopper and cancel, one each.
        EXPECT_EQ(broadcasts, broadcastsBefore + 3);
        EXPECT_TRUE(center.activities().empty());
        EXPECT_FALSE(center.hasStopper(c.id));
        ASSERT_EQ(center.log().size(), logBefore + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_EQ(center.log().back(),
                      (NativeActivityCenter::LogEntry{
                          "Moving files", "Cancelled", begun, queue.date(), Outcome::cancelled, {}}));
        }
    }
    EXPECT_FALSE(center.notice()) << "cancelling never shows a notice";
    EXPECT_TRUE(sounds.empty()) << "nor plays a sound";
}

// The finished message survives while import is still listed and goes when the cancel empties the
// list.
TEST_F(ActivityCenterTest, cancellingTheLastRunningWorkClearsTheFinishedMessage) {
    center.begin("library", "Scanning…", 0);
    center.begin("import", "Importing sounds…", 0);
    queue.advance(1.0);
    center.finish("library", "Scan finished.", true);
    ASSERT_TRUE(center.finished());

    center.begin("search", "Preparing search…", 0); // clears it, as every begin does
    // Search has an age of zero here, so without the announce argument this finish would leave no
    // message and the next check would have nothing to test.
    center.finish("search", "Ready.", true, {}, true);
    ASSERT_TRUE(center.finished());
    center.cancel("import");
    EXPECT_FALSE(center.finished());
}

// The first half ends with import as the last running work, so its cancel clears the message. The
// second half adds search, which is still running when import is cancelled, and the message stays.
TEST_F(ActivityCenterTest, cancellingWhileOtherWorkRunsKeepsTheFinishedMessage) {
    center.begin("library", "Scanning…", 0);
    center.begin("import", "Importing sounds…", 0);
    center.finish("library", "Failed.", false);
    center.cancel("import");
    EXPECT_FALSE(center.finished()) << "nothing left running";

    center.begin("library", "Scanning…", 0);
    center.begin("import", "Importing sounds…", 0);
    center.begin("search", "Preparing search…", 0);
    center.finish("library", "Failed.", false);
    center.cancel("import");
    EXPECT_EQ(center.finished(), (NativeActivityCenter::Finished{"Failed.", false}));
}

// A task is listed for a moment under an id of its own, which can be seen only from inside a
// broadcast. The observer therefore collects ids while the calls run, and afterwards library is
// the one activity left.
TEST_F(ActivityCenterTest, aRecordedTaskIsLoggedNoticedAndSoundedUnderAFreshTaskId) {
    std::vector<std::string> ids;
    center.addObserver([&] {
        for (const auto& activity : center.activities()) {
            ids.push_back(activity.id);
        }
    });
    center.begin("library", "Scanning…", 0);
    center.recordTask("Copied 2 sounds.", std::nullopt, true, {"a.wav", "b.wav"});
    center.recordTask("Could not copy.", std::string("Copying sounds…"), false);

    ASSERT_EQ(center.log().size(), 2u);
    const auto& first = center.log()[0];
    EXPECT_EQ(first.title, "Copied 2 sounds.") << "the message stands in for a missing title";
    EXPECT_EQ(first.message, "Copied 2 sounds.");
    EXPECT_EQ(first.started, first.ended);
    EXPECT_EQ(first.outcome, Outcome::done);
    EXPECT_EQ(first.details, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(center.log()[1].title, "Copying sounds");
    EXPECT_EQ(center.log()[1].outcome, Outcome::failed);

    EXPECT_EQ(center.finished(), (NativeActivityCenter::Finished{"Could not copy.", false}));
    ASSERT_TRUE(center.notice());
    EXPECT_EQ(center.notice()->message, "Could not copy.");
    EXPECT_EQ(sounds, (std::vector<bool>{true, false})) << "tasks sound even while other work runs";
    ASSERT_EQ(center.activities().size(), 1u);

    // The same task id may be collected in more than one broadcast, so neighbouring repeats are
    // folded together; what remains must be one id for each of the two tasks.
    std::vector<std::string> taskIds;
    for (const auto& id : ids) {
        if (id.starts_with("task:")) {
            // The prefix "task:" is five characters long, and the rest must be a full UUID.
            EXPECT_TRUE(looksLikeUuid(id.substr(5))) << id;
            if (taskIds.empty() || taskIds.back() != id) {
                taskIds.push_back(id);
            }
        }
    }
    ASSERT_EQ(taskIds.size(), 2u);
    EXPECT_NE(taskIds[0], taskIds[1]);
}

// The single ellipsis character is removed wherever it stands, while three separate dots and all
// spaces stay. "Spaced … out" therefore keeps two spaces in the middle, one from each side of the
// removed character.
TEST_F(ActivityCenterTest, loggedTitlesLoseEveryEllipsisAndNothingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"Importing sounds…", "Importing sounds"},
        {"…Step… by… step…", "Step by step"},
        {"  Spaced … out  ", "  Spaced  out  "},
        {"Dots...", "Dots..."},
        {"Plain", "Plain"},
    };
    for (const auto& [title, logged] : cases) {
        center.recordTask("Done.", std::string(title), true);
        EXPECT_EQ(center.log().back().title, logged) << title;
    }
}

// After 501 notices the first one has been dropped, so the log runs from 2 to 501 while the
// revision says 501. Once the log is full its size no longer changes, and the revision is what
// still shows a new entry.
TEST_F(ActivityCenterTest, theLogKeepsTheNewest500EntriesAndCountsEveryAppend) {
    for (int index = 1; index <= 501; ++index) {
        center.postNotice("notice " + std::to_string(index), Outcome::notice);
    }
    ASSERT_EQ(center.log().size(), 500u);
    EXPECT_EQ(center.log().front().message, "notice 2");
    EXPECT_EQ(center.log().back().message, "notice 501");
    EXPECT_EQ(center.logRevision(), 501u);

    // Entries from a finish share the same limit: this one pushes out notice 2. Begin appends
    // nothing, hence a single step of the revision.
    center.begin("library", "Scanning…", 0);
    queue.advance(1.0);
    center.finish("library", "Scanned.", true);
    EXPECT_EQ(center.log().size(), 500u);
    EXPECT_EQ(center.log().front().message, "notice 3");
    EXPECT_EQ(center.logRevision(), 502u);
}

// Trimming also covers the no-break space. The trimmed text serves as both title and message, and
// start and end are the same date, since a notice has no duration.
TEST_F(ActivityCenterTest, aNoticeIsTrimmedLoggedAndFreshEachTime) {
    queue.advance(2.0);
    center.postNotice("\n  Saved the playlist.\u00A0\t", Outcome::done);
    ASSERT_EQ(center.log().size(), 1u);
    EXPECT_EQ(
        center.log()[0],
        (NativeActivityCenter::LogEntry{
            "Saved the playlist.", "Saved the playlist.", queue.date(), queue.date(), Outcome::done, {}}));
    ASSERT_TRUE(center.notice());
    // A copy, because the next postNotice replaces the notice and its id is still needed for the
    // comparison.
    const auto first = *center.notice();
    EXPECT_EQ(first.message, "Saved the playlist.");
    EXPECT_EQ(first.outcome, Outcome::done);

    center.postNotice("Saved the playlist.", Outcome::done);
    EXPECT_NE(center.notice()->id, first.id) << "the same text twice is two notices";
    EXPECT_EQ(broadcasts, 2);
    EXPECT_TRUE(sounds.empty()) << "notices play no completion sound";
}

// The last text is made of an em space, an ideographic space and a line separator, so blank is
// decided by Unicode white space and not just ASCII. Even the failed outcome does not get such a
// text through.
TEST_F(ActivityCenterTest, aBlankNoticeIsIgnored) {
    for (const char* blank : {"", "   ", "\n\t\r", "\u2003\u3000\u2028"}) {
        center.postNotice(blank, Outcome::failed);
    }
    EXPECT_TRUE(center.log().empty());
    EXPECT_FALSE(center.notice());
    EXPECT_EQ(broadcasts, 0);
}

// A status text and whether the center already shows the same thing.
struct ShowingCase {
    const char* text;
    bool showing;
};

// Sets up the three sources of a match: titles of running activities, one of them with outer
// spaces and plain dots, and the last finished message.
TEST_F(ActivityCenterTest, whetherAStatusTextIsAlreadyOnShow) {
    center.begin("import", "Importing sounds…", 0);
    center.begin("library", "Scanning…", 0);
    center.recordTask("Library is up to date.", std::nullopt, true);
    center.begin("search", "  Preparing search...\n", 0); // keeps `finished`: recorded after this begin
    center.recordTask("Library is up to date.", std::nullopt, true);

    // White space at the ends and closing dots or an ellipsis are ignored on both sides, so
    // "Importing sounds." matches "Importing sounds…". What is left must be equal: "Importing"
    // alone does not match, nor does another letter case, and a text that shrinks to nothing
    // matches nothing. "Checking library" is expected to match although no title or message above
    // contains it.
    const ShowingCase cases[] = {
        {"Checking library\u2026", true},
        {"Checking library", true},
        {" checking library. ", false}, // the comparison is case-sensitive
        {"Importing sounds.", true},
        {"Importing sounds", true},
        {"\u00A0Importing sounds\u2026\n", true},
        {"importing sounds", false},
        {"Importing", false},
        {"Preparing search", true},
        {"Library is up to date\u2026", true},
        {"Library is up to date", true},
        {"Scanning", true},
        {"Something else.", false},
        {"", false},
        {"  \n", false},
        {"\u2026", false},
        {"...", false},
    };
    for (const ShowingCase& c : cases) {
        EXPECT_EQ(center.isShowingMessage(c.text), c.showing) << '"' << c.text << '"';
    }
}

// The begin clears the finished message, so a text that matched a moment ago no longer does, even
// though the log still holds it.
TEST_F(ActivityCenterTest, aFinishedMessageIsOnShowOnlyUntilItIsCleared) {
    center.recordTask("Library is up to date.", std::nullopt, true);
    EXPECT_TRUE(center.isShowingMessage("Library is up to date"));
    center.begin("library", "Scanning…", 0);
    EXPECT_FALSE(center.isShowingMessage("Library is up to date"));
}

// Seconds since the begin, and the ids visible then, in the order they were begun.
struct VisibilityCase {
    double elapsed;
    std::vector<std::string> visible;
};

// A task shows from 0 s, studio work from 0.15 s and other work from 0.6 s, each limit included.
// The result keeps the order of the list, so library comes first once it appears, not last.
TEST_F(ActivityCenterTest, visibleActivitiesFollowTheThresholdOfEachIdForm) {
    const std::string task = "task:7A6B5C4D-3E2F-4A1B-8C9D-0E1F2A3B4C5D";
    center.begin("library", "Scanning…", 0);
    center.begin("studio-render", "Rendering…", 0);
    center.begin(task, "Exporting…", 0);

    const VisibilityCase cases[] = {
        {0.0, {task}},
        {0.1, {task}},
        {0.15, {"studio-render", task}},
        {0.5, {"studio-render", task}},
        {0.6, {"library", "studio-render", task}},
        {0.7, {"library", "studio-render", task}},
    };
    for (const VisibilityCase& c : cases) {
        std::vector<std::string> ids;
        // The moment is passed in and the queue stands still, so one set of activities serves all
        // the rows.
        for (const auto& activity : center.visibleActivities(secondsAfterStart(c.elapsed))) {
            ids.push_back(activity.id);
        }
        EXPECT_EQ(ids, c.visible) << "at " << c.elapsed << " s";
    }

    // At 0.2 s the studio work and the task are past their limits and library is not, which makes
    // two.
    queue.advance(0.2);
    EXPECT_EQ(center.visibleActivities(queue.date()).size(), 2u) << "measured at the present as well";
}

// `token` is a probe: the callback holds a copy, so its use count is 2 while the center keeps the
// callback and 1 once it has let go.
TEST_F(ActivityCenterTest, ownedObserversLiveAsLongAsTheirOwner) {
    auto owner = std::make_shared<int>(1);
    auto token = std::make_shared<int>(0);
    int calls = 0;
    center.observe(owner, [&calls, token] { ++calls; });
    EXPECT_EQ(calls, 0) << "not called at registration";
    EXPECT_EQ(token.use_count(), 2);

    center.begin("library", "Scanning…", 0);
    EXPECT_EQ(calls, 1);

    // Releases the last strong reference, so the test holds only if the center does not keep the
    // owner alive itself.
    owner.reset();
    center.cancel("library");
    EXPECT_EQ(calls, 1) << "never called once its owner is gone";
    EXPECT_EQ(token.use_count(), 1) << "and dropped at that broadcast";
}

// No broadcast happens here, so the falling count shows that registering sweeps out dead entries
// as well. Without that, observers with short-lived owners would pile up while the center is
// quiet.
TEST_F(ActivityCenterTest, aGoneObserverIsDroppedAtTheNextRegistration) {
    auto owner = std::make_shared<int>(1);
    auto token = std::make_shared<int>(0);
    center.observe(owner, [token] {});
    owner.reset();
    center.observe(std::make_shared<int>(2), [] {});
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(ActivityCenterTest, aBroadcastCallsTheHooksInOrderAndIsNotDisturbedByNewObservers) {
    std::vector<std::string> calls;
    auto owner = std::make_shared<int>(1);
    auto late = std::make_shared<int>(2);
    center.setOnChange([&] { calls.push_back("onChange"); });
    center.addObserver([&] { calls.push_back("plain"); });
    center.observe(owner, [&] {
        calls.push_back("owned 1");
        // `calls` holds three entries here in both broadcasts, so `late` is registered twice. The
        // first broadcast does not call it at all; the second calls the earlier registration once,
        // while the new one waits again.
        if (calls.size() < 5) {
            center.observe(late, [&] { calls.push_back("late"); });
        }
    });
    center.observe(owner, [&] { calls.push_back("owned 2"); });

    center.begin("library", "Scanning…", 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"onChange", "plain", "owned 1", "owned 2"}));

    calls.clear();
    center.cancel("library");
    EXPECT_EQ(calls, (std::vector<std::string>{"onChange", "plain", "owned 1", "owned 2", "late"}));
}

// The first callback releases the second owner in the middle of a broadcast, so ownership has to
// be checked right before each call and not once at the start.
TEST_F(ActivityCenterTest, anOwnerReleasedDuringABroadcastIsNotCalledAfterwards) {
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    int secondCalls = 0;
    center.observe(first, [&] { second.reset(); });
    center.observe(second, [&] { ++secondCalls; });
    center.begin("library", "Scanning…", 0);
    EXPECT_EQ(secondCalls, 0);
}

// Stop passes the request on and forgets the stopper, but the activity stays listed until the work
// itself reports its end, here through the cancel at the bottom.
TEST_F(ActivityCenterTest, stopCallsTheStopperOnceAndLeavesTheActivity) {
    int firstStops = 0;
    int stops = 0;
    center.begin("duplicates", "Listening for duplicates…", 0);
    center.setStopper("duplicates", [&] { ++firstStops; });
    center.setStopper("duplicates", [&] { ++stops; });
    EXPECT_TRUE(center.hasStopper("duplicates"));
    const int before = broadcasts;

    center.stop("duplicates");
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(firstStops, 0) << "a later stopper replaces the earlier one";
    EXPECT_FALSE(center.hasStopper("duplicates"));
    EXPECT_EQ(broadcasts, before + 1);
    ASSERT_EQ(center.activities().size(), 1u);

    center.stop("duplicates");
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(broadcasts, before + 1) << "a second stop finds no stopper and does nothing";

    center.cancel("duplicates");
    EXPECT_TRUE(center.activities().empty());
}

TEST(ActivityCenter, phasesHaveTheirNamesAsText) {
    const std::pair<Phase, const char*> cases[] = {
        {Phase::preparing, "preparing"}, {Phase::running, "running"}, {Phase::completing, "completing"},
        {Phase::completed, "completed"}, {Phase::failed, "failed"},   {Phase::cancelled, "cancelled"},
    };
    for (const auto& [phase, text] : cases) {
        EXPECT_EQ(NativeActivityCenter::toString(phase), text);
    }
}

// Recording a task normally sounds, so these two calls take the default path for a success and a
// failure. The log proves that both ran, which gives the zero play calls their meaning.
TEST(ActivityCenter, withoutACompletionHookTheFeedbackSoundPlaysSilentlyUnderTest) {
    ManualMainQueue queue;
    NativeActivityCenter center(queue);
    auto output = std::make_shared<RecordingAudioOutput>();
    NativeFeedback::setOutput(output);
    center.recordTask("Done.", std::nullopt, true);
    center.recordTask("Failed.", std::nullopt, false);
    // The output is set apart from any center and would outlast this test, so the recording one is
    // taken out again before the checks.
    NativeFeedback::setOutput(nullptr);
    EXPECT_EQ(center.log().size(), 2u);
    EXPECT_EQ(output->playCalls(), 0u) << "a test run never hears feedback";
}

} // namespace
} // namespace zav
