#pragma once

// The desktop's output chosen in the running program's Settings, and a row's menu in a small window,
// driven with real pointer events (GoogleTest assertions; the window is left on the Explorer at the size
// it had).
namespace zav::app_test {

class RunningApplication;

// On a sound server of the test's own with two outputs: choosing the second in Settings › Audio output
// makes it the server's default sink (for every program), the row follows it, and the next preview is
// heard there and not on the first. With every output gone the row reads "No output device". The row
// is rendered light and dark.
void chooseTheSystemOutputSteps(RunningApplication& running);

// A row's menu opened in the lower half of a small window opens above the pointer, 6 points from it,
// shrunk to the room there, with its scroller shown; resting the pointer on the scroller brings the last
// item into view, where the pointer reaches it. Its "Move to pool" submenu shows every pool name whole
// and stays inside the window, clear of its bottom edge. Both are rendered light and dark.
void rowsMenuInASmallWindowSteps(RunningApplication& running);

} // namespace zav::app_test
