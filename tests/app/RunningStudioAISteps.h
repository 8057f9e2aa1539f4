#pragma once

// The person's AI application working in the running window as a real one does: it connects through
// the relay with the official MCP client and pauses a second before its first call. What the AI changes,
// plans or asks comes into view wherever the person is, its first change of a fresh run lands on a new
// sound, and Undo AI Changes does what it says. (GoogleTest assertions; the AI must be allowed already,
// except where a step says it allows it itself.)
namespace zav {
class NativeStudioController;
}

namespace zav::app_test {

class RunningApplication;

// The person allows the AI from Studio: Allow… and, after the sheet's countdown, the confirming Allow;
// the AI connection's socket is there afterwards.
void allowTheAIInStudio(RunningApplication& running, NativeStudioController& page);

// A fresh run on the Explorer, with Studio built but no sound ever opened: the person allows the AI, the
// AI connects, and its first add_block lands on a new "Untitled" sound holding that layer only, which the
// editor and the AI panel show.
void aiFirstChangeOfAFreshRunSteps(RunningApplication& running);

// A library sound opened in the editor, then ‹: the AI's next add_block changes that sound and the editor
// opens on it; from the Explorer, the same.
void aiChangesBringTheEditorForwardSteps(RunningApplication& running);

// The AI's question asked while the start page shows comes into view, and a click answers it.
void aiQuestionFromTheStartPageSteps(RunningApplication& running);

// The AI changes a sound and the person opens it again from Recent: Undo AI Changes puts it back and
// says so; on another sound the row is not offered, and the line never appears without the change.
void undoAIChangesAfterOpeningAgainSteps(RunningApplication& running);

// After each change of the AI that makes a layer sound different (reverse, tone, length, another take),
// Undo AI Changes puts back the sound itself: exported before and after it, the two files null below
// −90 dBFS, while the export of the AI's change differs; the AI's describe_sound hears it as before too.
void undoAIChangesPutsBackTheSoundHeardSteps(RunningApplication& running);

// The AI changes a sound, the person starts another and opens the first again from Recent: its Undo AI
// Changes is offered and puts back the sound it was. Once the AI has changed another sound too, the
// first offers none (the checkpoint belongs to one sound) and the other keeps its own.
void undoAIChangesOnTheSoundTheAIChangedLastSteps(RunningApplication& running);

// With no output device, Studio's Play says "No audio output device is available." and runs no clock.
void studioPlayWithoutAnOutputSteps(RunningApplication& running);

} // namespace zav::app_test
