#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioColumnLayout.h"

#include <string>
#include <vector>

// The AI's checkpoint of the open sound, and the columns' widths written half a second after the last drag.
namespace zav {

namespace {

constexpr double kStudioLayoutSaveDelay = 0.5;

} // namespace

void StudioSession::ensureAICheckpoint() {
    const auto& checkpoint = history_.aiCheckpoint;
    if (!checkpoint || checkpoint->id != document_.mix.id) {
        setAICheckpoint(document_.mix);
    }
}

bool StudioSession::aiChangedSound() const {
    const auto& checkpoint = history_.aiCheckpoint;
    return checkpoint && checkpoint->id == document_.mix.id && !(*checkpoint == document_.mix);
}

bool StudioSession::revertAIChanges() {
    removeAIFrameFolder(document_.mix.id);
    if (!aiChangedSound()) {
        clearAICheckpoint();
        return false;
    }
    StudioMix before = std::move(*history_.aiCheckpoint);
    history_.aiCheckpoint.reset();
    const std::vector<std::string> stale = layersToRenderFor(before);
    commitMix(std::move(before));
    refreshLanes();
    refreshInspector();
    // The layers the AI re-rendered (a new take, reverse, tone, length) or took out get the checkpoint's
    // render back, as Undo gives them: the settings alone would still play and export the AI's audio.
    for (const std::string& id : stale) {
        scheduleLayerRenders(id, false);
    }
    scheduleRemix(false);
    return true;
}

std::vector<std::string> StudioSession::layersToRenderFor(const StudioMix& target) const {
    std::vector<std::string> ids;
    for (const StudioLayer& layer : target.layers) {
        const auto index = document_.indexOf(layer.id);
        const auto render = renderWork_.renders.find(layer.id);
        const bool rendered = render != renderWork_.renders.end() && render->second &&
                              !renderWork_.renderTasks.contains(layer.id);
        if (!index || !rendered || !(document_.mix.layers[*index].sound == layer.sound)) {
            ids.push_back(layer.id);
        }
    }
    return ids;
}

void StudioSession::scheduleLayoutSave(std::function<std::optional<ColumnWidths>()> measure) {
    layoutSave_.cancel();
    layoutSave_ = services_.mainQueue.after(MainQueue::Seconds(kStudioLayoutSaveDelay), [this, measure, life = std::weak_ptr(life_)] {
        if (life.expired() || !measure) {
            return;
        }
        const std::optional<ColumnWidths> widths = measure();
        if (!widths) {
            return;
        }
        const std::string key(kLayoutKey);
        if (auto written = studioSavedLayout(services_.library.stateValue(key), widths->byHand, widths->sources,
                                             widths->inspector)) {
            services_.library.setStateValue(key, std::move(*written));
        }
    });
}

} // namespace zav
