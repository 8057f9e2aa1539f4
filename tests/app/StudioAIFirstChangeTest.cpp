#include "RunningApplication.h"
#include "RunningStudioAISteps.h"

#include <gtest/gtest.h>

#include <memory>

// The first change of a fresh run: the program started anew, the person on the Explorer, Studio built but
// no sound ever opened in its editor. Run as a process of its own (app.StudioAIFirstChange), so that
// nothing an earlier step opened counts.
namespace zav::app_test {
namespace {

TEST(StudioAIFirstChange, theAIsFirstChangeLandsOnANewUntitledSoundThatTheEditorShows) {
    auto running = std::make_unique<RunningApplication>(); // throws when the window never shows
    running->walkFirstRunSetup();
    aiFirstChangeOfAFreshRunSteps(*running);
    running.reset();
}

} // namespace
} // namespace zav::app_test
