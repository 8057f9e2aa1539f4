#pragma once

#include <vector>

namespace zav {

class StudioSession;

// What the lanes show of time after a remix: the timeline's length (the play length) and, per layer in
// lane order, how long it plays (a step pattern's bars at the tempo, else its sound's played ranges).
struct StudioLaneTiming {
    double total = 0;              // seconds
    std::vector<double> durations; // seconds, one per layer

    friend bool operator==(const StudioLaneTiming&, const StudioLaneTiming&) = default;
};

StudioLaneTiming studioLaneTiming(const StudioSession& session);

} // namespace zav
