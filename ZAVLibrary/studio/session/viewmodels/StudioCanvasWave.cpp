/*
 * Mixes the selected layer's finished render down to one channel for drawing, reading the session
 * without starting a render.
 */
#include "studio/session/viewmodels/StudioCanvasWave.h"

#include "studio/session/StudioSession.h"

#include <algorithm>

namespace zav {

std::vector<float> selectedLayerCanvasSamples(const StudioSession& session) {
    const auto layer = session.selectedLayer();
    if (!layer) {
        return {};
    }
    const auto& renders = session.renderWork().renders;
    const auto render = renders.find(layer->id);
    if (render == renders.end() || !render->second) {
        return {};
    }
    const auto& audio = *render->second;
    // Both channels are read at the same index, so a shorter right channel ends the wave: 1000
    // body frames with 900 right samples give 900.
    const std::size_t frames = std::min(audio.bodyFrames(), audio.right.size());
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = (audio.left[i] + audio.right[i]) * 0.5f;
    }
    return samples;
}

} // namespace zav
