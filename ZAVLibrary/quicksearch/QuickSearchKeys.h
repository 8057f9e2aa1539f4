#pragma once

#include "quicksearch/QuickSearchResults.h"

#include <nlohmann/json_fwd.hpp>

#include <string_view>
#include <vector>

// The field's keys as the panel's commands, and how the selection moves through the list. The field
// keeps the keyboard; every editing key is first offered here. Plain code, no Qt.
namespace zav {

// The editing keys the field offers.
enum class QuickFieldKey {
    down,      // Down arrow
    up,        // Up arrow
    shiftDown, // Shift-Down
    shiftUp,   // Shift-Up
    enter,     // Return, or keypad Enter
    tab,       // Tab
    backtab,   // Shift-Tab
    backspace, // Backspace
    escape,    // Escape
    other,
};

// What a key does.
enum class QuickCommand {
    notHandled, // the field edits as usual
    nothing,    // handled, does nothing
    stepVoiceForward,
    stepVoiceBack,
    moveDown,
    moveUp,
    extendDown,
    extendUp,
    generateVoice,
    generateVoiceAndSend,
    acceptSuggestion,
    preview,
    startDirectDrop,
    nextTile,
    previousTile,
    clearScope,
    dismissChooser,
    close,
};
std::string_view toString(QuickCommand command);

struct QuickCommandContext {
    bool commandHeld = false; // Ctrl (the send modifier) held with the key
    bool voiceScope = false;
    bool suggesting = false;
    bool chooserShows = false;
    bool fieldEmpty = false;
    bool hasScope = false;
};

// The command table, tried top to bottom.
QuickCommand fieldCommand(QuickFieldKey key, const QuickCommandContext& context);

// The outcome of one move.
struct QuickSelectionMove {
    bool moved = false; // the selection changed (and the target scrolls into view)
    int target = -1;
    std::vector<int> selection; // the new selection, ascending
    bool autoplay = false;      // preview the row the selection rests on
};

// Moves the selection by `delta` (+1 or -1) through `rows`: no wrap, dividers skipped (or the move stays
// at its anchor), nothing when the row is already the only one selected. `selection` is ascending.
QuickSelectionMove moveSelection(const QuickRows& rows, const std::vector<int>& selection, int delta,
                                 bool extend, bool autoplayOn);

// "native:quick-autoplay": on unless it holds the Bool false.
inline constexpr const char* kQuickAutoplayKey = "native:quick-autoplay";
bool isAutoplayOn(const nlohmann::json* stored);

// The four key lines of the help menu.
std::vector<std::string> helpMenuLines();

} // namespace zav
