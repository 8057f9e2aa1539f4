#pragma once

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioSource.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// Slightly different versions of a whole Studio sound written as WAV files, so that a sound used again
// and again never sounds quite the same. Pure functions of their arguments: the same mix, count and stem
// always give the same bytes. Safe on any thread; run the writer off the main thread (it renders every
// unmuted layer once per file, the layers of one file side by side on the shared thread pool).
namespace zav {

// The layer's sound as variation `n` plays it: unchanged for n ≤ 1; from n = 2 on, nudged by a seeded
// take whose generator starts at n × 0x9E3779B1 (one step further when the sound has pitch keys), so
// that every layer of one variation with the same curves moves alike.
StudioSound variationLayerSound(const StudioSound& sound, std::size_t n);

// Variation `n` of the mix: each unmuted layer's (varied) sound rendered with its source from `sources`
// when there is one, placed at its offset and scaled by its level. Clip, cuts, patterns, fades, pan,
// effects, ducking and loudness matching are not applied; peaks stay at or below 0.89. A mix without
// unmuted layers gives one silent frame.
StudioRenderer::Output renderVariation(const StudioMix& mix, const std::map<std::string, StudioSource>& sources,
                                       std::size_t n);

// The file of variation `n`: the stem, a blank, the number and ".wav".
std::filesystem::path variationFilePath(const std::filesystem::path& folder, const std::string& stem, std::size_t n);

// Writes variations 1 … `count` (at least 1) into `folder` as 48 kHz 24-bit stereo WAV files, each
// replaced in one step. A file that cannot be written is skipped and the next one is still tried.
// Answers the number of files written.
int writeVariationFiles(const StudioMix& mix, const std::map<std::string, StudioSource>& sources, int count,
                        const std::filesystem::path& folder, const std::string& stem);

} // namespace zav
