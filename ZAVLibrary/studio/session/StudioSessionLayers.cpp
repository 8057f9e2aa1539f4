/*
 * Layer operations build a changed copy of the mix, commit it and then refresh the display and the
 * sound; drags use replaceMix until they end. New layers all pass through appendLayers, which
 * enforces the limit, selects the last one and starts the renders. Renders, processed audio, lane
 * peaks and sources are kept outside the mix under the layer's id, so removing or duplicating a
 * layer has to look after them as well. The main selection is an index, while the extra selection
 * and the solo are ids, so only the index needs correcting when layers go.
 */
#include "composition/model/StudioKind.h"
#include "composition/model/StudioLimits.h"
#include "platform/Utf8.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioCaptions.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>
#include <cmath>
#include <random>

// Adding, removing, duplicating and arranging the layers of the open sound.
namespace zav {

namespace {

// The alert's answer when its first button was chosen.
constexpr int kLayerAlertFirstButton = 1000;

constexpr double kKindLayerLevel = 0.7;
constexpr double kLibraryLayerLevel = 0.85;

// Joins two 32-bit draws into one 64-bit seed, the first shifted into the upper half. A result of
// 0 is turned into 1, so callers never get 0.
std::uint64_t randomLayerSeed() {
    std::random_device device;
    const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32U) | device();
    return seed == 0 ? 1 : seed;
}

} // namespace

void StudioSession::postLayerNotice(const std::string& text, bool failed) {
    services_.activity.postNotice(text, failed ? NativeActivityCenter::LogEntry::Outcome::failed
                                               : NativeActivityCenter::LogEntry::Outcome::notice);
}

// ---- Adding

void StudioSession::appendLayer(StudioLayer layer) {
    // A single layer takes the same route as several, so the limit, the colours and the selection
    // are handled in one place.
    std::vector<StudioLayer> layers;
    layers.push_back(std::move(layer));
    appendLayers(std::move(layers));
}

void StudioSession::appendLayers(std::vector<StudioLayer> layers) {
    const std::size_t count = document_.mix.layers.size();
    // Shrinks the list to the free slots. The inner min keeps the unsigned subtraction from
    // wrapping if the sound is already over the limit. With room for 2 and 5 layers given, the
    // first 2 stay; with no room the list is empty and nothing is committed.
    layers.resize(std::min(layers.size(), kStudioMaxLayers - std::min(count, kStudioMaxLayers)));
    if (layers.empty()) {
        return;
    }
    std::vector<std::string> ids;
    StudioMix changed = document_.mix;
    for (StudioLayer& layer : layers) {
        // The id is taken before the move, which may leave the layer without it.
        ids.push_back(layer.id);
        changed.layers.push_back(std::move(layer));
    }
    assignLayerColours(changed.layers);
    commitMix(std::move(changed));

    const bool leftOverview = document_.nothingSelected;
    document_.selected = document_.mix.layers.size() - 1;
    document_.nothingSelected = false;
    // The samples on the canvas belong to the layer selected before; the new one has no render
    // yet.
    renderWork_.canvasSamples.reset();
    publish({StudioChange::Kind::selection, true, leftOverview});
    publish({StudioChange::Kind::canvasSamples});

    refreshLanes();
    // count dates from before the commit, so it is the index of the first new layer. Adding 2 to 3
    // layers announces 3 and 4. The lanes are refreshed first, so that the announced ones are
    // there.
    for (std::size_t index = count; index < document_.mix.layers.size(); ++index) {
        StudioChange appeared{StudioChange::Kind::laneAppeared};
        appeared.layer = index;
        publish(appeared);
    }
    refreshInspector(true);
    // Every new layer renders; the sound plays once the last one is done.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Only the last id passes true: with 3 new layers the flags are false, false, true.
        scheduleLayerRenders(ids[i], i + 1 == ids.size());
    }
}

void StudioSession::addKindLayer(const std::string& kindID) {
    const auto kind = StudioKind::lookup(kindID);
    if (!kind) {
        return;
    }
    StudioLayer layer;
    // Every layer added this way gets a fresh seed, so adding the same kind twice does not repeat
    // the seed.
    layer.sound = kind->makeSound(1, randomLayerSeed());
    layer.level = kKindLayerLevel;
    appendLayer(std::move(layer));
}

void StudioSession::addPickedLibraryLayer(bool voice) {
    // The limit is tested before the chooser opens, because appendLayers would silently drop the
    // picked sound afterwards.
    if (!layerEditing_.host || document_.mix.layers.size() >= kStudioMaxLayers) {
        return;
    }
    auto picked = chooseNewSoundSource(voice);
    if (!picked) {
        return;
    }
    StudioLayer layer;
    layer.sound = StudioSound::recording(picked->name, picked->source.duration());
    layer.level = kLibraryLayerLevel;
    layer.sourcePath = picked->file.string();
    // Stored under the layer's id before appendLayer schedules the render. The move comes last
    // because the duration is read from the source above.
    document_.sources[layer.id] = std::move(picked->source);
    appendLayer(std::move(layer));
}

// ---- Removing and duplicating

void StudioSession::showSelectedRenderOnCanvas() {
    // Cleared first, so the canvas ends up empty when no layer is selected or the layer has no
    // finished render. Otherwise it gets a mono average of both channels over the body frames.
    renderWork_.canvasSamples.reset();
    if (const auto layer = document_.selectedLayer()) {
        if (const auto render = renderWork_.renders.find(layer->id);
            render != renderWork_.renders.end() && render->second) {
            renderWork_.canvasSamples = std::make_shared<const std::vector<float>>(averageToMono(
                render->second->left, render->second->right, static_cast<std::int64_t>(render->second->bodyFrames())));
        }
    }
    publish({StudioChange::Kind::canvasSamples});
}

void StudioSession::removeLayer(const std::string& requestedID) {
    // A copy: the caller may pass the layer's own id, which the commit below frees with the old mix.
    const std::string layerID = requestedID;
    const auto index = document_.indexOf(layerID);
    if (!index) {
        return;
    }
    StudioMix changed = document_.mix;
    const std::string name = changed.layers[*index].sound.name;
    changed.layers.erase(changed.layers.begin() + static_cast<std::ptrdiff_t>(*index));
    commitMix(std::move(changed));

    pruneLayerState(std::set<std::string>{layerID});
    renderWork_.renders.erase(layerID);
    renderWork_.remixGeneration += 1;
    renderWork_.processed.erase(layerID);
    renderWork_.lanePeaks.erase(layerID);
    postLayerNotice("Removed " + name + ". Undo (Ctrl+Z) brings it back.");

    const std::size_t count = document_.mix.layers.size();
    // Keeps the index in range: with 3 layers and the last selected, removing one leaves 2 and the
    // selection drops from 2 to 1. An empty sound gives 0, so code that uses the index must still
    // check for layers.
    document_.selected = std::min(document_.selected, count == 0 ? 0 : count - 1);
    showSelectedRenderOnCanvas();
    refreshLanes();
    refreshInspector(true);
    scheduleRemix(true);
}

void StudioSession::removeLayers(const std::vector<std::string>& layerIDs) {
    if (layerIDs.empty()) {
        return;
    }
    // A single id takes the path that also posts the undo notice.
    if (layerIDs.size() == 1) {
        removeLayer(layerIDs.front());
        return;
    }
    const std::set<std::string> ids(layerIDs.begin(), layerIDs.end());
    StudioMix changed = document_.mix;
    std::erase_if(changed.layers, [&](const StudioLayer& layer) { return ids.contains(layer.id); });
    // None of the ids matched, so there is nothing to commit.
    if (changed.layers.size() == document_.mix.layers.size()) {
        return;
    }
    pruneLayerState(ids);
    for (const std::string& id : ids) {
        // The generation moves on only for layers that had an entry among the renders; the other
        // caches are cleared regardless.
        if (renderWork_.renders.erase(id) > 0) {
            renderWork_.remixGeneration += 1;
        }
        renderWork_.processed.erase(id);
        renderWork_.lanePeaks.erase(id);
        layerEditing_.openDetails.erase(id);
    }
    document_.alsoSelected.clear();
    const std::size_t remaining = changed.layers.size();
    // Corrected before the commit, so the index already fits the shorter list when that list
    // becomes the document's mix.
    document_.selected = std::min(document_.selected, remaining == 0 ? 0 : remaining - 1);
    commitMix(std::move(changed));
    publish({StudioChange::Kind::alsoSelected});
    showSelectedRenderOnCanvas();
    refreshLanes();
    refreshInspector(true);
    scheduleRemix(false);
}

void StudioSession::confirmRemoveLayers(int response, const std::string& mixID,
                                        const std::vector<std::string>& layerIDs) {
    // The answer counts only for the sound the question was about. If another sound has been
    // opened since, its id differs and nothing is removed.
    if (response != kLayerAlertFirstButton || mixID != document_.mix.id) {
        return;
    }
    removeLayers(layerIDs);
}

void StudioSession::duplicateLayers(const std::vector<std::string>& layerIDs) {
    StudioMix changed = document_.mix;
    bool duplicated = false;
    // Goes through the ids from last to first and puts each copy right after its original. Layers
    // a, b with ids {a, b} become a, b, b copy and then a, a copy, b, b copy. When the limit is
    // reached partway, it is the ids at the front of the list that go without a copy.
    for (auto id = layerIDs.rbegin(); id != layerIDs.rend(); ++id) {
        if (changed.layers.empty() || changed.layers.size() >= kStudioMaxLayers) {
            continue;
        }
        // Searched afresh in the working copy on every pass, since the insertions so far have
        // shifted positions and may have moved the storage.
        const auto found = std::find_if(changed.layers.begin(), changed.layers.end(),
                                        [&](const StudioLayer& layer) { return layer.id == *id; });
        if (found == changed.layers.end()) {
            continue;
        }
        // A full copy, taken before the insertion below can shift the original. It needs its own
        // id because all per-layer state is keyed by it, and its colour is cleared for
        // assignLayerColours to fill.
        StudioLayer copy = *found;
        copy.id = newUuidText();
        copy.colour.reset();
        copy.sound.name += " copy";
        if (const auto render = renderWork_.renders.find(*id); render != renderWork_.renders.end()) {
            // The copy sounds the same as its original, so it takes over the existing render, and
            // only a remix is scheduled at the end.
            renderWork_.renders[copy.id] = render->second;
            renderWork_.remixGeneration += 1;
        }
        if (const auto source = document_.sources.find(*id); source != document_.sources.end()) {
            // Copied out before the map gains an entry, so the value does not depend on the found
            // iterator outliving the insertion.
            const StudioSource samples = source->second;
            document_.sources[copy.id] = samples;
        }
        changed.layers.insert(found + 1, std::move(copy));
        duplicated = true;
    }
    if (!duplicated) {
        return;
    }
    assignLayerColours(changed.layers);
    commitMix(std::move(changed));
    refreshLanes();
    refreshInspector(true);
    scheduleRemix(false);
}

// ---- Lane operations

void StudioSession::renameLayer(const std::string& layerID) {
    const auto index = document_.indexOf(layerID);
    // Holding a shared pointer keeps the host alive while its prompt is open.
    const std::shared_ptr<StudioLayerHost> host = layerEditing_.host;
    if (!index || !host) {
        return;
    }
    const auto answer = host->promptForText("Rename layer", document_.mix.layers[*index].sound.name, "");
    if (!answer) {
        return;
    }
    std::string name = trimmedWhitespaceAndNewlines(*answer);
    // The prompt may have run a nested event loop: the layer is looked up again.
    const auto still = document_.indexOf(layerID);
    // A blank name, or a layer removed while the prompt was open, leaves everything as it was.
    // From here on only the new index counts, as the order may have changed too.
    if (name.empty() || !still) {
        return;
    }
    StudioMix changed = document_.mix;
    changed.layers[*still].sound.name = std::move(name);
    commitMix(std::move(changed));
    refreshLanes();
}

void StudioSession::toggleMute(const std::string& layerID) {
    const auto index = document_.indexOf(layerID);
    if (!index) {
        return;
    }
    StudioMix changed = document_.mix;
    changed.layers[*index].muted = !changed.layers[*index].muted;
    commitMix(std::move(changed));
    refreshLanes();
    scheduleRemix(true);
}

void StudioSession::toggleSolo(const std::string& layerID) {
    if (!document_.indexOf(layerID)) {
        return;
    }
    // Solo lives in the document and not in the mix, so it makes no history step. Soloing the
    // soloed layer again clears it, and soloing another one replaces it. A running playback is
    // restarted to make the change heard.
    if (document_.soloed == layerID) {
        document_.soloed.reset();
    } else {
        document_.soloed = layerID;
    }
    refreshLanes();
    if (transport_.isPlaying()) {
        startPlayback();
    }
}

void StudioSession::extendLayerSelection(const std::string& layerID, bool range) {
    const auto index = document_.indexOf(layerID);
    const auto main = document_.selectedLayer();
    if (!index || !main) {
        return;
    }
    if (range) {
        // The range runs in either direction from the main layer and replaces the earlier extra
        // selection. With the main layer at 3 and a click on 1, layers 1 and 2 are added; the main
        // layer itself is left out.
        const std::size_t from = std::min(document_.selected, *index);
        const std::size_t to = std::max(document_.selected, *index);
        document_.alsoSelected.clear();
        for (std::size_t i = from; i <= to; ++i) {
            if (document_.mix.layers[i].id != main->id) {
                document_.alsoSelected.insert(document_.mix.layers[i].id);
            }
        }
    } else {
        if (layerID == main->id) {
            return;
        }
        // erase reports how many entries it removed, so 0 means the layer was not in the set and
        // is added: a toggle with one lookup to test.
        if (document_.alsoSelected.erase(layerID) == 0) {
            document_.alsoSelected.insert(layerID);
        }
    }
    publish({StudioChange::Kind::alsoSelected});
}

void StudioSession::toggleLayerDetails(const std::string& layerID) {
    if (!document_.indexOf(layerID)) {
        return;
    }
    // Closes the details if they were open; if nothing was erased they were closed and are opened
    // now.
    const bool opened = layerEditing_.openDetails.erase(layerID) == 0;
    if (opened) {
        layerEditing_.openDetails.insert(layerID);
    }
    const auto selected = document_.selectedLayer();
    if (!selected || selected->id != layerID) {
        selectLayer(layerID);
    }
    refreshLanes();
    if (opened) {
        StudioChange appeared{StudioChange::Kind::detailsAppeared};
        // Looked up again because selectLayer may have run since the first check. The message goes
        // out after the lanes are refreshed, and only on opening.
        appeared.layer = *document_.indexOf(layerID);
        publish(appeared);
    }
}

void StudioSession::setLayerSpan(bool commit, const std::string& layerID, double clipIn, double clipOut,
                                 double offset) {
    const auto index = document_.indexOf(layerID);
    // A position that is not a number would leave the sound unplayable.
    if (!index || !std::isfinite(clipIn) || !std::isfinite(clipOut) || !std::isfinite(offset)) {
        return;
    }
    StudioMix changed = document_.mix;
    StudioLayer& layer = changed.layers[*index];
    layer.clipIn = clipIn;
    layer.clipOut = clipOut;
    layer.offset = offset;
    if (commit) {
        commitMix(std::move(changed));
    } else {
        replaceMix(std::move(changed));
    }
    // The inspector follows the drag at every step, while the lanes and the remix wait for the
    // commit.
    refreshInspector(true);
    if (commit) {
        refreshLanes();
        scheduleRemix(true);
    } else {
        syncPlayheadDisplay();
    }
}

void StudioSession::setLayerOffset(const std::string& layerID, bool commit, double offset) {
    const auto index = document_.indexOf(layerID);
    if (!index || !std::isfinite(offset)) {
        return;
    }
    StudioMix changed = document_.mix;
    changed.layers[*index].offset = offset;
    if (commit) {
        commitMix(std::move(changed));
    } else {
        replaceMix(std::move(changed));
    }
    // The canvas shows the selected layer, so its start moves only when that layer is the one
    // shifted.
    if (*index == document_.selected && !document_.nothingSelected) {
        publish({StudioChange::Kind::canvasStart});
    }
    syncPlayheadDisplay();
    if (commit) {
        refreshLanes();
        scheduleRemix(true);
    }
}

void StudioSession::setLayerPattern(const std::string& layerID, std::optional<std::vector<bool>> pattern) {
    const auto index = document_.indexOf(layerID);
    if (!index) {
        return;
    }
    StudioMix changed = document_.mix;
    // An empty pattern argument removes the layer's pattern. There is no passing form of this
    // edit: every call is a history step.
    changed.layers[*index].pattern = std::move(pattern);
    commitMix(std::move(changed));
    refreshInspector(true);
    refreshLanes();
    scheduleRemix(true);
}

// ---- Inspector sections

const std::set<std::string>& StudioSession::foldedSections() {
    // Read from the stored choices on first use and kept in memory from then on, so later changes
    // must go through toggleInspectorSection to reach both.
    if (!layerEditing_.foldedSections) {
        const std::vector<std::string> stored = choices_.inspectorFolded();
        layerEditing_.foldedSections = std::set<std::string>(stored.begin(), stored.end());
    }
    return *layerEditing_.foldedSections;
}

bool StudioSession::toggleInspectorSection(const std::string& title) {
    // Called for its effect: it makes sure the set is loaded before the next line dereferences it.
    foldedSections();
    std::set<std::string>& folded = *layerEditing_.foldedSections;
    // A title that could not be erased was unfolded, so it is inserted and the answer is true.
    const bool nowFolded = folded.erase(title) == 0;
    if (nowFolded) {
        folded.insert(title);
    }
    // A set iterates in ascending order: the stored list is sorted.
    nlohmann::json titles = nlohmann::json::array();
    for (const std::string& each : folded) {
        titles.push_back(each);
    }
    services_.library.setStateValue(std::string(StudioChoices::kInspectorFoldedKey), std::move(titles));
    return nowFolded;
}

} // namespace zav
