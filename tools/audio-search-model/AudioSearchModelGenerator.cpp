// Writes the sound-search model folder: the manifest, the Slaney mel filter bank, a byte-level BPE
// vocabulary of the descriptive lexicon, and the audio and text models in the runtime's own format.
//
// A sound embedding has two parts and a constant. Its timbre part, which sound-to-sound scores mostly
// come from: the "timbreStatistics" layer (platform/CompiledModel.cpp) pools the log-mel frames into
// cepstral means, spreads and motion, spectral shape and envelope values; they are standardised by the
// mean and spread of real recordings (real-sound-statistics.tsv, written by this program's measuring mode,
// see measure-real-sounds), weighted by group, and mapped by fixed rows and tanh into 311 dimensions.
// Its description part: the older "melStatistics" values standardised over a corpus of sounds
// synthesised here, rotated into the next 200 dimensions. The text model gives each lexicon word the
// mean description statistics of the corpus sounds the word names, links WordNet words to the lexicon
// words near them, and lands in the description part only, so descriptions and sounds meet there.
// Everything is deterministic: the same inputs give the same bytes.
//
// Usage: zav-audio-search-model <output folder> <statistics table> [weights]
//        zav-audio-search-model --measure <statistics table> <folder>...

#include "platform/CompiledModel.h"
#include "platform/WordNetTable.h"
#include "search/NativeAudioSearch.h"
#include "storage/files/FormatBridge.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sound = std::vector<float>;

constexpr double sampleRate = 48'000;
constexpr std::size_t bands = 64;
constexpr std::size_t bins = 513;
constexpr std::size_t dimensions = 512;
constexpr std::size_t coefficients = 20;
constexpr std::size_t statisticCount = bands + 3 * coefficients + 10;
// The statistics descriptions are matched against (see `descriptionLayer`).
constexpr std::size_t descriptionCount = 3 * bands + 8;
// Where the two parts of the shared space lie: sounds are compared mostly by their timbre, in the first
// dimensions; descriptions meet sounds in the next ones; the last one is constant for every sound.
constexpr std::size_t timbreDimensions = 311;
constexpr std::size_t descriptionStart = timbreDimensions;

// The mel filter bank: Slaney's mel scale (linear below 1 kHz, logarithmic above) with 64 bands whose
// edges are spread evenly in mel from 50 Hz to 14 kHz, over the 513 bins of a 1,024-point transform at
// 48 kHz; each triangle is scaled by 2 ÷ its width in hertz (equal area).
constexpr double melLowHz = 50;
constexpr double melHighHz = 14'000;

constexpr const char* revision = "8fa0f1c6d0433df6e97c127f64b2a1d6c0dcda8a";
constexpr const char* frontendName = "transformers-4.46.3/rand_trunc/repeatpad/slaney";

std::vector<float> slaneyFilterBank() {
    return zav::NativeCLAPFrontend::melFilterBank(zav::NativeCLAPFrontend::MelScale::slaney, melLowHz, melHighHz);
}

// ---- deterministic randomness ----

class Random {
public:
    explicit Random(std::uint64_t seed)
        : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double gaussian() {
        const double u = 1 - uniform();
        const double v = uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
    }

private:
    std::uint64_t state_;
};

// ---- sound synthesis ----

Sound silence(double seconds) {
    return Sound(static_cast<std::size_t>(seconds * sampleRate), 0.0f);
}

// Σ harmonics k·f0 (up to `count`, below 20 kHz) with amplitude 1 ÷ k^rolloff, scaled to `amplitude`;
// `vibrato` is the relative depth of a 5 Hz frequency wobble.
Sound harmonic(double f0, int count, double rolloff, double amplitude, double seconds = 10,
               double vibrato = 0) {
    Sound sound(static_cast<std::size_t>(seconds * sampleRate));
    double norm = 0;
    for (int k = 1; k <= count && k * f0 < 20'000; ++k) {
        norm += 1 / std::pow(k, rolloff);
    }
    double phase = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double f = f0 * (1 + vibrato * std::sin(2 * std::numbers::pi * 5 * t));
        phase += 2 * std::numbers::pi * f / sampleRate;
        double value = 0;
        for (int k = 1; k <= count && k * f0 < 20'000; ++k) {
            value += std::sin(k * phase) / std::pow(k, rolloff);
        }
        sound[i] = static_cast<float>(amplitude * value / norm);
    }
    return sound;
}

Sound sine(double hz, double amplitude, double seconds = 10) {
    return harmonic(hz, 1, 1, amplitude, seconds);
}

Sound whiteNoise(double amplitude, std::uint64_t seed, double seconds = 10) {
    Random random(seed);
    Sound sound(static_cast<std::size_t>(seconds * sampleRate));
    for (float& sample : sound) {
        sample = static_cast<float>(amplitude * (2 * random.uniform() - 1));
    }
    return sound;
}

// A second-order section (the audio-EQ cookbook's low-pass, high-pass or band-pass), run `runs` times.
enum class Pass { low, high, band };

Sound filtered(Sound sound, Pass pass, double hz, double q = 0.707, int runs = 2) {
    const double w = 2 * std::numbers::pi * hz / sampleRate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (pass) {
    case Pass::low:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        break;
    case Pass::high:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        break;
    case Pass::band:
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;
    }
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    for (int run = 0; run < runs; ++run) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (float& sample : sound) {
            const double x = sample;
            const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            sample = static_cast<float>(y);
        }
    }
    return sound;
}

Sound scaledToPeak(Sound sound, double amplitude) {
    float peak = 0;
    for (const float sample : sound) {
        peak = std::max(peak, std::abs(sample));
    }
    if (peak > 0) {
        for (float& sample : sound) {
            sample = static_cast<float>(sample * amplitude / peak);
        }
    }
    return sound;
}

// A logarithmic sweep from `from` to `to` hertz over the whole sound.
Sound sweep(double from, double to, double seconds, double amplitude) {
    Sound sound(static_cast<std::size_t>(seconds * sampleRate));
    double phase = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double progress = static_cast<double>(i) / static_cast<double>(sound.size());
        const double hz = from * std::pow(to / from, progress);
        phase += 2 * std::numbers::pi * hz / sampleRate;
        sound[i] = static_cast<float>(amplitude * std::sin(phase));
    }
    return sound;
}

// The sound switched on for `on` seconds out of every `period`.
Sound gated(Sound sound, double on, double period) {
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double t = std::fmod(static_cast<double>(i) / sampleRate, period);
        if (t >= on) {
            sound[i] = 0;
        }
    }
    return sound;
}

// The sound shaped by an exponential decay of time constant `decay` restarting every `period` seconds.
Sound struck(Sound sound, double decay, double period) {
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double t = std::fmod(static_cast<double>(i) / sampleRate, period);
        sound[i] = static_cast<float>(sound[i] * std::exp(-t / decay));
    }
    return sound;
}

// The sound with a slow, smooth random loudness (0.15 to 1) changing over about `seconds`.
Sound swelling(Sound sound, double seconds, std::uint64_t seed) {
    Random random(seed);
    const std::size_t step = static_cast<std::size_t>(seconds * sampleRate);
    double from = 0.6, to = 0.15 + 0.85 * random.uniform();
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (i % step == 0 && i > 0) {
            from = to, to = 0.15 + 0.85 * random.uniform();
        }
        const double progress = static_cast<double>(i % step) / static_cast<double>(step);
        const double gain = from + (to - from) * (0.5 - 0.5 * std::cos(std::numbers::pi * progress));
        sound[i] = static_cast<float>(sound[i] * gain);
    }
    return sound;
}

Sound clickTrain(double period, double amplitude, double seconds = 10) {
    Sound sound = silence(seconds);
    for (double t = 0.01; t < seconds; t += period) {
        sound[static_cast<std::size_t>(t * sampleRate)] = static_cast<float>(amplitude);
    }
    return sound;
}

Sound mixed(const Sound& a, const Sound& b) {
    Sound sound(std::max(a.size(), b.size()), 0.0f);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        sound[i] = (i < a.size() ? a[i] : 0.0f) + (i < b.size() ? b[i] : 0.0f);
    }
    return sound;
}

// ---- the corpus: sounds with the lexicon words that describe them ----

struct Example {
    std::string name;
    std::vector<std::string> words;
    Sound sound;
};

std::vector<Example> corpus() {
    std::vector<Example> examples;
    const auto add = [&](std::string name, std::vector<std::string> words, Sound sound) {
        examples.push_back({std::move(name), std::move(words), std::move(sound)});
    };
    std::uint64_t seed = 1;

    for (const double hz :
         {60.0, 100.0, 150.0, 250.0, 400.0, 700.0, 1000.0, 1500.0, 2500.0, 4000.0, 6000.0, 9000.0, 12000.0}) {
        std::vector<std::string> words{"tone", "sine", "pure", "steady", "long"};
        if (hz <= 250) {
            words.insert(words.end(), {"low", "deep", "bass"});
        }
        if (hz <= 120) {
            words.push_back("hum");
        }
        if (hz >= 2500) {
            words.insert(words.end(), {"high", "bright"});
        }
        if (hz >= 1500 && hz <= 4000) {
            words.push_back("whistle");
        }
        add("sine " + std::to_string(int(hz)), words, sine(hz, 0.3));
    }
    for (const double hz : {50.0, 60.0, 100.0, 120.0}) {
        add("hum " + std::to_string(int(hz)), {"hum", "low", "steady", "long", "drone", "electric", "deep"},
            harmonic(hz, 6, 1.5, 0.3));
    }
    for (const double hz : {55.0, 80.0, 110.0}) {
        add("drone " + std::to_string(int(hz)), {"drone", "low", "long", "dark", "deep"},
            swelling(harmonic(hz, 8, 1.2, 0.3), 3, seed++));
    }
    for (const double hz : {80.0, 120.0, 200.0, 300.0}) {
        add("buzz " + std::to_string(int(hz)), {"buzz", "harsh", "steady", "long", "electric"},
            harmonic(hz, 200, 1, 0.3));
    }
    for (const double hz : {1500.0, 2200.0, 3000.0, 3800.0}) {
        add("whistle " + std::to_string(int(hz)), {"whistle", "high", "tone"},
            harmonic(hz, 1, 1, 0.3, 10, 0.03));
    }
    for (const double hz : {800.0, 1000.0, 2000.0, 3000.0}) {
        add("beep " + std::to_string(int(hz)), {"beep", "tone", "short", "electronic"},
            gated(sine(hz, 0.3), 0.15, 0.5));
    }
    for (const double level : {0.3, 0.5}) {
        add("white noise", {"noise", "white", "static", "hiss", "broadband"}, whiteNoise(level, seed++));
    }
    add("pink noise", {"noise", "broadband"},
        scaledToPeak(filtered(whiteNoise(0.3, seed++), Pass::low, 2000, 0.5), 0.5));
    for (const double hz : {4000.0, 6000.0, 8000.0}) {
        add("hiss " + std::to_string(int(hz)), {"hiss", "high", "noise", "bright", "air"},
            scaledToPeak(filtered(whiteNoise(0.3, seed++), Pass::high, hz), 0.1));
    }
    for (const double hz : {60.0, 100.0, 150.0}) {
        const std::uint64_t noiseSeed = seed++;
        const std::uint64_t swellSeed = seed++;
        add("rumble " + std::to_string(int(hz)), {"rumble", "low", "dark", "deep", "noise"},
            swelling(scaledToPeak(filtered(whiteNoise(0.3, noiseSeed), Pass::low, hz), 0.5), 2, swellSeed));
    }
    // Rumble with a gentle slope, steady.
    for (const double hz : {50.0, 90.0}) {
        add("soft rumble " + std::to_string(int(hz)), {"rumble", "low", "dark", "deep", "noise"},
            scaledToPeak(filtered(whiteNoise(0.3, seed++), Pass::low, hz, 0.5, 1), 0.5));
    }
    for (const double hz : {300.0, 600.0, 1000.0}) {
        const std::uint64_t noiseSeed = seed++;
        const std::uint64_t swellSeed = seed++;
        add("wind " + std::to_string(int(hz)), {"wind", "noise", "air", "whoosh"},
            swelling(scaledToPeak(filtered(whiteNoise(0.3, noiseSeed), Pass::band, hz, 1.0), 0.4), 1.5,
                     swellSeed));
    }
    for (const double hz : {300.0, 500.0, 800.0}) {
        add("dark noise " + std::to_string(int(hz)), {"dark", "noise", "muffled"},
            scaledToPeak(filtered(whiteNoise(0.3, seed++), Pass::low, hz), 0.4));
    }
    for (const double hz : {2000.0, 3000.0}) {
        add("bright noise " + std::to_string(int(hz)), {"bright", "noise", "high"},
            scaledToPeak(filtered(whiteNoise(0.3, seed++), Pass::high, hz), 0.3));
    }
    for (const double period : {0.1, 0.25, 0.5, 1.0}) {
        add("clicks", {"click", "tick", "short", "sharp"}, clickTrain(period, 0.8));
    }
    for (const double period : {1.0, 2.0}) {
        add("impact", {"impact", "hit", "short", "sharp", "loud"},
            scaledToPeak(struck(filtered(whiteNoise(0.5, seed++), Pass::low, 4000), 0.05, period), 0.9));
    }
    for (const double hz : {45.0, 60.0}) {
        const Sound body =
            mixed(sine(hz, 0.6), scaledToPeak(filtered(whiteNoise(0.3, seed++), Pass::low, 150), 0.3));
        add("boom " + std::to_string(int(hz)), {"boom", "low", "impact", "deep", "bass", "loud"},
            struck(body, 0.3, 2.0));
    }
    // Short sounds: only the sound itself, as a short file gives it; the front end repeats it.
    add("short tone", {"short", "beep", "tone"}, sine(1000, 0.3, 0.1));
    add("short noise", {"short", "noise", "burst"}, struck(whiteNoise(0.5, seed++, 0.2), 0.05, 1));
    add("short click", {"short", "click"}, clickTrain(1, 0.8, 0.05));
    add("short knock", {"short", "knock", "impact"}, struck(sine(180, 0.6, 0.3), 0.04, 1));
    for (const auto& [from, to, seconds] : std::vector<std::tuple<double, double, double>>{
             {100, 8000, 10}, {200, 4000, 2}, {500, 2000, 1}, {300, 6000, 4}}) {
        add("rising sweep", {"rising", "sweep", "up", "chirp"}, sweep(from, to, seconds, 0.3));
        add("falling sweep", {"falling", "sweep", "down"}, sweep(to, from, seconds, 0.3));
    }
    add("silence", {"silence", "silent", "quiet"}, silence(10));
    add("near silence", {"silence", "quiet", "faint"}, whiteNoise(0.00002, seed++));
    add("quiet tone", {"quiet", "soft", "faint", "tone"}, sine(1000, 0.003));
    add("quiet noise", {"quiet", "soft", "faint", "noise"}, whiteNoise(0.003, seed++));
    add("quiet hum", {"quiet", "soft", "hum"}, harmonic(100, 6, 1.5, 0.003));
    add("loud noise", {"loud", "noise"}, whiteNoise(0.95, seed++));
    add("loud tone", {"loud", "tone"}, sine(1000, 0.95));
    add("loud buzz", {"loud", "buzz", "harsh"}, harmonic(150, 200, 1, 0.95));
    // Sounds no word names, so that the standardisation sees mixtures too.
    add("tone over noise", {}, mixed(sine(700, 0.3), whiteNoise(0.05, seed++)));
    add("tremolo tone", {}, swelling(harmonic(440, 4, 1.2, 0.3), 0.3, seed++));
    add("warm chord", {}, mixed(harmonic(220, 6, 1.5, 0.15), harmonic(330, 6, 1.5, 0.15)));
    return examples;
}

// ---- byte-level BPE over the lexicon ----

std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        result.push_back(text.substr(i, length));
        i += length;
    }
    return result;
}

struct Vocabulary {
    std::vector<std::string> tokens;                         // by id
    std::vector<std::pair<std::string, std::string>> merges; // by rank
};

// The forms of a word a description may hold: alone or after a blank, lower-case or capitalised.
std::vector<std::string> forms(const std::string& word, const zav::NativeCLAPTokenizer* tokenizer = nullptr) {
    std::string capital = word;
    capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
    std::vector<std::string> pieces{word, " " + word, capital, " " + capital};
    if (tokenizer == nullptr) {
        return pieces;
    }
    std::vector<std::string> mapped;
    for (const std::string& piece : pieces) {
        mapped.push_back(tokenizer->byteEncode(piece));
    }
    return mapped;
}

// Learns merges until every lexicon form is one token: each step merges the most frequent adjacent
// pair over all forms (ties: the smaller pair text), everywhere, from the left.
Vocabulary trainVocabulary(const std::vector<std::string>& mappedForms) {
    Vocabulary vocabulary;
    vocabulary.tokens = {"<s>", "<pad>", "</s>", "<unk>"};
    for (const std::string& symbol : zav::NativeCLAPTokenizer::byteTable()) {
        vocabulary.tokens.push_back(symbol);
    }
    std::vector<std::vector<std::string>> words;
    for (const std::string& form : mappedForms) {
        words.push_back(characters(form));
    }
    while (true) {
        std::map<std::pair<std::string, std::string>, int> counts;
        for (const auto& symbols : words) {
            for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
                ++counts[{symbols[i], symbols[i + 1]}];
            }
        }
        if (counts.empty()) {
            break;
        }
        auto best = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            if (it->second > best->second) {
                best = it;
            }
        }
        const auto [left, right] = best->first;
        vocabulary.merges.emplace_back(left, right);
        vocabulary.tokens.push_back(left + right);
        for (auto& symbols : words) {
            std::vector<std::string> merged;
            for (std::size_t i = 0; i < symbols.size();) {
                if (i + 1 < symbols.size() && symbols[i] == left && symbols[i + 1] == right) {
                    merged.push_back(left + right);
                    i += 2;
                } else {
                    merged.push_back(symbols[i]);
                    i += 1;
                }
            }
            symbols = std::move(merged);
        }
    }
    return vocabulary;
}

// ---- writing ----

void writeFloats(const fs::path& file, std::span<const float> values) {
    std::vector<unsigned char> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto word = std::bit_cast<std::uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) {
            bytes[4 * i + static_cast<std::size_t>(b)] = static_cast<unsigned char>(word >> (8 * b));
        }
    }
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

nlohmann::json port(const std::string& name, std::vector<std::int64_t> shape, const std::string& type) {
    return {{"name", name}, {"shape", shape}, {"type", type}};
}

nlohmann::json descriptionLayer(const std::string& output) {
    return {{"kind", "melStatistics"}, {"input", "features"},    {"output", output},
            {"frames", 1001},          {"bands", bands},         {"rangeDecibels", 80},
            {"activeDecibels", 20},    {"occupiedDecibels", 20}, {"bandBlur", 1.5}};
}

nlohmann::json statisticsLayer(const std::string& output) {
    return {{"kind", "timbreStatistics"}, {"input", "features"}, {"output", output},
            {"frames", 1001},             {"bands", bands},      {"coefficients", coefficients},
            {"rangeDecibels", 80},        {"activeDecibels", 40}, {"bandBlur", 1.5}};
}

nlohmann::json modelDescription(nlohmann::json inputs, nlohmann::json outputs, nlohmann::json layers) {
    return {{"format", "zav-compiled-model"},
            {"version", 1},
            {"inputs", std::move(inputs)},
            {"outputs", std::move(outputs)},
            {"layers", std::move(layers)}};
}

// A rows × columns matrix with orthonormal columns: Gaussian columns made orthonormal by modified
// Gram–Schmidt.
std::vector<float> orthogonalProjection(std::size_t rows, std::size_t columns, std::uint64_t seed) {
    Random random(seed);
    std::vector<std::vector<double>> basis(columns, std::vector<double>(rows));
    for (auto& column : basis) {
        for (double& value : column) {
            value = random.gaussian();
        }
    }
    for (std::size_t c = 0; c < columns; ++c) {
        for (std::size_t earlier = 0; earlier < c; ++earlier) {
            double dot = 0;
            for (std::size_t r = 0; r < rows; ++r) {
                dot += basis[c][r] * basis[earlier][r];
            }
            for (std::size_t r = 0; r < rows; ++r) {
                basis[c][r] -= dot * basis[earlier][r];
            }
        }
        double norm = 0;
        for (const double value : basis[c]) {
            norm += value * value;
        }
        norm = std::sqrt(norm);
        for (double& value : basis[c]) {
            value /= norm;
        }
    }
    std::vector<float> matrix(rows * columns);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            matrix[r * columns + c] = static_cast<float>(basis[c][r]);
        }
    }
    return matrix;
}

// How much each group of statistics counts in the shared space: the share of the squared length of a
// standardised sound that the group holds on average, whatever its number of values, so that the 64
// band values do not drown the few values of the envelope. Groups: the spectral shape, the cepstrum's
// means, its spreads, its motion, then each single value (level, activity, centroid, wander, flatness,
// dynamics, onsets, attack, release, drift).
struct Weights {
    double shape = 0.5;
    double cepstrum = 1.0;
    double spread = 0.3;
    double motion = 0.3;
    std::array<double, 10> single = {0.05, 0.1, 0.1, 0.08, 0.1, 0.1, 0.1, 0.08, 0.08, 0.05};
    // The length of the constant part of every sound embedding, relative to its varying part: scores
    // between sounds become (cosine + bias²) ÷ (1 + bias²), which puts the similar-sounds threshold where
    // real variants part from unrelated sounds.
    double bias = 0.0;
    // The steepness of timbre scores (near 0: the cosines of the weighted statistics). Steeper scores
    // part unrelated sounds further from close ones but also rank a sound's variants less well: 3 keeps
    // lists short and finds more variants first than 5 did, in each half of the evaluation set.
    double gain = 3.0;
    // The length of the description part of a sound embedding, relative to its timbre part. Its
    // statistics are standardised over synthesised sounds, so between real sounds it adds more noise
    // than likeness; it is kept as long as descriptions need to find the sounds they describe.
    double description = 0.2;
};

double groupWeight(const Weights& weights, std::size_t index) {
    if (index < bands) {
        return weights.shape / static_cast<double>(bands);
    }
    if (index < bands + coefficients) {
        return weights.cepstrum / static_cast<double>(coefficients);
    }
    if (index < bands + 2 * coefficients) {
        return weights.spread / static_cast<double>(coefficients);
    }
    if (index < bands + 3 * coefficients) {
        return weights.motion / static_cast<double>(coefficients);
    }
    return weights.single[index - bands - 3 * coefficients];
}

// How much each group of the description statistics counts (shape, then spread and motion, then the
// single values: level, drift, activity, occupancy, centroid, wander, pulse, flutter).
float descriptionWeight(std::size_t index) {
    if (index < bands) {
        return 1.0f;
    }
    if (index < 3 * bands) {
        return 0.5f;
    }
    constexpr float single[] = {2.5f, 3.0f, 2.5f, 3.0f, 3.0f, 2.0f, 2.0f, 2.0f};
    return single[index - 3 * bands];
}

// The mean and spread of every statistic over real recordings, read from the table the measuring mode
// writes ("index<TAB>mean<TAB>spread" per line, "#" lines are comments).
struct Standardisation {
    std::vector<double> means;
    std::vector<double> spreads;
};

Standardisation readStandardisation(const fs::path& file) {
    std::ifstream stream(file);
    if (!stream) {
        throw std::runtime_error("cannot read " + file.string());
    }
    Standardisation table;
    std::string line;
    while (std::getline(stream, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::size_t index = 0;
        double mean = 0, spread = 0;
        if (!(fields >> index >> mean >> spread) || index != table.means.size() || !(spread > 0)) {
            throw std::runtime_error(file.string() + " has a bad line: " + line);
        }
        table.means.push_back(mean);
        table.spreads.push_back(spread);
    }
    if (table.means.size() != statisticCount) {
        throw std::runtime_error(file.string() + " does not hold " + std::to_string(statisticCount) +
                                 " statistics");
    }
    return table;
}

// A model that gives the statistics of one window's features, to measure sounds with.
zav::CompiledModel statisticsModel(const fs::path& folder, const nlohmann::json& layer = statisticsLayer("statistics"),
                                   std::size_t count = statisticCount) {
    fs::create_directories(folder);
    writeText(folder / "model.json",
              modelDescription(nlohmann::json::array({port("features", {1, 1, 1001, 64}, "float32")}),
                               nlohmann::json::array({port("statistics", {static_cast<std::int64_t>(count)}, "float32")}),
                               nlohmann::json::array({layer}))
                  .dump());
    return zav::CompiledModel::load(folder);
}

std::vector<float> statisticsOf(const zav::CompiledModel& model, const zav::NativeCLAPFrontend& frontend,
                                std::span<const float> sound) {
    zav::ModelFeatures inputs;
    inputs.emplace("features", zav::MultiArray{{1, 1, 1001, 64}, frontend.features(sound)});
    return std::get<std::vector<float>>(model.predict(inputs).at("statistics").values);
}

// Measures the statistics over the windows of every recorded sound (".wav", ".ogg") under the folders,
// leaving out music, and writes the table `readStandardisation` reads.
void measure(const fs::path& table, const std::vector<fs::path>& folders) {
    const fs::path scratch = table.string() + ".partial";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    writeFloats(scratch / "mel-slaney.f32", slaneyFilterBank());
    const zav::NativeCLAPFrontend frontend(scratch / "mel-slaney.f32");
    const zav::CompiledModel model = statisticsModel(scratch / "statistics");
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            std::string path = entry.path().string();
            std::transform(path.begin(), path.end(), path.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const bool sound = path.ends_with(".wav") || path.ends_with(".ogg");
            if (entry.is_regular_file() && sound && path.find("music") == std::string::npos &&
                path.find("/bgm/") == std::string::npos) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<double> sums(statisticCount, 0.0), squares(statisticCount, 0.0);
    std::size_t windows = 0, sounds = 0;
    for (const fs::path& file : files) {
        std::vector<std::vector<float>> decoded;
        try {
            decoded = zav::NativeAudioSearch::decodeWindows(zav::FormatBridge::playableURLNow(file).url);
        } catch (const std::exception&) {
            continue;
        }
        ++sounds;
        for (const auto& window : decoded) {
            const std::vector<float> values = statisticsOf(model, frontend, window);
            for (std::size_t i = 0; i < statisticCount; ++i) {
                sums[i] += values[i];
                squares[i] += static_cast<double>(values[i]) * values[i];
            }
            ++windows;
        }
    }
    fs::remove_all(scratch);
    if (windows < 2) {
        throw std::runtime_error("no sounds to measure");
    }
    std::ostringstream text;
    text << "# Mean and spread of each statistic of the sound-search audio model over " << windows
         << " windows of " << sounds << " recorded sounds.\n"
         << "# Written by tools/audio-search-model/measure-real-sounds; read when the model is generated.\n";
    text.precision(9);
    for (std::size_t i = 0; i < statisticCount; ++i) {
        const double mean = sums[i] / static_cast<double>(windows);
        const double spread =
            std::sqrt(std::max(0.0, squares[i] / static_cast<double>(windows) - mean * mean));
        text << i << "\t" << mean << "\t" << std::max(spread, 1e-3) << "\n";
    }
    writeText(table, text.str());
    std::cout << "measured " << windows << " windows of " << sounds << " sounds\n";
}

// Words the lexicon does not hold, linked to the lexicon words WordNet puts near them: a sense of the
// word that is a lexicon word's sense or lies below it (hypernyms, up to three steps; an adjective's
// similar ones and a noun's or verb's derived ones, one step), or that shares with it a specific sound
// or noise above both ("thunder" and "boom" are both loud noises). Closeness falls by a quarter a step; each
// word keeps its three closest lexicon words of at least 0.35.
struct LinkedWord {
    std::string word;
    std::vector<std::pair<std::string, double>> lexicon; // closest first
};

std::vector<LinkedWord> linkedWords(const zav::WordNetTable& wordnet, const std::set<std::string>& lexicon) {
    using Table = zav::WordNetTable;
    const auto ancestors = [&](std::uint32_t synset) {
        std::map<std::uint32_t, int> depth{{synset, 0}};
        for (const Table::Link& link : wordnet.links(synset)) {
            if (link.kind == Table::LinkKind::similar || link.kind == Table::LinkKind::derivation) {
                depth.emplace(link.synset, 1);
            }
        }
        std::vector<std::uint32_t> frontier;
        for (const auto& entry : depth) {
            frontier.push_back(entry.first);
        }
        for (int step = 1; step <= 3 && !frontier.empty(); ++step) {
            std::vector<std::uint32_t> next;
            for (const std::uint32_t from : frontier) {
                for (const Table::Link& link : wordnet.links(from)) {
                    if (link.kind == Table::LinkKind::hypernym && depth.emplace(link.synset, depth[from] + 1).second) {
                        next.push_back(link.synset);
                    }
                }
            }
            frontier = std::move(next);
        }
        return depth;
    };
    struct Reach {
        std::string word;
        int depth;
        bool own; // the lexicon word's own sense
    };
    std::unordered_map<std::uint32_t, std::vector<Reach>> reached;
    for (const std::string& word : lexicon) {
        const auto form = wordnet.find(word);
        if (!form) {
            continue;
        }
        for (const Table::Sense& sense : wordnet.senses(*form)) {
            // The lexicon words' senses of sounds, and their adjectives ("white" the noise, not the
            // people; "burst" the noise, not "be full").
            if (sense.rank > 2 ||
                !(wordnet.audible(sense.synset) || sense.partOfSpeech == Table::PartOfSpeech::adjective)) {
                continue;
            }
            for (const auto& [synset, depth] : ancestors(sense.synset)) {
                reached[synset].push_back({word, depth, synset == sense.synset});
            }
        }
    }
    std::vector<LinkedWord> result;
    for (std::uint32_t form = 0; form < wordnet.formCount(); ++form) {
        const std::string word(wordnet.form(form));
        if (word.size() < 3 || word.size() > 20 || lexicon.contains(word) ||
            !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            continue;
        }
        std::map<std::string, double> closeness;
        for (const Table::Sense& sense : wordnet.senses(form)) {
            // Rarer senses count less ("explosion" is first a release of energy, then a loud noise).
            if (sense.rank > 4) {
                continue;
            }
            const double senseWeight = std::pow(0.9, sense.rank);
            for (const auto& [synset, depth] : ancestors(sense.synset)) {
                const auto found = reached.find(synset);
                if (found == reached.end()) {
                    continue;
                }
                std::set<std::string> reachers;
                for (const Reach& reach : found->second) {
                    reachers.insert(reach.word);
                }
                for (const Reach& reach : found->second) {
                    // A shared sound above both counts only when it is specific: above at most four
                    // lexicon words ("noise" above "boom" and "hiss" is; "sound", above most, is not).
                    if (!reach.own && (!wordnet.audible(synset) || reachers.size() > 4)) {
                        continue;
                    }
                    const double value = senseWeight * std::pow(0.75, depth + reach.depth) * (reach.own ? 1.0 : 0.8);
                    double& best = closeness[reach.word];
                    best = std::max(best, value);
                }
            }
        }
        std::vector<std::pair<std::string, double>> ranked(closeness.begin(), closeness.end());
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto& a, const auto& b) { return a.second > b.second || (a.second == b.second && a.first < b.first); });
        std::erase_if(ranked, [](const auto& entry) { return entry.second < 0.35; });
        if (ranked.size() > 3) {
            ranked.resize(3);
        }
        if (!ranked.empty()) {
            result.push_back({word, std::move(ranked)});
        }
    }
    return result;
}

void generate(const fs::path& output, const Standardisation& real, const Weights& weights) {
    fs::create_directories(output);
    writeText(
        output / "manifest.json",
        nlohmann::json{{"revision", revision}, {"dimensions", dimensions}, {"frontend", frontendName}}.dump(
            2) +
            "\n");
    writeFloats(output / "mel-slaney.f32", slaneyFilterBank());
    const zav::NativeCLAPFrontend frontend(output / "mel-slaney.f32");

    // Descriptions: each lexicon word's profile in the description statistics of the synthesised corpus
    // sounds it names, standardised over that corpus (what the words say is what those sounds show).
    const fs::path statisticsFolder = output / "statistics.partial";
    fs::create_directories(statisticsFolder);
    writeText(statisticsFolder / "model.json",
              modelDescription(nlohmann::json::array({port("features", {1, 1, 1001, 64}, "float32")}),
                               nlohmann::json::array({port("statistics", {descriptionCount}, "float32")}),
                               nlohmann::json::array({descriptionLayer("statistics")}))
                  .dump());
    const zav::CompiledModel statisticsModel = zav::CompiledModel::load(statisticsFolder);
    const std::vector<Example> examples = corpus();
    std::vector<std::vector<float>> statistics;
    for (const Example& example : examples) {
        zav::ModelFeatures inputs;
        inputs.emplace("features", zav::MultiArray{{1, 1, 1001, 64}, frontend.features(example.sound)});
        statistics.push_back(
            std::get<std::vector<float>>(statisticsModel.predict(inputs).at("statistics").values));
    }
    fs::remove_all(statisticsFolder);

    // Standardisation: corpus mean and spread per statistic, with each group's weight folded in.
    std::vector<float> offsets(descriptionCount);
    std::vector<float> scales(descriptionCount);
    for (std::size_t i = 0; i < descriptionCount; ++i) {
        double sum = 0;
        for (const auto& values : statistics) {
            sum += values[i];
        }
        const double mean = sum / static_cast<double>(statistics.size());
        double squares = 0;
        for (const auto& values : statistics) {
            squares += (values[i] - mean) * (values[i] - mean);
        }
        const double spread = std::max(std::sqrt(squares / static_cast<double>(statistics.size())), 1e-3);
        offsets[i] = static_cast<float>(mean);
        scales[i] = static_cast<float>(descriptionWeight(i) / spread);
    }
    const auto standardised = [&](const std::vector<float>& values) {
        std::vector<double> z(descriptionCount);
        for (std::size_t i = 0; i < descriptionCount; ++i) {
            z[i] = (static_cast<double>(values[i]) - offsets[i]) * scales[i];
        }
        return z;
    };

    // Each word's profile: the mean standardised statistics of the sounds it describes, to unit length.
    std::map<std::string, std::vector<double>> profiles;
    std::map<std::string, int> uses;
    for (std::size_t e = 0; e < examples.size(); ++e) {
        const std::vector<double> z = standardised(statistics[e]);
        for (const std::string& word : examples[e].words) {
            auto& profile = profiles[word];
            profile.resize(descriptionCount, 0.0);
            for (std::size_t i = 0; i < descriptionCount; ++i) {
                profile[i] += z[i];
            }
            ++uses[word];
        }
    }
    for (auto& [word, profile] : profiles) {
        double norm = 0;
        for (const double value : profile) {
            norm += value * value;
        }
        norm = std::sqrt(norm);
        for (double& value : profile) {
            value = norm > 0 ? value / norm : 0.0;
        }
    }

    // Timbre: standardised by the mean and spread of real recordings, each group weighted.
    std::vector<float> timbreOffsets(statisticCount);
    std::vector<float> timbreScales(statisticCount);
    for (std::size_t i = 0; i < statisticCount; ++i) {
        timbreOffsets[i] = static_cast<float>(real.means[i]);
        timbreScales[i] = static_cast<float>(std::sqrt(groupWeight(weights, i)) / real.spreads[i]);
    }

    // The vocabulary: the byte symbols plus merges that make every form of every word one token.
    writeText(output / "vocab.json", "{}");
    writeText(output / "merges.txt", "");
    const zav::NativeCLAPTokenizer byteMapper(output);
    std::vector<std::string> mappedForms;
    for (const auto& [word, profile] : profiles) {
        for (const std::string& form : forms(word, &byteMapper)) {
            mappedForms.push_back(form);
        }
    }
    const Vocabulary vocabulary = trainVocabulary(mappedForms);
    nlohmann::json vocabularyJSON = nlohmann::json::object();
    for (std::size_t id = 0; id < vocabulary.tokens.size(); ++id) {
        vocabularyJSON[vocabulary.tokens[id]] = id;
    }
    writeText(output / "vocab.json", vocabularyJSON.dump() + "\n");
    std::string merges = "#version: 0.2\n";
    for (const auto& [left, right] : vocabulary.merges) {
        merges += left + " " + right + "\n";
    }
    writeText(output / "merges.txt", merges);

    // The token table of the text model: each form of a word carries the word's profile.
    zav::NativeCLAPTokenizer tokenizer(output);
    const std::size_t tokenCount = vocabulary.tokens.size();
    std::vector<float> table(tokenCount * descriptionCount, 0.0f);
    for (const auto& [word, profile] : profiles) {
        for (const std::string& form : forms(word, &byteMapper)) {
            const std::vector<std::string> tokens = tokenizer.bpe(form);
            if (tokens.size() != 1) {
                throw std::runtime_error("the word \"" + word + "\" is not one token");
            }
            const std::int32_t id = tokenizer.id(tokens.front()).value();
            for (std::size_t i = 0; i < descriptionCount; ++i) {
                table[static_cast<std::size_t>(id) * descriptionCount + i] = static_cast<float>(profile[i]);
            }
        }
    }

    // Words the lexicon does not hold but WordNet links to it, by their token ids in each form.
    std::vector<float> starts(tokenCount, 0.0f);
    for (std::size_t id = 0; id < tokenCount; ++id) {
        const std::string& text = vocabulary.tokens[id];
        const bool letter = !text.empty() && std::isalpha(static_cast<unsigned char>(text[0]));
        starts[id] = id < 4 ? 2.0f : (letter ? 0.0f : 1.0f);
    }
    std::vector<float> wordIds, wordLinks;
    std::size_t linkedCount = 0;
    std::set<std::string> lexicon;
    for (const auto& entry : profiles) {
        lexicon.insert(entry.first);
    }
    const auto wordnetPath = zav::WordNetTable::defaultPath();
    const std::unique_ptr<const zav::WordNetTable> wordnet =
        wordnetPath ? zav::WordNetTable::load(*wordnetPath) : nullptr;
    if (wordnet) {
        std::set<std::vector<std::int32_t>> seen;
        for (const LinkedWord& linked : linkedWords(*wordnet, lexicon)) {
            for (const std::string& form : forms(linked.word, &byteMapper)) {
                std::vector<std::int32_t> ids;
                for (const std::string& token : tokenizer.bpe(form)) {
                    ids.push_back(tokenizer.id(token).value_or(zav::NativeCLAPTokenizer::unknownID));
                }
                if (ids.empty() || ids.size() > 12 || !seen.insert(ids).second) {
                    continue;
                }
                for (std::size_t k = 0; k < 12; ++k) {
                    wordIds.push_back(k < ids.size() ? static_cast<float>(ids[k]) : -1.0f);
                }
                for (std::size_t k = 0; k < 3; ++k) {
                    if (k < linked.lexicon.size()) {
                        const std::string lexiconForm = forms(linked.lexicon[k].first, &byteMapper).front();
                        wordLinks.push_back(static_cast<float>(tokenizer.id(tokenizer.bpe(lexiconForm).front()).value()));
                        wordLinks.push_back(static_cast<float>(linked.lexicon[k].second));
                    } else {
                        wordLinks.push_back(-1.0f);
                        wordLinks.push_back(0.0f);
                    }
                }
                ++linkedCount;
            }
        }
    }

    // The shared space. Timbre: the statistics at unit length go through rows in blocks of orthonormal
    // ones (each of a Gaussian row's length) into the first dimensions, then tanh(gain × value), which
    // makes scores a steeper function of the statistics' cosines: unrelated sounds come out low, close
    // ones stay close. Descriptions: the description statistics at unit length, rotated into the next
    // dimensions, where the text model puts its profiles. The last dimension is constant for sounds.
    std::vector<float> timbreProjection(dimensions * statisticCount, 0.0f);
    const double rowLength = std::sqrt(static_cast<double>(statisticCount));
    for (std::size_t block = 0; block * statisticCount < timbreDimensions; ++block) {
        const std::vector<float> square =
            orthogonalProjection(statisticCount, statisticCount, 0x5A56'C1A9'0010ull + block);
        for (std::size_t r = 0; r < statisticCount && block * statisticCount + r < timbreDimensions; ++r) {
            for (std::size_t c = 0; c < statisticCount; ++c) {
                timbreProjection[(block * statisticCount + r) * statisticCount + c] =
                    static_cast<float>(rowLength * square[r * statisticCount + c]);
            }
        }
    }
    std::vector<float> descriptionProjection(dimensions * descriptionCount, 0.0f);
    {
        const std::vector<float> rotation =
            orthogonalProjection(descriptionCount, descriptionCount, 0x5A56'C1A9'0001ull);
        std::copy(rotation.begin(), rotation.end(),
                  descriptionProjection.begin() + static_cast<std::ptrdiff_t>(descriptionStart * descriptionCount));
    }
    std::vector<float> constantOffsets(dimensions, 0.0f);
    constantOffsets[dimensions - 1] = static_cast<float>(-weights.bias);
    const std::vector<float> ones(dimensions, 1.0f);

    const nlohmann::json embedding = nlohmann::json::array({port("embedding", {1, 512}, "float32")});
    const auto normalised = [](const std::string& input, const std::string& output) {
        return nlohmann::json{{"kind", "l2Normalize"}, {"input", input}, {"output", output}};
    };
    const auto projected = [](const std::string& input, const std::string& output, std::size_t size,
                              const std::string& file) {
        return nlohmann::json{{"kind", "dense"},
                              {"input", input},
                              {"output", output},
                              {"inputSize", size},
                              {"outputSize", dimensions},
                              {"weights", file}};
    };
    const auto standardisedBy = [](const std::string& input, const std::string& output, std::size_t size,
                                   const std::string& offsets, const std::string& scales) {
        return nlohmann::json{{"kind", "scaleShift"}, {"input", input},     {"output", output},
                              {"size", size},         {"offsets", offsets}, {"scales", scales}};
    };

    const fs::path audioFolder = output / "clap-audio.mlmodelc";
    fs::create_directories(audioFolder);
    writeFloats(audioFolder / "timbre-offsets.f32", timbreOffsets);
    writeFloats(audioFolder / "timbre-scales.f32", timbreScales);
    writeFloats(audioFolder / "timbre-projection.f32", timbreProjection);
    writeFloats(audioFolder / "description-offsets.f32", offsets);
    writeFloats(audioFolder / "description-scales.f32", scales);
    writeFloats(audioFolder / "description-projection.f32", descriptionProjection);
    writeFloats(audioFolder / "constant.f32", constantOffsets);
    writeFloats(audioFolder / "ones.f32", ones);
    const nlohmann::json audioLayers = nlohmann::json::array({
        statisticsLayer("timbre"),
        standardisedBy("timbre", "timbreStandardised", statisticCount, "timbre-offsets.f32", "timbre-scales.f32"),
        normalised("timbreStandardised", "timbreUnit"),
        projected("timbreUnit", "timbreMixed", statisticCount, "timbre-projection.f32"),
        {{"kind", "tanh"}, {"input", "timbreMixed"}, {"output", "timbreShaped"}, {"gain", weights.gain}},
        normalised("timbreShaped", "timbreSpace"),
        descriptionLayer("described"),
        standardisedBy("described", "describedStandardised", descriptionCount, "description-offsets.f32",
                       "description-scales.f32"),
        normalised("describedStandardised", "describedUnit"),
        projected("describedUnit", "describedSpace", descriptionCount, "description-projection.f32"),
        {{"kind", "weightedSum"},
         {"inputs", {"timbreSpace", "describedSpace"}},
         {"factors", {1.0, weights.description}},
         {"output", "both"}},
        // Sounds carry the constant part; descriptions do not (a text of unknown words stays all zero).
        standardisedBy("both", "placed", dimensions, "constant.f32", "ones.f32"),
        normalised("placed", "embedding"),
    });
    writeText(audioFolder / "model.json",
              modelDescription(nlohmann::json::array({port("features", {1, 1, 1001, 64}, "float32")}), embedding,
                               audioLayers)
                      .dump(2) +
                  "\n");

    const fs::path textFolder = output / "clap-text.mlmodelc";
    fs::create_directories(textFolder);
    writeFloats(textFolder / "tokens.f32", table);
    writeFloats(textFolder / "description-projection.f32", descriptionProjection);
    nlohmann::json words = {{"kind", "tokenMeanEmbedding"},
                            {"ids", "ids"},
                            {"mask", "mask"},
                            {"output", "profile"},
                            {"tokens", tokenCount},
                            {"width", descriptionCount},
                            {"table", "tokens.f32"}};
    if (linkedCount > 0) {
        writeFloats(textFolder / "starts.f32", starts);
        writeFloats(textFolder / "word-ids.f32", wordIds);
        writeFloats(textFolder / "word-links.f32", wordLinks);
        words["kind"] = "wordProfiles";
        words["starts"] = "starts.f32";
        words["words"] = linkedCount;
        words["wordIds"] = "word-ids.f32";
        words["wordLinks"] = "word-links.f32";
    }
    const nlohmann::json textLayers = nlohmann::json::array({
        words,
        projected("profile", "projected", descriptionCount, "description-projection.f32"),
        normalised("projected", "embedding"),
    });
    writeText(textFolder / "model.json",
              modelDescription(
                  nlohmann::json::array({port("ids", {1, 77}, "int32"), port("mask", {1, 77}, "int32")}),
                  embedding, textLayers)
                      .dump(2) +
                  "\n");

    // Both models must load as the application loads them.
    (void)zav::CompiledModel::load(audioFolder);
    (void)zav::CompiledModel::load(textFolder);
    std::cout << "audio search model: " << examples.size() << " corpus sounds, " << profiles.size()
              << " words, " << linkedCount << " forms of WordNet words linked to them, " << tokenCount << " tokens, " << vocabulary.merges.size() << " merges\n";
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() >= 3 && arguments[0] == "--measure") {
            measure(arguments[1], std::vector<fs::path>(arguments.begin() + 2, arguments.end()));
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << "zav-audio-search-model: " << error.what() << "\n";
        return 1;
    }
    // Optional weights for trying others: shape, cepstrum, spread, motion, bias, gain, description,
    // then the single values'.
    Weights weights;
    if (arguments.size() == 2 || arguments.size() == 3) {
        if (arguments.size() == 3) {
            std::istringstream fields(arguments[2]);
            char comma = 0;
            fields >> weights.shape >> comma >> weights.cepstrum >> comma >> weights.spread >> comma >>
                weights.motion >> comma >> weights.bias >> comma >> weights.gain >> comma >> weights.description;
            for (double& single : weights.single) {
                double value = 0;
                if (fields >> comma >> value) {
                    single = value;
                }
            }
        }
    } else {
        std::cerr << "usage: zav-audio-search-model <output folder> <statistics table> [weights]\n"
                     "       zav-audio-search-model --measure <statistics table> <folder>...\n";
        return 2;
    }
    const fs::path output = arguments[0];
    const fs::path partial = output.string() + ".partial";
    try {
        const Standardisation real = readStandardisation(arguments[1]);
        fs::remove_all(partial);
        generate(partial, real, weights);
        fs::remove_all(output);
        fs::rename(partial, output);
    } catch (const std::exception& error) {
        std::cerr << "zav-audio-search-model: " << error.what() << "\n";
        fs::remove_all(partial);
        return 1;
    }
    return 0;
}
