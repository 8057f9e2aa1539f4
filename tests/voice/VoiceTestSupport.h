#pragma once

#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "voice/MonoWAV.h"
#include "voice/SpeechWorkQueue.h"
#include "voice/VoiceSaving.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace zav::testing {

// A renderer whose takes wait, one by one, until the test lets them finish (`complete(true)`: the take
// is written). A take let go with false ends unwritten, as a cancelled render does.
struct HeldRenderer {
    std::vector<SpeechCompletion<bool>> gates;
    std::vector<std::filesystem::path> files;

    VoiceRenderer renderer() {
        return [this](NativeVoiceRecipe, std::filesystem::path file) -> Task<> {
            files.push_back(file);
            gates.emplace_back();
            const Job<bool> gate = gates.back().job();
            if (!co_await gate) {
                throw CancellationError();
            }
            writeFileAtomically(file, writeMonoWAV16(std::vector<float>(8000, 0.25F), 8000));
        };
    }

    // Lets every take still held end unwritten. A fixture calls it at teardown, before it runs its main
    // queue for the last time, so that no render is left waiting when the test ends.
    void releaseAll() {
        for (const SpeechCompletion<bool>& gate : gates) {
            if (!gate.isCompleted()) {
                gate.complete(false);
            }
        }
    }
};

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
