/*
 * Serves the five layer sliders by mapping each to a detail row kind and letting the detail row
 * functions read positions and write texts. Going through the same mapping for both keeps a
 * slider's position and its text in the same scale. Typed text takes a separate path, straight to
 * the volume and fade parsers.
 */
#include "studio/session/viewmodels/StudioLayerSliders.h"

#include "studio/session/StudioLayerValues.h"
#include "studio/session/viewmodels/StudioDetailRows.h"

namespace zav {
namespace {

// Each layer slider shows and changes what the detail row of the same value does.
StudioDetailKind sliderValueKind(StudioLayerSlider slider) {
    switch (slider) {
    case StudioLayerSlider::volume:
        return StudioDetailKind::level;
    case StudioLayerSlider::pan:
        return StudioDetailKind::pan;
    case StudioLayerSlider::fadeIn:
        return StudioDetailKind::fadeIn;
    case StudioLayerSlider::fadeOut:
        return StudioDetailKind::fadeOut;
    case StudioLayerSlider::duck:
        // Duck leaves the switch for the final return, which gives the function a result on every
        // path.
        break;
    }
    return StudioDetailKind::duck;
}

} // namespace

StudioLayerSliderState studioLayerSliderState(const StudioLayer& layer, const StudioMix& mix, double cue) {
    const auto read = [&](StudioLayerSlider slider) {
        return readDetailRow({sliderValueKind(slider)}, layer, mix, cue).position;
    };
    StudioLayerSliderState state;
    state.volume = read(StudioLayerSlider::volume);
    state.pan = read(StudioLayerSlider::pan);
    state.fadeIn = read(StudioLayerSlider::fadeIn);
    state.fadeOut = read(StudioLayerSlider::fadeOut);
    state.duck = read(StudioLayerSlider::duck);
    // With no duck target the slider stays hidden under its default name, though its position has
    // been read all the same.
    if (const StudioLayer* target = duckTarget(layer, mix)) {
        state.duckShown = true;
        state.duckName = "Lower under " + target->sound.name;
    }
    return state;
}

std::string studioLayerSliderText(StudioLayerSlider slider, double position) {
    return detailRowText({sliderValueKind(slider)}, position);
}

// Must agree with `studioLayerSliderParse`: the two sliders refused here are the ones that get no
// value there.
bool studioLayerSliderTypes(StudioLayerSlider slider) {
    return slider != StudioLayerSlider::pan && slider != StudioLayerSlider::duck;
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
