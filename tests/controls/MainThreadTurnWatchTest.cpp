#include "controls/events/MainThreadTurnWatch.h"
#include "controls/events/QtMainQueue.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <string>
#include <thread>

// The turn watch in the tests' own application: turns are seen through the application's event delivery
// and the dispatcher, and the sleeps below only ever make a turn longer, so no figure here depends on the
// machine's speed.
namespace zav {
namespace {

using namespace std::chrono_literals;
using Turn = MainThreadTurnWatch::Turn;

// Runs the event loop until `done`, as the running program's tests do.
void runUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(QTest::qWaitFor(done, 120'000));
}

bool ranContains(const Turn& turn, const std::string& text) {
    return std::any_of(turn.ran.begin(), turn.ran.end(),
                       [&](const std::string& event) { return event.find(text) != std::string::npos; });
}

// A widget whose paint takes as long as its owner says.
class SlowPainting final : public QWidget {
public:
    std::chrono::milliseconds paintTime{0};
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        std::this_thread::sleep_for(paintTime);
        painted = true;
    }
};

TEST(MainThreadTurnWatch, isMadeOnlyWhenTheEnvironmentAsksAndIsTheProcesssOneWhileItLives) {
    for (const auto& [value, asked] : {std::pair<const char*, bool>{nullptr, false}, {"", false}, {"0", false},
                                       {"1", true}, {"yes", true}}) {
        if (value) {
            ::setenv(MainThreadTurnWatch::kVariable, value, 1);
        } else {
            ::unsetenv(MainThreadTurnWatch::kVariable);
        }
        EXPECT_EQ(MainThreadTurnWatch::requested(), asked) << (value ? value : "unset");
    }
    ::unsetenv(MainThreadTurnWatch::kVariable);
    EXPECT_EQ(MainThreadTurnWatch::active(), nullptr);
    {
        MainThreadTurnWatch watch;
        EXPECT_EQ(MainThreadTurnWatch::active(), &watch);
    }
    EXPECT_EQ(MainThreadTurnWatch::active(), nullptr);
}

TEST(MainThreadTurnWatch, aSlowEventIsATurnNamedAfterItsReceiverAndEventAndAQuickOneIsNotListed) {
    MainThreadTurnWatch watch(20ms);
    SlowPainting widget;
    widget.setObjectName(QStringLiteral("slowCanvas"));
    widget.resize(40, 40);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    runUntil([&] { return widget.painted; });
    watch.take();

    widget.paintTime = 40ms;
    widget.painted = false;
    widget.update();
    runUntil([&] { return widget.painted; });
    const MainThreadTurnWatch::Record record = watch.take();
    ASSERT_FALSE(record.listed.empty());
    EXPECT_GE(record.longest.busy, 40ms);
    // The window's update request, and inside it the paint that took the time.
    EXPECT_TRUE(ranContains(record.longest, "'slowCanvas' UpdateRequest > ")) << testing::PrintToString(record.longest.ran);
    EXPECT_TRUE(ranContains(record.longest, "'slowCanvas' Paint")) << testing::PrintToString(record.longest.ran);
    EXPECT_GE(record.turns, record.listed.size());
    const auto listed = std::count_if(record.listed.begin(), record.listed.end(),
                                      [](const Turn& turn) { return turn.busy >= 40ms; });
    EXPECT_EQ(listed, 1) << "one slow paint, one slow turn";

    widget.paintTime = 0ms;
    widget.painted = false;
    widget.update();
    runUntil([&] { return widget.painted; });
    const MainThreadTurnWatch::Record quick = watch.take();
    EXPECT_GT(quick.turns, 0u);
    for (const Turn& turn : quick.listed) {
        EXPECT_FALSE(ranContains(turn, "slowCanvas")) << "a quick paint was listed";
    }
}

TEST(MainThreadTurnWatch, queuedWorkAndTimersAreNamedAfterTheWorkTheyRan) {
    QtMainQueue queue;
    MainThreadTurnWatch watch(20ms);
    bool posted = false;
    queue.post([&posted] {
        std::this_thread::sleep_for(30ms);
        posted = true;
    });
    runUntil([&] { return posted; });
    MainThreadTurnWatch::Record record = watch.take();
    EXPECT_GE(record.longest.busy, 30ms);
    // The work's own type names the function that posted it.
    EXPECT_TRUE(ranContains(record.longest, "queuedWorkAndTimersAreNamedAfterTheWorkTheyRan"))
        << testing::PrintToString(record.longest.ran);

    bool timed = false;
    queue.after(MainQueue::Seconds(0.001), [&timed] {
        std::this_thread::sleep_for(30ms);
        timed = true;
    });
    runUntil([&] { return timed; });
    record = watch.take();
    EXPECT_GE(record.longest.busy, 30ms);
    EXPECT_TRUE(ranContains(record.longest, "Timer")) << testing::PrintToString(record.longest.ran);
    EXPECT_TRUE(ranContains(record.longest, "queuedWorkAndTimersAreNamedAfterTheWorkTheyRan"))
        << testing::PrintToString(record.longest.ran);
}

// A turn that sleeps was blocked, not running; one that works until the thread has run 60 ms of its own
// ran at least that on a processor (the thread's own clock, whatever the machine's load).
TEST(MainThreadTurnWatch, aTurnTellsItsTimeOnAProcessorFromItsTimeBlocked) {
    QtMainQueue queue;
    MainThreadTurnWatch watch(20ms);
    bool slept = false;
    queue.post([&slept] {
        std::this_thread::sleep_for(200ms);
        slept = true;
    });
    runUntil([&] { return slept; });
    MainThreadTurnWatch::Record record = watch.take();
    EXPECT_GE(record.longest.busy, 200ms);
    EXPECT_LT(record.longest.onProcessor, 100ms);
    EXPECT_GE(record.longest.own() - record.longest.onProcessor, 100ms);

    bool worked = false;
    queue.post([&worked] {
        const auto threadTime = [] {
            timespec now{};
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
        };
        const auto start = threadTime();
        volatile unsigned long sum = 0;
        while (threadTime() - start < 60ms) {
            for (int i = 0; i < 1000; ++i) {
                sum = sum + static_cast<unsigned long>(i);
            }
        }
        worked = true;
    });
    runUntil([&] { return worked; });
    record = watch.take();
    EXPECT_GE(record.longest.onProcessor, 50ms);
    EXPECT_LE(record.longest.onProcessor, record.longest.own());
}

TEST(MainThreadTurnWatch, waitingInANestedLoopAndTimeOutsideTheLoopAreNoTurn) {
    QtMainQueue queue;
    MainThreadTurnWatch watch;
    // A handler that opens a loop of its own (as a modal dialog does) until a timer ends it.
    bool nestedDone = false;
    queue.post([&] {
        QEventLoop loop;
        QTimer::singleShot(600, &loop, &QEventLoop::quit);
        loop.exec();
        nestedDone = true;
    });
    runUntil([&] { return nestedDone; });
    MainThreadTurnWatch::Record record = watch.take();
    EXPECT_GT(record.turns, 1u);
    EXPECT_LT(record.longest.busy, 600ms) << testing::PrintToString(record.longest.ran);

    // Events sent by code outside the loop, with a long pause between them and no loop turning.
    QWidget target;
    QEvent first(QEvent::User);
    QApplication::sendEvent(&target, &first);
    std::this_thread::sleep_for(600ms);
    QEvent second(QEvent::User);
    QApplication::sendEvent(&target, &second);
    record = watch.take();
    EXPECT_LT(record.longest.busy, 600ms);
    EXPECT_TRUE(record.listed.empty());
}

} // namespace
} // namespace zav
