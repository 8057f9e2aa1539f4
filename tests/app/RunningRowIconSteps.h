#pragma once

// The Explorer's row icons in the running program on a library large enough that a refresh rebinds the
// cells under the pointer (GoogleTest assertions; the window is left on the Explorer, on that library).
namespace zav::app_test {

class RunningApplication;

// A library of 1,000 sounds in ten families of identical copies is made the source folder; then on 20
// rows in turn a real click on the row's Preview, Send and Similar icons (and on its waveform): the
// program lives, Preview takes the row's sound, Send says why it cannot send in one message, and Similar
// lists the sound's own family first.
void rowIconSteps(RunningApplication& running);

// That library written under the running program's home and made its source folder through the sidebar's
// source menu, as a person does, until the list shows all 1,000.
void openRowIconsLibrary(RunningApplication& running);

} // namespace zav::app_test
