#pragma once

#include "delivery/SpotTarget.h"

#include <optional>
#include <string>
#include <vector>

// Fitting a Studio sound to an After Effects comp, worked out as a value: what becomes of the time units,
// the markers and the sound's hit, where the sound's time 0 sits in the comp, and the sentence that says
// so. Pure; any thread. The session applies the result.
namespace zav {

// The comp frame rates a fit takes on: above this the comp's rate is not a video's and the units stay.
inline constexpr double kStudioHighestCompRate = 1000;

struct StudioCompFit {
    std::optional<double> rate;                 // the frame rate the time units switch to
    double base = 0;                            // the comp time of the sound's 0:00
    double shortened = 0;                       // how much shorter the lead-in became
    bool startsBefore = false;                  // the sound starts before the comp's playhead
    std::optional<SpotAnchor> anchor;           // where a send places the sound; none for a nameless comp
    std::optional<std::vector<double>> markers; // the sound's new markers, ascending; none keeps them
    std::optional<double> hitTarget;            // where the sound's hit moves; none leaves it
    std::string sentence;                       // "From “Intro”: 25 fps, ends at 8:00f, 1 marker"
};

// Fits the sound whose first layer starts at `earliest` seconds and whose mix hits at `mixHit` (none: not
// known) to `comp`, in the units `unitsRate` (none: seconds) unless the comp's frame rate replaces them.
// Times that are not numbers in the comp are left out (a playhead or work area that is not a number counts
// as 0); markers beyond Studio's 600 s are dropped like those after the work area.
StudioCompFit studioCompFit(const SpotComp& comp, double earliest, std::optional<double> mixHit,
                            std::optional<double> unitsRate);

} // namespace zav
