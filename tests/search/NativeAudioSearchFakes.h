#pragma once

// A small stand-in for the sound-search models, so that the index's own rules (checks, caches, holds,
// checkpoints, scoring) can be tested with embeddings the test controls, plus helpers to run its tasks
// on a manual main queue.

#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"
#include "search/NativeAudioSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zav::audio_search_test {

namespace fs = std::filesystem;
using Index = NativeAudioSearch;

inline constexpr std::size_t kDims = NativeAudioSearch::kDimensions;

// A fresh folder under the test run's folder.
inline fs::path freshFolder(const std::string& name) {
    static std::atomic<int> counter{0};
    const fs::path folder = testRunFolder() / ("audio-search-" + name + "-" + std::to_string(counter++));
    fs::create_directories(folder);
    return fs::canonical(folder);
}

inline nlohmann::json goodManifest() {
    return {{"revision", std::string(Index::kManifestRevision)},
            {"dimensions", 512},
            {"frontend", std::string(Index::kManifestFrontend)}};
}

// A model folder that passes the check; the models themselves come from the fake loaders.
inline fs::path writeModelFolder(const fs::path& folder, const nlohmann::json& manifest = goodManifest()) {
    fs::create_directories(folder / "clap-audio.mlmodelc");
    fs::create_directories(folder / "clap-text.mlmodelc");
    writeFileAtomically(folder / "manifest.json", manifest.dump());
    return folder;
}

// A unit vector along `axis`, or mixing two axes.
inline std::vector<float> axis(std::size_t index, float weight = 1.0f) {
    std::vector<float> v(kDims, 0.0f);
    v[index % kDims] = weight;
    return v;
}

inline std::vector<float> normalized(std::vector<float> v) {
    double squares = 0;
    for (const float x : v) {
        squares += static_cast<double>(x) * x;
    }
    const double norm = std::sqrt(squares);
    for (float& x : v) {
        x = static_cast<float>(x / norm);
    }
    return v;
}

// A unit vector whose dot product with axis(0) is exactly `score` (up to float rounding).
inline std::vector<float> withScore(double score, std::size_t other = 1) {
    std::vector<float> v(kDims, 0.0f);
    v[0] = static_cast<float>(score);
    v[other] = static_cast<float>(std::sqrt(std::max(0.0, 1 - score * score)));
    return v;
}

// The fake encoders. The text model answers the vector registered for a text (else one along an axis
// chosen from the text); the audio front end reduces a window to its mean and RMS, and the audio model
// turns them into an embedding along the first axes. Every call is counted.
struct FakeModels {
    std::mutex mutex;
    std::map<std::string, std::vector<float>> textVectors;
    std::map<std::string, std::int32_t> textIDs;
    std::vector<std::string> textsByID;
    std::atomic<int> textLoads{0};
    std::atomic<int> audioLoads{0};
    std::atomic<int> tokenizerLoads{0};
    std::atomic<int> frontendLoads{0};
    std::atomic<int> textPredictions{0};
    std::atomic<int> audioPredictions{0};
    // Replaces the text model's output when set.
    std::function<ModelFeatures(const ModelFeatures&)> textOverride;
    // Called before every audio prediction (e.g. to touch the file being embedded).
    std::function<void()> beforeAudioPrediction;
    // Replaces the audio model's output when set.
    std::function<ModelFeatures(const ModelFeatures&)> audioOverride;
    bool failTextLoad = false;
    bool failTokenizerLoad = false;

    static ModelFeatures output(std::vector<float> embedding) {
        ModelFeatures out;
        const auto count = static_cast<std::int64_t>(embedding.size());
        out.emplace("embedding", MultiArray{{1, count}, std::move(embedding)});
        return out;
    }

    Index::Loaders loaders() {
        Index::Loaders loaders;
        loaders.loadModel = [this](const fs::path& folder) -> Index::Predictor {
            if (folder.filename() == "clap-text.mlmodelc") {
                if (failTextLoad) {
                    throw Failure("The text model could not be loaded.");
                }
                ++textLoads;
                return [this](const ModelFeatures& inputs) {
                    ++textPredictions;
                    if (textOverride) {
                        return textOverride(inputs);
                    }
                    const auto& ids = std::get<std::vector<std::int32_t>>(inputs.at("ids").values);
                    std::string text;
                    {
                        std::lock_guard lock(mutex);
                        text = textsByID.at(static_cast<std::size_t>(ids[1]));
                    }
                    std::lock_guard lock(mutex);
                    const auto found = textVectors.find(text);
                    if (found != textVectors.end()) {
                        return output(found->second);
                    }
                    return output(axis(std::hash<std::string>{}(text) % kDims, 2.0f));
                };
            }
            ++audioLoads;
            return [this](const ModelFeatures& inputs) {
                ++audioPredictions;
                if (beforeAudioPrediction) {
                    beforeAudioPrediction();
                }
                if (audioOverride) {
                    return audioOverride(inputs);
                }
                const auto& features = std::get<std::vector<float>>(inputs.at("features").values);
                std::vector<float> embedding(kDims, 0.0f);
                embedding[0] = features[0];
                embedding[1] = features[1];
                embedding[2] = 0.01f;
                return output(embedding);
            };
        };
        loaders.loadTokenizer = [this](const fs::path&) -> Index::Tokenizer {
            if (failTokenizerLoad) {
                throw Failure("The vocabulary could not be read.");
            }
            ++tokenizerLoads;
            return [this](const std::string& text) {
                std::lock_guard lock(mutex);
                auto [found, added] = textIDs.try_emplace(text, static_cast<std::int32_t>(textsByID.size()));
                if (added) {
                    textsByID.push_back(text);
                }
                Index::TextEncoding encoding{std::vector<std::int32_t>(77, 1),
                                             std::vector<std::int32_t>(77, 0)};
                encoding.ids[0] = 0;
                encoding.ids[1] = found->second;
                encoding.mask[0] = encoding.mask[1] = 1;
                return encoding;
            };
        };
        loaders.loadFrontend = [this](const fs::path&) -> Index::Frontend {
            ++frontendLoads;
            return [](std::span<const float> samples, std::stop_token stop) {
                if (stop.stop_requested()) {
                    throw CancellationError();
                }
                if (samples.empty()) {
                    throw NativeAudioSearchFailure(NativeAudioSearchFailure::Kind::unreadable);
                }
                double sum = 0;
                double squares = 0;
                for (const float s : samples) {
                    sum += s;
                    squares += static_cast<double>(s) * s;
                }
                std::vector<float> features(1001 * 64, 0.0f);
                features[0] = static_cast<float>(sum / static_cast<double>(samples.size()));
                features[1] = static_cast<float>(std::sqrt(squares / static_cast<double>(samples.size())));
                return features;
            };
        };
        return loaders;
    }
};

// An index on a manual main queue (its executor and its clock) with fake models and a folder of its own.
struct Harness {
    explicit Harness(const std::string& name, bool withModels = true)
        : folder(freshFolder(name)) {
        cacheURL = folder / "Support" / "audio-search-v1.plist";
        if (withModels) {
            modelFolder = writeModelFolder(folder / "AudioSearch");
        }
        index = makeIndex();
    }

    std::shared_ptr<Index> makeIndex() {
        Index::Configuration configuration;
        configuration.cacheURL = cacheURL;
        if (!modelFolder.empty()) {
            configuration.directory = modelFolder;
        }
        configuration.idleRelease = std::chrono::duration<double>(180);
        configuration.clock = &main;
        configuration.executor = &main;
        configuration.pool = &pool;
        configuration.loaders = models.loaders();
        configuration.estimateFrom = estimateFrom;
        configuration.halfWindowsSlice = halfWindowsSlice;
        return Index::create(std::move(configuration));
    }

    fs::path binaryCache() const { return Index::binaryCacheURL(cacheURL); }

    template <class T>
    T run(Task<T> task) {
        Job<T> job = spawn(main, std::move(task));
        EXPECT_TRUE(main.runUntil([&job] { return job.isDone(); }, std::chrono::seconds(60)));
        return job.result();
    }

    // Runs the index's turns one at a time, oldest first, only until the task is done: turns posted
    // after it (the next slices of the half-precision copy) wait.
    template <class T>
    T runAlone(Task<T> task) {
        Job<T> job = spawn(main, std::move(task));
        while (!job.isDone() && main.runNext()) {
        }
        if (!job.isDone()) {
            ADD_FAILURE() << "the task waits for work of another thread";
            main.runUntil([&job] { return job.isDone(); }, std::chrono::seconds(60));
        }
        return job.result();
    }

    // The bytes of the half-precision copy, turn by turn until it is made (at most `turns` status reads,
    // each after one more turn of the index); 0 when it is not made by then.
    std::size_t estimateBytesWithin(int turns) {
        for (int turn = 0; turn < turns; ++turn) {
            if (const std::size_t bytes = runAlone(index->status()).estimateBytes; bytes > 0) {
                return bytes;
            }
        }
        return 0;
    }

    // Runs a task and returns the failure kind it ended with (none when it succeeded).
    template <class T>
    std::optional<NativeAudioSearchFailure::Kind> failureOf(Task<T> task) {
        try {
            run(std::move(task));
        } catch (const NativeAudioSearchFailure& failure) {
            return failure.kind();
        }
        return std::nullopt;
    }

    // Writes a cache file holding `records` (in memory) and makes a new index that will read it.
    void installCache(const Index::Records& records) {
        const auto bytes = Index::encodeCache(records, nullptr);
        writeFileAtomically(binaryCache(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        index = makeIndex();
    }

    ManualMainQueue main;
    ThreadPool pool{4};
    std::size_t estimateFrom = Index::Configuration{}.estimateFrom;
    std::size_t halfWindowsSlice = Index::Configuration{}.halfWindowsSlice;
    FakeModels models;
    fs::path folder;
    fs::path cacheURL;
    fs::path modelFolder;
    std::shared_ptr<Index> index;
};

inline Index::Heard memoryRecord(std::vector<std::vector<float>> windows,
                                 std::string path = "/sounds/a.wav") {
    std::vector<float> flat;
    for (const auto& window : windows) {
        flat.insert(flat.end(), window.begin(), window.end());
    }
    return Index::Heard{std::move(path), 1234, 1700000000.5, Index::Vectors::memory(std::move(flat))};
}

} // namespace zav::audio_search_test
