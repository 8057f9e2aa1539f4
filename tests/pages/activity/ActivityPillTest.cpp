// The activity pill's state over a real activity center on a manual main queue: counts, visibility,
// the hold of a finish, the frame steps of the progress line and the completion sounds.
#include "pages/activity/ActivityPill.h"

#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using Phase = ActivityPill::Phase;

class ActivityPillTest : public ::testing::Test {
protected:
    ActivityPillTest() {
        ActivityPill::Host host;
        host.animates = [this] { return animates; };
        host.startTicker = [this] { ticking = true; };
        host.stopTicker = [this] { ticking = false; };
        host.tickerRunning = [this] { return ticking; };
        host.playSound = [this](bool succeeded) { sounds.push_back(succeeded); };
        host.changed = [this] { ++changes; };
        pill = std::make_unique<ActivityPill>(center, queue, std::move(host));
    }

    // Steps frames of 1/60 s until `seconds` have passed, ticking while the ticker runs.
    void frames(double seconds) {
        for (double passed = 0; passed < seconds - 1e-9; passed += 1.0 / 60) {
            queue.advance(1.0 / 60);
            if (ticking) {
                pill->tick();
            }
        }
    }

    ManualMainQueue queue;
    NativeActivityCenter center{queue};
    std::unique_ptr<ActivityPill> pill;
    bool animates = true;
    bool ticking = false;
    std::vector<bool> sounds;
    int changes = 0;
};

TEST_F(ActivityPillTest, countsFromTheFirstPositiveLibrary) {
    std::int64_t library = 0;
    pill->setLibraryStats([&] { return library; });
    pill->attach();
    EXPECT_EQ(pill->sounds(), 0);
    library = 40;
    pill->refresh();
    EXPECT_EQ(pill->added(), 0);
    library = 43;
    pill->refresh();
    EXPECT_EQ(pill->added(), 3);
    library = 10;
    pill->refresh();
    EXPECT_EQ(pill->added(), 0);
    EXPECT_EQ(pill->sounds(), 10);
}

TEST_F(ActivityPillTest, restingStripWithoutAndWithAFinishedEntry) {
    pill->attach();
    EXPECT_EQ(pill->pillText(), "Nothing running");
    EXPECT_FALSE(pill->pillOK());
    EXPECT_EQ(pill->toolTip(), "Background activity (Ctrl+Alt+L)");
    center.recordTask("Exported 3 sounds · 1 skipped", std::nullopt, true);
    auto second = std::make_unique<ActivityPill>(center, queue, ActivityPill::Host{});
    second->attach();
    EXPECT_EQ(second->pillText(), "Exported 3 sounds");
    EXPECT_EQ(second->pillOK(), true);
}

TEST_F(ActivityPillTest, workNotYetVisibleIsCheckedAgainEvery160Milliseconds) {
    pill->attach();
    center.begin("scan", "Scanning…", 0); // visible after 0.6 s
    EXPECT_TRUE(pill->rechecking());
    EXPECT_FALSE(pill->working());
    queue.advance(0.17);
    EXPECT_TRUE(pill->rechecking());
    EXPECT_FALSE(pill->working());
    queue.advance(0.5);
    EXPECT_TRUE(pill->working());
    EXPECT_EQ(pill->headline(), "Scanning");
    EXPECT_FALSE(pill->progress());
    EXPECT_EQ(pill->accessibilityValue(), "Scanning");
}

TEST_F(ActivityPillTest, twoVisibleTasksShowThePercentageAndTheOthers) {
    pill->attach();
    center.begin("task:1", "Importing…", 10);
    center.begin("task:2", "Copying…", 0);
    center.progress("task:1", 3, 10);
    queue.runPending();
    pill->refresh();
    EXPECT_EQ(pill->detail(), "30% · +1");
    EXPECT_EQ(pill->accessibilityValue(), "Importing, 30% · +1");
    EXPECT_EQ(pill->toolTip(), "Importing\nCopying\n\nBackground activity (Ctrl+Alt+L)");
    EXPECT_EQ(pill->progress(), 0.3);
}

TEST_F(ActivityPillTest, aSuccessHoldsItsMessageThenSettlesIdle) {
    pill->attach();
    center.begin("task:1", "Importing…", 4);
    center.progress("task:1", 2, 4);
    queue.runPending();
    frames(0.3);
    EXPECT_EQ(pill->phase(), Phase::live);
    EXPECT_EQ(pill->revealed(), 1); // opens in 0.25 s
    EXPECT_EQ(pill->height(), 116);
    center.finish("task:1", "Imported 4 sounds · 2 new", true);
    EXPECT_EQ(pill->detail(), "Done");
    EXPECT_EQ(pill->progress(), 1.0);
    EXPECT_TRUE(pill->celebrating());
    frames(1.0);
    EXPECT_EQ(pill->phase(), Phase::holding);
    EXPECT_EQ(pill->pillText(), "Imported 4 sounds");
    EXPECT_EQ(pill->pillOK(), true);
    EXPECT_EQ(pill->revealed(), 1); // full while the celebration holds
    frames(2.0);                     // 3 s after the finish: the celebration has ended
    EXPECT_FALSE(pill->celebrating());
    EXPECT_EQ(pill->headline(), "Background activity");
    EXPECT_EQ(pill->revealed(), 0);
    frames(3.5);
    EXPECT_EQ(pill->phase(), Phase::idle);
    EXPECT_FALSE(ticking);
    EXPECT_EQ(pill->pillText(), "Imported 4 sounds");
    EXPECT_EQ(pill->toolTip(), "Imported 4 sounds · 2 new · just now\nOpen the activity log (Ctrl+Alt+L)");
}

TEST_F(ActivityPillTest, aFailureShowsAProblemAndClosesTheLineAtOnce) {
    pill->attach();
    center.begin("task:1", "Sending…", 4);
    frames(0.3);
    center.finish("task:1", "Could not send", false);
    EXPECT_EQ(pill->detail(), "Problem");
    EXPECT_FALSE(pill->progress());
    frames(0.26);
    EXPECT_EQ(pill->phase(), Phase::holding);
    EXPECT_EQ(pill->pillOK(), false);
    EXPECT_EQ(pill->revealed(), 0);
}

TEST_F(ActivityPillTest, aStalledFrameAdvancesAtMostFiftyMilliseconds) {
    pill->attach();
    center.begin("task:1", "Importing…", 4);
    queue.advance(2.0); // a long stall without frames
    pill->tick();
    EXPECT_DOUBLE_EQ(pill->revealed(), 0.2);
}

TEST_F(ActivityPillTest, completionSoundsWaitForTheNextFrameOnlyWhileAnimating) {
    pill->attach();
    center.begin("task:1", "Importing…", 4);
    center.finish("task:1", "Imported", true);
    EXPECT_TRUE(sounds.empty());
    ASSERT_EQ(pill->pendingSounds().size(), 1u);
    queue.advance(1.0 / 60);
    pill->tick();
    EXPECT_EQ(sounds, std::vector<bool>{true});
    EXPECT_TRUE(pill->pendingSounds().empty());

    animates = false;
    center.recordTask("Failed", std::nullopt, false);
    EXPECT_EQ(sounds, (std::vector<bool>{true, false})); // at once, and settled
    EXPECT_FALSE(ticking);
    EXPECT_EQ(pill->phase(), Phase::idle);
    EXPECT_EQ(pill->revealed(), 0);
}

TEST_F(ActivityPillTest, settlingPlaysTheQueuedSoundsOfItsSteps) {
    pill->attach();
    center.begin("task:1", "Importing…", 4);
    center.finish("task:1", "Imported", true); // pending for the next frame
    ASSERT_EQ(pill->pendingSounds().size(), 1u);
    animates = false;
    pill->refresh(); // the window went away: settle
    EXPECT_EQ(sounds, std::vector<bool>{true});
    EXPECT_EQ(pill->queuedSteps(), 0u);
}

TEST_F(ActivityPillTest, aPillGoneBeforeItsCenterLeavesTheSoundToTheCenter) {
    pill->attach();
    pill.reset();
    center.recordTask("Done", std::nullopt, true); // the hook plays at once; nothing dangles
    EXPECT_TRUE(sounds.empty());
    queue.advance(3);
}

TEST_F(ActivityPillTest, theLogTurningOverQueuesOnlyWhatItStillHolds) {
    pill->attach();
    animates = false;
    for (int index = 0; index < 600; ++index) {
        center.postNotice("notice " + std::to_string(index), NativeActivityCenter::LogEntry::Outcome::done);
    }
    EXPECT_EQ(pill->queuedSteps(), 0u); // settled each time
    EXPECT_EQ(pill->pillText(), "notice 599");
    EXPECT_EQ(pill->height(), 106);
}

// An opened package ends its work with a finish that carries no sentence: the strip never shows a dot
// without a text. It neither holds that finish nor rests on it, but keeps the last finish that said
// something (or "Nothing running"), in every frame of the way and once settled.
TEST_F(ActivityPillTest, aFinishWithoutASentenceNeverLeavesTheStripWithoutItsText) {
    for (const bool earlierFinish : {false, true}) {
        SCOPED_TRACE(earlierFinish ? "after a finish that said something" : "on a fresh log");
        NativeActivityCenter fresh{queue};
        ActivityPill::Host host;
        host.animates = [this] { return animates; };
        host.startTicker = [this] { ticking = true; };
        host.stopTicker = [this] { ticking = false; };
        host.tickerRunning = [this] { return ticking; };
        auto strip = std::make_unique<ActivityPill>(fresh, queue, std::move(host));
        ticking = false;
        strip->attach();
        if (earlierFinish) {
            fresh.recordTask("Exported 3 sounds · 1 skipped", std::nullopt, true);
        }
        const std::string resting = earlierFinish ? "Exported 3 sounds" : "Nothing running";
        fresh.begin("task:open", "Opening “Harbour.zavproj”…", 0);
        for (double passed = 0; passed < 1; passed += 1.0 / 60) {
            queue.advance(1.0 / 60);
            if (ticking) {
                strip->tick();
            }
        }
        ASSERT_EQ(strip->phase(), Phase::live);
        fresh.finish("task:open", "", true);
        for (double passed = 0; passed < 8; passed += 1.0 / 60) {
            queue.advance(1.0 / 60);
            if (ticking) {
                strip->tick();
            }
            ASSERT_FALSE(strip->pillText().empty()) << passed << " s after the finish";
            EXPECT_NE(strip->phase(), Phase::holding) << passed << " s after the finish";
            if (strip->pillOK()) {
                EXPECT_EQ(strip->pillText(), resting) << "the dot of " << passed << " s after the finish";
            }
        }
        EXPECT_EQ(strip->phase(), Phase::idle);
        EXPECT_EQ(strip->revealed(), 0);
        EXPECT_EQ(strip->pillText(), resting);
        EXPECT_EQ(strip->pillOK().has_value(), earlierFinish);
        EXPECT_FALSE(strip->celebrating());
        EXPECT_EQ(strip->headline(), "Background activity");
        animates = false;
        strip->settle();
        EXPECT_EQ(strip->pillText(), resting);
        animates = true;
    }
}

} // namespace
} // namespace zav
