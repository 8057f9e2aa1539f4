// The duplicate finder over a realistic library of 50,000 sounds, and over 5,000 sounds of one length
// (the worst case: every sound is every other's neighbour).
#include "maintenance/DuplicateFinder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace zav {
namespace {

// Lengths spread from 0.1 s to a minute (many short effects, fewer long ambiences), about one sound
// in twenty stored twice (sometimes as another format), peaks of a decaying hit or a steady bed.
std::vector<DuplicateCandidate> library(std::size_t count, bool equalLengths) {
    std::mt19937 random(42);
    // The fixed seed gives the same library on each run with the same standard library, so timings
    // and group counts can be compared between runs.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* const formats[] = {"wav", "wav", "wav", "aif", "mp3", "flac", "m4a", "ogg"};
    std::vector<DuplicateCandidate> candidates;
    candidates.reserve(count);
    while (candidates.size() < count) {
        DuplicateCandidate candidate;
        candidate.id = "sound-" + std::to_string(candidates.size());
        // Names repeat every 997 entries, so in a library of 50,000 about fifty sounds share each
        // base name, while the ids stay unique.
        candidate.baseName = "sound " + std::to_string(candidates.size() % 997);
        candidate.format = formats[random() % 8];
        // The exponent spreads lengths evenly on a log scale: a draw of 0 gives 0.1 s, 0.5 about
        // 2.4 s, and close to 1 nearly 60 s. Equal lengths skip this draw, so the later random
        // values differ between the two kinds of library.
        candidate.duration = equalLengths ? 2.0 : 0.1 * std::pow(600.0, unit(random));
        candidate.sampleRate = random() % 2 ? 48000 : 44100;
        candidate.channels = 1 + static_cast<std::int64_t>(random() % 2);
        // The added 1 keeps the size above zero after truncation: 2.0 s gives 352 + 1 = 353.
        candidate.sizeKb = static_cast<std::int64_t>(candidate.duration * 176) + 1;
        const double decay = 5 + 60 * unit(random);
        const bool bed = unit(random) < 0.3;
        for (int i = 0; i < 200; ++i) {
            // A bed stays between 60 and 80, while a hit starts at 100 or just above and falls to
            // the noise of 0 to 5.
            const double value = bed ? 60 + 20 * unit(random) : 100 * std::exp(-i / decay) + 5 * unit(random);
            candidate.peaks.push_back(static_cast<std::int64_t>(value));
        }
        if (unit(random) < 0.6) {
            candidate.centroid = 500 + 4000 * unit(random);
            candidate.flatness = unit(random) * 0.5;
        }
        if (unit(random) < 0.5) {
            SoundClasses classes;
            classes.packed.push_back((static_cast<std::uint32_t>(random() % 40) << 16) | 900);
            // The upper half is drawn from 40 to 79 here and from 0 to 39 above, so the two
            // entries never share it and stay in ascending order.
            classes.packed.push_back((static_cast<std::uint32_t>(40 + random() % 40) << 16) | 300);
            candidate.fingerprint = classes;
        }
        candidates.push_back(candidate);
        // The size is checked again because the original was just added; without it a copy could
        // take the library one past `count`.
        if (unit(random) < 0.05 && candidates.size() < count) {
            DuplicateCandidate copy = candidate;
            copy.id += "-copy";
            copy.baseName += " copy";
            if (unit(random) < 0.5) {
                copy.format = "mp3";
                copy.sizeKb /= 5;
            }
            candidates.push_back(copy);
        }
    }
    return candidates;
}

void BM_GroupsOfRealisticLibrary(benchmark::State& state) {
    const std::vector<DuplicateCandidate> candidates =
        library(static_cast<std::size_t>(state.range(0)), false);
    const DuplicateFinder finder;
    std::size_t groups = 0;
    for (auto _ : state) {
        const auto found = finder.groups(candidates);
        groups = found.size();
        benchmark::DoNotOptimize(found);
    }
    // Taken from the last pass and reported beside the time, so a change in what the finder
    // returns shows up too.
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_GroupsOfRealisticLibrary)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_GroupsOfEqualLengths(benchmark::State& state) {
    const std::vector<DuplicateCandidate> candidates =
        library(static_cast<std::size_t>(state.range(0)), true);
    const DuplicateFinder finder;
    std::size_t groups = 0;
    for (auto _ : state) {
        const auto found = finder.groups(candidates);
        groups = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["groups"] = static_cast<double>(groups);
}
// One pass only, so the reported time is a single sample, not an average.
BENCHMARK(BM_GroupsOfEqualLengths)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintCandidatesOfRealisticLibrary(benchmark::State& state) {
    const std::vector<DuplicateCandidate> candidates = library(50000, false);
    const DuplicateFinder finder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.printCandidates(candidates));
    }
}
BENCHMARK(BM_PrintCandidatesOfRealisticLibrary)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
