#pragma once

#include <functional>

// The desktop's answers to a Studio gesture that are not drawn: the alignment haptic when a drag snaps
// or a choice changes, and the beep for typed text that cannot be used. Linux has no haptic
// performer, so the alignment is silent unless a sink is set (tests count it); the beep is the
// desktop's. Main thread only.
namespace zav {

class StudioHaptics {
public:
    using Sink = std::function<void()>;

    // Performs the alignment pattern now.
    static void performAlignment();
    // Sounds the desktop's beep.
    static void beep();
    // Performs the generic pattern now (the taps of haptic sounds); silent unless a sink is set.
    static void performGeneric();

    // Replace where the two go (an empty sink restores the default); tests count calls with these.
    static void setAlignmentSink(Sink sink);
    static void setBeepSink(Sink sink);
    static void setGenericSink(Sink sink);
};

} // namespace zav
