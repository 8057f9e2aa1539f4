#include "composition/model/StudioKind.h"
#include "studio/session/StudioSession.h"

#include <algorithm>
#include <cstdlib>

// Takes and versions: the selected layer's sound made anew from its catalogue kind, the versions stepped
// through kept per layer, the next one rendered ahead at low priority.
namespace zav {

namespace {

// The cue lands this long before the hit of a version stepped to, so that the hit is heard (seconds).
constexpr double kTakeLeadIn = 0.5;

} // namespace

bool StudioSession::canMakeVersions(const StudioLayer& layer) {
    const std::string& kind = layer.sound.kind;
    return kind != "instrument" && kind != "recording" && !layer.sourcePath && StudioKind::lookup(kind).has_value();
}

std::optional<StudioSound> StudioSession::freshVersion(const StudioSound& current, bool keepLength) {
    const auto kind = StudioKind::lookup(current.kind);
    if (!kind) {
        return std::nullopt;
    }
    StudioSound made = kind->makeSound(1);
    made.name = current.name;
    made.reverse = current.reverse;
    if (keepLength) {
        made.length = current.length;
    }
    return made;
}

void StudioSession::stepTake(bool forward) {
    if (document_.mix.layers.empty() || document_.nothingSelected ||
        document_.selected >= document_.mix.layers.size()) {
        return;
    }
    const StudioLayer layer = document_.mix.layers[document_.selected];
    if (!canMakeVersions(layer)) {
        beep();
        return;
    }
    StudioRenderWork& work = renderWork_;
    const std::string& id = layer.id;

    const auto found = work.takes.find(id);
    const bool known = found != work.takes.end() && found->second.index < found->second.sounds.size();
    const std::size_t index = known ? found->second.index : 0;
    // The layer's render is of its current sound only while no newer render of it is on its way.
    StudioAudio current;
    if (const auto render = work.renders.find(id);
        render != work.renders.end() && render->second && !work.renderTasks.contains(id)) {
        current = render->second;
        work.takeRenders[id][index] = {layer.sound, current};
    }
    if (!forward && index < 1) {
        beep();
        return;
    }
    // The history is changed in place: a long one is never copied on a step. Edits made to the version
    // in use survive stepping away from it.
    StudioRenderWork::Takes& takes = work.takes[id];
    if (known) {
        takes.sounds[index] = layer.sound;
    } else {
        takes = {{layer.sound}, 0};
    }
    if (!forward) {
        takes.index = index - 1;
    } else if (index + 1 < takes.sounds.size()) {
        takes.index = index + 1;
    } else {
        StudioSound made = *freshVersion(layer.sound, true);
        if (const auto prepared = work.nextTakes.find(id); prepared != work.nextTakes.end()) {
            const StudioSound& ready = prepared->second.sound;
            if (ready.length == layer.sound.length && ready.reverse == layer.sound.reverse) {
                made = ready;
            } else {
                // Made for a length or direction the sound no longer has: never used, so let a fitting
                // one be prepared in its place.
                work.nextTakes.erase(prepared);
            }
        }
        takes.sounds.push_back(std::move(made));
        takes.index = takes.sounds.size() - 1;
    }
    const StudioSound next = takes.sounds[takes.index];

    auto& renders = work.takeRenders[id];
    const std::size_t now = takes.index;
    if (const auto kept = renders.find(now); kept != renders.end() && kept->second.sound == next) {
        work.nextTakes[id] = kept->second;
    }
    std::erase_if(renders, [now](const auto& entry) {
        const std::size_t distance = entry.first > now ? entry.first - now : now - entry.first;
        return distance >= 2;
    });

    std::optional<double> hit;
    if (current) {
        hit = layerHitTime(layer, *current);
        if (hit) {
            work.keptHits[id] = *hit;
        }
    }
    publish({StudioChange::Kind::keySelection});
    updateSelectedLayer(next, true, false);
    if (hit) {
        setCue(std::max(0.0, *hit - kTakeLeadIn));
    }
    transport_.playRequested = true;
    if (forward) {
        prepareNextTake();
    }
}

void StudioSession::prepareNextTake() {
    const auto layer = document_.selectedLayer();
    // One rendering ahead per layer at a time: a burst of steps does not pile up renders.
    if (!layer || !canMakeVersions(*layer) || renderWork_.nextTakes.contains(layer->id) ||
        renderWork_.preparingTakes.contains(layer->id)) {
        return;
    }
    renderWork_.preparingTakes.insert(layer->id);
    auto made = freshVersion(layer->sound, true);
    Executor* utility = services_.utility != nullptr ? services_.utility : &services_.background;
    spawn(services_.mainQueue, prefetchTask(life_, this, utility, layer->id, std::move(*made)));
}

Task<void> StudioSession::prefetchTask(std::weak_ptr<const void> life, StudioSession* session, Executor* utility,
                                       std::string layerID, StudioSound sound) {
    if (life.expired()) {
        co_return;
    }
    auto work = [sound]() { return std::make_shared<const StudioRenderer::Output>(StudioRenderer::render(sound)); };
    StudioAudio render = co_await runOn(*utility, std::move(work));
    if (life.expired()) {
        co_return;
    }
    session->renderWork_.preparingTakes.erase(layerID);
    if (!session->document_.indexOf(layerID)) {
        co_return;
    }
    session->renderWork_.nextTakes[layerID] = {std::move(sound), std::move(render)};
}

void StudioSession::newRandomVersion() {
    const auto layer = document_.selectedLayer();
    const StudioSound current = layer ? layer->sound : StudioSound::makeDefault();
    if (const auto made = freshVersion(current, false)) {
        publish({StudioChange::Kind::keySelection});
        updateSelectedLayer(*made, true, false);
    }
    publish({StudioChange::Kind::variations});
}

void StudioSession::pickVariation(StudioSound sound) {
    const auto layer = document_.selectedLayer();
    sound.name = layer ? layer->sound.name : StudioSound::makeDefault().name;
    publish({StudioChange::Kind::keySelection});
    updateSelectedLayer(sound, true, false);
}

} // namespace zav
