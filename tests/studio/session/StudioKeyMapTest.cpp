/*
 * Checks two pure decisions of the Studio window: which action a key stroke leads to, and what the
 * sheet asks before layers are removed. The key tests pair a stroke with a context and compare the
 * one action studioKeyAction returns; nothing is carried from one row to the next, so a sequence
 * such as "the canvas first, then the layer" is written as two rows with different contexts. The
 * sheet tests give studioRemovalSheet a mix and a list of layer ids and read the text and ids it
 * returns.
 */
#include "composition/model/StudioMix.h"
#include "studio/session/viewmodels/StudioKeyMap.h"
#include "studio/session/viewmodels/StudioRemovalSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zav {
namespace {

using A = StudioKeyAction;
using Code = StudioKeyStroke::Code;
using Focus = StudioKeyFocus;

// The text is empty by default, as for the arrows and F9. Keys that carry text, such as Space or
// Return, are given both their code and their characters.
StudioKeyStroke studioTestKey(Code code, std::string characters = {}, bool shift = false, bool option = false) {
    StudioKeyStroke key;
    key.code = code;
    key.characters = std::move(characters);
    key.shift = shift;
    key.option = option;
    return key;
}

// Letters have no code of their own: they come as Code::other and are told apart by their text.
// Shift does not alter the text here, so Shift-s is "s" with the flag set.
StudioKeyStroke letter(const std::string& c, bool shift = false, bool option = false) {
    return studioTestKey(Code::other, c, shift, option);
}

// The editor in front, a sound of layers with the first selected, not playing.
StudioKeyContext editing(Focus focus = Focus::other) {
    // Fields not set here keep their defaults, which the rows rely on: not playing, no canvas
    // selection and a canvas that has not declined the key.
    StudioKeyContext context;
    context.composed = true;
    context.editorShown = true;
    context.focus = focus;
    context.hasLayers = true;
    context.hasSelectedLayer = true;
    return context;
}

TEST(StudioKeyMap, theRulesDecideInTheirOrder) {
    struct Case {
        const char* story;
        StudioKeyStroke key;
        StudioKeyContext context;
        A action;
    };
    // The contexts below start from editing() and change as little as possible, so a different
    // action for the same key can be put down to the changed field.
    StudioKeyContext unbuilt = editing();
    unbuilt.composed = false;
    // Space is swallowed on the start page but l passes on, so the two keys need separate rows.
    StudioKeyContext start = editing();
    start.editorShown = false;
    // Without a selected layer, u, s and Return are swallowed rather than passed on. Shift-s still
    // works, since the solo view does not need a selection.
    StudioKeyContext none = editing();
    none.hasSelectedLayer = false;
    // Built from none, because a sound without layers cannot have a selected one either.
    StudioKeyContext empty = none;
    empty.hasLayers = false;
    // Both Space and Esc lead to stopPlayback here, while in editing() Esc would select no layer.
    StudioKeyContext playing = editing();
    playing.playing = true;
    // The canvas selection takes Esc before the layer selection does: the same key in editing()
    // gives selectNoLayer.
    StudioKeyContext cutting = editing();
    cutting.canvasHasSelection = true;
    // Stands for the second look at a key the canvas did not want. Delete first gives toCanvas and
    // then, with this flag set, removeSelectedLayers. Without the flag the arrows and Delete would
    // never get to the layer and take actions.
    StudioKeyContext declined = editing();
    declined.canvasDeclined = true;
    // Shift-Delete is not a removal on a lane, so it is offered to the canvas and, once declined,
    // passes on. Plain Delete on a lane removes without asking the canvas.
    StudioKeyContext laneDeclined = editing(Focus::lane);
    laneDeclined.canvasDeclined = true;
    // The note editor claims plain letters but not Space, Esc or a letter with Alt: m passes on,
    // while Alt-m adds a marker.
    StudioKeyContext noteEditor = editing(Focus::noteEditor);
    // A focused control keeps just the keys it uses itself, so Space, Return and the arrows pass
    // on while l still toggles the loop.
    StudioKeyContext slider = editing(Focus::studioControl);
    // swallow and pass are different results: a swallowed key ends here without effect, a passed
    // one goes on to whoever is next. When a rule changes, check the rows that share a key, such
    // as the four F9 rows with layers, where Shift is looked at before Alt.
    const Case cases[] = {
        {"nothing before the pages are built", studioTestKey(Code::space, " "), unbuilt, A::pass},
        {"a slider keeps Space", studioTestKey(Code::space, " "), slider, A::pass},
        {"a slider keeps the arrows", studioTestKey(Code::left), slider, A::pass},
        {"a slider keeps Return", studioTestKey(Code::returnKey, "\r"), slider, A::pass},
        {"a lane keeps the arrows", studioTestKey(Code::right), editing(Focus::lane), A::pass},
        {"with a slider focused, l still loops", letter("l"), slider, A::toggleLoop},
        {"Space on the start page is swallowed", studioTestKey(Code::space, " "), start, A::swallow},
        {"l on the start page goes on", letter("l"), start, A::pass},
        {"the note editor keeps its letters", letter("a"), noteEditor, A::pass},
        {"the note editor keeps m", letter("m"), noteEditor, A::pass},
        {"Space still plays from the note editor", studioTestKey(Code::space, " "), noteEditor, A::startPlayback},
        {"Alt lifts the note editor's claim", letter("m", false, true), noteEditor, A::addMarker},
        {"Esc reaches past the note editor", studioTestKey(Code::escape, "\x1b"), noteEditor, A::selectNoLayer},
        {"Delete on a lane removes", studioTestKey(Code::deleteBackward), editing(Focus::lane), A::removeLaneLayers},
        {"Forward Delete on a lane removes", studioTestKey(Code::deleteForward), editing(Focus::lane), A::removeLaneLayers},
        {"Shift-Delete on a lane is no removal", studioTestKey(Code::deleteBackward, {}, true), editing(Focus::lane), A::toCanvas},
        {"Shift-Delete after the canvas declined", studioTestKey(Code::deleteBackward, {}, true), laneDeclined, A::pass},
        {"Delete goes to the canvas first", studioTestKey(Code::deleteBackward), editing(), A::toCanvas},
        {"the arrows go to the canvas first", studioTestKey(Code::up), editing(), A::toCanvas},
        {"then Delete removes the selected layer", studioTestKey(Code::deleteBackward), declined, A::removeSelectedLayers},
        {"Up and Down act only on the canvas", studioTestKey(Code::down), declined, A::pass},
        {"F9 eases", studioTestKey(Code::f9), editing(), A::easeSmooth},
        {"Shift-F9 is linear", studioTestKey(Code::f9, {}, true), editing(), A::easeLinear},
        {"Alt-F9 holds", studioTestKey(Code::f9, {}, false, true), editing(), A::easeHold},
        {"Shift wins over Alt on F9", studioTestKey(Code::f9, {}, true, true), editing(), A::easeLinear},
        {"F9 with no layers goes on", studioTestKey(Code::f9), empty, A::pass},
        {"Alt-Right jumps forward", studioTestKey(Code::right, {}, false, true), declined, A::nextMoment},
        {"Alt-Left jumps back", studioTestKey(Code::left, {}, false, true), declined, A::previousMoment},
        {"Right tries the next take", studioTestKey(Code::right), declined, A::nextTake},
        {"Left goes back a take", studioTestKey(Code::left), declined, A::previousTake},
        {"Shift-Right is nothing", studioTestKey(Code::right, {}, true), declined, A::pass},
        {"Space stops while playing", studioTestKey(Code::space, " "), playing, A::stopPlayback},
        {"Shift does not change l", letter("l", true), editing(), A::toggleLoop},
        {"i sets the clip start", letter("i"), editing(), A::clipStart},
        {"o sets the clip end", letter("o"), editing(), A::clipEnd},
        {"b compares", letter("b"), editing(), A::compare},
        {"m adds a marker", letter("m"), editing(), A::addMarker},
        {"u shows the details", letter("u"), editing(), A::toggleDetails},
        {"u without a layer is swallowed", letter("u"), none, A::swallow},
        {"s solos", letter("s"), editing(), A::toggleSolo},
        {"s without a layer is swallowed", letter("s"), none, A::swallow},
        {"Shift-s switches the solo view", letter("s", true), none, A::toggleSoloView},
        {"Return renames", studioTestKey(Code::returnKey, "\r"), editing(), A::rename},
        {"Return without a layer is swallowed", studioTestKey(Code::returnKey, "\r"), none, A::swallow},
        {"keypad Enter is not Return", studioTestKey(Code::keypadEnter, "\x03"), editing(), A::pass},
        {"? lists the shortcuts", letter("?", true), editing(), A::showShortcuts},
        {"/ lists the shortcuts", letter("/"), editing(), A::showShortcuts},
        {"Esc stops first", studioTestKey(Code::escape, "\x1b"), playing, A::stopPlayback},
        {"then clears the canvas", studioTestKey(Code::escape, "\x1b"), cutting, A::clearCanvasSelection},
        {"then shows the whole sound", studioTestKey(Code::escape, "\x1b"), editing(), A::selectNoLayer},
        {"a key without text is not ours", studioTestKey(Code::other), editing(), A::pass},
        {"any other letter is not ours", letter("q"), editing(), A::pass},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the others; the story names
        // the row that failed.
        EXPECT_EQ(studioKeyAction(c.key, c.context), c.action) << c.story;
    }
}

TEST(StudioRemovalSheet, namesOneLayerAndCountsSeveralInSoundOrder) {
    StudioMix mix;
    // The layers keep the ids they are created with. The test needs these to differ, because the
    // sheet finds layers by id.
    mix.layers.resize(4);
    const char* names[] = {"Whoosh", "Thud", "Click", "Rain"};
    for (std::size_t i = 0; i < 4; ++i) {
        mix.layers[i].sound.name = names[i];
    }
    const auto one = studioRemovalSheet(mix, {mix.layers[0].id});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->message, "Remove Whoosh?");
    EXPECT_EQ(one->informative, "Undo brings the layers and their contents back.");
    EXPECT_EQ(one->buttons, (std::vector<std::string>{"Remove", "Cancel"}));

    // Given out of order and with an id no layer has. The unknown id is dropped before counting,
    // so four ids read as 3 layers, and the rest come back in the mix's order: 0, 1, 3.
    const auto three = studioRemovalSheet(mix, {mix.layers[3].id, "gone", mix.layers[1].id, mix.layers[0].id});
    ASSERT_TRUE(three);
    EXPECT_EQ(three->message, "Remove 3 layers?");
    EXPECT_EQ(three->layerIDs, (std::vector<std::string>{mix.layers[0].id, mix.layers[1].id, mix.layers[3].id}));

    // With no known id left there is nothing to ask, so no sheet is made; an empty list ends the
    // same way.
    EXPECT_FALSE(studioRemovalSheet(mix, {"gone", "also gone"}));
    EXPECT_FALSE(studioRemovalSheet(mix, {}));
}

} // namespace
} // namespace zav
