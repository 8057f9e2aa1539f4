#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// Undo and redo of library edits. A step is a group of undo actions with a short action name ("Add Tag");
// undoing a step runs its actions newest first, and whatever they register meanwhile becomes the redo step
// (and the other way round), so every action registers its own inverse. A new step made outside undo and
// redo clears the redo steps. At most `levels` steps are kept on each side (0: no limit); the oldest go first.
//
// Main thread only. Actions must not call `undo` or `redo`; such calls, and calls while a group is open,
// do nothing. An action that throws ends the undo with the exception, keeping what was registered so far.
class UndoStack {
public:
    using Action = std::function<void()>;

    static constexpr std::size_t kDefaultLevels = 50;

    explicit UndoStack(std::size_t levels = kDefaultLevels);
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Groups nest; the outermost `endGroup` records the step when it holds an action (an empty group is
    // dropped). `endGroup` without an open group does nothing.
    void beginGroup();
    void endGroup();
    std::size_t groupingLevel() const { return depth_; }

    // Adds an action to the open group, or records it as a step of its own when no group is open.
    void registerUndo(Action action);

    // Names the open group, else the newest step of the side being recorded to.
    void setActionName(std::string name);

    bool canUndo() const { return !undo_.empty() && depth_ == 0; }
    bool canRedo() const { return !redo_.empty() && depth_ == 0; }
    // The name of the step `undo` / `redo` would run; empty when there is none.
    std::string undoActionName() const;
    std::string redoActionName() const;
    std::size_t undoCount() const { return undo_.size(); }
    std::size_t redoCount() const { return redo_.size(); }
    std::size_t levels() const { return levels_; }

    void undo();
    void redo();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // Forgets every step on both sides and any open group.
    void removeAllActions();

private:
    struct Step {
        std::vector<Action> actions;
        std::string name;
    };

    void run(std::deque<Step>& from, bool& flag);
    void record(Step step);
    std::deque<Step>& recordingSide();
    static void trim(std::deque<Step>& steps, std::size_t levels);

    const std::size_t levels_;
    std::deque<Step> undo_; // newest at the back
    std::deque<Step> redo_;
    std::optional<Step> open_;
    std::size_t depth_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
};

} // namespace zav
