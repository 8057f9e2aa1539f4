// The CLAP pair of search by sound in our inference library beside PyTorch, on the cores this process may
// use (choose them with taskset). A full-size pair with random weights costs what the trained one does, so
// where the hub serves no pair one is made (tests/search/helpers/clap_reference.py make --full). A report,
// not a timed test.
//
//   ClapInferenceBench [--model <folder>] [--precision half|single]
//       the weights' resident memory of each tower (loaded as the program loads them, their big weights in
//       half precision, or all in single precision); an audio window (the front end, then the tower) and a
//       text's vector on one thread, in thread processor time, the best of three rounds; then the same
//       through bench/helpers/clap_timing.py (PyTorch, one thread), and the lowest cosine between its
//       embeddings and ours.
//   ClapInferenceBench --first-pass <count> [--model <folder>]
//       the sound index's first analysis over <count> sound files it makes (0.5 to 25 seconds, 44.1 and
//       48 kHz, mono and stereo) on the shared pool: files per second; then the sounds' classes from the
//       same pair, from the index's first windows and heard by the pair itself.
//   ClapInferenceBench --sounds <folder>... [--model <folder>]
//       the same over the recorded sounds in the folders (WAV, Ogg and FLAC, recursively).

#include "BenchMachine.h"
#include "inference/ClapTowers.h"
#include "model/tasks/TaggingModel.h"
#include "platform/ChildProcess.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/TextEmbedding.h"
#include "platform/ThreadPool.h"
#include "platform/WavFile.h"
#include "search/ClapHubFolder.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <random>
#include <sched.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zav;

using bench::allowedCores;
using bench::loadAverage;
using bench::residentMegabytes;
using bench::threadSeconds;

// The interpreter for the helper scripts. An empty ZAV_TEST_PYTHON counts as unset and falls back
// to the one in the source tree's build folder.
std::string python() {
    const char* chosen = std::getenv("ZAV_TEST_PYTHON");
    return chosen != nullptr && *chosen != '\0' ? chosen : (fs::path(ZAV_SOURCE_DIR) / "build/python/bin/python").string();
}

// The pair to measure: the one given, the hub's, or a full-size one with random weights made for the run.
fs::path modelFolder(const std::optional<fs::path>& chosen) {
    if (chosen) {
        return *chosen;
    }
    // The first name in kClapModels that has a snapshot wins, so the order of that list decides
    // which pair is measured when several are cached.
    for (const std::string_view name : kClapModels) {
        if (auto snapshot = modelHubSnapshot(name)) {
            std::printf("model: %s from the model hub's cache\n", std::string(name).c_str());
            return *snapshot;
        }
    }
    // The made pair stays in the temporary folder and is reused by later runs as long as its
    // weights file exists. Deleting that file, or the folder, makes the next run generate it
    // again.
    const fs::path made = fs::temp_directory_path() / "zav-clap-bench-model";
    if (!fs::exists(made / "model.safetensors")) {
        const fs::path script = fs::path(ZAV_SOURCE_DIR) / "tests/search/helpers/clap_reference.py";
        ChildProcessOptions options;
        options.captureStandardError = true;
        // Making the pair may take up to half an hour. Without a pair there is nothing to measure,
        // so a failure ends the program with status 2 after printing the script's error output.
        const auto result = runChildProcess("/usr/bin/env", {python(), script.string(), "make", made.string(), "--full"},
                                            options, ChildProcess::Seconds(1800));
        if (!result.succeeded()) {
            std::cerr << "the full-size pair could not be made: " << result.standardError << "\n";
            std::exit(2);
        }
    }
    std::printf("model: laion/clap-htsat-unfused's configuration, seeded random weights, in %s\n", made.c_str());
    return made;
}

// A test sound: tones that glide and noise, with an envelope.
std::vector<float> sound(std::size_t frames, double rate, unsigned seed) {
    // The seed decides both pitches and the noise, so the same arguments give the same samples.
    // This lets the made files and the comparison windows be repeated from run to run.
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::uniform_real_distribution<double> pick(80, 6000);
    const double low = pick(generator);
    const double high = pick(generator);
    std::vector<float> samples(frames);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        // The phase is summed step by step, because the pitch changes with each sample and
        // computing it from the time alone would not follow the glide. From 100 to 300 Hz, the
        // middle sample has 200 Hz, which at 48,000 Hz adds about 0.026 radians.
        phase += 2 * std::numbers::pi * (low + (high - low) * t) / rate;
        // The tone fades from 0.4 to about 0.02 at the end, as exp(-3) is near 0.05. The noise is
        // added after the envelope and keeps its level.
        samples[i] = static_cast<float>(0.4 * std::sin(phase) * std::exp(-3 * t)) + noise(generator);
    }
    return samples;
}

// The order matters: the same list goes to the PyTorch script, and lowestCosine pairs the two sets
// of vectors by position.
std::vector<std::string> benchTexts() {
    return {"dog barking",        "a car passing by on a wet road", "footsteps on gravel",
            "glass breaking",     "crowd cheering in a stadium",    "rain on a tin roof",
            "laser gun shot",     "door creaking open slowly",      "thunder rumbling in the distance",
            "keyboard typing",    "an explosion with debris",       "birds singing at dawn",
            "a bell ringing",     "engine starting and idling",     "water dripping in a cave",
            "magic spell whoosh", "coins dropping on a table",      "a baby laughing",
            "wind howling",       "metal clang"};
}

// The worst agreement between vectors at the same position in both lists. Lists or vectors of
// unequal length are compared up to the shorter one, and with no pair at all the result stays 1.
// For (1, 0) against (0.6, 0.8) the dot product is 0.6 and both lengths are 1, so the cosine is
// 0.6.
double lowestCosine(const std::vector<std::vector<float>>& mine, const nlohmann::json& theirs) {
    double lowest = 1;
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        const auto other = theirs[i].get<std::vector<double>>();
        double dot = 0, a = 0, b = 0;
        for (std::size_t k = 0; k < mine[i].size() && k < other.size(); ++k) {
            dot += mine[i][k] * other[k];
            // The cast makes the product a double, so the sums do not lose digits to single
            // precision; the report prints seven decimals.
            a += static_cast<double>(mine[i][k]) * mine[i][k];
            b += other[k] * other[k];
        }
        lowest = std::min(lowest, dot / std::sqrt(a * b));
    }
    return lowest;
}

// Loads the towers one after the other to see the memory of each, times them on this thread, then
// gives the same features and texts to PyTorch and compares the vectors.
int runComparison(const fs::path& folder, inference::Precision precision) {
    std::printf("cores allowed: %s; load average at the start: %s\n", allowedCores().c_str(), loadAverage().c_str());
    std::printf("weights: %s\n", precision == inference::Precision::half
                                     ? "the encoders' in half precision (as the program loads them)"
                                     : "all in single precision");
    const ClapHubFolder hub = ClapHubFolder::read(folder);
    const NativeCLAPFrontend frontend(hub.filterBank());
    // Read after the hub folder and the front end are loaded, so that their memory is not counted
    // as the audio tower's. The later readings must stay directly after each load for the same
    // reason.
    const double start = residentMegabytes();
    const auto audio = inference::ClapAudioTower::load(folder, precision);
    const double withAudio = residentMegabytes();
    const auto text = inference::ClapTextTower::load(folder, precision);
    const double withBoth = residentMegabytes();
    // Two figures for each tower: the growth of the process's resident memory across the load, and
    // the size the tower itself reports. 1048576 turns bytes into the same unit as the resident
    // figures.
    std::printf("resident weights: audio tower %.0f MB (%.0f MB held), text tower %.0f MB (%.0f MB held), both %.0f MB\n",
                withAudio - start, static_cast<double>(audio.bytes()) / 1048576.0, withBoth - withAudio,
                static_cast<double>(text.bytes()) / 1048576.0, withBoth - start);

    std::vector<std::vector<float>> windows;
    for (unsigned i = 0; i < 3; ++i) {
        // 480,000 samples at 48 kHz are ten seconds, one full window. Seeds 1 to 3 give three
        // different sounds.
        windows.push_back(sound(480'000, 48'000, i + 1));
    }
    double frontendBest = 1e9;
    double towerBest = 1e9;
    std::vector<std::vector<float>> features;
    for (int round = 0; round < 3; ++round) {
        // Emptied each round, so after the loop it holds the three windows' features once. Those
        // of the last round are used below for our vectors and for PyTorch.
        features.clear();
        double spent = threadSeconds();
        for (const auto& window : windows) {
            features.push_back(frontend.features(window));
        }
        // Thread time for three windows becomes milliseconds for one: 0.06 s gives 20 ms. The
        // thread clock leaves out time spent waiting for a core, and also work done on other
        // threads.
        frontendBest = std::min(frontendBest, (threadSeconds() - spent) / 3 * 1000);
        spent = threadSeconds();
        for (const auto& window : features) {
            static_cast<void>(audio.embed(window));
        }
        towerBest = std::min(towerBest, (threadSeconds() - spent) / 3 * 1000);
    }
    // The two best values may come from different rounds, so their sum can be lower than what a
    // single round took.
    std::printf("an audio window on one thread: front end %.1f ms, tower %.1f ms, together %.1f ms\n", frontendBest,
                towerBest, frontendBest + towerBest);

    // The timed loop threw its vectors away; these are computed again for the comparison, outside
    // the timing.
    std::vector<std::vector<float>> audioVectors;
    for (const auto& window : features) {
        audioVectors.push_back(audio.embed(window));
    }
    NativeCLAPTokenizer tokenizer(folder);
    const std::vector<std::string> texts = benchTexts();
    std::vector<std::vector<float>> textVectors;
    double textBest = 1e9;
    for (int round = 0; round < 3; ++round) {
        textVectors.clear();
        const double spent = threadSeconds();
        for (const std::string& line : texts) {
            const auto [ids, mask] = tokenizer.encode(line);
            // The number of real tokens, counted from the ones in the mask. The tower gets only
            // that many ids from the front, which relies on padding coming after the text: a mask
            // of 1, 1, 1, 1, 0, 0 passes four ids.
            const auto length = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1));
            textVectors.push_back(text.embed(std::span(ids).first(length)));
        }
        textBest = std::min(textBest, (threadSeconds() - spent) / static_cast<double>(texts.size()) * 1000);
    }
    std::printf("a text's vector on one thread: %.2f ms (tokenizer included, %zu texts)\n", textBest, texts.size());

    // PyTorch is sent the front end's output and not the samples, so the audio cosine compares the
    // towers alone. The texts go as plain strings.
    nlohmann::json request{{"folder", folder.string()}, {"texts", texts}, {"repeats", 3}};
    request["features"] = features;
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    options.captureLimit = std::size_t{64} << 20; // the embeddings come back too
    options.standardInput = request.dump();
    const fs::path script = fs::path(ZAV_SOURCE_DIR) / "bench/helpers/clap_timing.py";
    const auto result = runChildProcess("/usr/bin/env", {python(), script.string()}, options, ChildProcess::Seconds(3600));
    // PyTorch is optional here: when the script fails, the start of its error output is printed,
    // our own figures stand, and the program still returns 0.
    if (!result.succeeded()) {
        std::printf("PyTorch: not measured (%s)\n", result.standardError.substr(0, 400).c_str());
    } else {
        const auto theirs = nlohmann::json::parse(result.standardOutput);
        std::printf("PyTorch on one thread: an audio window's tower %.1f ms, a text's vector %.2f ms; resident after both ran %.0f MB more than before loading\n",
                    theirs["torch_audio_window_ms"].get<double>(), theirs["torch_text_ms"].get<double>(),
                    theirs["torch_weights_mb"].get<double>());
        std::printf("lowest cosine against PyTorch: audio windows %.7f, texts %.7f\n",
                    lowestCosine(audioVectors, theirs["audio_vectors"]), lowestCosine(textVectors, theirs["text_vectors"]));
    }
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}

// Indexes either the recorded sounds or made ones on the shared pool, then classifies the same
// documents twice. The count is used for made sounds only; recorded ones replace it with the
// number of files found.
int runFirstPass(std::size_t count, const fs::path& folder, const std::vector<fs::path>& recorded) {
    // The count is part of the folder's name, so runs with different counts keep separate sets and
    // a run with the same count finds its files again.
    const fs::path sounds = fs::temp_directory_path() / ("zav-clap-bench-sounds-" + std::to_string(count));
    std::vector<NativeAudioSearch::Document> documents;
    // Recorded sounds instead of made ones: every WAV, Ogg and FLAC file under the folders given.
    for (const fs::path& root : recorded) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            std::string extension = entry.path().extension().string();
            // The extension is compared in lower case, so "A.WAV" is taken too. The cast to
            // unsigned char matters, since tolower is not defined for negative values.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() && (extension == ".wav" || extension == ".ogg" || extension == ".flac")) {
                documents.push_back({entry.path().string(), entry.path()});
            }
        }
    }
    if (!recorded.empty()) {
        count = documents.size();
    }
    if (recorded.empty()) {
        fs::create_directories(sounds);
    }
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> seconds(0.5, 25);
    for (std::size_t i = 0; recorded.empty() && i < count; ++i) {
        const fs::path file = sounds / ("sound-" + std::to_string(i) + ".wav");
        if (!fs::exists(file)) {
            // Rate and channels follow from the number, not from a draw: sound 0 is 44.1 kHz
            // stereo, 1 is 48 kHz mono, 2 is 48 kHz stereo and 3 is 44.1 kHz mono.
            const double rate = i % 3 == 0 ? 44'100 : 48'000;
            const std::uint32_t channels = i % 2 == 0 ? 2 : 1;
            const auto frames = static_cast<std::size_t>(seconds(generator) * rate);
            const std::vector<float> samples = sound(frames, rate, static_cast<unsigned>(i));
            WavFileWriter writer(file, rate, channels, WavSampleFormat::pcm16);
            // One pointer per channel, both to the same samples, so a stereo file carries the same
            // signal on its two sides.
            std::vector<const float*> pointers(channels, samples.data());
            writer.write(pointers, frames);
            writer.close();
        } else {
            // The length is drawn even for a file that exists, to keep the generator in step. If
            // sounds 0 to 4 are there and 5 is missing, it still gets the sixth draw and so the
            // length it would have in a fresh set.
            static_cast<void>(seconds(generator));
        }
        documents.push_back({"sound-" + std::to_string(i), file});
    }
    std::printf("cores allowed: %s (%zu pool threads); load average at the start: %s\n", allowedCores().c_str(),
                ThreadPool::shared().parallelism(), loadAverage().c_str());
    const fs::path cache = fs::temp_directory_path() / "zav-clap-bench-cache";
    // An index left by an earlier run would let this one skip work, and the figure is meant to be
    // a first analysis.
    fs::remove_all(cache);
    ManualMainQueue main;
    NativeAudioSearch::Configuration configuration;
    configuration.cacheURL = cache / "audio-search-v1.plist";
    configuration.directory = folder;
    configuration.clock = &main;
    auto index = NativeAudioSearch::create(std::move(configuration));
    // Both clocks start after the index is created, so creating it is not part of the figure.
    const auto start = std::chrono::steady_clock::now();
    const double processorAtStart = bench::processSeconds();
    int failed = 0;
    auto job = spawn(main, index->indexDocuments(documents, [&](NativeAudioSearch::IndexProgress progress) -> Task<void> {
        // Each progress report overwrites the number, so the last one received is what gets
        // printed.
        failed = progress.failed;
        co_return;
    }));
    // The queue is driven by hand: work posted to it runs on this thread while runUntil turns it,
    // so waiting for the job in another way would leave that work undone.
    main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(7200));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = bench::processSeconds() - processorAtStart;
    // Processor time over wall time gives the average number of busy cores: 80 processor-seconds
    // in 10 s are 8 cores.
    std::printf("first analysis: %zu files (%d unreadable) in %.2f s: %.1f files/s, %.1f processor-s (%.1f of "
                "the allowed cores busy on average); load average at the end: %s\n",
                count, failed, wall, static_cast<double>(count) / wall, processor, processor / wall,
                loadAverage().c_str());

    // Then the sounds' classes from the same pair, on the shared pool: from the index's first windows, as
    // the tagging run after an indexing run does, and with the pair hearing every sound itself.
    std::shared_ptr<const NativeAudioSearch::FirstWindows> windows;
    auto reading = spawn(main, index->firstWindows());
    main.runUntil([&] { return reading.isDone(); }, MainQueue::Seconds(600));
    windows = reading.result();
    // The first pass gives the tagger the index's stored windows, the second leaves that option
    // unset. A new tagger is built each time, so the second gains nothing from the first one's
    // state.
    for (const bool fromIndex : {true, false}) {
        TaggingModel::Options options;
        options.pair = folder;
        options.pairIdentity = index->modelIdentity();
        if (fromIndex) {
            // The lambda holds its own shared pointer, so the windows stay alive for as long as
            // the tagger may ask for them.
            options.firstWindow = [windows](const fs::path& file) { return windows->of(file); };
        }
        TaggingModel tagger(std::move(options));
        static_cast<void>(tagger.classify(documents.front().url)); // loads the pair and embeds the labels
        // Atomic because the pool's threads count in it at the same time.
        std::atomic<int> tagged{0};
        const auto begin = std::chrono::steady_clock::now();
        ThreadPool::shared().parallelFor(documents.size(), [&](std::size_t i) {
            if (tagger.classify(documents[i].url)) {
                ++tagged;
            }
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // The combined rate divides by both times: 1,000 files with 40 s of indexing and 10 s of
        // classes give 20 files/s.
        std::printf("classes %s: %zu files (%d tagged) in %.2f s: %.1f files/s; index and classes together "
                    "%.1f files/s; load average at the end: %s\n",
                    fromIndex ? "from the index's first windows" : "heard by the pair itself", count, tagged.load(),
                    seconds, static_cast<double>(count) / seconds, static_cast<double>(count) / (wall + seconds),
                    loadAverage().c_str());
    }
    // The index was given a pointer to the queue, so it has to go first; the queue then runs what
    // is still pending before it is destroyed itself.
    index.reset();
    main.runPending();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> chosen;
    std::optional<std::size_t> firstPass;
    std::vector<fs::path> recorded;
    auto precision = inference::Precision::half;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value is accepted only when another argument follows. As the last
        // argument it falls through to the usage text and status 2.
        if (argument == "--model" && i + 1 < argc) {
            chosen = argv[++i];
        } else if (argument == "--precision" && i + 1 < argc && (std::string(argv[i + 1]) == "half" ||
                                                                   std::string(argv[i + 1]) == "single")) {
            precision = std::string(argv[++i]) == "half" ? inference::Precision::half : inference::Precision::single;
        } else if (argument == "--first-pass" && i + 1 < argc) {
            firstPass = std::stoul(argv[++i]);
        } else if (argument == "--sounds" && i + 1 < argc) {
            // Setting a count, even 0, is what selects the first-pass report below. A count
            // already given by --first-pass is kept.
            firstPass = firstPass.value_or(0);
            // Takes folders up to the next argument that begins with two dashes: "--sounds a b
            // --model m" records a and b and leaves --model to the outer loop.
            while (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
                recorded.emplace_back(argv[++i]);
            }
        } else {
            std::cerr << "usage: ClapInferenceBench [--model <folder>] [--precision half|single] [--first-pass <count>]"
                         " [--sounds <folder>...]\n";
            return 2;
        }
    }
    const fs::path folder = modelFolder(chosen);
    // The precision reaches only the comparison; the first-pass report does not use it.
    return firstPass ? runFirstPass(*firstPass, folder, recorded) : runComparison(folder, precision);
}
