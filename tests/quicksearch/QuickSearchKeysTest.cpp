// The field's keys as commands, and moving the selection through results, dividers and suggestions.
#include "quicksearch/QuickSearchKeys.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace zav {
namespace {

using K = QuickFieldKey;
using C = QuickCommand;

// Rows whose context has two flags set show which rule comes first. A new rule placed too high in
// fieldCommand would change one of them.
TEST(QuickSearchKeys, theCommandTableDecidesTopToBottom) {
    struct Case {
        K key;
        QuickCommandContext context;
        C expected;
    };
    const QuickCommandContext plain;
    QuickCommandContext voice;
    voice.voiceScope = true;
    // In the voice scope the command key changes Enter from generating to generating and sending;
    // it does not reach startDirectDrop, which Enter with command gives outside that scope.
    QuickCommandContext voiceCommand = voice;
    voiceCommand.commandHeld = true;
    QuickCommandContext suggesting;
    suggesting.suggesting = true;
    QuickCommandContext command;
    command.commandHeld = true;
    // The command flag is set as well, so Enter giving "nothing" shows that an open chooser is
    // checked before startDirectDrop. Escape then closes only the chooser, where the plain context
    // closes the panel.
    QuickCommandContext chooser = command;
    chooser.chooserShows = true;
    // Backspace clears the scope only when the field is empty and a scope is set. This context and
    // the next differ in the scope alone.
    QuickCommandContext emptyScoped;
    emptyScoped.fieldEmpty = true;
    emptyScoped.hasScope = true;
    QuickCommandContext emptyUnscoped;
    emptyUnscoped.fieldEmpty = true;
    // Enter accepts the suggestion with or without command, so suggestions also come before
    // startDirectDrop.
    QuickCommandContext suggestingCommand = suggesting;
    suggestingCommand.commandHeld = true;
    const std::vector<Case> cases = {
        {K::down, voice, C::stepVoiceForward},
        {K::up, voice, C::stepVoiceBack},
        {K::down, plain, C::moveDown},
        {K::up, suggesting, C::moveUp},
        {K::shiftDown, voice, C::extendDown},
        {K::shiftUp, plain, C::extendUp},
        {K::enter, voice, C::generateVoice},
        {K::enter, voiceCommand, C::generateVoiceAndSend},
        {K::enter, suggesting, C::acceptSuggestion},
        {K::enter, suggestingCommand, C::acceptSuggestion},
        {K::enter, plain, C::preview},
        {K::enter, chooser, C::nothing},
        {K::enter, command, C::startDirectDrop},
        {K::tab, voice, C::nextTile},
        {K::backtab, voice, C::previousTile},
        {K::tab, suggesting, C::acceptSuggestion},
        {K::tab, plain, C::notHandled},
        {K::backtab, suggesting, C::notHandled},
        {K::backspace, emptyScoped, C::clearScope},
        {K::backspace, emptyUnscoped, C::notHandled},
        {K::escape, chooser, C::dismissChooser},
        {K::escape, plain, C::close},
        {K::other, plain, C::notHandled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fieldCommand(c.key, c.context), c.expected)
            << static_cast<int>(c.key) << " gave " << toString(fieldCommand(c.key, c.context));
    }
}

// Only the number of results and the two counts decide the rows, so the items stay blank. The cast
// turns a negative number into a huge size, so callers pass zero or more.
QuickRows grouped(int results, std::optional<int> matches, std::optional<int> similar) {
    QuickSearchContent content;
    content.results.resize(static_cast<std::size_t>(results));
    content.matchCount = matches;
    content.similarCount = similar;
    return QuickRows(content);
}

TEST(QuickSearchKeys, theSelectionMovesWithoutWrappingAndSkipsDividers) {
    // Close results fill rows 0 to 2, similar ones 4 to 8 and the last two 10 and 11.
    const QuickRows rows = grouped(10, 3, 5);   // dividers at 3 and 9, 12 rows
    const QuickRows noClose = grouped(4, 0, 2); // divider at 0 and 3
    struct Case {
        const char* name;
        // The case holds a reference, so the rows it names must outlive the table; both are
        // declared before it in this test.
        const QuickRows& rows;
        std::vector<int> selection;
        int delta;
        bool extend;
        bool moved;
        std::vector<int> expected;
    };
    // A step starts from the edge of the selection that faces the move: {5, 6} going up reaches 4,
    // {1, 2} going down meets the divider at 3 and lands on 4. With {10, 11} the target 11 is
    // already selected, yet the move counts because the selection shrinks to one row. Going up
    // from row 1 finds only the divider at 0, so nothing changes.
    const std::vector<Case> cases = {
        {"down from nothing", rows, {}, 1, false, true, {0}},
        {"up from nothing", rows, {}, -1, false, true, {11}},
        {"down on the last row", rows, {11}, 1, false, false, {11}},
        {"up on the first row", rows, {0}, -1, false, false, {0}},
        {"down onto a divider", rows, {2}, 1, false, true, {4}},
        {"up onto a divider", rows, {10}, -1, false, true, {8}},
        {"divider first: down from nothing", noClose, {}, 1, false, true, {1}},
        {"divider first: up from row 1", noClose, {1}, -1, false, false, {1}},
        {"extend down", rows, {4}, 1, true, true, {4, 5}},
        {"extend over a divider", rows, {1, 2}, 1, true, true, {1, 2, 4}},
        {"extend up from several", rows, {5, 6}, -1, true, true, {4, 5, 6}},
        {"down from several replaces", rows, {4, 5}, 1, false, true, {6}},
        {"down from two onto the last replaces", rows, {10, 11}, 1, false, true, {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto move = moveSelection(c.rows, c.selection, c.delta, c.extend, true);
        EXPECT_EQ(move.moved, c.moved);
        EXPECT_EQ(move.selection, c.expected);
        // Autoplay is allowed in all of these calls, so it follows only from a real move that did
        // not extend.
        EXPECT_EQ(move.autoplay, c.moved && !c.extend);
    }
    EXPECT_FALSE(moveSelection(QuickRows(), {}, 1, false, true).moved);
    // Row 0 can move to 1 here; it is the last argument that keeps autoplay off.
    EXPECT_FALSE(moveSelection(rows, {0}, 1, false, false).autoplay);

    QuickSearchContent suggestions;
    suggestions.isSuggesting = true;
    suggestions.suggestions.resize(3);
    // The extend flag is set but the result is {1}, not {0, 1}: one suggestion at a time.
    const auto shift = moveSelection(QuickRows(suggestions), {0}, 1, true, true);
    EXPECT_EQ(shift.selection, std::vector<int>{1}); // replaces while suggesting
    EXPECT_FALSE(shift.autoplay);
    // A plain move with autoplay allowed, which would play in a list of results, stays silent
    // among suggestions.
    EXPECT_FALSE(moveSelection(QuickRows(suggestions), {0}, 1, false, true).autoplay);
}

TEST(QuickSearchKeys, autoplayIsOnUnlessStoredOff) {
    const nlohmann::json off = false;
    const nlohmann::json on = true;
    // The number 0 and the text "false" might pass for off, but only a JSON boolean false turns
    // autoplay off. Other types, and a null pointer for a setting that is not there, leave it on.
    const nlohmann::json number = 0;
    const nlohmann::json text = "false";
    EXPECT_TRUE(isAutoplayOn(nullptr));
    EXPECT_FALSE(isAutoplayOn(&off));
    EXPECT_TRUE(isAutoplayOn(&on));
    EXPECT_TRUE(isAutoplayOn(&number));
    EXPECT_TRUE(isAutoplayOn(&text));
    EXPECT_EQ(helpMenuLines().size(), 4u);
}

} // namespace
} // namespace zav
