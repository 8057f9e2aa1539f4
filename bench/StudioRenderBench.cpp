// Studio render speed against real time.
//
// - A 10 s mix of eight varied layers, from recipes to the 24-bit WAV bytes: every layer rendered, shaped
//   by its clip and pattern and run through its chain, the layers summed, brought to −14 LUFS, limited and
//   packed. Once on the calling thread through the application's own mix (`finishStudioMix`, as the WAV
//   export runs it; goal 60× real time), once with the layers rendered in parallel on a pool (7 workers
//   and the caller: 8 threads; goal 100×).
// - The same mix with two layers (the pad and the hats) replaced by instrument parts of 64 notes each, a
//   piano melody and a drum pattern played from the sample bank (warm cache). Goal: 30× real time.
// - The most expensive single sound of 30 s the recipe allows. Goal: 60× real time.
// - The finishing of a 600 s mix: loudness, limiter and packing. Goal: under 3 s.
// The counter x_realtime is seconds of audio made per second of work.

#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/engine/StudioLoudness.h"
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioMix.h"
#include "platform/ThreadPool.h"
#include "studio/session/StudioSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

using zav::StudioEffect;
using zav::StudioKey;
using zav::StudioLayer;
using zav::StudioMix;
using zav::StudioSound;
using Output = zav::StudioRenderer::Output;

std::vector<StudioKey> curve(std::initializer_list<std::pair<double, double>> points) {
    std::vector<StudioKey> keys;
    for (const auto& [t, v] : points) {
        keys.push_back({t, v, StudioKey::Ease::smooth});
    }
    return keys;
}

StudioEffect effect(StudioEffect::Kind kind, std::initializer_list<std::pair<const char*, double>> values) {
    StudioEffect e = StudioEffect::make(kind);
    for (const auto& [key, value] : values) {
        e.values[key] = value;
    }
    return e;
}

StudioLayer layer(StudioSound sound, double offset, double level) {
    StudioLayer l;
    l.sound = std::move(sound);
    l.offset = offset;
    l.level = level;
    return l;
}

// Pad with reverb, kick pattern, hats, drone, whoosh with echo, impact, sparkle with pan, air with fades.
StudioMix tenSecondMix() {
    StudioMix mix;
    mix.name = "Bench";
    mix.tempo = 120;
    mix.bars = 4; // 8 s of pattern
    mix.loudness = -14;

    StudioSound pad;
    pad.character = StudioSound::Character::buzzy;
    pad.length = 8;
    pad.detune = 0.6;
    pad.tone = 0.35;
    pad.space = 0.4;
    pad.pitchKeys = curve({{0, 0.42}, {1, 0.45}});
    pad.loudKeys = StudioSound::envelopeKeys(0.3, 0.7, 0.8);
    StudioLayer padLayer = layer(pad, 0, 0.6);
    padLayer.effects.push_back(effect(StudioEffect::Kind::reverb, {{"size", 0.7}, {"mix", 0.35}}));
    mix.layers.push_back(padLayer);

    StudioSound kick;
    kick.length = 0.4;
    kick.pitchKeys = curve({{0, 0.3}, {0.2, 0.08}, {1, 0.05}});
    kick.weight = 1;
    kick.punch = 0.6;
    StudioLayer kickLayer = layer(kick, 0, 0.9);
    kickLayer.pattern = std::vector<bool>{true, false, false, false, true, false, false, false};
    mix.layers.push_back(kickLayer);

    StudioSound hat;
    hat.character = StudioSound::Character::noisy;
    hat.length = 0.08;
    hat.pitchKeys = curve({{0, 0.95}});
    hat.tone = 0.8;
    hat.seed = 7;
    StudioLayer hatLayer = layer(hat, 0, 0.4);
    hatLayer.pattern = std::vector<bool>{false, false, true, false};
    mix.layers.push_back(hatLayer);

    StudioSound drone;
    drone.character = StudioSound::Character::buzzy;
    drone.length = 10;
    drone.pitchKeys = curve({{0, 0.15}, {1, 0.17}});
    drone.wobble = 0.3;
    drone.tone = 0.3;
    drone.loudKeys = StudioSound::envelopeKeys(0.1, 0.8, 0.9);
    mix.layers.push_back(layer(drone, 0, 0.5));

    StudioSound whoosh;
    whoosh.character = StudioSound::Character::noisy;
    whoosh.length = 2;
    whoosh.pitchKeys = curve({{0, 0.2}, {1, 0.8}});
    whoosh.pass = 1;
    whoosh.wobble = 0.4;
    StudioLayer whooshLayer = layer(whoosh, 3, 0.7);
    whooshLayer.effects.push_back(
        effect(StudioEffect::Kind::echo, {{"time", 0.25}, {"feedback", 0.4}, {"mix", 0.4}}));
    mix.layers.push_back(whooshLayer);

    StudioSound impact;
    impact.length = 1.5;
    impact.pitchKeys = curve({{0, 0.1}, {1, 0.04}});
    impact.weight = 1;
    impact.punch = 1;
    impact.space = 0.6;
    mix.layers.push_back(layer(impact, 5, 0.9));

    StudioSound sparkle;
    sparkle.character = StudioSound::Character::bright;
    sparkle.length = 1;
    sparkle.pitchKeys = curve({{0, 0.85}, {1, 0.95}});
    sparkle.repeats = 0.6;
    sparkle.swirl = 0.5;
    StudioLayer sparkleLayer = layer(sparkle, 6, 0.5);
    sparkleLayer.panKeys = curve({{0, 0.2}, {1, 0.8}});
    mix.layers.push_back(sparkleLayer);

    StudioSound air;
    air.character = StudioSound::Character::noisy;
    air.length = 6;
    air.pitchKeys = curve({{0, 0.7}});
    air.tone = 0.9;
    air.seed = 99;
    StudioLayer airLayer = layer(air, 2, 0.3);
    airLayer.fadeIn = 1;
    airLayer.fadeOut = 2;
    mix.layers.push_back(airLayer);
    return mix;
}

// 64 notes over 10 s: a piano melody of short notes, and a drum pattern over the kit's six lanes.
StudioMix tenSecondMixWithInstruments() {
    StudioMix mix = tenSecondMix();
    const auto part = [](const char* id, const std::vector<std::int64_t>& pitches, double spacing,
                         double length) {
        StudioSound sound = StudioSound::makeInstrument(id);
        sound.length = 10;
        std::vector<zav::StudioNote> notes;
        for (std::size_t i = 0; i < 64; ++i) {
            zav::StudioNote note;
            note.pitch = pitches[i % pitches.size()];
            note.start = static_cast<double>(i) * spacing;
            note.length = length;
            note.velocity = 70 + static_cast<std::int64_t>(i % 5) * 10;
            notes.push_back(note);
        }
        sound.setNotes(std::move(notes));
        return sound;
    };
    mix.layers[0] = layer(part("piano", {60, 64, 67, 72, 71, 67, 64, 62, 57, 60, 65, 69}, 0.15, 0.3), 0, 0.6);
    mix.layers[2] = layer(part("drums", {36, 42, 38, 42, 36, 36, 38, 70, 48, 49}, 0.125, 0.1), 0, 0.7);
    return mix;
}

Output processedLayer(const StudioLayer& l, const StudioMix& mix) {
    Output shaped = zav::applyClipAndPattern(l, zav::StudioRenderer::render(l.sound), mix.bars, mix.tempo);
    return l.hasProcessing() ? zav::applyLayerChain(l, std::move(shaped)) : shaped;
}

// The whole file in memory: the header, then the samples packed right behind it.
std::vector<std::uint8_t> wavBytes(const Output& output) {
    const std::size_t frames = output.frameCount();
    const auto header = zav::StudioRenderer::wavHeader(frames);
    std::vector<std::uint8_t> bytes(header.size() + 6 * frames);
    std::copy(header.begin(), header.end(), bytes.begin());
    zav::packStereo24(bytes.data() + header.size(), 0, frames, output.left, output.right);
    return bytes;
}

std::vector<std::uint8_t> finish(const StudioMix& mix, const std::vector<Output>& layers) {
    std::vector<zav::StudioMixPart> parts;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        parts.push_back(
            {layers[i].left, layers[i].right, layers[i].body, mix.layers[i].offset, mix.layers[i].level});
    }
    Output sum = zav::mixStereoParts(parts);
    zav::matchLoudness(sum, *mix.loudness);
    return wavBytes(sum);
}

void reportRealTime(benchmark::State& state, double audioSeconds) {
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void BM_TenSecondMixOneThread(benchmark::State& state) {
    const StudioMix mix = tenSecondMix();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto wav = wavBytes(zav::finishStudioMix(mix, {}, {}, {}));
        bytes = wav.size();
        benchmark::DoNotOptimize(wav.data());
    }
    const double seconds = static_cast<double>(bytes - 44) / 288000.0;
    state.counters["mix_s"] = seconds;
    reportRealTime(state, seconds);
}
BENCHMARK(BM_TenSecondMixOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenSecondMixWithInstrumentsOneThread(benchmark::State& state) {
    const StudioMix mix = tenSecondMixWithInstruments();
    for (const StudioLayer& l : mix.layers) {
        processedLayer(l, mix); // decodes the samples once: the cache is warm while it is measured
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto wav = wavBytes(zav::finishStudioMix(mix, {}, {}, {}));
        bytes = wav.size();
        benchmark::DoNotOptimize(wav.data());
    }
    const double seconds = static_cast<double>(bytes - 44) / 288000.0;
    state.counters["mix_s"] = seconds;
    reportRealTime(state, seconds);
}
BENCHMARK(BM_TenSecondMixWithInstrumentsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// One instrument part of that mix on its own: 0 the piano melody, 1 the drum pattern (warm cache).
void BM_InstrumentPartOf64Notes(benchmark::State& state) {
    const StudioSound part = tenSecondMixWithInstruments().layers[state.range(0) == 0 ? 0 : 2].sound;
    zav::StudioRenderer::render(part);
    for (auto _ : state) {
        Output output = zav::StudioRenderer::render(part);
        benchmark::DoNotOptimize(output.left.data());
    }
    reportRealTime(state, 10);
}
BENCHMARK(BM_InstrumentPartOf64Notes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenSecondMixLayersInParallel(benchmark::State& state) {
    static zav::ThreadPool pool(7);
    const StudioMix mix = tenSecondMix();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<Output> layers(mix.layers.size());
        pool.parallelFor(mix.layers.size(),
                         [&](std::size_t i) { layers[i] = processedLayer(mix.layers[i], mix); });
        const auto wav = finish(mix, layers);
        bytes = wav.size();
        benchmark::DoNotOptimize(wav.data());
    }
    const double seconds = static_cast<double>(bytes - 44) / 288000.0;
    state.counters["mix_s"] = seconds;
    reportRealTime(state, seconds);
}
BENCHMARK(BM_TenSecondMixLayersInParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything that costs per frame switched on: two detuned band-limited voices, wobble, steps, repeats,
// weight, punch, every colour stage, a full room (cut at 30 s) and a sweep, over a many-key curve.
StudioSound worstCaseSound(StudioSound::Character character) {
    StudioSound sound;
    sound.character = character;
    sound.length = 30;
    sound.pitchKeys.clear();
    sound.loudKeys.clear();
    for (int i = 0; i <= 12; ++i) {
        sound.pitchKeys.push_back({i / 12.0, 0.3 + 0.05 * (i % 5), StudioKey::Ease::smooth});
        sound.loudKeys.push_back({i / 12.0, 0.5 + 0.04 * (i % 7), StudioKey::Ease::smooth});
    }
    sound.detune = 0.8;
    sound.wobble = 0.7;
    sound.steps = 0.5;
    sound.repeats = 0.3;
    sound.weight = 0.9;
    sound.punch = 0.9;
    sound.tone = 0.2;
    sound.retro = 0.4;
    sound.swirl = 0.8;
    sound.space = 1;
    sound.pass = 0.8;
    return sound;
}

void BM_WorstCaseThirtySecondSound(benchmark::State& state) {
    const StudioSound sound = worstCaseSound(static_cast<StudioSound::Character>(state.range(0)));
    for (auto _ : state) {
        Output output = zav::StudioRenderer::render(sound);
        benchmark::DoNotOptimize(output.left.data());
    }
    reportRealTime(state, 30);
}
BENCHMARK(BM_WorstCaseThirtySecondSound)
    ->Arg(static_cast<int>(StudioSound::Character::bright))
    ->Arg(static_cast<int>(StudioSound::Character::noisy))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SixHundredSecondMixFinish(benchmark::State& state) {
    Output mix;
    const std::size_t frames = zav::StudioRenderer::kMaxMixFrames;
    mix.left.resize(frames);
    mix.right.resize(frames);
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (std::size_t i = 0; i < frames; ++i) {
        const float tone =
            static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / 48000));
        mix.left[i] = tone + noise(generator);
        mix.right[i] = tone - noise(generator);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Output working = mix;
        state.ResumeTiming();
        zav::matchLoudness(working, -9); // loud enough that the limiter works throughout
        const auto bytes = wavBytes(working);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SixHundredSecondMixFinish)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
