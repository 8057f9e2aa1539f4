#include "studio/session/viewmodels/StudioKeyMap.h"

namespace zav {
namespace {

using Code = StudioKeyStroke::Code;

bool studioKeyIsArrow(Code code) {
    return code == Code::left || code == Code::right || code == Code::down || code == Code::up;
}

bool studioKeyIsDelete(Code code) {
    return code == Code::deleteBackward || code == Code::deleteForward;
}

} // namespace

StudioKeyAction studioKeyAction(const StudioKeyStroke& key, const StudioKeyContext& context) {
    using A = StudioKeyAction;
    const bool noModifiers = !key.shift && !key.control && !key.option && !key.command;
    const std::string& c = key.characters;
    // Nothing before the pages are built.
    if (!context.composed) {
        return A::pass;
    }
    // Studio's own controls keep the keys that work them.
    if ((context.focus == StudioKeyFocus::studioControl || context.focus == StudioKeyFocus::lane) &&
        (key.code == Code::returnKey || key.code == Code::space || key.code == Code::keypadEnter ||
         studioKeyIsArrow(key.code))) {
        return A::pass;
    }
    // The start page swallows Space only.
    if (!context.editorShown) {
        return key.code == Code::space ? A::swallow : A::pass;
    }
    // The note editor plays and edits with every key but Space and Esc, unless Ctrl or Alt is held.
    if (context.focus == StudioKeyFocus::noteEditor && !key.control && !key.option && !key.command &&
        key.code != Code::space && key.code != Code::escape) {
        return A::pass;
    }
    // Delete on a lane removes its layer (or the selection it belongs to), after asking.
    if (context.focus == StudioKeyFocus::lane && noModifiers && studioKeyIsDelete(key.code)) {
        return A::removeLaneLayers;
    }
    // The canvas sees Delete and the arrows first.
    if ((studioKeyIsDelete(key.code) || studioKeyIsArrow(key.code)) && !context.canvasDeclined) {
        return A::toCanvas;
    }
    // Delete removes the selected layer, after asking.
    if (studioKeyIsDelete(key.code) && noModifiers && context.hasSelectedLayer) {
        return A::removeSelectedLayers;
    }
    // F9 eases the canvas's keys.
    if (key.code == Code::f9 && context.hasLayers) {
        if (key.shift) {
            return A::easeLinear;
        }
        return key.option ? A::easeHold : A::easeSmooth;
    }
    const bool sideways = key.code == Code::left || key.code == Code::right;
    const bool forward = key.code == Code::right;
    // Alt-arrows jump between moments.
    if (sideways && key.option && !key.shift && !key.control && !key.command) {
        return forward ? A::nextMoment : A::previousMoment;
    }
    // The arrows try another version.
    if (sideways && noModifiers) {
        return forward ? A::nextTake : A::previousTake;
    }
    // Space plays or stops.
    if (key.code == Code::space) {
        return context.playing ? A::stopPlayback : A::startPlayback;
    }
    // The letters, read without modifiers: only "s" minds Shift.
    if (c == "l") {
        return A::toggleLoop;
    }
    if (c == "i") {
        return A::clipStart;
    }
    if (c == "o") {
        return A::clipEnd;
    }
    if (c == "b") {
        return A::compare;
    }
    if (c == "m") {
        return A::addMarker;
    }
    if (c == "u") {
        return context.hasSelectedLayer ? A::toggleDetails : A::swallow;
    }
    if (c == "s") {
        if (key.shift) {
            return A::toggleSoloView;
        }
        return context.hasSelectedLayer ? A::toggleSolo : A::swallow;
    }
    if (c == "\r") {
        return context.hasSelectedLayer ? A::rename : A::swallow;
    }
    if (c == "?" || c == "/") {
        return A::showShortcuts;
    }
    // Esc stops, then clears the canvas's selection, then shows the whole sound.
    if (key.code == Code::escape || c == "\x1b") {
        if (context.playing) {
            return A::stopPlayback;
        }
        return context.canvasHasSelection ? A::clearCanvasSelection : A::selectNoLayer;
    }
    // Anything else is not Studio's.
    return A::pass;
}

} // namespace zav
