#pragma once

#include <QPointer>

// The inspector's five layer sliders bound to the session: Volume, Left ↔ Right, Fade in, Fade out and
// Lower under change the selected layer (one undo step per gesture) and follow it whenever the session
// reports a change of the inspector, the selection or a layer's values. Main thread only.
namespace zav {

class NativeStudioSlider;
class StudioSession;

struct StudioLayerSliderSet {
    QPointer<NativeStudioSlider> volume;
    QPointer<NativeStudioSlider> pan;
    QPointer<NativeStudioSlider> fadeIn;
    QPointer<NativeStudioSlider> fadeOut;
    QPointer<NativeStudioSlider> duck;
};

// Sets the sliders' typing, changes and names, shows the selected layer's values, and keeps them current
// for as long as the Volume slider lives. The session outlives the sliders.
void bindStudioLayerSliders(StudioSession& session, const StudioLayerSliderSet& sliders);

// Shows the selected layer's values: positions, and the Lower under slider's name, or hides it while the
// layer ducks under no layer of the sound. Nothing without a selected layer.
void showStudioLayerSliders(const StudioSession& session, const StudioLayerSliderSet& sliders);

} // namespace zav
