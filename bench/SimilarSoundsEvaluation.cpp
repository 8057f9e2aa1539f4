// How well "similar sounds" finds a sound's variants among real recorded sound effects, and how fast a
// first analysis of them runs. Not a timed test: a report.
//
// The sounds come from folders of game data (scripts/similar-sounds-corpus installs the packages and
// prints the folders). Files are grouped into families by name: a name ending in a number is a variant of
// the others in its folder with the same name before the number ("hit-1", "hit-2", "hit3"). Every family
// member is a query; all other sounds are the crowd it is found in.
//
// For each query the report counts how many of the nearest sounds (itself left out) are of its family:
// precision at 1 and at 3 (out of 3), per family and overall, for
//   - the engine's ranking: the best pair of windows of the index's embeddings, no threshold;
//   - the engine's Similar list: what `similarSounds` returns (0.55 threshold, at most 60), where a list
//     shorter than 3 counts its missing places as misses;
//   - a plain baseline: the cosine of 40-band mean log spectra of the first ten seconds;
//   - chance: (family size − 1) ÷ (sounds − 1).
// It also tells the median length of the Similar list (for queries and for sounds of no family), how many
// same-family and unrelated pairs score at least 0.55, and the first analysis rate: a fresh index and a
// fresh conversion cache over the Ogg files alone, then over every file (Ogg copies cached). Each rate
// comes with the processor time the run took, since other work on the same cores stretches the wall time.
//
// Typed descriptions with the names hidden: for each word of bench/data/sound-description-words.tsv that
// names sounds of at least two families (a word of at least three letters in at least 8 file stems), the sounds ranked by the sound score alone
// (each record's z-score for the word, as the index's batch search gives it): precision at 10, the share
// of the ten best whose file stem holds the word, per word and overall, beside chance.
//
// Sound classes naming the sounds, names hidden as well: every usable sound is classified by the measured
// classifier and, where the model folder holds a CLAP pair, by the pair (zero-shot over the same labels).
// For each description word above that some label names (a piece of the label is the word or shares a
// group of the search's class vocabulary with it), the sounds whose stem holds the word
// are its answer: recall, the share of them whose three most confident labels include such a label, and
// precision, the share of the sounds given such a label among their three that are named by the word.
//
// Usage: SimilarSoundsEvaluation [--model <model folder>] [--families] [--keep-copies <folder>] <folder>...
// --keep-copies keeps the converted copies in that folder across runs (for trying models): the Ogg run
// is then left out, as its copies are no longer made afresh.

#include "platform/ManualMainQueue.h"
#include "platform/RealFFT.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/ClapHubFolder.h"
#include "search/ClapSoundClassifier.h"
#include "search/NativeAudioSearch.h"
#include "search/SoundClassVocabulary.h"
#include "storage/analysis/MeasuredSoundModel.h"
#include "storage/analysis/SoundClassifier.h"
#include "storage/files/FormatBridge.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using zav::NativeAudioSearch;

template <class T>
T runOn(zav::ManualMainQueue& main, zav::Task<T> task) {
    auto job = zav::spawn(main, std::move(task));
    main.runUntil([&] { return job.isDone(); }, std::chrono::hours(2));
    return job.result();
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

struct Sound {
    fs::path file;
    std::string id;
    std::string family; // empty: of no family
};

// The family a file name belongs to: the folder it was found under (one game's data) and its lower-cased
// stem without the trailing number and the separator before it; none when the stem does not end in a
// number.
std::optional<std::string> familyOf(const fs::path& root, const fs::path& file) {
    std::string stem = lowered(file.stem().string());
    const std::size_t before = stem.size();
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) {
        stem.pop_back();
    }
    if (stem.size() == before) {
        return std::nullopt;
    }
    while (!stem.empty() && (stem.back() == '-' || stem.back() == '_' || stem.back() == ' ' || stem.back() == '.')) {
        stem.pop_back();
    }
    if (stem.empty()) {
        return std::nullopt;
    }
    return root.filename().string() + ":" + stem;
}

std::uint64_t contentDigest(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::uint64_t digest = 1469598103934665603ull;
    char buffer[65536];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
        for (std::streamsize i = 0; i < stream.gcount(); ++i) {
            digest = (digest ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        }
    }
    return digest;
}

std::vector<Sound> collect(const std::vector<fs::path>& folders) {
    std::vector<std::pair<fs::path, fs::path>> files; // (file, the folder it was found under)
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
             it.increment(error)) {
            const std::string extension = lowered(it->path().extension().string());
            const std::string path = lowered(it->path().string());
            if (!it->is_regular_file() || (extension != ".wav" && extension != ".ogg")) {
                continue;
            }
            // Music is not a sound effect.
            if (path.find("/music/") != std::string::npos || path.find("/music") != std::string::npos) {
                continue;
            }
            files.emplace_back(it->path(), folder);
        }
    }
    std::sort(files.begin(), files.end());
    // The same recording shipped twice counts once.
    std::unordered_set<std::uint64_t> seen;
    std::vector<Sound> sounds;
    for (const auto& [file, root] : files) {
        if (!seen.insert(contentDigest(file) ^ fs::file_size(file)).second) {
            continue;
        }
        sounds.push_back({file, "s" + std::to_string(sounds.size()), familyOf(root, file).value_or("")});
    }
    std::map<std::string, int> sizes;
    for (const Sound& sound : sounds) {
        if (!sound.family.empty()) {
            ++sizes[sound.family];
        }
    }
    for (Sound& sound : sounds) {
        if (!sound.family.empty() && (sizes[sound.family] < 2 || sizes[sound.family] > 40)) {
            sound.family.clear();
        }
    }
    return sounds;
}

// ---- the baseline ----

// 40 bands spread evenly in log frequency from 50 Hz to 20 kHz; mean over 1,024-sample frames (hop 512)
// of the log power in each band.
std::vector<double> meanLogSpectrum(const std::vector<float>& samples) {
    constexpr std::size_t size = 1024;
    constexpr std::size_t hop = 512;
    constexpr std::size_t bandCount = 40;
    zav::RealFFT fft(size);
    std::vector<std::size_t> bandOfBin(size / 2 + 1, bandCount);
    for (std::size_t bin = 1; bin <= size / 2; ++bin) {
        const double hz = static_cast<double>(bin) * 48'000 / size;
        if (hz < 50 || hz >= 20'000) {
            continue;
        }
        bandOfBin[bin] = static_cast<std::size_t>(std::log(hz / 50) / std::log(20'000.0 / 50) * bandCount);
    }
    std::vector<double> mean(bandCount, 0.0);
    std::size_t frames = 0;
    for (std::size_t start = 0; start + size <= std::max(samples.size(), size); start += hop) {
        for (std::size_t i = 0; i < size; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / size);
            fft.real()[i] = start + i < samples.size() ? static_cast<float>(samples[start + i] * hann) : 0.0f;
        }
        fft.forward();
        std::vector<double> power(bandCount, 0.0);
        for (std::size_t bin = 0; bin <= size / 2; ++bin) {
            if (bandOfBin[bin] < bandCount) {
                power[bandOfBin[bin]] += std::norm(fft.spectrum()[bin]);
            }
        }
        for (std::size_t band = 0; band < bandCount; ++band) {
            mean[band] += std::log10(power[band] + 1e-10);
        }
        ++frames;
    }
    for (double& value : mean) {
        value /= static_cast<double>(std::max<std::size_t>(frames, 1));
    }
    return mean;
}

double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double bestPair(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
    double best = -1;
    for (const auto& x : a) {
        for (const auto& y : b) {
            double dot = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                dot += static_cast<double>(x[i]) * y[i];
            }
            best = std::max(best, dot);
        }
    }
    return best;
}

struct Tally {
    double at1 = 0;
    double at3 = 0;
    int queries = 0;
    void add(const std::vector<std::string>& ranked, const std::string& family,
             const std::vector<Sound>& sounds, const std::unordered_map<std::string, std::size_t>& byID) {
        int hits = 0;
        for (std::size_t r = 0; r < std::min<std::size_t>(3, ranked.size()); ++r) {
            const bool same = sounds[byID.at(ranked[r])].family == family;
            hits += same ? 1 : 0;
            if (r == 0 && same) {
                at1 += 1;
            }
        }
        at3 += hits / 3.0;
        ++queries;
    }
    void add(const Tally& other) {
        at1 += other.at1, at3 += other.at3, queries += other.queries;
    }
    double p1() const { return queries > 0 ? at1 / queries : 0; }
    double p3() const { return queries > 0 ? at3 / queries : 0; }
};

// The ids of the other sounds, best first by `score` (ties by id), at most three.
template <class Score>
std::vector<std::string> nearest(std::size_t query, const std::vector<Sound>& sounds,
                                 const std::vector<bool>& usable, Score score) {
    std::vector<std::pair<double, std::size_t>> scored;
    for (std::size_t other = 0; other < sounds.size(); ++other) {
        if (other != query && usable[other]) {
            scored.emplace_back(score(other), other);
        }
    }
    const std::size_t kept = std::min<std::size_t>(3, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    std::vector<std::string> ids;
    for (std::size_t r = 0; r < kept; ++r) {
        ids.push_back(sounds[scored[r].second].id);
    }
    return ids;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double loadAverage() {
    std::ifstream stream("/proc/loadavg");
    double load = 0;
    stream >> load;
    return load;
}

struct Run {
    double seconds = 0;
    double processorSeconds = 0; // the whole process's, user and system
    std::size_t files = 0;
    std::size_t indexed = 0;
};

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Run firstAnalysis(zav::ManualMainQueue& main, const fs::path& scratch, const fs::path& models,
                  const std::vector<Sound>& sounds, std::shared_ptr<NativeAudioSearch>& index) {
    fs::remove_all(scratch / "Support");
    NativeAudioSearch::Configuration configuration;
    configuration.cacheURL = scratch / "Support" / "audio-search-v1.plist";
    configuration.directory = models;
    configuration.clock = &main;
    index = NativeAudioSearch::create(std::move(configuration));
    std::vector<NativeAudioSearch::Document> documents;
    for (const Sound& sound : sounds) {
        documents.push_back({sound.id, sound.file});
    }
    const auto started = std::chrono::steady_clock::now();
    const double processorAtStart = processorSeconds();
    runOn(main, index->indexDocuments(documents, {}));
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.processorSeconds = processorSeconds() - processorAtStart;
    run.files = documents.size();
    run.indexed = runOn(main, index->records()).size();
    return run;
}

} // namespace

// The labels among the three most confident of each sound, per classifier (empty where a sound got no
// classes or was not classified), and the report of the words those labels name.
using LabelSets = std::vector<std::set<std::string>>;

LabelSets classifyAll(const std::vector<Sound>& sounds, const std::vector<bool>& usable,
                      zav::SoundClassifier::RequestPool& pool) {
    LabelSets top(sounds.size());
    zav::ThreadPool::shared().parallelFor(sounds.size(), [&](std::size_t s) {
        if (!usable[s]) {
            return;
        }
        try {
            const auto playable = zav::FormatBridge::playableURLNow(sounds[s].file);
            if (const auto classes = zav::SoundClassifier::classify(playable.url, pool)) {
                auto entries = classes->entries();
                std::stable_sort(entries.begin(), entries.end(),
                                 [](const auto& a, const auto& b) { return a.second > b.second; });
                for (std::size_t e = 0; e < std::min<std::size_t>(3, entries.size()); ++e) {
                    top[s].insert(entries[e].first);
                }
            }
        } catch (const std::exception&) {
        }
    });
    return top;
}

// The label's underscore-separated pieces.
std::vector<std::string> labelPieces(const std::string& label) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= label.size()) {
        const std::size_t end = std::min(label.find('_', start), label.size());
        if (end > start) {
            pieces.push_back(label.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// Whether a label names the word: one of its pieces is the word, or shares a group of the search's class
// vocabulary with it (the way a typed word reaches sounds by their classes).
bool labelNames(const std::string& label, const std::string& word) {
    const auto& vocabulary = zav::SoundClassVocabulary::shared();
    const std::set<int> wordGroups = vocabulary.classesForWord(word);
    for (const std::string& piece : labelPieces(label)) {
        if (piece == word) {
            return true;
        }
        if (piece.size() < 3) {
            continue;
        }
        for (const int group : vocabulary.classesForWord(piece)) {
            if (wordGroups.contains(group)) {
                return true;
            }
        }
    }
    return false;
}

void reportClasses(const std::vector<Sound>& sounds, const std::vector<bool>& usable,
                   const std::vector<std::string>& words, const std::map<std::string, std::set<std::size_t>>& named,
                   const fs::path& models) {
    const auto labels = zav::readSoundClassLabels(zav::soundClassLabelsPath());
    if (!labels) {
        std::printf("\nSound classes: no label list at %s\n", zav::soundClassLabelsPath().c_str());
        return;
    }
    std::vector<std::string> nameable;
    for (const std::string& word : words) {
        if (std::any_of(labels->begin(), labels->end(), [&](const std::string& label) { return labelNames(label, word); })) {
            nameable.push_back(word);
        }
    }
    std::printf("\nSound classes naming the sounds, names hidden (the three most confident labels)\n");
    if (nameable.empty()) {
        std::printf("  no description word is named by a label\n");
        return;
    }
    struct Classifier {
        std::string name;
        LabelSets top;
    };
    std::vector<Classifier> classifiers;
    const auto measuredStart = std::chrono::steady_clock::now();
    classifiers.push_back({"measured", classifyAll(sounds, usable, zav::SoundClassifier::RequestPool::shared())});
    std::printf("  measured classifier: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - measuredStart).count());
    if (fs::exists(models / "config.json")) {
        try {
            const auto start = std::chrono::steady_clock::now();
            auto shared = zav::ClapSoundClassifier::load(models, *labels);
            zav::SoundClassifier::RequestPool pool(
                [shared] { return std::make_unique<zav::ClapSoundClassifier>(shared); });
            classifiers.push_back({"CLAP pair", classifyAll(sounds, usable, pool)});
            std::printf("  CLAP pair: %.1f s\n",
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        } catch (const std::exception& error) {
            std::printf("  CLAP pair not loaded: %s\n", error.what());
        }
    } else {
        std::printf("  CLAP pair: the model folder holds none\n");
    }
    for (const Classifier& classifier : classifiers) {
        std::map<std::string, int> counts;
        std::size_t classified = 0;
        for (const auto& top : classifier.top) {
            classified += top.empty() ? 0 : 1;
            for (const std::string& label : top) {
                ++counts[label];
            }
        }
        std::vector<std::pair<int, std::string>> common;
        for (const auto& [label, count] : counts) {
            common.emplace_back(-count, label);
        }
        std::sort(common.begin(), common.end());
        std::printf("  %s: %zu sounds with classes; most given:", classifier.name.c_str(), classified);
        for (std::size_t i = 0; i < std::min<std::size_t>(8, common.size()); ++i) {
            std::printf(" %s %d", common[i].second.c_str(), -common[i].first);
        }
        std::printf("\n");
    }
    std::printf("  %-12s %5s", "word", "named");
    for (const Classifier& classifier : classifiers) {
        std::printf("  %-10s %-9s", (classifier.name + " rec").c_str(), "prec");
    }
    std::printf("\n");
    std::vector<double> recallSums(classifiers.size(), 0), precisionSums(classifiers.size(), 0);
    for (const std::string& word : nameable) {
        const std::set<std::size_t>& answer = named.at(word);
        std::printf("  %-12s %5zu", word.c_str(), answer.size());
        for (std::size_t c = 0; c < classifiers.size(); ++c) {
            std::size_t given = 0, hits = 0;
            for (std::size_t s = 0; s < sounds.size(); ++s) {
                const auto& top = classifiers[c].top[s];
                const bool says = std::any_of(top.begin(), top.end(), [&](const std::string& label) { return labelNames(label, word); });
                given += says ? 1 : 0;
                hits += says && answer.contains(s) ? 1 : 0;
            }
            const double recall = static_cast<double>(hits) / static_cast<double>(std::max<std::size_t>(answer.size(), 1));
            const double precision = given == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(given);
            recallSums[c] += recall;
            precisionSums[c] += precision;
            std::printf("  %-10.2f %.2f (%zu)", recall, precision, given);
        }
        std::printf("\n");
    }
    for (std::size_t c = 0; c < classifiers.size(); ++c) {
        std::printf("  overall, %s (%zu words): recall %.3f, precision %.3f\n", classifiers[c].name.c_str(),
                    nameable.size(), recallSums[c] / static_cast<double>(nameable.size()),
                    precisionSums[c] / static_cast<double>(nameable.size()));
    }
}

int main(int argc, char** argv) {
    std::optional<fs::path> models = NativeAudioSearch::modelResourceDirectory();
    std::vector<fs::path> folders;
    bool showFamilies = false;
    std::optional<fs::path> keptCopies;
    for (int a = 1; a < argc; ++a) {
        const std::string argument = argv[a];
        if (argument == "--model" && a + 1 < argc) {
            models = fs::path(argv[++a]);
        } else if (argument == "--keep-copies" && a + 1 < argc) {
            keptCopies = fs::path(argv[++a]);
        } else if (argument == "--families") {
            showFamilies = true;
        } else {
            folders.emplace_back(argument);
        }
    }
    if (!models || folders.empty()) {
        std::cerr << "usage: SimilarSoundsEvaluation [--model <model folder>] [--families] <folder>...\n";
        return 2;
    }
    char scratchTemplate[] = "/tmp/similar-sounds-XXXXXX";
    if (::mkdtemp(scratchTemplate) == nullptr) {
        std::cerr << "no scratch folder\n";
        return 1;
    }
    const fs::path scratch = scratchTemplate;
    // A conversion cache of this run's own, empty at the start.
    ::setenv("XDG_CACHE_HOME", (keptCopies ? *keptCopies : scratch / "Caches").c_str(), 1);

    const std::vector<Sound> sounds = collect(folders);
    std::unordered_map<std::string, std::size_t> byID;
    for (std::size_t s = 0; s < sounds.size(); ++s) {
        byID.emplace(sounds[s].id, s);
    }
    std::vector<Sound> oggs;
    std::copy_if(sounds.begin(), sounds.end(), std::back_inserter(oggs),
                 [](const Sound& sound) { return zav::FormatBridge::needsConversion(sound.file); });

    zav::ManualMainQueue main;
    std::shared_ptr<NativeAudioSearch> index;
    const double loadBefore = loadAverage();
    const Run oggRun = keptCopies ? Run{} : firstAnalysis(main, scratch, *models, oggs, index);
    const double loadAfter = loadAverage();
    const Run allRun = firstAnalysis(main, scratch, *models, sounds, index);

    // What the index holds, and the baseline's spectra of the same first ten seconds.
    std::vector<std::vector<std::vector<float>>> windows(sounds.size());
    std::vector<bool> usable(sounds.size(), false);
    for (std::size_t s = 0; s < sounds.size(); ++s) {
        windows[s] = runOn(main, index->windowsOf(sounds[s].id));
        usable[s] = !windows[s].empty();
    }
    std::vector<std::vector<double>> spectra(sounds.size());
    zav::ThreadPool::shared().parallelFor(sounds.size(), [&](std::size_t s) {
        if (!usable[s]) {
            return;
        }
        try {
            const auto playable = zav::FormatBridge::playableURLNow(sounds[s].file);
            const auto decoded = NativeAudioSearch::decodeWindows(playable.url);
            spectra[s] = meanLogSpectrum(decoded.front());
        } catch (const std::exception&) {
            usable[s] = false;
        }
    });

    std::map<std::string, int> familySizes;
    for (std::size_t s = 0; s < sounds.size(); ++s) {
        if (usable[s] && !sounds[s].family.empty()) {
            ++familySizes[sounds[s].family];
        }
    }
    std::size_t usableCount = static_cast<std::size_t>(std::count(usable.begin(), usable.end(), true));

    struct FamilyTally {
        Tally engine, similar, baseline;
        double chance = 0;
    };
    std::map<std::string, FamilyTally> families;
    std::vector<double> queryLengths, otherLengths, keptLast;
    const NativeAudioSearch::SharedScope all = [&] {
        std::unordered_set<std::string> ids;
        for (std::size_t s = 0; s < sounds.size(); ++s) {
            if (usable[s]) {
                ids.insert(sounds[s].id);
            }
        }
        return NativeAudioSearch::SharedScope::of(ids);
    }();
    std::size_t samePairs = 0, sameAbove = 0, otherPairs = 0, otherAbove = 0;
    std::vector<float> sameScores, otherScores;
    for (std::size_t q = 0; q < sounds.size(); ++q) {
        if (!usable[q]) {
            continue;
        }
        const auto similar = runOn(main, index->similarSounds(sounds[q].id, all));
        (sounds[q].family.empty() || familySizes[sounds[q].family] < 2 ? otherLengths : queryLengths)
            .push_back(static_cast<double>(similar.size()));
        if (!similar.empty()) {
            keptLast.push_back(similar.back().second);
        }
        for (std::size_t other = q + 1; other < sounds.size(); ++other) {
            if (!usable[other]) {
                continue;
            }
            const bool same = !sounds[q].family.empty() && sounds[q].family == sounds[other].family;
            const double score = bestPair(windows[q], windows[other]);
            const bool above = score >= NativeAudioSearch::kSimilarThreshold;
            (same ? sameScores : otherScores).push_back(static_cast<float>(score));
            (same ? samePairs : otherPairs) += 1;
            (same ? sameAbove : otherAbove) += above ? 1 : 0;
        }
        if (sounds[q].family.empty() || familySizes[sounds[q].family] < 2) {
            continue;
        }
        FamilyTally& tally = families[sounds[q].family];
        std::vector<std::string> listed;
        for (std::size_t r = 0; r < std::min<std::size_t>(3, similar.size()); ++r) {
            listed.push_back(similar[r].first);
        }
        tally.similar.add(listed, sounds[q].family, sounds, byID);
        tally.engine.add(nearest(q, sounds, usable, [&](std::size_t other) { return bestPair(windows[q], windows[other]); }),
                         sounds[q].family, sounds, byID);
        tally.baseline.add(nearest(q, sounds, usable, [&](std::size_t other) { return cosine(spectra[q], spectra[other]); }),
                           sounds[q].family, sounds, byID);
        tally.chance += static_cast<double>(familySizes[sounds[q].family] - 1) / static_cast<double>(usableCount - 1);
    }

    FamilyTally overall;
    for (auto& [name, tally] : families) {
        overall.engine.add(tally.engine);
        overall.similar.add(tally.similar);
        overall.baseline.add(tally.baseline);
        overall.chance += tally.chance;
        tally.chance /= tally.engine.queries;
    }
    overall.chance /= std::max(overall.engine.queries, 1);

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                           : static_cast<int>(std::thread::hardware_concurrency());
    std::printf("Similar sounds on real recordings\n");
    std::printf("  sounds: %zu usable of %zu (%zu Ogg), in %zu families of variants (%d queries)\n", usableCount,
                sounds.size(), oggs.size(), families.size(), overall.engine.queries);
    if (showFamilies) {
        std::printf("\n  %-60s %4s  %-11s %-11s %-11s %s\n", "family", "size", "engine", "similar", "baseline",
                    "chance");
        std::printf("  %-60s %4s  %-11s %-11s %-11s %s\n", "", "", "p@1  p@3", "p@1  p@3", "p@1  p@3", "");
        for (const auto& [name, tally] : families) {
            std::string shown = name;
            if (shown.size() > 60) {
                shown = "…" + shown.substr(shown.size() - 57);
            }
            std::printf("  %-60s %4d  %.2f %.2f   %.2f %.2f   %.2f %.2f   %.4f\n", shown.c_str(),
                        familySizes[name], tally.engine.p1(), tally.engine.p3(), tally.similar.p1(),
                        tally.similar.p3(), tally.baseline.p1(), tally.baseline.p3(), tally.chance);
        }
        std::printf("\n");
    }
    std::printf("  precision          at 1    at 3\n");
    std::printf("  engine ranking     %.3f   %.3f\n", overall.engine.p1(), overall.engine.p3());
    std::printf("  Similar list       %.3f   %.3f\n", overall.similar.p1(), overall.similar.p3());
    std::printf("  baseline           %.3f   %.3f   (cosine of 40-band mean log spectra)\n", overall.baseline.p1(),
                overall.baseline.p3());
    std::printf("  chance             %.4f\n", overall.chance);
    std::printf("  engine ÷ baseline  %.2f    %.2f\n", overall.engine.p1() / std::max(overall.baseline.p1(), 1e-9),
                overall.engine.p3() / std::max(overall.baseline.p3(), 1e-9));
    std::printf("  Similar ÷ baseline %.2f    %.2f\n", overall.similar.p1() / std::max(overall.baseline.p1(), 1e-9),
                overall.similar.p3() / std::max(overall.baseline.p3(), 1e-9));
    std::printf("  Similar list length: median %.0f for family members, %.0f for sounds of no family; "
                "median last kept score %.3f\n",
                median(queryLengths), median(otherLengths), median(keptLast));
    std::printf("  pairs at or above 0.55: %.1f %% of %zu same-family pairs, %.2f %% of %zu other pairs\n",
                100.0 * static_cast<double>(sameAbove) / static_cast<double>(std::max<std::size_t>(samePairs, 1)),
                samePairs,
                100.0 * static_cast<double>(otherAbove) / static_cast<double>(std::max<std::size_t>(otherPairs, 1)),
                otherPairs);
    const auto quantile = [](std::vector<float>& scores, double share) {
        if (scores.empty()) {
            return 0.0;
        }
        const auto at = scores.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(scores.size() - 1));
        std::nth_element(scores.begin(), at, scores.end());
        return static_cast<double>(*at);
    };
    std::printf("  scores of same-family pairs: 10 %% %.3f, 25 %% %.3f, median %.3f, 75 %% %.3f, 90 %% %.3f\n",
                quantile(sameScores, 0.1), quantile(sameScores, 0.25), quantile(sameScores, 0.5),
                quantile(sameScores, 0.75), quantile(sameScores, 0.9));
    std::printf("  scores of other pairs:       median %.3f, 90 %% %.3f, 99 %% %.3f, 99.9 %% %.3f\n",
                quantile(otherScores, 0.5), quantile(otherScores, 0.9), quantile(otherScores, 0.99),
                quantile(otherScores, 0.999));
    // Besides the rate seen, the processor time the run took: on a machine whose other work takes
    // some of these cores, files per processor-second times the cores is the rate the cores alone give
    // (when the run keeps them all busy).
    const auto report = [&](const char* what, const Run& run) {
        std::printf("  first analysis, %s %zu of %zu in %.1f s = %.0f files/s; %.1f processor-s, "
                    "%.0f files/s on %d cores of its own\n",
                    what, run.indexed, run.files, run.seconds, static_cast<double>(run.files) / run.seconds,
                    run.processorSeconds, static_cast<double>(run.files) * cores / std::max(run.processorSeconds, 1e-9),
                    cores);
    };
    if (!keptCopies) {
        report("Ogg files only (fresh conversion cache):", oggRun);
    }
    report("every file (Ogg copies cached):         ", allRun);
    std::printf("  cores available: %d; load average %.1f before, %.1f after the Ogg run\n", cores, loadBefore,
                loadAfter);

    // Typed descriptions, names hidden.
    std::map<std::string, std::set<std::size_t>> named;
    std::map<std::string, std::set<std::string>> namedFamilies;
    for (std::size_t s = 0; s < sounds.size(); ++s) {
        if (!usable[s]) {
            continue;
        }
        const std::string stem = lowered(sounds[s].file.stem().string());
        std::string word;
        for (std::size_t i = 0; i <= stem.size(); ++i) {
            const char c = i < stem.size() ? stem[i] : ' ';
            if (c >= 'a' && c <= 'z') {
                word += c;
                continue;
            }
            if (word.size() >= 3) {
                named[word].insert(s);
                namedFamilies[word].insert(sounds[s].family.empty() ? sounds[s].file.parent_path().string() + "/" + stem
                                                                    : sounds[s].family);
            }
            word.clear();
        }
    }
    // The words of bench/data/sound-description-words.tsv (sound words, not the games' own names of
    // units) that name enough sounds here.
    std::vector<std::string> words;
    std::ifstream list(fs::path(ZAV_BENCH_DATA_DIR) / "sound-description-words.tsv");
    for (std::string word; std::getline(list, word);) {
        if (!word.empty() && word[0] != '#' && named[word].size() >= 8 && namedFamilies[word].size() >= 2) {
            words.push_back(word);
        }
    }
    if (!words.empty()) {
        const auto scores = runOn(main, index->searchBatch(words));
        std::vector<std::pair<std::string, std::size_t>> ids;
        for (std::size_t s = 0; s < sounds.size(); ++s) {
            if (usable[s] && scores.contains(sounds[s].id)) {
                ids.emplace_back(sounds[s].id, s);
            }
        }
        double precisionSum = 0, chanceSum = 0;
        std::printf("\nTyped descriptions, names hidden (ranking by the sound score alone)\n");
        std::printf("  %-16s %5s  %-6s %s\n", "word", "named", "p@10", "chance");
        for (std::size_t w = 0; w < words.size(); ++w) {
            std::vector<std::pair<float, std::size_t>> ranked;
            for (const auto& [id, s] : ids) {
                ranked.emplace_back(scores.at(id)[w], s);
            }
            const std::size_t top = std::min<std::size_t>(10, ranked.size());
            std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(top), ranked.end(),
                              [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
            std::size_t hits = 0;
            for (std::size_t r = 0; r < top; ++r) {
                hits += named[words[w]].contains(ranked[r].second) ? 1 : 0;
            }
            const double precision = static_cast<double>(hits) / 10.0;
            const double chance = static_cast<double>(named[words[w]].size()) / static_cast<double>(ids.size());
            precisionSum += precision;
            chanceSum += chance;
            std::printf("  %-16s %5zu  %.2f   %.3f\n", words[w].c_str(), named[words[w]].size(), precision, chance);
        }
        std::printf("  overall (%zu words): precision at 10 %.3f, chance %.3f\n", words.size(),
                    precisionSum / static_cast<double>(words.size()), chanceSum / static_cast<double>(words.size()));
    }
    reportClasses(sounds, usable, words, named, *models);
    index.reset();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
