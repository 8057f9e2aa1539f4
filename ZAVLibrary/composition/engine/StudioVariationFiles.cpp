#include "composition/engine/StudioVariationFiles.h"

#include "composition/engine/StudioLayerAudio.h"
#include "composition/model/StudioGenerator.h"
#include "platform/AtomicFile.h"
#include "platform/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace zav {
namespace {

constexpr std::uint64_t kVariationSeedStep = 0x9E3779B1ull;

} // namespace

StudioSound variationLayerSound(const StudioSound& sound, std::size_t n) {
    if (n <= 1) {
        return sound;
    }
    // Unsigned arithmetic wraps modulo 2^64, as the seed is defined.
    const std::uint64_t s0 = static_cast<std::uint64_t>(n) * kVariationSeedStep;
    StudioGenerator start(s0);
    const std::uint64_t s1 = start.step();
    // With pitch keys the first draw (from s1) is the nudge of the first key, the same for every layer.
    StudioGenerator generator(sound.pitchKeys.empty() ? s0 : s1);
    return StudioSound::variantTake(sound, generator);
}

StudioRenderer::Output renderVariation(const StudioMix& mix, const std::map<std::string, StudioSource>& sources,
                                       std::size_t n) {
    std::vector<const StudioLayer*> layers;
    for (const StudioLayer& layer : mix.layers) {
        if (!layer.muted) {
            layers.push_back(&layer);
        }
    }
    // The layers render side by side; each render is a pure function of its layer, so the files do not
    // depend on the order in which they finish.
    std::vector<StudioRenderer::Output> renders(layers.size());
    ThreadPool::shared().parallelFor(layers.size(), [&](std::size_t i) {
        const StudioLayer& layer = *layers[i];
        const auto source = sources.find(layer.id);
        renders[i] = StudioRenderer::render(variationLayerSound(layer.sound, n),
                                            source == sources.end() ? nullptr : &source->second);
    });
    std::vector<StudioMixPart> parts;
    parts.reserve(renders.size());
    for (std::size_t i = 0; i < renders.size(); ++i) {
        parts.push_back({renders[i].left, renders[i].right, renders[i].body, layers[i]->offset, layers[i]->level});
    }
    return mixStereoParts(parts);
}

std::filesystem::path variationFilePath(const std::filesystem::path& folder, const std::string& stem, std::size_t n) {
    return folder / (stem + " " + std::to_string(n) + ".wav");
}

int writeVariationFiles(const StudioMix& mix, const std::map<std::string, StudioSource>& sources, int count,
                        const std::filesystem::path& folder, const std::string& stem) {
    int written = 0;
    const std::size_t files = static_cast<std::size_t>(std::max(count, 1));
    for (std::size_t n = 1; n <= files; ++n) {
        const StudioRenderer::Output output = renderVariation(mix, sources, n);
        const std::size_t frames = output.frameCount();
        const auto header = StudioRenderer::wavHeader(frames);
        const std::vector<std::uint8_t> samples = StudioRenderer::appendWavSamples(output, 0, frames);
        std::string bytes;
        bytes.reserve(header.size() + samples.size());
        bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
        bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size());
        try {
            writeFileAtomically(variationFilePath(folder, stem, n), bytes);
            ++written;
        } catch (const std::exception&) {
            // A file that cannot be written is left out of the count; the next one is still tried.
        }
    }
    return written;
}

} // namespace zav
