/*
 * Ties a set of sliders to the selected layer in both directions. A drag or typed value runs from
 * a slider's callback into the session, and a reported change comes back through an observer that
 * reads the layer again and moves the sliders. The callbacks act on whichever layer is selected
 * when they run, so a new selection needs no new binding. The observer's lifetime hangs on the
 * Volume slider, so without that slider nothing is bound.
 */
#include "studio/views/layers/StudioLayerSliderBinding.h"

#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioLayerSliders.h"
#include "studio/views/NativeStudioSlider.h"

#include <QObject>

#include <cmath>
#include <memory>

namespace zav {
namespace {

// Lives as a child of the Volume slider: the session's observer goes with it.
class StudioLayerSliderWatch final : public QObject {
public:
    explicit StudioLayerSliderWatch(QObject* parent)
        : QObject(parent) {}
    std::shared_ptr<int> life = std::make_shared<int>(0);
};

void showSliderValue(NativeStudioSlider* slider, double position) {
    // A slider being dragged keeps the pointer's value.
    if (slider != nullptr && !slider->dragging() && std::abs(slider->value() - position) > 0.0001) {
        slider->setValue(position);
    }
}

bool studioSlidersFollow(StudioChange::Kind kind) {
    using K = StudioChange::Kind;
    switch (kind) {
    case K::inspector:
    case K::selection:
    case K::opened:
    case K::detailRows:
    case K::history:
    case K::laneItem:
        return true;
    default:
        return false;
    }
}

} // namespace

void showStudioLayerSliders(const StudioSession& session, const StudioLayerSliderSet& sliders) {
    const auto layer = session.selectedLayer();
    if (!layer) {
        return;
    }
    const StudioLayerSliderState state = studioLayerSliderState(*layer, session.mix(), session.document().cue);
    showSliderValue(sliders.volume, state.volume);
    showSliderValue(sliders.pan, state.pan);
    showSliderValue(sliders.fadeIn, state.fadeIn);
    showSliderValue(sliders.fadeOut, state.fadeOut);
    showSliderValue(sliders.duck, state.duck);
    if (sliders.duck) {
        sliders.duck->setName(QString::fromStdString(state.duckName));
        sliders.duck->setVisible(state.duckShown);
    }
}

void bindStudioLayerSliders(StudioSession& session, const StudioLayerSliderSet& sliders) {
    if (!sliders.volume) {
        return;
    }
    // The callbacks outlive this call, so they hold the session's address and not the local
    // reference.
    StudioSession* const target = &session;
    const auto typing = [](StudioLayerSlider which) {
        return [which](const QString& text) { return studioLayerSliderParse(which, text.toStdString()); };
    };
    sliders.volume->setParse(typing(StudioLayerSlider::volume));
    sliders.volume->setOnChange([target](double value, bool final) {
        if (const auto layer = target->selectedLayer()) {
            target->setLayerLevel(layer->id, final, value);
        }
    });
    const auto change = [target](StudioDetailKind kind) {
        return [target, kind](double value, bool final) { target->setSelectedLayerValue(kind, final, value); };
    };
    if (sliders.pan) {
        sliders.pan->setOnChange(change(StudioDetailKind::pan));
    }
    for (const auto& [slider, kind] : {std::pair{sliders.fadeIn, StudioDetailKind::fadeIn},
                                       std::pair{sliders.fadeOut, StudioDetailKind::fadeOut}}) {
        if (slider) {
            slider->setParse(typing(StudioLayerSlider::fadeIn));
            slider->setOnChange(change(kind));
        }
    }
    if (sliders.duck) {
        sliders.duck->setOnChange(change(StudioDetailKind::duck));
    }

    auto* watch = new StudioLayerSliderWatch(sliders.volume);
    // The set is captured by copy. Its QPointers turn null when a slider is destroyed, and the
    // refresh then skips that slider.
    session.observe(watch->life, [target, sliders](const StudioChange& changed) {
        if (studioSlidersFollow(changed.kind)) {
            showStudioLayerSliders(*target, sliders);
        }
    });
    // The observer hears only later changes, so the present values are shown once here.
    showStudioLayerSliders(session, sliders);
}

} // namespace zav
