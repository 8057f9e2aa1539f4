#pragma once

#include <vector>

namespace zav {

class StudioSession;

// The samples the canvas draws for the selected layer: per frame the mean of the left and right samples
// of the layer's render, over the render's body (the whole left channel when the body is unset). Empty
// without a selected layer or before its render arrives.
std::vector<float> selectedLayerCanvasSamples(const StudioSession& session);

} // namespace zav
