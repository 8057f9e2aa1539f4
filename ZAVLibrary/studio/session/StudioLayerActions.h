#pragma once

#include "composition/model/StudioLayer.h"

namespace zav {

// The Remove noise pill's two edits of a layer's chain.

// Switches the bypass of the layer's first Remove noise effect; a chain without one stays as it is.
void toggleDenoise(StudioLayer& layer);
// Appends a new Remove noise effect, on, at the end of the chain.
void appendDenoise(StudioLayer& layer);
// Whether the chain holds a Remove noise effect, bypassed or not.
bool hasDenoise(const StudioLayer& layer);

} // namespace zav
