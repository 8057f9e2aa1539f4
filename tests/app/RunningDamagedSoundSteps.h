#pragma once

// Sound files cut short in the running program: a library of its own holding a WAV cut inside its data
// and a FLAC cut after its header, named by the scan's report and by the analysis, each refused with a
// sentence when its row is clicked, while a whole sound beside them plays (GoogleTest assertions; the
// library is the damaged one afterwards).
namespace zav::app_test {

class RunningApplication;

void damagedSoundSteps(RunningApplication& running);

} // namespace zav::app_test
