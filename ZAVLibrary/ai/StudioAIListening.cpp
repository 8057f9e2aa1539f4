/*
 * Lets the AI "hear" by turning audio into measures and words. One path profiles a single render
 * or file and describes it; the other renders and mixes the open sound, measures the result and
 * compares its hits with the moments of the reference video. The heavy steps run one after another
 * on the shared thread pool, each owning or outliving the data it reads, and the host is read only
 * before the first of them. Renders made here serve the current call and are not given back to the
 * page.
 */
#include "ai/StudioAIListening.h"

#include "ai/StudioAIHost.h"
#include "ai/StudioAIProject.h"
#include "composition/engine/StudioLoudness.h"
#include "composition/engine/StudioVideoAnalysis.h"
#include "platform/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace zav {

using nlohmann::json;

namespace {

// Samples per second of the renders measured here. Times are frame counts divided by it, so 96000
// frames are 2 s.
constexpr double kStudioAIRate = 48000;
constexpr std::size_t kStudioAIDescribedHits = 40;
constexpr std::size_t kStudioAICheckedHits = 60;
constexpr std::size_t kStudioAIListedMisses = 40;
// A linear sample level; only a peak above it counts as clipping.
constexpr double kStudioAIClippingPeak = 0.99;

Executor& listeningExecutor() {
    return ThreadPool::shared().executor(TaskPriority::userInitiated);
}

// A measure as a whole number cut toward zero; 0 for one that is not finite.
std::int64_t wholeMeasure(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // Converting a double outside the integer's range is undefined, so the value is clamped first.
    // The bound lies far inside 64 bits, and a double still holds whole numbers of that size
    // exactly.
    return static_cast<std::int64_t>(std::clamp(value, -9.0e15, 9.0e15));
}

std::string brightnessWord(double centroid) {
    // The limits belong to the brighter word: 1200 Hz is already "warm" and 3500 Hz "bright".
    if (centroid < 1200) {
        return "dark";
    }
    if (centroid < 3500) {
        return "warm";
    }
    if (centroid < 6000) {
        return "bright";
    }
    return "very bright";
}

std::string textureWord(double flatness) {
    // The limits belong to the less noisy word here: a flatness of exactly 0.45 is "mixed tone and
    // noise", and exactly 0.2 is "tonal".
    if (flatness > 0.45) {
        return "noisy (air, hiss, whoosh-like)";
    }
    if (flatness > 0.2) {
        return "mixed tone and noise";
    }
    return "tonal (a clear pitch)";
}

std::string attackWord(double attackMs) {
    if (attackMs < 15) {
        return "sharp hit";
    }
    if (attackMs < 120) {
        return "quick attack";
    }
    return "slow swell";
}

std::string shapeWord(const AcousticProfile& profile) {
    // Rising is tested first, so a sound marked as rising is called that whatever its `shape`
    // value.
    if (profile.rising) {
        return "builds up (rises to the end)";
    }
    if (profile.shape < 0.3) {
        return "decays (loud start, fades)";
    }
    return "even";
}

// Keeps the first `most` hits in the order given and drops the rest without a mark, which bounds
// the size of the reply.
json roundedHits(const std::vector<double>& hits, std::size_t most) {
    json list = json::array();
    for (std::size_t i = 0; i < hits.size() && i < most; ++i) {
        list.push_back(roundedForAI(hits[i], 2));
    }
    return list;
}

double rootMeanSquare(std::span<const float> samples) {
    // Without this an empty span would divide zero by zero.
    if (samples.empty()) {
        return 0;
    }
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace

// ---- Describing one sound

json describeSoundForAI(const AcousticProfile& profile, const std::vector<double>& hits, const std::string& name) {
    return json{{"attack", attackWord(profile.attackMs)},
                {"attack_ms", wholeMeasure(profile.attackMs)},
                {"brightness", brightnessWord(profile.centroid)},
                {"brightness_hz", wholeMeasure(profile.centroid)},
                {"hits", roundedHits(hits, kStudioAIDescribedHits)},
                {"name", name},
                {"seconds", roundedForAI(profile.seconds, 2)},
                {"shape", shapeWord(profile)},
                {"silent_share", roundedForAI(profile.silence, 2)},
                {"texture", textureWord(profile.flatness)}};
}

// Hits are measured from the start of the layer's own audio; adding the layer's offset gives the
// time in the whole sound. A hit at 0.5 s in a layer starting at 2.25 s is at 2.75 s.
double hitTimeInSound(double hit, const StudioLayer& layer) {
    return roundedForAI(hit + layer.offset, 2);
}

StudioAIMeasurement measureRenderForAI(std::span<const float> left, std::span<const float> right) {
    const std::vector<float> mono = monoMix(left, right);
    StudioAIMeasurement measured;
    measured.profile =
        AcousticProfile::analyze(mono, kStudioAIRate, static_cast<double>(left.size()) / kStudioAIRate);
    measured.hits = StudioVideoAnalysis::audioHits(mono, kStudioAIRate);
    return measured;
}

StudioAIMeasurement measureFileForAI(const std::filesystem::path& file, std::stop_token stop) {
    StudioAIMeasurement measured;
    measured.profile = AcousticProfile::read(file);
    // Hits are looked for only when the file gave a profile, so a file that cannot be read returns
    // without one and with no hits. The stop token reaches the hit search only, not the profile
    // reading before it.
    if (measured.profile) {
        measured.hits = StudioVideoAnalysis::audioHitsOfFile(file, std::move(stop));
    }
    return measured;
}

// The renderer takes a plain pointer, which may be null for sounds not made from a file. Holding
// the shared pointer by value keeps the audio alive for the whole render, even if the page lets go
// of it meanwhile.
StudioRenderer::Output renderLayerSound(const StudioSound& sound, std::shared_ptr<const StudioSource> source) {
    return StudioRenderer::render(sound, source.get());
}

// Gives the layer as it sounds in the mix: the raw render, taken from the page's latest ones or
// made now, then processed with the layer's settings and the mix. The layer comes by value because
// the coroutine may outlive the caller's copy.
Task<StudioAudio> layerSoundForAI(const StudioAIHost& host, StudioLayer layer) {
    const StudioRenders renders = host.layerRenders();
    const auto cached = renders.find(layer.id);
    StudioAudio render = cached == renders.end() ? nullptr : cached->second;
    StudioMix mix = host.mix();
    if (!render) {
        // The sound and its source are captured here, on the calling side, so the background step
        // never touches the host.
        auto rendering = [sound = layer.sound, source = host.source(layer.id)] {
            return std::make_shared<const StudioRenderer::Output>(renderLayerSound(sound, source));
        };
        render = co_await runOn(listeningExecutor(), std::move(rendering));
    }
    // The processing step owns the layer and the mix and shares the render, so edits made on the
    // page while it runs do not reach it.
    auto processing = [layer = std::move(layer), render, mix = std::move(mix)] {
        return std::make_shared<const StudioRenderer::Output>(processStudioLayer(layer, *render, mix));
    };
    co_return co_await runOn(listeningExecutor(), std::move(processing));
}

// ---- Checking the mix

std::optional<StudioRenderer::Output> mixDownForCheck(const StudioMix& mix, const StudioRenders& renders,
                                                      StudioProcessedCache processed) {
    // Passes on only the finished mix, which is none when nothing plays.
    return mixDownStudioMix(mix, renders, std::move(processed)).mix;
}

StudioMixMeasurement measureMixForCheck(std::span<const float> left, std::span<const float> right) {
    const std::vector<float> mono = monoMix(left, right);
    StudioMixMeasurement measured;
    // Frames are counted per channel, not as left and right together; mixCheckReply turns them
    // into seconds.
    measured.frames = left.size();
    measured.peak = peakLevel(left, right);
    measured.loudness = measureLoudness(left, right);
    measured.hits = StudioVideoAnalysis::audioHits(mono, kStudioAIRate);
    measured.quietStretches = quietStretches(mono, kStudioAIRate);
    return measured;
}

// Cuts the sound into half-second windows laid end to end and joins neighbouring quiet ones. At
// 48000 Hz a window is 24000 samples; what remains after the last full window is not looked at,
// and a sound shorter than one window gives no stretches.
std::vector<std::array<double, 2>> quietStretches(std::span<const float> mono, double sampleRate) {
    std::vector<std::array<double, 2>> stretches;
    const auto window = static_cast<std::size_t>(std::max(1.0, std::floor(0.5 * sampleRate)));
    if (mono.size() < window) {
        return stretches;
    }
    // Quiet is relative: below a twentieth of the whole sound's level, about 26 dB under it. A
    // wholly silent sound has a limit of 0, and as nothing is below that, it gives no stretches.
    const double quietBelow = 0.05 * rootMeanSquare(mono);
    bool open = false;
    double openedAt = 0;
    for (std::size_t start = 0; start + window <= mono.size(); start += window) {
        const double at = static_cast<double>(start) / sampleRate;
        const bool quiet = rootMeanSquare(mono.subspan(start, window)) < quietBelow;
        if (quiet && !open) {
            open = true;
            openedAt = at;
        } else if (!quiet && open) {
            // Quiet windows at 1.0 and 1.5 s followed by a loud one at 2.0 s give the stretch 1.0
            // to 2.0. A lone quiet window lasts 0.5 s and is dropped. A stretch is written when a
            // louder window closes it.
            if (at - openedAt >= 1) {
                stretches.push_back({openedAt, at});
            }
            open = false;
        }
    }
    return stretches;
}

// Returns none when a hit is close enough, else the entry for the reply. `hits` must be ascending,
// since the search below halves the range. The moment's kind becomes part of the key, as in
// "video_cut".
std::optional<json> syncMissForMoment(const StudioMoment& moment, std::span<const double> hits, double frameSeconds) {
    json miss{{"video_" + moment.kind, roundedForAI(moment.time, 2)}};
    // Without any hits there is no distance to tell, so the entry carries null; returning here
    // also guarantees that `nearest` below has a value.
    if (hits.empty()) {
        miss["nearest_sound_hit_off_by"] = nullptr;
        return miss;
    }
    // Ascending hits: the nearest is beside the first hit at or after the moment; the earlier wins a tie.
    const auto after = std::lower_bound(hits.begin(), hits.end(), moment.time);
    std::optional<double> nearest;
    if (after != hits.begin()) {
        nearest = *(after - 1);
    }
    if (after != hits.end() && (!nearest || std::abs(*after - moment.time) < std::abs(*nearest - moment.time))) {
        nearest = *after;
    }
    // Positive when the sound comes after the picture, negative when before. With hits at 1.0 and
    // 2.0 s and a moment at 1.4 s, the nearest is 1.0 and the result -0.4. At 25 frames per second
    // up to 0.08 s is accepted, so this one is a miss.
    const double off = *nearest - moment.time;
    if (std::abs(off) <= 2 * frameSeconds) {
        return std::nullopt;
    }
    miss["nearest_sound_hit_off_by"] = roundedForAI(off, 2);
    return miss;
}

json mixCheckReply(const StudioMixMeasurement& measured, const std::optional<StudioVideo>& video) {
    json quiet = json::array();
    for (const auto& stretch : measured.quietStretches) {
        quiet.push_back({stretch[0], stretch[1]});
    }
    json reply{{"seconds", roundedForAI(static_cast<double>(measured.frames) / kStudioAIRate, 2)},
               {"loudness_lufs", roundedForAI(measured.loudness, 1)},
               {"clipping", measured.peak > kStudioAIClippingPeak},
               {"hits", roundedHits(measured.hits, kStudioAICheckedHits)},
               {"quiet_stretches", std::move(quiet)}};
    // The logarithm of zero is minus infinity, which JSON cannot hold, so silence is given as
    // -120. A peak of 0.5 gives -6.0.
    reply["peak_db"] = measured.peak > 0 ? json(roundedForAI(20 * std::log10(measured.peak), 1)) : json(-120);
    if (measured.peak > kStudioAIClippingPeak) {
        reply["advice"] = "It clips: lower some layers, or set_mix match_loudness.";
    }
    // Without a reference video the reply ends here and has none of the keys about video moments.
    if (!video) {
        return reply;
    }
    std::vector<StudioMoment> moments;
    moments.reserve(video->cuts.size() + video->hits.size());
    for (const double cut : video->cuts) {
        // Cuts and hits are stored in the video's own time; adding its offset puts them on the
        // sound's timeline, where the measured hits are. A cut at 3.2 s in a video offset by 1.5 s
        // is compared at 4.7 s.
        moments.push_back({"cut", cut + video->offset});
    }
    for (const double hit : video->hits) {
        moments.push_back({"hit", hit + video->offset});
    }
    sortMomentsByTime(moments);
    // A frame rate of 1 or less (or none) counts as 1: a frame lasts at most a second.
    const double frameSeconds = video->frameRate > 1 ? 1 / video->frameRate : 1.0;
    std::vector<double> hits = measured.hits;
    // syncMissForMoment searches by halves and relies on this order.
    std::sort(hits.begin(), hits.end());
    json misses = json::array();
    bool missed = false;
    for (const StudioMoment& moment : moments) {
        if (auto miss = syncMissForMoment(moment, hits, frameSeconds)) {
            // Recorded apart from the list, which stops at its cap while the loop goes on through
            // the remaining moments.
            missed = true;
            if (misses.size() < kStudioAIListedMisses) {
                misses.push_back(std::move(*miss));
            }
        }
    }
    // The count covers all the video's moments, matched or not, so the AI can weigh the misses
    // against it.
    reply["video_moments"] = moments.size();
    reply["moments_without_a_sound_hit"] = std::move(misses);
    reply["note"] = missed ? "Some video moments have no sound hit within two frames; that may be on purpose."
                           : "Every cut and hit in the video has a sound hit within two frames.";
    return reply;
}

// Works on copies throughout, so the reply describes the sound as it was when the check began,
// whatever the person changes meanwhile.
Task<json> checkMixForAI(const StudioAIHost& host) {
    // Everything the check reads is copied before the first background step.
    StudioMix mix = host.mix();
    StudioRenders renders = host.layerRenders();
    StudioProcessedCache processed = host.processedLayers();
    struct MissingRender {
        std::string layerID;
        StudioSound sound;
        std::shared_ptr<const StudioSource> source;
    };
    std::vector<MissingRender> missing;
    for (const StudioLayer& layer : mix.layers) {
        // Muted layers are not heard in the mix, so no render is made for them.
        if (!layer.muted && !renders.contains(layer.id)) {
            // The sources are fetched in this loop, before the first co_await, because the host is
            // not to be read afterwards.
            missing.push_back({layer.id, layer.sound, host.source(layer.id)});
        }
    }
    for (MissingRender& layer : missing) {
        auto rendering = [sound = std::move(layer.sound), source = std::move(layer.source)] {
            return std::make_shared<const StudioRenderer::Output>(renderLayerSound(sound, source));
        };
        // Missing layers are rendered one at a time, each awaited before the next starts, and
        // stored in the local map that the mix-down reads.
        renders[layer.layerID] = co_await runOn(listeningExecutor(), std::move(rendering));
    }
    // `mix` is captured by reference: it lives in the coroutine's frame, which stays in place
    // until the awaited step is done, and its video is still needed for the reply. The maps are
    // moved in, as nothing after this uses them.
    auto mixing = [&mix, renders = std::move(renders), processed = std::move(processed)]() mutable {
        return mixDownForCheck(mix, renders, std::move(processed));
    };
    std::optional<StudioRenderer::Output> mixdown = co_await runOn(listeningExecutor(), std::move(mixing));
    // No mix means there was nothing to measure, so a short reply stands in for the full one.
    if (!mixdown) {
        co_return json{{"note", "Nothing plays yet: every layer is muted or there are none."}, {"seconds", 0}};
    }
    auto measuring = [output = std::move(*mixdown)] { return measureMixForCheck(output.left, output.right); };
    const StudioMixMeasurement measured = co_await runOn(listeningExecutor(), std::move(measuring));
    co_return mixCheckReply(measured, mix.video);
}

} // namespace zav
