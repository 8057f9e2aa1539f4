#pragma once

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioSource.h"
#include "composition/model/StudioVideo.h"
#include "platform/Task.h"
#include "storage/analysis/AcousticProfile.h"
#include "studio/session/StudioListening.h"
#include "studio/session/StudioMixDown.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

// The AI's ears: one sound described in words and a few numbers, and the whole mix checked for loudness,
// peaks, quiet stretches and hits against the reference video's cuts. The measuring runs in background
// tasks on copies of what it reads; the replies are built on the main thread and nothing is written back.
namespace zav {

class StudioAIHost;

// ---- Describing one sound

// A sound measured: its profile (none when a file could not be read) and its hit times in seconds.
struct StudioAIMeasurement {
    std::optional<AcousticProfile> profile;
    std::vector<double> hits;
};

// The description: "name", "seconds", "brightness" and "brightness_hz", "texture", "attack" and
// "attack_ms", "shape", "silent_share" and the first 40 "hits". Words by strict thresholds, whole
// numbers cut toward zero, the rest rounded to 0.01.
nlohmann::json describeSoundForAI(const AcousticProfile& profile, const std::vector<double>& hits,
                                  const std::string& name);

// A hit of the layer on the whole sound's timeline: hit + the layer's start, rounded to 0.01 s.
double hitTimeInSound(double hit, const StudioLayer& layer);

// A 48,000 Hz render measured: the profile and the hits of its mono mix. Task body.
StudioAIMeasurement measureRenderForAI(std::span<const float> left, std::span<const float> right);

// A file measured: the profile of its first 30 s (its length the whole file's) and the hits of its whole
// first audio track. Task body.
StudioAIMeasurement measureFileForAI(const std::filesystem::path& file, std::stop_token stop = {});

// The layer's sound rendered from its source (none for a synthesised sound). Task body.
StudioRenderer::Output renderLayerSound(const StudioSound& sound, std::shared_ptr<const StudioSource> source);

// The layer's sound as it plays alone at full level: the cached render (else one made now), with its
// clip, cuts, step pattern and processing chain; neither placed, levelled nor muted. Main thread; the
// work runs in background tasks on copies.
Task<StudioAudio> layerSoundForAI(const StudioAIHost& host, StudioLayer layer);

// ---- Checking the mix

// What the check measures of a mix-down at 48,000 Hz.
struct StudioMixMeasurement {
    std::size_t frames = 0;
    double loudness = -70;
    double peak = 0;
    std::vector<double> hits;
    std::vector<std::array<double, 2>> quietStretches;
};

// The mix-down of the sound with the given renders; none when nothing is heard. Task body.
std::optional<StudioRenderer::Output> mixDownForCheck(const StudioMix& mix, const StudioRenders& renders,
                                                      StudioProcessedCache processed);

// Loudness, peak, hits and quiet stretches of a mix-down. Task body.
StudioMixMeasurement measureMixForCheck(std::span<const float> left, std::span<const float> right);

// The stretches of at least 1 s made of back-to-back 0.5 s windows whose RMS is below 0.05 × the RMS of
// the whole signal; a stretch still open at the end, and a final partial window, are not reported.
std::vector<std::array<double, 2>> quietStretches(std::span<const float> mono, double sampleRate);

// The moment unless a sound hit lies within two frames of it: {"video_<kind>": its time,
// "nearest_sound_hit_off_by": the signed distance to the nearest hit (the earlier on a tie), or null
// without hits}, both rounded to 0.01. `hits` ascending.
std::optional<nlohmann::json> syncMissForMoment(const StudioMoment& moment, std::span<const double> hits,
                                                double frameSeconds);

// The check's reply from a measurement and the sound's reference video (none: no sync entries).
nlohmann::json mixCheckReply(const StudioMixMeasurement& measured, const std::optional<StudioVideo>& video);

// The whole check of the open sound: the layers without a render rendered one at a time, the mix-down,
// the measurement and the reply. Main thread; nothing is stored back.
Task<nlohmann::json> checkMixForAI(const StudioAIHost& host);

} // namespace zav
