#include "studio/session/viewmodels/StudioLayerSliders.h"

#include "studio/session/StudioLayerValues.h"
#include "studio/viewcore/StudioSliderText.h"

namespace zav {

StudioLayerSliderState studioLayerSliderState(const StudioLayer& layer, const StudioMix& mix, double cue) {
    StudioLayerSliderState state;
    const double at = layerPlayheadPosition(layer, mix, cue);
    state.volume = layer.levelKeys ? evaluateKeyCurve(*layer.levelKeys, at) : layer.level;
    state.pan = layer.panKeys ? evaluateKeyCurve(*layer.panKeys, at) : (layer.pan + 1) * 0.5;
    state.fadeIn = fadePositionOfSeconds(layer.fadeIn);
    state.fadeOut = fadePositionOfSeconds(layer.fadeOut);
    state.duck = layer.duckAmount;
    if (const StudioLayer* target = duckTarget(layer, mix)) {
        state.duckShown = true;
        state.duckName = "Lower under " + target->sound.name;
    }
    return state;
}

std::string studioLayerSliderText(StudioLayerSlider slider, double position) {
    switch (slider) {
    case StudioLayerSlider::volume:
        return percentSliderText(position);
    case StudioLayerSlider::pan:
        return balanceSliderText(position);
    case StudioLayerSlider::fadeIn:
    case StudioLayerSlider::fadeOut:
        return secondsSliderText(position);
    case StudioLayerSlider::duck:
        return levelReductionSliderText(position);
    }
    return {};
}

bool studioLayerSliderTypes(StudioLayerSlider slider) {
    return slider == StudioLayerSlider::volume || slider == StudioLayerSlider::fadeIn ||
           slider == StudioLayerSlider::fadeOut;
}

std::optional<double> studioLayerSliderParse(StudioLayerSlider slider, std::string_view text) {
    switch (slider) {
    case StudioLayerSlider::volume:
        return parseVolumeText(text);
    case StudioLayerSlider::fadeIn:
    case StudioLayerSlider::fadeOut:
        return parseFadeText(text);
    default:
        return std::nullopt;
    }
}

} // namespace zav
