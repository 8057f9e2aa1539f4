/*
 * Exercises an undo stack through its public calls, with closures that change plain local state.
 * Most cases edit through a small counter whose setter registers its own inverse, so one undo also
 * fills the redo side and a redo refills the undo side. The others register bare closures to
 * observe order, direction flags, nesting and exceptions. Each test builds its own stack, so no
 * state passes between them.
 */
#include "model/UndoStack.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace zav {
namespace {

// A value with undo that registers its own inverse, as the state edits do.
struct Counter {
    UndoStack& stack;
    int value = 0;

    // Undo and redo both come back through this method: set(2) from 1 registers set(1), and
    // running that registers set(2) for the opposite side under the same name. The closure holds
    // this, so the counter must stay in place and outlive the steps it registered.
    void set(int newValue, const std::string& name) {
        const int old = value;
        stack.beginGroup();
        stack.registerUndo([this, old, name] { set(old, name); });
        stack.setActionName(name);
        stack.endGroup();
        value = newValue;
    }
};

TEST(UndoStackTest, undoAndRedoWalkBackAndForthThroughNamedSteps) {
    UndoStack stack;
    Counter counter{stack};
    counter.set(1, "One");
    counter.set(2, "Two");
    EXPECT_EQ(stack.undoActionName(), "Two");
    EXPECT_FALSE(stack.canRedo());

    stack.undo();
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(stack.undoActionName(), "One");
    EXPECT_EQ(stack.redoActionName(), "Two");
    stack.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_FALSE(stack.canUndo());
    stack.undo(); // nothing left: nothing happens
    EXPECT_EQ(counter.value, 0);

    stack.redo();
    EXPECT_EQ(counter.value, 1);
    stack.redo();
    EXPECT_EQ(counter.value, 2);
    EXPECT_FALSE(stack.canRedo());
    stack.undo();
    EXPECT_EQ(counter.value, 1);
}

TEST(UndoStackTest, aNewEditClearsTheRedoStepsButAnEditDuringUndoDoesNot) {
    UndoStack stack;
    Counter counter{stack};
    counter.set(1, "One");
    counter.set(2, "Two");
    stack.undo();
    ASSERT_TRUE(stack.canRedo());
    // One step is left after the undo, so this edit makes two while emptying the redo side.
    counter.set(5, "Five");
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.undoCount(), 2u);
}

TEST(UndoStackTest, theFlagsTellWhichWayTheStackRuns) {
    UndoStack stack;
    std::vector<std::string> seen;
    // A named std::function lets the closure register itself again, which gives the redo something
    // to run.
    std::function<void()> record = [&] {
        seen.push_back(stack.isUndoing() ? "undoing" : stack.isRedoing() ? "redoing" : "plain");
        stack.registerUndo(record);
    };
    stack.registerUndo(record);
    stack.undo();
    stack.redo();
    EXPECT_EQ(seen, (std::vector<std::string>{"undoing", "redoing"}));
    EXPECT_FALSE(stack.isUndoing());
    EXPECT_FALSE(stack.isRedoing());
}

TEST(UndoStackTest, aGroupUndoesAllItsActionsNewestFirst) {
    UndoStack stack;
    std::vector<int> order;
    stack.beginGroup();
    stack.beginGroup(); // nested groups make one step
    stack.registerUndo([&] { order.push_back(1); });
    stack.endGroup();
    stack.registerUndo([&] { order.push_back(2); });
    stack.setActionName("Both");
    EXPECT_FALSE(stack.canUndo()); // still open
    stack.endGroup();
    stack.endGroup(); // unbalanced close: ignored
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(stack.undoActionName(), "Both");
    stack.undo();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_FALSE(stack.canRedo()); // the actions registered nothing
}

TEST(UndoStackTest, anEmptyGroupRecordsNoStep) {
    UndoStack stack;
    stack.beginGroup();
    stack.setActionName("Nothing");
    stack.endGroup();
    EXPECT_FALSE(stack.canUndo());
}

TEST(UndoStackTest, keepsTheNewestFiftyStepsOnEachSide) {
    UndoStack stack;
    Counter counter{stack};
    // Step i restores i - 1. With steps 11 to 60 kept, the last undo runs step 11 and stops at 10.
    for (int i = 1; i <= 60; ++i) {
        counter.set(i, "Step " + std::to_string(i));
    }
    EXPECT_EQ(stack.undoCount(), 50u);
    while (stack.canUndo()) {
        stack.undo();
    }
    EXPECT_EQ(counter.value, 10); // the ten oldest steps were dropped
    EXPECT_EQ(stack.redoCount(), 50u);
}

TEST(UndoStackTest, undoInsideAnActionOrAnOpenGroupDoesNothing) {
    UndoStack stack;
    int runs = 0;
    stack.registerUndo([&] {
        ++runs;
        stack.undo();
    });
    // Newest runs first: this closure takes runs to 1, then the older one takes it to 2 and its
    // inner undo adds nothing.
    stack.registerUndo([&] { ++runs; });
    stack.beginGroup();
    stack.undo();
    EXPECT_EQ(runs, 0);
    stack.endGroup();
    stack.undo();
    stack.undo();
    EXPECT_EQ(runs, 2);
}

TEST(UndoStackTest, aThrowingActionLeavesTheStackUsable) {
    UndoStack stack;
    Counter counter{stack};
    counter.set(1, "One");
    // Lies above "One". The failed step must be gone afterwards, or the next undo would throw
    // again instead of restoring 0.
    stack.registerUndo([] { throw std::runtime_error("broken"); });
    EXPECT_THROW(stack.undo(), std::runtime_error);
    EXPECT_FALSE(stack.isUndoing());
    EXPECT_EQ(stack.groupingLevel(), 0u);
    stack.undo();
    EXPECT_EQ(counter.value, 0);
}

TEST(UndoStackTest, removingAllActionsForgetsBothSides) {
    UndoStack stack;
    Counter counter{stack};
    counter.set(1, "One");
    counter.set(2, "Two");
    // Leaves one step on each side, so the removal has both to clear.
    stack.undo();
    stack.removeAllActions();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.undoActionName(), "");
}

} // namespace
} // namespace zav
