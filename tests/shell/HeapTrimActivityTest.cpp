/*
 * Checks when a requested heap trim runs: after a quiet second while the window is in use, or at
 * once when it is hidden or minimised. The harness supplies a hand-driven clock and a held worker,
 * so a trim is counted only when advance has moved the one and run the other.
 */
#include "shell/HeapTrimActivity.h"

#include "platform/ManualMainQueue.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

// Runs the trims handed to it when the test says so.
class HeldWork final : public Executor {
public:
    void execute(Work work) override { held.push_back(std::move(work)); }
    void runAll() {
        // The list is moved out before running, so work that queues more does not disturb the
        // loop; the new items wait for the next call.
        const auto work = std::move(held);
        held.clear();
        for (const auto& item : work) {
            item();
        }
    }
    std::vector<Work> held;
};

struct ActivityHarness {
    ActivityHarness()
        : activity(
              queue, {MainQueue::Seconds(1.0), MainQueue::Seconds(0.0)}, [this] { ++trims; }, &worker) {
        window.resize(200, 120);
        window.show();
        QCoreApplication::processEvents();
    }
    void advance(double seconds) {
        // Window events go first, so that input and paints are noted before the clock moves and
        // due trims run.
        QCoreApplication::processEvents();
        queue.advance(seconds);
        worker.runAll();
    }

    ManualMainQueue queue;
    HeldWork worker;
    int trims = 0;
    // Declared after the queue, worker and counter it uses, so it is built after them and
    // destroyed before them.
    HeapTrimActivity activity;
    QWidget window;
};

TEST(HeapTrimActivity, keysAndPaintsKeepATrimWaitingUntilTheWindowIsQuiet) {
    ActivityHarness h;
    requestHeapTrim(); // goes to the activity's schedule while it lives
    h.advance(0.6);
    QTest::keyClick(&h.window, Qt::Key_A);
    h.advance(0.6);
    EXPECT_EQ(h.trims, 0);
    h.window.repaint();
    h.advance(0.6);
    EXPECT_EQ(h.trims, 0);
    QTest::mouseClick(&h.window, Qt::LeftButton, {}, QPoint(10, 10));
    // The click restarts the quiet second: 0.9 s is too short, and another 0.2 s makes 1.1 s and
    // lets the one trim through.
    h.advance(0.9);
    EXPECT_EQ(h.trims, 0);
    h.advance(0.2);
    EXPECT_EQ(h.trims, 1);
}

TEST(HeapTrimActivity, aMinimisedOrHiddenWindowTrimsAtOnce) {
    ActivityHarness h;
    QTest::keyClick(&h.window, Qt::Key_A);
    requestHeapTrim();
    // No time passes, so the visible window that just had a key press still holds the trim back.
    h.advance(0);
    EXPECT_EQ(h.trims, 0);
    h.window.hide();
    h.advance(0);
    EXPECT_EQ(h.trims, 1);

    // Shown again, the window counts as busy; hidden another way (minimised), it trims at once again.
    h.window.show();
    h.advance(0);
    requestHeapTrim();
    h.advance(0.5);
    EXPECT_EQ(h.trims, 1);
    h.window.showMinimized();
    h.advance(0);
    EXPECT_EQ(h.trims, 2);
}

} // namespace
} // namespace zav
