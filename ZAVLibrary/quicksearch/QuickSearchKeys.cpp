/*
 * Maps the search field's keys to commands and works out where a selection step lands.
 * fieldCommand only names a command from the key and the context; moveSelection computes the new
 * selection as a value and leaves the one passed in untouched. Neither keeps state, so the result
 * depends entirely on the arguments. The autoplay setting read by isAutoplayOn is in the form
 * moveSelection takes as autoplayOn.
 */
#include "quicksearch/QuickSearchKeys.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zav {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new command; the last return covers a value outside the enum.
std::string_view toString(QuickCommand command) {
    switch (command) {
    case QuickCommand::notHandled:
        return "notHandled";
    case QuickCommand::nothing:
        return "nothing";
    case QuickCommand::stepVoiceForward:
        return "stepVoiceForward";
    case QuickCommand::stepVoiceBack:
        return "stepVoiceBack";
    case QuickCommand::moveDown:
        return "moveDown";
    case QuickCommand::moveUp:
        return "moveUp";
    case QuickCommand::extendDown:
        return "extendDown";
    case QuickCommand::extendUp:
        return "extendUp";
    case QuickCommand::generateVoice:
        return "generateVoice";
    case QuickCommand::generateVoiceAndSend:
        return "generateVoiceAndSend";
    case QuickCommand::acceptSuggestion:
        return "acceptSuggestion";
    case QuickCommand::preview:
        return "preview";
    case QuickCommand::startDirectDrop:
        return "startDirectDrop";
    case QuickCommand::nextTile:
        return "nextTile";
    case QuickCommand::previousTile:
        return "previousTile";
    case QuickCommand::clearScope:
        return "clearScope";
    case QuickCommand::dismissChooser:
        return "dismissChooser";
    case QuickCommand::close:
        return "close";
    }
    return "notHandled";
}

// The order of the tests sets the priority: for Enter and Tab the voice scope comes before
// suggestions. The shifted arrows extend in every scope.
QuickCommand fieldCommand(QuickFieldKey key, const QuickCommandContext& c) {
    switch (key) {
    case QuickFieldKey::down:
        return c.voiceScope ? QuickCommand::stepVoiceForward : QuickCommand::moveDown;
    case QuickFieldKey::up:
        return c.voiceScope ? QuickCommand::stepVoiceBack : QuickCommand::moveUp;
    case QuickFieldKey::shiftDown:
        return QuickCommand::extendDown;
    case QuickFieldKey::shiftUp:
        return QuickCommand::extendUp;
    case QuickFieldKey::enter:
        if (c.voiceScope) {
            return c.commandHeld ? QuickCommand::generateVoiceAndSend : QuickCommand::generateVoice;
        }
        // This precedes the commandHeld test, so Enter accepts a suggestion with or without the
        // modifier.
        if (c.suggesting) {
            return QuickCommand::acceptSuggestion;
        }
        if (!c.commandHeld) {
            return QuickCommand::preview;
        }
        return c.chooserShows ? QuickCommand::nothing : QuickCommand::startDirectDrop;
    case QuickFieldKey::tab:
        if (c.voiceScope) {
            return QuickCommand::nextTile;
        }
        return c.suggesting ? QuickCommand::acceptSuggestion : QuickCommand::notHandled;
    case QuickFieldKey::backtab:
        return c.voiceScope ? QuickCommand::previousTile : QuickCommand::notHandled;
    case QuickFieldKey::backspace:
        // With text in the field, or no scope to clear, the key stays unhandled and is left to
        // ordinary editing.
        return c.fieldEmpty && c.hasScope ? QuickCommand::clearScope : QuickCommand::notHandled;
    case QuickFieldKey::escape:
        // While the chooser shows, Escape takes away just the chooser; the panel closes on an
        // Escape without it.
        return c.chooserShows ? QuickCommand::dismissChooser : QuickCommand::close;
    case QuickFieldKey::other:
        return QuickCommand::notHandled;
    }
    return QuickCommand::notHandled;
}

// Expects selection in ascending order: front and back serve as its edges, and the insertion keeps
// that order. A step that leads nowhere returns the old selection with moved left unset.
QuickSelectionMove moveSelection(const QuickRows& rows, const std::vector<int>& selection, int delta,
                                 bool extend, bool autoplayOn) {
    QuickSelectionMove move;
    move.selection = selection;
    const int n = rows.count();
    if (n < 1 || (delta != 1 && delta != -1)) {
        return move;
    }
    // A step starts from the edge it moves towards: from {2, 5}, down tries 6 and up tries 1. With
    // nothing selected, -1 and n make down land on the first row and up on the last.
    const int anchor =
        delta > 0 ? (selection.empty() ? -1 : selection.back()) : (selection.empty() ? n : selection.front());
    int target = std::clamp(anchor + delta, 0, n - 1);
    // One divider is stepped over: from row 2 with a divider at 3, down lands on 4. If the row
    // beyond is outside the list or another divider, the target falls back to the anchor.
    if (!rows.suggesting() && rows.isDivider(target)) {
        const int further = target + delta;
        target = further >= 0 && further < n && !rows.isDivider(further) ? further : anchor;
    }
    // The anchor can be -1 or n here when nothing was selected. The range tests come first, so
    // isDivider is asked only about existing rows.
    if (target < 0 || target >= n || rows.isDivider(target)) {
        return move;
    }
    // Only a single selected row counts as no move. With {4, 5} at the end of six rows, a plain
    // down still collapses the selection to {5}.
    if (!extend && selection.size() <= 1 && selection == std::vector<int>{target}) {
        return move;
    }
    if (extend && !rows.suggesting()) {
        // Extending only adds rows, and never one twice: up from {2, 3} gives {1, 2, 3}.
        if (std::find(selection.begin(), selection.end(), target) == selection.end()) {
            move.selection.insert(std::upper_bound(move.selection.begin(), move.selection.end(), target),
                                  target);
        }
    } else {
        move.selection = {target};
    }
    move.moved = true;
    move.target = target;
    move.autoplay = autoplayOn && !extend && !rows.suggesting();
    return move;
}

// Autoplay is on unless a stored false says otherwise; a missing value or another type counts as
// on. The type test must precede get<bool>, which throws for a value that is not a boolean.
bool isAutoplayOn(const nlohmann::json* stored) {
    return stored == nullptr || !stored->is_boolean() || stored->get<bool>();
}

// These texts repeat keys that fieldCommand maps, such as Backspace in an empty field, so a change
// there needs one here.
std::vector<std::string> helpMenuLines() {
    return {"\u2191\u2193 Browse \u00B7 Return Play \u00B7 Ctrl+Return Direct Drop",
            "Ctrl-click or Shift-click to select several sounds", "Drag selected sounds onto your timeline",
            "Backspace in an empty field clears its scope"};
}

} // namespace zav
