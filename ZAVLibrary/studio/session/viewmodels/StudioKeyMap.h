#pragma once

#include <string>

// Studio's whole key map as one pure function: from a key, its modifiers, what has the keyboard and the
// page's state to the one thing the key does. The window hands over only keys without Ctrl (and without
// the Meta key) while no text field has the keyboard. Pure; any thread.
namespace zav {

struct StudioKeyStroke {
    enum class Code { other, returnKey, space, keypadEnter, deleteBackward, deleteForward, f9, left, right, down, up, escape };
    Code code = Code::other;
    // The key's character without modifiers, lower-cased ("l", "?", "\r", "\x1b"); empty when it has none.
    // Read from the key, not the text it types, so Shift changes no letter.
    std::string characters;
    bool shift = false;
    bool control = false;
    bool option = false; // Alt
    bool command = false;
};

// What has the keyboard: one of Studio's own controls (a pill, slider, segmented control or value field),
// the note editor, a lane, the canvas, or anything else.
enum class StudioKeyFocus { other, studioControl, noteEditor, lane, canvas };

struct StudioKeyContext {
    bool composed = false;    // the pages are built
    bool editorShown = false; // the editor page shows (else the start page)
    StudioKeyFocus focus = StudioKeyFocus::other;
    bool hasLayers = false;
    bool hasSelectedLayer = false;
    bool playing = false;
    bool canvasHasSelection = false; // a time selection or a selected key on the canvas
    // The canvas was offered the key (`toCanvas`) and did not use it: the rules after it decide.
    bool canvasDeclined = false;
};

enum class StudioKeyAction {
    pass,                 // not Studio's: the key goes on to the window
    swallow,              // used, nothing happens
    removeLaneLayers,     // ask to remove the focused lane's layer (or the selection it belongs to)
    toCanvas,             // offer the key to the canvas; when it declines, ask again with `canvasDeclined`
    removeSelectedLayers, // ask to remove the selected layer (or the selection it belongs to)
    easeSmooth,           // the canvas's keys: easy ease, linear, hold
    easeLinear,
    easeHold,
    nextMoment,
    previousMoment,
    nextTake,
    previousTake,
    stopPlayback,
    startPlayback,
    toggleLoop,
    clipStart,
    clipEnd,
    compare,
    addMarker,
    toggleDetails,
    toggleSoloView,
    toggleSolo,
    rename,
    showShortcuts,
    clearCanvasSelection,
    selectNoLayer,
};

// The key map's rules, tried in order; the first that applies decides.
StudioKeyAction studioKeyAction(const StudioKeyStroke& key, const StudioKeyContext& context);

} // namespace zav
