#pragma once

#include "platform/ManualMainQueue.h"
#include "platform/Task.h"

#include <gtest/gtest.h>

namespace zav::testing {

// Runs the main queue until `job` ends: real time for work on other threads, and the virtual clock moved
// on in steps of `step` seconds while nothing else is left, up to `virtualLimit` seconds. The virtual
// seconds it took.
template <class T>
double driveVoiceJob(ManualMainQueue& main, const Job<T>& job, double virtualLimit = 60, double step = 0.05) {
    double moved = 0;
    while (!job.isDone()) {
        if (main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(0.01))) {
            break;
        }
        if (moved >= virtualLimit) {
            ADD_FAILURE() << "the job did not end within " << virtualLimit << " virtual seconds";
            break;
        }
        main.advance(step);
        moved += step;
    }
    return moved;
}

} // namespace zav::testing
