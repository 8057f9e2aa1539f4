#pragma once

#include "studio/viewcore/StudioMenuModel.h"

#include <functional>

namespace zav {

class StudioSession;

// What the version menu's items do; the page's closures hold it weakly.
struct StudioVersionActions {
    std::function<void(bool forward)> step;
    std::function<void()> toggleVariations;
    std::function<void()> newRandom;
};

// The menu of the Try another pill, in this order: "Next Version" (a layer that can be made anew),
// "Previous Version" (as well, once the layer has stepped past its first take), a separator, "Show
// Variations" (checked while the strip shows; enabled with the Variations pill) and "New Random Version"
// (the selected layer's kind, or the default sound's, is in the catalogue).
StudioMenuModel studioVersionMenu(const StudioSession& session, bool variationsEnabled, bool variationsShown,
                                  const StudioVersionActions& actions);

} // namespace zav
