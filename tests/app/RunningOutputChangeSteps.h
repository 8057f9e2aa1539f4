#pragma once

// The desktop's outputs changed by other programs while the running program plays and while Settings
// shows them, on a sound server of the test's own (GoogleTest assertions; the window is left on the
// Explorer).
namespace zav::app_test {

class RunningApplication;

// Another program (pactl) makes another output the default while a looping preview plays on an output
// that was already busy (so that the preview's start tells the server's listeners nothing): the preview
// stops as Stop stops it, and the next click is heard on the new default.
void defaultChangedWhileAPreviewPlaysSteps(RunningApplication& running);

// With Settings › Audio output open, an output loaded appears in the box and one unloaded leaves it,
// without leaving the page.
void outputsComingAndGoingWithSettingsOpenSteps(RunningApplication& running);

// With Settings › Audio output open, the sound server goes (the box turns off and its help says there
// is no sound server) and comes back (the box lists its output again and turns on).
void soundServerGoingAndComingWithSettingsOpenSteps(RunningApplication& running);

// A server whose only sink is its null fallback ("Dummy Output", module-always-sink) has no output: a
// click says so and Settings lists none; once a real sink came and went again while a preview played,
// the preview has stopped, says so and its stream is closed, and the next click says there is no output again.
void nullFallbackAsTheOnlySinkSteps(RunningApplication& running);

} // namespace zav::app_test
