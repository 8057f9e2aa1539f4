// The analysis pass over a library of 2,000 generated sounds of 1 to 30 s (noise, tones, hits, speech-like
// and music-like material; mono and stereo; 44.1 and 48 kHz; 16-bit WAV): sounds per second on all
// cores and on one, and what the acoustic profile, the audio print and the classes cost next to decoding
// the same audio (the first 30 s, as the pass reads it; WAV and FLAC).

#include "platform/AudioFileReader.h"
#include "platform/ThreadPool.h"
#include "storage/analysis/AcousticProfile.h"
#include "storage/analysis/AnalysisCaches.h"
#include "storage/analysis/AudioFileStart.h"
#include "storage/analysis/AudioPrint.h"
#include "storage/library/LibraryStore.h"
#include "storage/analysis/SoundAnalysis.h"
#include "storage/analysis/SoundClassifier.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <sndfile.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Measures sound analysis against one generated library, which library() builds in a temporary
// folder on first use and which is removed at process exit. The two pass benchmarks share the
// cache files in its support folder: the all-cores one deletes them before each iteration and
// leaves the last set behind, and the reused one reads that set or fills it first. The other
// benchmarks call the analysis or decoding functions directly on the first sounds of the library.
// Results are rates, in sounds or in seconds of audio per second of wall time.
constexpr std::size_t kSoundCount = 2000;
constexpr std::size_t kStageSample = 100; // files measured stage by stage on one thread
// The mix of rate, material and channel count repeats every 30 sounds, so the first 200 sounds,
// like the first 100, hold every combination.
constexpr std::size_t kOneThreadSample = 200;

// Two seconds of one kind of material at one rate; sounds are cut from it, repeated as needed.
std::vector<float> pattern(int kind, double rate) {
    const auto frames = static_cast<std::size_t>(2 * rate);
    std::vector<float> out(frames);
    // The seed depends only on kind and rate, so a pattern has the same samples on every run. Only
    // the noise case draws from it.
    std::mt19937 random(static_cast<unsigned>(kind * 7 + static_cast<int>(rate)));
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        switch (kind) {
        case 0: // noise
            v = 0.3 * uniform(random);
            break;
        case 1: // beeps
            v = std::fmod(t, 0.3) < 0.15 ? 0.4 * std::sin(2 * std::numbers::pi * 880 * t) : 0.0;
            break;
        case 2: { // knocks
            // Time since the last knock. The decay constant is 18 ms, so 0.1 s after a knock the
            // level is down to about 0.4% and the rest of the 0.4 s is near silence.
            const double local = std::fmod(t, 0.4);
            v = std::exp(-local / 0.018) * (0.5 * std::sin(2 * std::numbers::pi * 620 * local) +
                                            0.3 * std::sin(2 * std::numbers::pi * 1180 * local));
            break;
        }
        case 3: { // speech-like: a gliding buzz through formants, in syllables
            const double local = std::fmod(t, 0.25);
            // The phase below is k * (150 - 100 * local) * local, so the frequency actually heard
            // is its derivative, k * (150 - 200 * local): at 0.19 s the fundamental sounds at 112
            // Hz, while pitch reads 131.
            const double pitch = 150 - 100 * local;
            // Harmonics stop below 4,000 Hz: at a pitch of 150 that is k = 26 (3,900 Hz), and more
            // fit as the pitch falls.
            for (int k = 1; k * pitch < 4000; ++k) {
                const double f = k * pitch;
                const double formant =
                    1 / (1 + std::pow((f - 700) / 90, 2)) + 0.6 / (1 + std::pow((f - 1200) / 120, 2));
                v += formant / k * std::sin(2 * std::numbers::pi * f * local);
            }
            // Each syllable fades in over 25 ms and out over the 40 ms before 0.19 s, then stays
            // silent until 0.25 s. The fades keep the jump of local back to zero from making a
            // click.
            v *= local < 0.19 ? 0.25 * std::min(1.0, local / 0.025) * std::min(1.0, (0.19 - local) / 0.04)
                              : 0.0;
            break;
        }
        default: { // music-like: two chords a second
            const double notes[2][3] = {{261.63, 329.63, 392.0}, {349.23, 440.0, 523.25}};
            // t * 2 counts half seconds, so the chords alternate: 0 to 0.5 s takes the first, 0.5
            // to 1 s the second, 1 to 1.5 s the first again.
            for (const double note : notes[static_cast<int>(t * 2) % 2]) {
                for (int k = 1; k <= 5; ++k) {
                    v += std::pow(0.55, k - 1) * std::sin(2 * std::numbers::pi * note * k * t);
                }
            }
            // Five harmonics add up to at most 2.11 per note and 6.33 for three notes, so the
            // factor keeps the peak under 0.64 and the 16-bit file unclipped.
            v *= 0.1;
        }
        }
        out[i] = static_cast<float>(v);
    }
    return out;
}

// Writes frames frames of source, starting over at its end as often as needed. source must not be
// empty, since its size is the divisor of the position. Returns false when the file can't be
// opened for writing; the folder must already exist.
bool writeSound(const fs::path& file, const std::vector<float>& source, std::size_t frames, int channels,
                int rate, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (sound == nullptr) {
        return false;
    }
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    std::size_t written = 0;
    while (written < frames) {
        // The last block may be short: 10,000 frames go out as 4,096, 4,096 and 1,808.
        const std::size_t count = std::min<std::size_t>(4096, frames - written);
        for (std::size_t i = 0; i < count; ++i) {
            // The position counts from the start of the file, not of the block, so the material
            // runs on without a seam between blocks.
            const float value = source[(written + i) % source.size()];
            for (int c = 0; c < channels; ++c) {
                // Samples are interleaved: frame 2, channel 1 of a stereo file lands at index 5.
                // The second channel is quieter, so a stereo file is not two equal channels and
                // mixing it to mono changes the samples.
                block[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    c == 0 ? value : value * 0.7f;
            }
        }
        // The count is in frames, not samples, so it isn't multiplied by the channels.
        sf_writef_float(sound, block.data(), static_cast<sf_count_t>(count));
        written += count;
    }
    // Closing completes the header and flushes the data; the file can't be relied on for reading
    // before this.
    sf_close(sound);
    return true;
}

// Owns the temporary folder and everything in it. sounds and flacs are in the same order, so
// flacs[i] holds the same material as sounds[i] and the two decode stages cover the same audio.
struct Library {
    fs::path folder;
    fs::path root;
    std::vector<fs::path> sounds;
    std::vector<fs::path> flacs; // FLAC copies of the first kStageSample sounds
    std::unordered_set<std::string> ids;
    double audioSeconds = 0;

    Library() {
        // mkdtemp replaces the six X in place, so the name has to be a writable array and must end
        // with them.
        char name[] = "/tmp/zav-sound-analysis-bench-XXXXXX";
        folder = ::mkdtemp(name);
        root = folder / "Library";
        const double rates[] = {44100, 48000};
        std::vector<std::vector<float>> patterns;
        // Rates are the outer loop, which gives pattern index rateIndex * 5 + kind, as the plans
        // use it: 48 kHz speech-like material is 1 * 5 + 3 = 8.
        for (const double rate : rates) {
            for (int kind = 0; kind < 5; ++kind) {
                patterns.push_back(pattern(kind, rate));
            }
        }
        std::mt19937 random(2024);
        std::uniform_real_distribution<double> length(1.0, 30.0);
        struct Plan {
            fs::path file;
            std::size_t pattern;
            std::size_t frames;
            int channels;
            int rate;
        };
        std::vector<Plan> plans;
        // Every choice is made here on one thread, so the random lengths don't depend on the order
        // in which workers write. Sound 7, for example, gets 48 kHz, kind 3, pattern 8, mono, in
        // "Pack 7"; sound 6 has the same kind at 44.1 kHz.
        for (std::size_t i = 0; i < kSoundCount; ++i) {
            const std::size_t rateIndex = i % 2;
            const std::size_t kind = (i / 2) % 5;
            const double seconds = length(random);
            const int rate = static_cast<int>(rates[rateIndex]);
            const fs::path file =
                root / ("Pack " + std::to_string(i % 20)) / ("sound " + std::to_string(i) + ".wav");
            plans.push_back({file, rateIndex * 5 + kind, static_cast<std::size_t>(seconds * rate),
                             i % 3 == 0 ? 2 : 1, rate});
            audioSeconds += seconds;
        }
        // The folders must exist before the parallel writing, because opening a sound file doesn't
        // create them. The 20 matches the i % 20 in the plans.
        for (std::size_t p = 0; p < 20; ++p) {
            fs::create_directories(root / ("Pack " + std::to_string(p)));
        }
        fs::create_directories(folder / "flac");
        // Workers only read the plans and patterns, and each index writes its own files, so no
        // lock is needed. The lambda holds references to locals, and the listing below needs
        // finished files, so the call has to complete all the work before it returns.
        zav::ThreadPool::shared().parallelFor(plans.size(), [&](std::size_t i) {
            const Plan& plan = plans[i];
            writeSound(plan.file, patterns[plan.pattern], plan.frames, plan.channels, plan.rate,
                       SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            if (i < kStageSample) {
                writeSound(folder / "flac" / ("sound " + std::to_string(i) + ".flac"), patterns[plan.pattern],
                           plan.frames, plan.channels, plan.rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
            }
        });
        // The path lists are filled after the parallel part to keep them in plan order.
        for (std::size_t i = 0; i < plans.size(); ++i) {
            sounds.push_back(plans[i].file);
            if (i < kStageSample) {
                flacs.push_back(folder / "flac" / ("sound " + std::to_string(i) + ".flac"));
            }
        }
        // The ids come from the same class that runs the pass, rather than being put together
        // here. The FLAC copies lie beside root, not under it, so they add no ids.
        for (const auto& listed : zav::AnalysisCaches::listAudioFiles(root)) {
            ids.insert(listed.id);
        }
    }
    ~Library() {
        // The error_code overload reports a failed removal without throwing, which would end the
        // program from a destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Built at the first call and shared by all benchmarks. Each of them calls this before its timing
// loop, so generating the sounds is never measured.
Library& library() {
    static Library shared;
    return shared;
}

void reportMachine(benchmark::State& state) {
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["workers"] = static_cast<double>(zav::LibraryStore::analysisWorkers());
}

// The whole pass on the shared pool (every core), writing the three caches.
void BM_AnalysisPassAllCores(benchmark::State& state) {
    Library& lib = library();
    const fs::path support = lib.folder / "support";
    const zav::AnalysisCaches::SoundAnalysisFiles files{support / "sound-prints.plist",
                                                        support / "sound-measurements.plist",
                                                        support / "sound-classes.plist"};
    std::size_t analysed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without the removal, a later iteration would find the caches of the one before and
        // measure reuse instead of analysis.
        fs::remove_all(support);
        state.ResumeTiming();
        zav::AnalysisPassOptions options;
        options.priority = zav::TaskPriority::userInitiated;
        const auto result = zav::AnalysisCaches::computeSoundAnalyses(lib.ids, lib.root, files, options);
        analysed += result.profiles.size();
        benchmark::DoNotOptimize(result);
    }
    // The count adds up over all iterations and kIsRate divides it by the measured time: two
    // iterations of 2,000 sounds in 20 s give 200 per second.
    state.counters["sounds_per_s"] =
        benchmark::Counter(static_cast<double>(analysed), benchmark::Counter::kIsRate);
    state.counters["sounds_per_s_per_core"] = benchmark::Counter(
        static_cast<double>(analysed) / std::thread::hardware_concurrency(), benchmark::Counter::kIsRate);
    state.counters["audio_s_per_sound"] = lib.audioSeconds / kSoundCount;
    reportMachine(state);
}

// A second pass over the unchanged library: everything comes from the caches.
void BM_AnalysisPassReused(benchmark::State& state) {
    Library& lib = library();
    const fs::path support = lib.folder / "support";
    const zav::AnalysisCaches::SoundAnalysisFiles files{support / "sound-prints.plist",
                                                        support / "sound-measurements.plist",
                                                        support / "sound-classes.plist"};
    // When this benchmark is run alone, no earlier one has left caches, so they are made here,
    // outside the timing. The prints file stands for all three.
    if (!fs::exists(*files.prints)) {
        zav::AnalysisCaches::computeSoundAnalyses(lib.ids, lib.root, files);
    }
    std::size_t reused = 0;
    for (auto _ : state) {
        // The last argument takes the place of the function that analyses a file, so a single
        // sound missing from the caches stops the whole run instead of quietly slowing the figure.
        const auto result = zav::AnalysisCaches::computeSoundAnalyses(
            lib.ids, lib.root, files, {}, [](const fs::path&, zav::SoundAnalysisKinds) {
                std::abort(); // nothing may be decoded
                // Never reached, but it gives the lambda its return type.
                return zav::SoundAnalysis{};
            });
        reused += result.prints.size();
    }
    state.counters["sounds_per_s"] =
        benchmark::Counter(static_cast<double>(reused), benchmark::Counter::kIsRate);
}

// The same analyses one file after another on one thread.
void BM_AnalysisOneThread(benchmark::State& state) {
    Library& lib = library();
    std::size_t analysed = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kOneThreadSample; ++i) {
            const auto result = zav::analyzeSoundFile(lib.sounds[i]);
            // Only files that yield a profile count, as in the all-cores pass, which counts
            // profiles too.
            analysed += result.profile ? 1 : 0;
        }
    }
    state.counters["sounds_per_s"] =
        benchmark::Counter(static_cast<double>(analysed), benchmark::Counter::kIsRate);
    reportMachine(state);
}

// ---- Stage by stage, one thread, over the same files -------------------------------------------------

struct Decoded {
    zav::AudioFileStart start;
    double rate = 0;
};

// Reads at most the first 30 s: 1,323,000 frames at 44.1 kHz, or the whole file if it is shorter.
// A file that doesn't state its frame count counts as zero frames.
Decoded decodeStart(const fs::path& file) {
    auto reader = zav::openAudioFile(file);
    const double rate = reader->format().sampleRate;
    const auto wanted = static_cast<std::size_t>(
        std::min(rate * 30, static_cast<double>(reader->format().frameCount.value_or(0))));
    return {zav::readAudioStartInChunks(*reader, wanted), rate};
}

void BM_StageDecodeWav(benchmark::State& state) {
    Library& lib = library();
    double seconds = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kStageSample; ++i) {
            const Decoded decoded = decodeStart(lib.sounds[i]);
            // Audio seconds are counted rather than files, since the sounds differ in length and
            // rate.
            seconds += static_cast<double>(decoded.start.frames) / decoded.rate;
        }
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_StageDecodeFlac(benchmark::State& state) {
    Library& lib = library();
    double seconds = 0;
    for (auto _ : state) {
        for (const fs::path& file : lib.flacs) {
            const Decoded decoded = decodeStart(file);
            seconds += static_cast<double>(decoded.start.frames) / decoded.rate;
        }
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

enum class Stage { profile, print, classes };

void measureStage(benchmark::State& state, Stage stage) {
    Library& lib = library();
    double seconds = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kStageSample; ++i) {
            // Decoding happens with the clock stopped, so only the chosen analysis, including its
            // mix to mono, is timed.
            state.PauseTiming();
            const Decoded decoded = decodeStart(lib.sounds[i]);
            const std::size_t frames = decoded.start.frames;
            const double rate = decoded.rate;
            state.ResumeTiming();
            // A new buffer for each file, so any allocation for the mono mix belongs to the
            // stage's cost.
            std::vector<float> storage;
            if (stage == Stage::profile) {
                benchmark::DoNotOptimize(zav::AcousticProfile::analyze(
                    zav::monoByMean(decoded.start.channels, frames, storage), rate, 1));
            } else if (stage == Stage::print) {
                // The print gets at most the first 8 s, 384,000 frames at 48 kHz; shorter sounds
                // are used whole.
                const std::size_t printFrames = std::min(frames, static_cast<std::size_t>(rate * 8));
                benchmark::DoNotOptimize(zav::AudioPrint::compute(
                    zav::monoByScaledSum(decoded.start.channels, printFrames, storage), rate));
            } else {
                // The classes get at most 15 s, and the separate channels rather than a mono mix
                // made here.
                const std::size_t classFrames = std::min(frames, static_cast<std::size_t>(rate * 15));
                benchmark::DoNotOptimize(
                    zav::SoundClassifier::classifyChannels(decoded.start.channels, classFrames, rate));
            }
            // Adds the full decoded length even where the stage used less, so the stages compare
            // directly with decoding: a 20 s sound counts 20 s for the print, which reads 8.
            seconds += static_cast<double>(frames) / rate;
        }
    }
    // Seconds of decoded audio (the 30 s the decode stage reads) handled per second of this stage.
    state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_StageProfile(benchmark::State& state) {
    measureStage(state, Stage::profile);
}
void BM_StagePrint(benchmark::State& state) {
    measureStage(state, Stage::print);
}
void BM_StageClasses(benchmark::State& state) {
    measureStage(state, Stage::classes);
}

} // namespace

// Benchmarks run in the order they are registered, so this one leaves the caches the next one
// reads. UseRealTime bases the rates on wall time; the CPU time of the calling thread would leave
// out the pool's workers.
BENCHMARK(BM_AnalysisPassAllCores)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_AnalysisPassReused)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AnalysisOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StageDecodeWav)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StageDecodeFlac)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StageProfile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StagePrint)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StageClasses)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
