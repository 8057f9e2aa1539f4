/*
 * Turns a mix and the raw renders of its layers into audio in two passes. The first pass collects
 * the processed audio of the unmuted layers. The second builds each layer's mix part through a
 * lookup over that whole collection, because a part may depend on other layers' audio and not just
 * its own. renderMixLayers hands the parts back and updates the caller's cache in place, while
 * mixDownStudioMix sums them and returns the cache it was given by value. Cached audio is reused
 * while its layer key, tempo and bars still match.
 */
#include "studio/session/StudioMixDown.h"

#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/engine/StudioLoudness.h"
#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>

namespace zav {

namespace {

using StudioOutputs = std::map<std::string, StudioAudio>;

// The returned function refers to `outputs` without copying it, so the map must outlive the lookup
// and cannot be a temporary. An id without audio, such as a muted layer's, gives null.
StudioProcessedLookup lookupIn(const StudioOutputs& outputs) {
    return [&outputs](const std::string& id) -> StudioAudio {
        const auto found = outputs.find(id);
        return found == outputs.end() ? nullptr : found->second;
    };
}

// The processed audio of every audible layer that has some: from the cache, or rendered now from
// `sources` when given.
StudioOutputs audibleOutputs(const StudioMix& mix, const StudioRenders& renders,
                             StudioProcessedCache& processed, const StudioSources* sources) {
    StudioOutputs outputs;
    for (const StudioLayer& layer : mix.layers) {
        if (layer.muted) {
            continue;
        }
        const auto render = renders.find(layer.id);
        // A null render counts the same as a missing one.
        if (render != renders.end() && render->second) {
            outputs[layer.id] = processedOutput(layer, *render->second, mix, processed);
        } else if (sources != nullptr) {
            const auto source = sources->find(layer.id);
            // A layer without a loaded source is still rendered, with a null source pointer.
            auto rendered =
                StudioRenderer::render(layer.sound, source == sources->end() ? nullptr : &source->second);
            outputs[layer.id] = std::make_shared<const StudioRenderer::Output>(
                processStudioLayer(layer, std::move(rendered), mix));
        }
    }
    return outputs;
}

} // namespace

StudioLayer processedKey(const StudioLayer& layer) {
    StudioLayer key = layer;
    key.offset = 0;
    key.level = 1;
    key.muted = false;
    key.levelKeys.reset();
    return key;
}

const StudioProcessedEntry* validProcessedEntry(const StudioProcessedCache& cache, const StudioLayer& layer,
                                                const StudioMix& mix) {
    const auto found = cache.find(layer.id);
    // Tempo, bars and the normalised layer are compared exactly: an entry made at tempo 120 is
    // passed over at 121, and going back to 120 finds it again only if nothing replaced it
    // meanwhile.
    if (found == cache.end() || !found->second.output || found->second.tempo != mix.tempo ||
        found->second.bars != mix.bars || !(found->second.key == processedKey(layer))) {
        return nullptr;
    }
    return &found->second;
}

StudioRenderer::Output processStudioLayer(const StudioLayer& layer, StudioRenderer::Output render,
                                          const StudioMix& mix) {
    // Clip and pattern come before the chain, so the chain's effects work on the already cut
    // signal.
    auto shaped = applyClipAndPattern(layer, std::move(render), mix.bars, mix.tempo);
    return layer.hasProcessing() ? applyLayerChain(layer, std::move(shaped)) : shaped;
}

StudioMono processedMono(StudioProcessedEntry& entry) {
    // The mono is stored in the entry itself, which is why the entry is taken by reference. An
    // entry with no output yields a null mono.
    if (!entry.mono && entry.output) {
        const StudioRenderer::Output& audio = *entry.output;
        entry.mono = std::make_shared<const std::vector<float>>(averageToMono(audio.left, audio.right, 0));
    }
    return entry.mono;
}

StudioAudio processedOutput(const StudioLayer& layer, const StudioRenderer::Output& render,
                            const StudioMix& mix, StudioProcessedCache& cache) {
    if (const auto* entry = validProcessedEntry(cache, layer, mix)) {
        return entry->output;
    }
    // The render is copied into processStudioLayer, so the shared raw render stays as it was for
    // later processing with other settings.
    auto output = std::make_shared<const StudioRenderer::Output>(processStudioLayer(layer, render, mix));
    // Replacing the whole entry also clears its mono, so a mono never outlives the audio it was
    // averaged from.
    cache[layer.id] = StudioProcessedEntry{processedKey(layer), mix.tempo, mix.bars, output, nullptr};
    return output;
}

std::vector<StudioLayerPart> renderMixLayers(const StudioMix& mix, const StudioRenders& renders,
                                             StudioProcessedCache& processed, const StudioSources* sources) {
    // All outputs are collected before the first part is made, since a part may look up a layer
    // that comes later in the list.
    const StudioOutputs outputs = audibleOutputs(mix, renders, processed, sources);
    const auto lookup = lookupIn(outputs);
    std::vector<StudioLayerPart> parts;
    for (const StudioLayer& layer : mix.layers) {
        if (layer.muted) {
            continue;
        }
        if (auto part = layerMixPart(layer, lookup, mix.layers)) {
            parts.push_back(std::move(*part));
        }
    }
    return parts;
}

StudioMixDownResult mixDownStudioMix(const StudioMix& mix, const StudioRenders& renders,
                                     StudioProcessedCache processed) {
    StudioMixDownResult result;
    const StudioOutputs outputs = audibleOutputs(mix, renders, processed, nullptr);
    // Without sources every output is a cache entry's, which keeps its mono.
    for (const StudioLayer& layer : mix.layers) {
        const auto output = outputs.find(layer.id);
        if (output == outputs.end()) {
            continue;
        }
        // `at` finds an entry here because processedOutput either returned one already stored
        // under this id or stored a new one. A layer left out of `outputs` may have none, hence
        // the check above.
        result.wholeMono[layer.id] = processedMono(processed.at(layer.id));
    }
    // The cache is moved out only after the loop has put the monos into it. `outputs` shares
    // ownership of the audio, so the steps below can still read it.
    result.processed = std::move(processed);
    if (outputs.empty()) {
        return result;
    }
    // Every part is as long as its layer's processed audio, so the mix's length is known before any part
    // is made; each part is then made, added and dropped.
    std::int64_t total = 0;
    for (const StudioLayer& layer : mix.layers) {
        if (const auto output = outputs.find(layer.id); !layer.muted && output != outputs.end()) {
            total = std::max(total, StudioMixSum::partEnd(layer.offset, output->second->left.size()));
        }
    }
    StudioMixSum sum(total);
    const auto lookup = lookupIn(outputs);
    for (const StudioLayer& layer : mix.layers) {
        if (layer.muted) {
            continue;
        }
        if (const auto part = layerMixPart(layer, lookup, mix.layers)) {
            sum.add(part->view());
        }
    }
    // Finishing consumes the sum, so no part can be added after this.
    StudioRenderer::Output mixed = std::move(sum).finish();
    if (mix.loudness) {
        // Gains and limits only a mix above −69 LUFS: silence stays as it is.
        matchLoudness(mixed, *mix.loudness);
    }
    // The hit is looked for after the loudness step, in the signal as it will be heard. Both this
    // and the frame count have to be read before `mixed` is moved away.
    result.hit = findHitTime(mixed.left, mixed.right);
    result.frames = static_cast<std::int64_t>(mixed.left.size());
    result.mix = std::move(mixed);
    return result;
}

} // namespace zav
