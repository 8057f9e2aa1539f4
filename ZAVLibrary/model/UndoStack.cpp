/*
 * Registered actions gather in one open step, which goes onto a stack when the outermost group
 * closes. Undo and redo share `run`, which plays a step backwards inside a group of its own, so
 * that what the actions register becomes the step for the opposite direction.
 */
#include "model/UndoStack.h"

#include <utility>

namespace zav {

UndoStack::UndoStack(std::size_t levels)
    : levels_(levels) {}

void UndoStack::beginGroup() {
    if (depth_++ == 0) {
        open_.emplace();
    }
}

void UndoStack::endGroup() {
    if (depth_ == 0) {
        return;
    }
    if (--depth_ == 0) {
        Step step = std::move(*open_);
        open_.reset();
        // An empty group leaves no step and keeps the redo steps.
        if (!step.actions.empty()) {
            record(std::move(step));
        }
    }
}

void UndoStack::registerUndo(Action action) {
    if (depth_ == 0) {
        beginGroup();
        open_->actions.push_back(std::move(action));
        endGroup();
        return;
    }
    open_->actions.push_back(std::move(action));
}

void UndoStack::setActionName(std::string name) {
    if (open_) {
        open_->name = std::move(name);
        return;
    }
    // With no group open, the name goes to the newest recorded step, if there is one.
    auto& side = recordingSide();
    if (!side.empty()) {
        side.back().name = std::move(name);
    }
}

std::string UndoStack::undoActionName() const {
    return undo_.empty() ? std::string() : undo_.back().name;
}

std::string UndoStack::redoActionName() const {
    return redo_.empty() ? std::string() : redo_.back().name;
}

void UndoStack::undo() {
    run(undo_, undoing_);
}

void UndoStack::redo() {
    run(redo_, redoing_);
}

void UndoStack::run(std::deque<Step>& from, bool& flag) {
    if (undoing_ || redoing_ || depth_ != 0 || from.empty()) {
        return;
    }
    // Taken off the stack first, so the step stays alive even if an action clears the stacks.
    Step step = std::move(from.back());
    from.pop_back();
    // Whatever the actions register becomes the opposite step, named as the step they undo.
    struct Scope {
        UndoStack& stack;
        bool& flag;
        ~Scope() {
            // Also runs when an action throws. Groups close before the flag drops, because
            // `recordingSide` needs it to pick the opposite stack.
            while (stack.depth_ > 0) {
                stack.endGroup();
            }
            flag = false;
        }
    } scope{*this, flag};
    flag = true;
    beginGroup();
    open_->name = step.name;
    for (auto action = step.actions.rbegin(); action != step.actions.rend(); ++action) {
        (*action)();
    }
}

void UndoStack::record(Step step) {
    auto& side = recordingSide();
    // Only a new change discards the redo steps; a redo with more steps left must keep them.
    if (!undoing_ && !redoing_) {
        redo_.clear();
    }
    side.push_back(std::move(step));
    trim(side, levels_);
}

std::deque<UndoStack::Step>& UndoStack::recordingSide() {
    return undoing_ ? redo_ : undo_;
}

void UndoStack::trim(std::deque<Step>& steps, std::size_t levels) {
    // Zero levels means no limit; with 2, a third step drops the oldest.
    while (levels > 0 && steps.size() > levels) {
        steps.pop_front();
    }
}

void UndoStack::removeAllActions() {
    undo_.clear();
    redo_.clear();
    open_.reset();
    depth_ = 0;
}

} // namespace zav
