#pragma once

// Studio's editor in the running program at the window's default size, driven with real keys and
// pointer events (GoogleTest assertions; the window is left on the Explorer afterwards).
namespace zav::app_test {

class RunningApplication;

// A template opened in the editor: the time label takes a typed length in frame units, the undo keys step
// the history wherever the focus is (canvas, lane, inspector, the open note editor), a short sound plays
// on through its 30 s composition, and, with the composition made as short as the sound, ends and loops at
// its end; a new layer lands at the cue, and the selected layer's Volume slider shows without scrolling
// and answers a drag.
void studioEditingSteps(RunningApplication& running);

} // namespace zav::app_test
